'use strict';
// A player's table connection made with npm's socket.io-client, driven by the interop tests.
//   node table-client.js
// Takes one JSON command per line on stdin; reports one JSON object per line on stdout.
//   in:  {"cmd":"login","url":address of the "onUserLogin" request,"ca":file}
//          (the session cookie of its answer goes with the socket's upgrade, as a browser's would)
//        {"cmd":"connect","url":u,"ca":file,"key":k,"iv":v}
//        {"cmd":"emit","name":n,"plain":json text or null}   (encrypted into {"data":...})
//   out: {"type":"login","status":http status,"cookie":whether a session cookie came}
//        {"type":"connected"}  {"type":"disconnect","reason":r}  {"type":"error","message":m}
//        {"type":"push","json":decrypted text of a "tableResponse"}
const crypto = require('crypto');
const fs = require('fs');
const https = require('https');
const path = require('path');
const readline = require('readline');
const { io } = require(path.join(__dirname, '../../tools/node/node_modules/socket.io-client'));

let socket = null;
let cookie = null;
let key = null;
let iv = null;

function report(object) {
  process.stdout.write(JSON.stringify(object) + '\n');
}

function encrypt(text) {
  const cipher = crypto.createCipheriv('aes-256-cbc', Buffer.from(key, 'ascii'), Buffer.from(iv, 'ascii'));
  return Buffer.concat([cipher.update(text, 'utf8'), cipher.final()]).toString('base64');
}

function decrypt(base64) {
  const decipher = crypto.createDecipheriv('aes-256-cbc', Buffer.from(key, 'ascii'), Buffer.from(iv, 'ascii'));
  return Buffer.concat([decipher.update(Buffer.from(base64, 'base64')), decipher.final()]).toString('utf8');
}

function login(command) {
  https.get(command.url, { ca: fs.readFileSync(command.ca) }, (response) => {
    const set = response.headers['set-cookie'] || [];
    if (set.length > 0) cookie = set[0].split(';')[0];
    response.resume();
    response.on('end', () => report({ type: 'login', status: response.statusCode, cookie: set.length > 0 }));
  }).on('error', (e) => report({ type: 'error', message: String(e && e.message) }));
}

function connect(command) {
  key = command.key;
  iv = command.iv;
  socket = io(command.url, {
    path: '/socket.io/',
    transports: ['websocket'],
    ca: fs.readFileSync(command.ca),
    reconnection: false,
    extraHeaders: cookie ? { Cookie: cookie } : {},
  });
  socket.on('connect', () => report({ type: 'connected' }));
  socket.on('connect_error', (e) => report({ type: 'error', message: String(e && e.message) }));
  socket.on('disconnect', (reason) => report({ type: 'disconnect', reason }));
  socket.on('tableResponse', (envelope) => {
    try {
      report({ type: 'push', json: decrypt(envelope.data) });
    } catch (e) {
      report({ type: 'error', message: 'undecryptable push: ' + e.message });
    }
  });
}

readline.createInterface({ input: process.stdin }).on('line', (line) => {
  const command = JSON.parse(line);
  if (command.cmd === 'login') login(command);
  if (command.cmd === 'connect') connect(command);
  if (command.cmd === 'emit') {
    if (command.plain === null) socket.emit(command.name);
    else socket.emit(command.name, { data: encrypt(command.plain) });
  }
  if (command.cmd === 'exit') process.exit(0);
});

'use strict';
// A socket.io-client that counts one event, the benchmark's reference receiver.
//   node socketio-receiver.js --url wss://127.0.0.1:port --ca ca.crt --event name --count n
//                             [--key k --iv v]
// With a key (32 ASCII characters) and IV (16), each event's "data" is a table push as the game
// server sends it: it is decrypted (AES-256-CBC, Base64), parsed and mapped to a record of the
// push's fields, as a game client would, before it counts.
// Prints {"type":"connected","id":s} once connected, then {"type":"received","count":n,
// "seconds":s} with the time from the first to the last of the n events.
const crypto = require('crypto');
const fs = require('fs');
const { io } = require('socket.io-client');

function option(name, fallback) {
  const at = process.argv.indexOf('--' + name);
  return at > 0 ? process.argv[at + 1] : fallback;
}

const expected = Number(option('count'));
const key = option('key') && Buffer.from(option('key'), 'ascii');
const iv = option('iv') && Buffer.from(option('iv'), 'ascii');

const entryFields = ['playerId', 'chips', 'sittingTable', 'isActive', 'hasCards', 'position',
  'turn', 'dealer', 'isBlind', 'amount', 'timer', 'maxTimer', 'totalAmount', 'msg', 'blind',
  'chaalAmountLimit', 'bootedAmountChips', 'tableAmountLimit', 'type', 'forcesideshow',
  'rewardForceSideShow', 'join_number', 'variation', 'user_id', 'facebook', 'name', 'tempname',
  'timediff', 'lastbonus', 'reward', 'private_table_code', 'messages', 'var_type', 'preAmount',
  'firstPerson', 'secondPerson', 'itemNumber', 'sideShow', 'sstimer', 'ssmaxTimer', 'force',
  'maxBlind', 'profile', 'forceDeduct', 'newVip'];

function text(value) {
  return typeof value === 'string' ? value
    : typeof value === 'number' || typeof value === 'boolean' ? String(value) : '';
}

// The push's record: every field a text, cards as {rank, type, var}, MMmode a number.
function mapPush(push) {
  const entries = Array.isArray(push.response) ? push.response : [];
  return {
    status: text(push.status),
    responseMessage: text(push.responseMessage),
    popupMessageTitle: text(push.popupMessageTitle),
    popupMessageBody: text(push.popupMessageBody),
    response: entries.map((entry) => {
      const record = {};
      for (const field of entryFields) record[field] = text(entry[field]);
      record.cards = Array.isArray(entry.cards)
        ? entry.cards.map((c) => ({ rank: text(c.rank), type: text(c.type), var: c.var }))
        : [];
      record.MMmode = Number.isInteger(entry.MMmode) ? entry.MMmode : 0;
      return record;
    }),
  };
}

function readPush(data) {
  const decipher = crypto.createDecipheriv('aes-256-cbc', key, iv);
  const plain = Buffer.concat([decipher.update(data, 'base64'), decipher.final()]).toString('utf8');
  return mapPush(JSON.parse(plain));
}
const socket = io(option('url'), {
  transports: ['websocket'],
  ca: fs.readFileSync(option('ca')),
  rejectUnauthorized: true,
  reconnection: false,
});
let received = 0;
let first = 0n;
socket.on('connect', () => process.stdout.write(JSON.stringify({ type: 'connected', id: socket.id }) + '\n'));
socket.on(option('event'), (arg) => {
  if (received === 0) first = process.hrtime.bigint();
  if (typeof arg.data === 'string' && (!key || readPush(arg.data).response.length > 0)) received++;
  if (received === expected) {
    const seconds = Number(process.hrtime.bigint() - first) / 1e9;
    process.stdout.write(JSON.stringify({ type: 'received', count: received, seconds }) + '\n');
    socket.close();
    process.exit(0);
  }
});
socket.on('connect_error', (e) => {
  process.stdout.write(JSON.stringify({ type: 'error', message: String(e) }) + '\n');
  process.exit(1);
});

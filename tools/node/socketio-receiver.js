'use strict';
// A socket.io-client that counts one event, the benchmark's reference receiver.
//   node socketio-receiver.js --url wss://127.0.0.1:port --ca ca.crt --event name --count n
// Prints {"type":"connected","id":s} once connected, then {"type":"received","count":n,
// "seconds":s} with the time from the first to the last of the n events.
const fs = require('fs');
const { io } = require('socket.io-client');

function option(name, fallback) {
  const at = process.argv.indexOf('--' + name);
  return at > 0 ? process.argv[at + 1] : fallback;
}

const expected = Number(option('count'));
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
  if (typeof arg.data === 'string') received++;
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

'use strict';
// A Socket.IO v4 server on HTTPS, the peer of the interop tests and of the receive benchmark.
//   node socketio-peer.js --key server.key --cert server.crt [--port 0]
//        [--ping-interval ms] [--ping-timeout ms] [--max-payload bytes]
// Reports one JSON object per line on stdout; takes one JSON command per line on stdin.
//   out: {"type":"listening","port":n}  {"type":"connection","id":s,"cookie":Cookie header or null}
//        {"type":"packet","id":s,"packetType":t,"data":d}   (every Engine.IO packet a client sent)
//        {"type":"event","id":s,"name":n,"args":[json text of each argument]}
//        {"type":"disconnect","id":s,"reason":r}  {"type":"streamed","id":s,"frames":n}
//   in:  {"cmd":"emit","name":n,"args":[...]}  {"cmd":"stream","to":id,"count":n,"name":n,"arg":{...}}
//        {"cmd":"raw","to":id,"frames":[text...],"binary":bool}  (frames no Socket.IO server writes)
//        {"cmd":"kick","to":id}  {"cmd":"exit"}
const fs = require('fs');
const https = require('https');
const readline = require('readline');
const { Server } = require('socket.io');

function option(name, fallback) {
  const at = process.argv.indexOf('--' + name);
  return at > 0 ? process.argv[at + 1] : fallback;
}

function report(object) {
  process.stdout.write(JSON.stringify(object) + '\n');
}

const httpsServer = https.createServer({
  key: fs.readFileSync(option('key')),
  cert: fs.readFileSync(option('cert')),
});
const io = new Server(httpsServer, {
  transports: ['websocket'],
  pingInterval: Number(option('ping-interval', 25000)),
  pingTimeout: Number(option('ping-timeout', 20000)),
  maxHttpBufferSize: Number(option('max-payload', 1e6)),
  serveClient: false,
});

io.on('connection', (socket) => {
  report({ type: 'connection', id: socket.id, cookie: socket.handshake.headers.cookie ?? null });
  socket.conn.on('packet', (packet) => {
    report({ type: 'packet', id: socket.id, packetType: packet.type, data: packet.data ?? null });
  });
  socket.onAny((name, ...args) => {
    report({ type: 'event', id: socket.id, name, args: args.map((a) => JSON.stringify(a)) });
  });
  socket.on('disconnect', (reason) => report({ type: 'disconnect', id: socket.id, reason }));
});

// The WebSocket frame of one text message, as a server writes it (unmasked).
function textFrame(text, opcode = 0x81) {
  const payload = Buffer.from(text, 'utf8');
  let header;
  if (payload.length < 126) {
    header = Buffer.from([opcode, payload.length]);
  } else if (payload.length < 65536) {
    header = Buffer.from([opcode, 126, payload.length >> 8, payload.length & 0xff]);
  } else {
    header = Buffer.alloc(10);
    header[0] = opcode;
    header[1] = 127;
    header.writeBigUInt64BE(BigInt(payload.length), 2);
  }
  return Buffer.concat([header, payload]);
}

// The stream is framed once and written in large chunks as fast as the connection drains, so
// that the receiver, not this server, sets the pace.
function stream(command) {
  const socket = io.sockets.sockets.get(command.to);
  if (!socket) return report({ type: 'error', message: 'no socket ' + command.to });
  const frame = textFrame('42' + JSON.stringify([command.name, command.arg]));
  const perChunk = Math.max(1, Math.floor((256 * 1024) / frame.length));
  const chunk = Buffer.alloc(frame.length * perChunk);
  for (let i = 0; i < perChunk; i++) frame.copy(chunk, i * frame.length);
  const raw = socket.conn.transport.socket._socket;
  let left = command.count;
  const pump = () => {
    while (left > 0) {
      const n = Math.min(left, perChunk);
      left -= n;
      const last = left === 0;
      const more = raw.write(n === perChunk ? chunk : chunk.subarray(0, n * frame.length), last
        ? () => report({ type: 'streamed', id: command.to, frames: command.count })
        : undefined);
      if (!more && !last) return raw.once('drain', pump);
    }
  };
  pump();
}

function raw(command) {
  const socket = io.sockets.sockets.get(command.to);
  if (!socket) return report({ type: 'error', message: 'no socket ' + command.to });
  const frames = command.frames.map((f) => textFrame(f, command.binary ? 0x82 : 0x81));
  socket.conn.transport.socket._socket.write(Buffer.concat(frames), () => {
    report({ type: 'written', id: command.to, frames: frames.length });
  });
}

readline.createInterface({ input: process.stdin }).on('line', (line) => {
  const command = JSON.parse(line);
  if (command.cmd === 'emit') io.emit(command.name, ...(command.args || []));
  if (command.cmd === 'stream') stream(command);
  if (command.cmd === 'raw') raw(command);
  if (command.cmd === 'kick') io.sockets.sockets.get(command.to)?.disconnect(true);
  if (command.cmd === 'exit') process.exit(0);
});
process.stdin.on('end', () => process.exit(0));

httpsServer.listen(Number(option('port', 0)), '127.0.0.1', () => {
  report({ type: 'listening', port: httpsServer.address().port });
});

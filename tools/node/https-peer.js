'use strict';
// An HTTPS server for the HTTP client's interop tests.
//   node https-peer.js --key server.key --cert server.crt
// Prints {"type":"listening","port":n}. Routes:
//   GET /text -> 200 "plain text"   POST /form -> 200 {"contentType":...,"body":...}
//   GET /error -> 500 "server broke"   GET /bytes?n=N -> N bytes (i % 251), with a length
//   GET /set-cookie?c=<Set-Cookie header> -> 200, that header set
//   GET or POST /cookie... -> 200, the request's Cookie header ("" when none)
//   GET /authorization -> 200, the request's Authorization header ("" when none)
//   GET /redirect?to=<address> -> 303 to that address
const fs = require('fs');
const https = require('https');

function option(name) {
  return process.argv[process.argv.indexOf('--' + name) + 1];
}

const server = https.createServer({ key: fs.readFileSync(option('key')), cert: fs.readFileSync(option('cert')) },
  (request, response) => {
    const url = new URL(request.url, 'https://localhost');
    const chunks = [];
    request.on('data', (c) => chunks.push(c));
    request.on('end', () => {
      if (url.pathname === '/text') {
        response.writeHead(200, { 'Content-Type': 'text/plain; charset=utf-8' });
        return response.end('plain text \u091c');
      }
      if (url.pathname === '/form' && request.method === 'POST') {
        response.writeHead(200, { 'Content-Type': 'application/json' });
        return response.end(JSON.stringify({
          contentType: request.headers['content-type'],
          body: Buffer.concat(chunks).toString('utf8'),
        }));
      }
      if (url.pathname === '/set-cookie') {
        response.writeHead(200, { 'Content-Type': 'text/plain', 'Set-Cookie': url.searchParams.get('c') });
        return response.end('set');
      }
      if (url.pathname.startsWith('/cookie')) {
        response.writeHead(200, { 'Content-Type': 'text/plain' });
        return response.end(request.headers.cookie ?? '');
      }
      if (url.pathname === '/authorization') {
        response.writeHead(200, { 'Content-Type': 'text/plain' });
        return response.end(request.headers.authorization ?? '');
      }
      if (url.pathname === '/redirect') {
        response.writeHead(303, { Location: url.searchParams.get('to') });
        return response.end();
      }
      if (url.pathname === '/error') {
        response.writeHead(500, { 'Content-Type': 'text/plain' });
        return response.end('server broke');
      }
      if (url.pathname === '/bytes') {
        const n = Number(url.searchParams.get('n'));
        const body = Buffer.alloc(n);
        for (let i = 0; i < n; i++) body[i] = i % 251;
        response.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': n });
        return response.end(body);
      }
      response.writeHead(404);
      response.end();
    });
  });
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
server.listen(0, '127.0.0.1', () => {
  process.stdout.write(JSON.stringify({ type: 'listening', port: server.address().port }) + '\n');
});

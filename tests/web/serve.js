// A static file server on 127.0.0.1 for the page's tests and benchmark: the
// files of one folder, on a free port, with the types a browser needs
// (application/wasm for WebAssembly's streaming compile).
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.txt': 'text/plain; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json',
};

// Serves `root`; resolves to {url, requests, close()} once it listens, with
// `requests` the count of requests for each path. Options, for a server
// that fails: `missing`, names of files it answers 404 for; `delays`, a
// time in ms for each name it answers late.
function serve(folder, {missing = [], delays = {}} = {}) {
  const root = path.resolve(folder);
  const requests = {};
  const server = http.createServer(async (request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    requests[name] = (requests[name] || 0) + 1;
    const base = path.basename(name);
    if (delays[base]) await new Promise((resolve) => setTimeout(resolve, delays[base]));
    if (missing.includes(base)) {
      response.writeHead(404).end();
      return;
    }
    const file = path.join(root, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
      });
      response.end(data);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        requests,
        // Every connection cut, as when the network goes.
        close: () => new Promise((done) => {
          server.close(done);
          server.closeAllConnections();
        }),
      });
    });
  });
}

module.exports = {serve};

// A static server for the web tests, on 127.0.0.1 only and a port the
// system picks: the files under one folder, nothing outside it.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const kTypes = {
    '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
    '.zip': 'application/zip', '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml', '.png': 'image/png',
};

function fileFor(root, url) {
    const wanted = path.resolve(root, '.' + decodeURIComponent(new URL(url, 'http://localhost').pathname));
    if (wanted !== root && !wanted.startsWith(root + path.sep)) return null;
    const file = wanted.endsWith(path.sep) || wanted === root ? path.join(wanted, 'index.html') : wanted;
    return fs.statSync(file, { throwIfNoEntry: false })?.isFile() ? file : null;
}

// Closes the server and the connections a browser keeps open, so that
// nothing more is served.
function stop(server) {
    server.close();
    server.closeAllConnections();
}

// Resolves to { url, close } once listening.
export function serve(folder) {
    const root = path.resolve(folder);
    const server = http.createServer((request, response) => {
        const file = request.method === 'GET' ? fileFor(root, request.url) : null;
        if (!file) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' });
        fs.createReadStream(file).pipe(response);
    });
    return new Promise((resolve) => {
        server.listen(0, '127.0.0.1', () => {
            resolve({ url: `http://127.0.0.1:${server.address().port}/`, close: () => stop(server) });
        });
    });
}

#!/usr/bin/env python3
"""Loopback HTTP server of the updater tests (standard library, plus python3-cryptography for the
independent signature cross-check).

    server.py --port-file PATH [--key KEYFILE] [--idle-seconds N]

Listens on 127.0.0.1 on a free port and writes the port number to PATH once it accepts connections.
PATH may be a Windows path: under Wine the test programs start this script as a Unix process, and the
path is mapped through the prefix's dosdevices. The server ends on GET /_quit, or by itself after
N seconds without a request (so an aborted test run leaves nothing behind).

Content:
    PUT <path>                  store the body for GET <path>; X-Status sets the status (default 200),
                                X-Hold: 1 holds every GET until POST /_release?path=<path>;
                                X-Trickle: s sends the body one byte every s seconds;
                                answers {"sha256": ...} of the stored body
    GET <path>                  a stored body (the query string is ignored for the lookup)
    GET /status/<code>          that status, empty body
    GET /bytes/<n>              n bytes of the pattern i % 251, streamed, never held in memory
    GET /raw/bad-status         a status line without a number
    GET /raw/truncated          announces 100000 bytes, sends 1000, closes
    GET /raw/silent             reads the request and answers nothing until the client gives up
    GET /raw/endless-headers    a status line, then header lines (2 MB/s, for 8 s at most: Wine's WinHTTP
                                keeps every one in memory, even after its handle was closed)
    GET /echo...                200, body: the request line and headers as received
Control:
    GET /_log[?clear=1]         JSON list of [method, target] of every non-control request
    GET /_freeport              a port on 127.0.0.1 that nothing listens on
    GET /_digest/bytes/<n>      SHA-256 (hex) of what /bytes/<n> sends
    POST /_release?path=<path>  let held GETs of the path answer
    POST /_overwrite?path=<file> write the body over the file in place (same file, new content), as a
                                process would that no Windows sharing rule stops; {"written": bool}
    POST /_files                a JSON list of steps, each ["rename", from, to] (os.replace), ["mkdir", dir],
                                ["copy", from, to] or ["stat", file], done in order by this process;
                                {"done": bool, "mode": octal permission bits of the last stat}
    POST /_crypto/sign          {"tag","version","sha256"[,"key"]} -> {"signature"} (Base64 of r||s)
    POST /_crypto/verify        {"tag","manifest"[,"publicKey"]} -> {"valid": bool}
    GET /_quit                  end the server
"""
import argparse
import base64
import hashlib
import http.server
import json
import os
import re
import shutil
import socket
import socketserver
import sys
import threading
import time
import urllib.parse

PATTERN_PERIOD = 251
PATTERN_BLOCK = bytes(i % PATTERN_PERIOD for i in range(PATTERN_PERIOD)) * 256


def pattern_chunks(count):
    """The first `count` bytes of the pattern, in blocks that each start at phase 0."""
    while count > 0:
        n = min(count, len(PATTERN_BLOCK))
        yield PATTERN_BLOCK[:n]
        count -= n


def host_path(path):
    """A Windows path as this process can open it (under Wine, through the prefix's drive links)."""
    m = re.match(r'^([A-Za-z]):[\\/](.*)$', path)
    if os.name != 'posix' or not m:
        return path
    drive, rest = m.group(1).lower(), m.group(2).replace('\\', '/')
    prefix = os.environ.get('WINEPREFIX') or os.path.expanduser('~/.wine')
    link = os.path.join(prefix, 'dosdevices', drive + ':')
    if os.path.exists(link):
        return os.path.join(link, rest)
    if drive == 'z':
        return '/' + rest
    return path


def load_private_key(key_file):
    from cryptography.hazmat.primitives.asymmetric import ec
    values = {}
    with open(key_file, encoding='ascii') as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith('#') and '=' in line:
                name, value = line.split('=', 1)
                values[name] = value
    return ec.derive_private_key(int(values['d'], 16), ec.SECP256R1())


def public_key_from_hex(xy_hex):
    from cryptography.hazmat.primitives.asymmetric import ec
    raw = bytes.fromhex(xy_hex)
    return ec.EllipticCurvePublicKey.from_encoded_point(ec.SECP256R1(), b'\x04' + raw)


def signed_message(tag, version, sha256):
    return tag.encode('ascii') + b'\n' + version.encode('utf-8') + b'\n' + sha256.encode('ascii')


def sign_raw(private_key, message):
    from cryptography.hazmat.primitives import hashes
    from cryptography.hazmat.primitives.asymmetric import ec
    from cryptography.hazmat.primitives.asymmetric.utils import decode_dss_signature
    r, s = decode_dss_signature(private_key.sign(message, ec.ECDSA(hashes.SHA256())))
    return r.to_bytes(32, 'big') + s.to_bytes(32, 'big')


def verify_raw(public_key, message, raw):
    from cryptography.exceptions import InvalidSignature
    from cryptography.hazmat.primitives import hashes
    from cryptography.hazmat.primitives.asymmetric import ec
    from cryptography.hazmat.primitives.asymmetric.utils import encode_dss_signature
    if len(raw) != 64:
        return False
    der = encode_dss_signature(int.from_bytes(raw[:32], 'big'), int.from_bytes(raw[32:], 'big'))
    try:
        public_key.verify(der, message, ec.ECDSA(hashes.SHA256()))
        return True
    except InvalidSignature:
        return False


def manifest_member(document, key):
    """First member whose key matches without regard to ASCII case; non-strings read as empty."""
    # object_pairs_hook keeps duplicates in order.
    for name, value in document:
        if name.lower() == key:
            return value if isinstance(value, str) else ''
    return ''


class State:
    def __init__(self, key_file):
        self.lock = threading.Lock()
        self.content = {}
        self.holds = {}
        self.log = []
        self.last_activity = time.monotonic()
        self.key_file = key_file


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    server_version = 'SorvinTestServer'

    def log_message(self, *args):
        pass

    @property
    def state(self):
        return self.server.state

    def send(self, status, body=b'', content_type='application/octet-stream'):
        self.send_response(status)
        self.send_header('Content-Type', content_type)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        if body:
            self.wfile.write(body)

    def send_trickle(self, status, body, seconds_per_byte):
        self.send_response(status)
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Connection', 'close')
        self.end_headers()
        try:
            for i in range(len(body)):
                self.wfile.write(body[i:i + 1])
                self.wfile.flush()
                time.sleep(seconds_per_byte)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client gave up, as it should once its time is over
        self.close_connection = True

    def send_json(self, value):
        self.send(200, json.dumps(value).encode('utf-8'), 'application/json')

    def read_body(self):
        length = int(self.headers.get('Content-Length') or 0)
        return self.rfile.read(length) if length else b''

    def record(self):
        with self.state.lock:
            self.state.last_activity = time.monotonic()
            if not self.path.startswith('/_'):
                self.state.log.append([self.command, self.path])

    def do_PUT(self):
        self.record()
        path = urllib.parse.urlsplit(self.path).path
        body = self.read_body()
        status = int(self.headers.get('X-Status') or 200)
        trickle = float(self.headers.get('X-Trickle') or 0)
        with self.state.lock:
            self.state.content[path] = (status, body, trickle)
            if self.headers.get('X-Hold') == '1':
                self.state.holds[path] = threading.Event()
            else:
                self.state.holds.pop(path, None)
        self.send_json({'sha256': hashlib.sha256(body).hexdigest()})

    def do_POST(self):
        self.record()
        parts = urllib.parse.urlsplit(self.path)
        body = self.read_body()
        if parts.path == '/_release':
            target = urllib.parse.parse_qs(parts.query).get('path', [''])[0]
            with self.state.lock:
                event = self.state.holds.pop(target, None)
            if event:
                event.set()
            self.send_json({'released': event is not None})
        elif parts.path == '/_overwrite':
            target = host_path(urllib.parse.parse_qs(parts.query).get('path', [''])[0])
            try:
                with open(target, 'r+b') as f:
                    f.write(body)
                    f.truncate()
                written = True
            except OSError:
                written = False
            self.send_json({'written': written})
        elif parts.path == '/_files':
            done, mode = True, ''
            try:
                for step in json.loads(body):
                    if step[0] == 'rename':
                        os.replace(host_path(step[1]), host_path(step[2]))
                    elif step[0] == 'mkdir':
                        os.mkdir(host_path(step[1]))
                    elif step[0] == 'copy':
                        shutil.copyfile(host_path(step[1]), host_path(step[2]))
                    elif step[0] == 'stat':
                        mode = '%o' % (os.stat(host_path(step[1])).st_mode & 0o777)
                    else:
                        done = False
            except OSError:
                done = False
            self.send_json({'done': done, 'mode': mode})
        elif parts.path == '/_crypto/sign':
            request = json.loads(body)
            key = load_private_key(request.get('key') and host_path(request['key']) or self.state.key_file)
            raw = sign_raw(key, signed_message(request['tag'], request['version'], request['sha256']))
            self.send_json({'signature': base64.b64encode(raw).decode('ascii')})
        elif parts.path == '/_crypto/verify':
            request = json.loads(body)
            if request.get('publicKey'):
                public_key = public_key_from_hex(request['publicKey'])
            else:
                public_key = load_private_key(self.state.key_file).public_key()
            document = json.loads(request['manifest'], object_pairs_hook=lambda pairs: pairs)
            version = manifest_member(document, 'version')
            sha256 = manifest_member(document, 'sha256').lower()
            try:
                raw = base64.b64decode(manifest_member(document, 'signature'), validate=True)
            except ValueError:
                raw = b''
            valid = verify_raw(public_key, signed_message(request['tag'], version, sha256), raw)
            self.send_json({'valid': valid, 'version': version, 'sha256': sha256})
        else:
            self.send(404)

    def do_GET(self):
        self.record()
        parts = urllib.parse.urlsplit(self.path)
        path = parts.path
        if path == '/_quit':
            self.send(200)
            threading.Thread(target=self.server.shutdown, daemon=True).start()
        elif path == '/_log':
            with self.state.lock:
                log = list(self.state.log)
                if 'clear=1' in parts.query:
                    self.state.log.clear()
            self.send_json(log)
        elif path == '/_freeport':
            with socket.socket() as s:
                s.bind(('127.0.0.1', 0))
                port = s.getsockname()[1]
            self.send_json({'port': port})
        elif path.startswith('/_digest/bytes/'):
            digest = hashlib.sha256()
            for chunk in pattern_chunks(int(path.rsplit('/', 1)[1])):
                digest.update(chunk)
            self.send_json({'sha256': digest.hexdigest()})
        elif path.startswith('/status/'):
            self.send(int(path.rsplit('/', 1)[1]))
        elif path.startswith('/bytes/'):
            count = int(path.rsplit('/', 1)[1])
            self.send_response(200)
            self.send_header('Content-Length', str(count))
            # The connection ends after this body (a client past its limit stops reading), so say so:
            # a client that took it for a kept-alive one would send its next request into a closed socket.
            self.send_header('Connection', 'close')
            self.end_headers()
            try:
                for chunk in pattern_chunks(count):
                    self.wfile.write(chunk)
            except (BrokenPipeError, ConnectionResetError):
                pass  # the client stopped reading, as it should past its limit
            self.close_connection = True
        elif path == '/raw/bad-status':
            self.wfile.write(b'HTTP/1.1 abc Broken\r\nContent-Length: 0\r\nConnection: close\r\n\r\n')
            self.close_connection = True
        elif path == '/raw/truncated':
            self.wfile.write(b'HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n')
            self.wfile.write(b'x' * 1000)
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
            self.close_connection = True
        elif path == '/raw/silent':
            self.connection.settimeout(1)
            give_up = time.monotonic() + 300
            while time.monotonic() < give_up:
                try:
                    if not self.connection.recv(4096):
                        break  # the client closed the connection
                except socket.timeout:
                    pass
                except OSError:
                    break
            self.close_connection = True
        elif path == '/raw/endless-headers':
            self.wfile.write(b'HTTP/1.1 200 OK\r\n')
            block = (b'X-Filler: ' + b'f' * 1000 + b'\r\n') * 64
            give_up = time.monotonic() + 8
            try:
                while time.monotonic() < give_up:
                    self.wfile.write(block)
                    time.sleep(0.032)
            except OSError:
                pass  # the client closed the connection, as it should
            self.close_connection = True
        elif path.startswith('/echo'):
            text = self.requestline + '\n' + ''.join('%s: %s\n' % (k, v) for k, v in self.headers.items())
            self.send(200, text.encode('utf-8'), 'text/plain; charset=utf-8')
        else:
            with self.state.lock:
                stored = self.state.content.get(path)
                hold = self.state.holds.get(path)
            if hold:
                hold.wait(120)
            if stored is None:
                self.send(404)
            elif stored[2] > 0:
                self.send_trickle(stored[0], stored[1], stored[2])
            else:
                self.send(stored[0], stored[1])


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--port-file', required=True)
    parser.add_argument('--key', default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                      'test-signing-key.txt'))
    parser.add_argument('--idle-seconds', type=float, default=600)
    args = parser.parse_args()

    server = Server(('127.0.0.1', 0), Handler)
    server.state = State(host_path(args.key))

    def watchdog():
        while True:
            time.sleep(1)
            if time.monotonic() - server.state.last_activity > args.idle_seconds:
                os._exit(0)

    threading.Thread(target=watchdog, daemon=True).start()
    port_file = host_path(args.port_file)
    with open(port_file + '.tmp', 'w') as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + '.tmp', port_file)
    server.serve_forever()
    return 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""The updater's HTTP clients' server: real HTTP/1.1 on 127.0.0.1, on the Linux side, so under
Wine the client meets a real peer on the loopback address.

Usage: http_test_server.py CONTROL_PORT
Listens on a port of its own, connects to the test program on 127.0.0.1:CONTROL_PORT, sends
"port N" and serves until that connection closes. On the control connection, "count PATH"
answers "count N": how many requests named PATH (without its query) so far.

Paths:
  /ok            200, Content-Length 5, "hello"
  /chunked       200, chunked, "hello chunked"
  /accept        200, the request's Accept header as the body
  /missing       404
  /moved         302, Location "/ok?from=moved" (relative)
  /away          302, Location "https://elsewhere.test/package" (absolute)
  /stall         200 and a Content-Length of 1000, then nothing
  /silent        nothing at all: not even a status line
  /head          the status line, one byte every 200 ms
  /body          a head declaring 100000 bytes, then one byte every 200 ms
  /package       the same for a package of 1000 bytes
A trickle lasts at most a minute, so a client without a whole-time deadline ends only then.
"""

import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

TRICKLE_SECONDS = 60
counts = {}
counts_lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, status, body=b"", headers=()):
        self.send_response_only(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def drip(self, data):
        until = time.monotonic() + TRICKLE_SECONDS
        for i in range(len(data)):
            if time.monotonic() > until:
                return
            self.wfile.write(data[i:i + 1])
            self.wfile.flush()
            time.sleep(0.2)

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        with counts_lock:
            counts[path] = counts.get(path, 0) + 1
        self.close_connection = True
        try:
            if path == "/ok":
                self.send(200, b"hello")
            elif path == "/chunked":
                self.send_response_only(200)
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                for piece in (b"hello", b" chunked"):
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.write(b"0\r\n\r\n")
            elif path == "/accept":
                self.send(200, (self.headers.get("Accept") or "").encode())
            elif path == "/moved":
                self.send(302, headers=[("Location", "/ok?from=moved")])
            elif path == "/away":
                self.send(302, headers=[("Location", "https://elsewhere.test/package")])
            elif path == "/stall":
                self.send_response_only(200)
                self.send_header("Content-Length", "1000")
                self.end_headers()
                self.wfile.flush()
                time.sleep(TRICKLE_SECONDS)
            elif path == "/silent":
                time.sleep(TRICKLE_SECONDS)
            elif path == "/head":
                self.drip(b"HTTP/1.1 200 OK\r\n")
            elif path in ("/body", "/package"):
                length = 100000 if path == "/body" else 1000
                self.send_response_only(200)
                self.send_header("Content-Length", str(length))
                self.end_headers()
                self.wfile.flush()
                self.drip(b"!<arch>\n" + b"x" * (length - 8))
            else:
                self.send(404, b"missing")
        except OSError:
            pass  # the client gave up, as it should


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    control = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=30)
    control.settimeout(None)
    control.sendall(b"port %d\n" % server.server_address[1])
    received = b""
    while True:
        data = control.recv(4096)
        if not data:
            break
        received += data
        while b"\n" in received:
            line, received = received.split(b"\n", 1)
            words = line.decode().split()
            if words[:1] == ["count"]:
                with counts_lock:
                    n = counts.get(words[1], 0)
                control.sendall(b"count %d\n" % n)


if __name__ == "__main__":
    main()

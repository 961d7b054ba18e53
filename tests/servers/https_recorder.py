#!/usr/bin/python3
"""A loopback HTTPS server for the tests that writes down every request it gets.

https_recorder.py start DIR   makes certificates in DIR, starts the server in the background on a
                              free loopback port and writes DIR/server.json (port, ca, requests).
https_recorder.py stop DIR    stops it.

The answer depends on the path; whatever follows the code is free, so that each test names its
own requests:
  /status/CODE/...     answers CODE with an empty body (no Location, also for a 3xx)
  /redirect/CODE/...   answers 302 with Location /status/CODE/... (the rest of the path kept)
  /silent/...          reads the request and never answers
Every request is appended to DIR/requests.jsonl as one JSON line, before it is answered:
{"requestLine": "POST /status/204/x?a=b HTTP/1.1", "headers": [[name, value], ...],
 "body": the body bytes as Latin-1 text}.
"""
import http.server
import json
import os
import signal
import ssl
import sys
import threading
import time

import background


class Recorder(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    lock = threading.Lock()
    requests_file = None

    def log_message(self, format, *args):
        pass

    def record(self, body):
        entry = {"requestLine": self.requestline, "headers": [[k, v] for k, v in self.headers.items()],
                 "body": body.decode("latin-1")}
        with Recorder.lock, open(Recorder.requests_file, "a") as out:
            out.write(json.dumps(entry) + "\n")

    def answer(self, code, location=None):
        self.send_response_only(code)
        if location:
            self.send_header("Location", location)
        if code != 204 and code >= 200:
            self.send_header("Content-Length", "0")
        self.end_headers()
        self.wfile.flush()

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        self.record(body)
        parts = self.path.split("?", 1)[0].split("/")
        kind = parts[1] if len(parts) > 1 else ""
        if kind == "silent":
            while True:
                time.sleep(3600)
        try:
            code = int(parts[2])
        except (IndexError, ValueError):
            code = 400
        if kind == "status":
            self.answer(code)
        elif kind == "redirect":
            self.answer(302, "/status/" + "/".join(parts[2:]))
        else:
            self.answer(400)

    do_GET = do_POST = do_PUT = do_HEAD = handle_any


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, context):
        super().__init__(address, Recorder)
        self.context = context

    def get_request(self):
        raw, address = self.socket.accept()
        # The handshake runs on the connection's own thread, so a silent client blocks nobody.
        return self.context.wrap_socket(raw, server_side=True, do_handshake_on_connect=False), address


def serve(folder):
    Recorder.requests_file = os.path.join(folder, "requests.jsonl")
    open(Recorder.requests_file, "w").close()
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
    server = Server(("127.0.0.1", 0), context)
    info = {"port": server.server_address[1], "ca": os.path.join(folder, "ca.pem"), "requests": Recorder.requests_file}
    background.publish(folder, info)
    signal.signal(signal.SIGTERM, lambda *_: threading.Thread(target=server.shutdown).start())
    server.serve_forever()


def start(folder):
    background.start(folder, __file__, "https recorder")


if __name__ == "__main__":
    action, folder = sys.argv[1], sys.argv[2]
    {"start": start, "stop": background.stop, "serve": serve}[action](folder)

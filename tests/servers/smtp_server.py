#!/usr/bin/python3
"""A submission server for the tests: STARTTLS required, AUTH PLAIN over TLS only.

smtp_server.py start DIR [PASSWORD]   makes certificates in DIR, starts the server in the
                                      background on a free loopback port and writes
                                      DIR/server.json (port, spool, ca).
smtp_server.py stop DIR               stops it.

Each accepted message is written to DIR/spool as N.json (envelope) and N.eml (the bytes as
received, dot-stuffing undone). Logins: any user with PASSWORD, "geheim" when none is given, so
that the IMAP users of a test can share their password with it. Recipients whose address begins
with "refuse" are refused with 550.
"""
import json
import os
import signal
import socket
import shutil
import ssl
import sys
import threading

import background

DEFAULT_PASSWORD = "geheim"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Handler:
    def __init__(self, spool):
        self.spool = spool
        self.count = 0
        self.lock = threading.Lock()

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("refuse"):
            return "550 5.1.1 onbekende ontvanger"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            self.count += 1
            name = os.path.join(self.spool, str(self.count))
        with open(name + ".eml.part", "wb") as message:
            message.write(envelope.original_content)
        with open(name + ".json", "w") as meta:
            json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos}, meta)
        os.rename(name + ".eml.part", name + ".eml")
        return "250 2.0.0 bewaard"


def authenticator_for(password):
    def authenticator(server, session, envelope, mechanism, auth_data):
        from aiosmtpd.smtp import AuthResult
        ok = mechanism == "PLAIN" and auth_data.password == password
        return AuthResult(success=ok, handled=False)
    return authenticator


def serve(folder, password=DEFAULT_PASSWORD):
    from aiosmtpd.controller import Controller
    spool = os.path.join(folder, "spool")
    # A new server counts from 1 again: what an earlier one left would mix with its messages.
    shutil.rmtree(spool, ignore_errors=True)
    os.makedirs(spool)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
    port = free_port()
    controller = Controller(Handler(spool), hostname="127.0.0.1", port=port, tls_context=context,
                            require_starttls=True, authenticator=authenticator_for(password.encode()),
                            auth_require_tls=True,
                            auth_exclude_mechanism=["LOGIN"])
    controller.start()
    info = {"port": port, "spool": spool, "ca": os.path.join(folder, "ca.pem")}
    background.publish(folder, info)
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    stop.wait()
    controller.stop()


def start(folder, password=DEFAULT_PASSWORD):
    background.start(folder, __file__, "smtp server", password)


if __name__ == "__main__":
    action, folder, extra = sys.argv[1], sys.argv[2], sys.argv[3:]
    {"start": start, "stop": background.stop, "serve": serve}[action](folder, *extra)

#!/usr/bin/python3
"""The end-to-end walk of Mavrel: the real program in a private desktop, driven by X input and read
through AT-SPI, step by step, with a screenshot of each.

    walk.py --program build/Quorvale_Mavrel/ui/Mavrel --out build/walk

The walk first makes its home and X server, then runs itself again inside dbus-run-session
(--inside), where the keyring, the window manager and the notification server start and the
steps run. Its exit status is 0 when every step passed.
"""
import argparse
import os
import shutil
import subprocess
import sys

# The walk leaves the source tree as it found it.
sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)

from world import Home, XServer  # noqa: E402


def arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True, help="the Mavrel binary that scripts/run.sh starts")
    parser.add_argument("--out", required=True, help="the folder for screenshots, logs and summary.md")
    parser.add_argument("--peers", help="the folder of the walk's Dovecot and SMTP server, when it has them")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    return parser.parse_args()


def outside(options):
    """Makes the home and the X server, runs the walk on a session bus of its own, and cleans up."""
    out = os.path.abspath(options.out)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    logs = os.path.join(out, "world")
    os.makedirs(logs, exist_ok=True)
    home = Home()
    server = None
    try:
        server = XServer(logs)
        environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "USER": os.environ.get("USER", "walk"),
                       "LOGNAME": os.environ.get("LOGNAME", "walk"), "DISPLAY": server.display}
        environment.update(home.environment())
        # Carried through to the program: a sanitized build runs with the suite's sanitizer options.
        environment.update({key: os.environ[key] for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS") if key in os.environ})
        command = ["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), "--inside",
                   "--program", os.path.abspath(options.program), "--out", out]
        if options.peers:
            command += ["--peers", os.path.abspath(options.peers)]
        return subprocess.run(command, env=environment).returncode
    finally:
        if server is not None:
            server.stop()
        home.remove()


def inside(options):
    from steps import Walk
    return Walk(options).run()


def main():
    options = arguments()
    return inside(options) if options.inside else outside(options)


if __name__ == "__main__":
    sys.exit(main())

"""Starting and stopping a test server of ours in the background, in a folder of its own.

start(folder, script, name, *arguments) makes certificates in the folder, runs
"script serve folder arguments…" with Debian's python3 in a session of its own and returns once
the server has published folder/server.json (publish(folder, info)); stop(folder) ends it.
"""
import json
import os
import signal
import subprocess
import sys
import time


def start(folder, script, name, *arguments):
    os.makedirs(folder, exist_ok=True)
    stop(folder)
    if os.path.exists(os.path.join(folder, "server.json")):
        os.remove(os.path.join(folder, "server.json"))
    here = os.path.dirname(os.path.abspath(__file__))
    subprocess.run([os.path.join(here, "make-certs.sh"), folder], check=True)
    log = open(os.path.join(folder, "server.log"), "w")
    child = subprocess.Popen([sys.executable, os.path.abspath(script), "serve", folder, *arguments],
                             stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    with open(os.path.join(folder, "server.pid"), "w") as pid:
        pid.write(str(child.pid))
    deadline = time.monotonic() + 30
    while not os.path.exists(os.path.join(folder, "server.json")):
        if child.poll() is not None or time.monotonic() > deadline:
            sys.exit(name + " did not start; see " + os.path.join(folder, "server.log"))
        time.sleep(0.05)


def publish(folder, info):
    """Writes what the tests need to know of the server as folder/server.json, whole or not at all."""
    with open(os.path.join(folder, "server.json.part"), "w") as out:
        json.dump(info, out)
    os.rename(os.path.join(folder, "server.json.part"), os.path.join(folder, "server.json"))


def stop(folder):
    path = os.path.join(folder, "server.pid")
    if not os.path.exists(path):
        return
    with open(path) as pid:
        number = int(pid.read())
    os.remove(path)
    try:
        os.kill(number, signal.SIGTERM)
    except ProcessLookupError:
        pass

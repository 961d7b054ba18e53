"""The walk's private world: a home of its own, an X server, a window manager, a session bus
with an unlocked keyring and a notification server.

The world is built in two halves. `Home` and `XServer` are made outside the session bus; the walk
then runs itself again inside `dbus-run-session`, where `Desktop` starts the services that live on
that bus. Every process started here is stopped by its own id.
"""
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

from poll import wait_until

KEYRING_PASSWORD = "walk-throwaway"


class Home:
    """A temporary HOME with its own XDG folders, each private to the user."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="mavrel-walk-")
        os.chmod(self.root, 0o700)
        self.config = os.path.join(self.root, "config")
        self.data = os.path.join(self.root, "data")
        self.cache = os.path.join(self.root, "cache")
        self.runtime = os.path.join(self.root, "run")
        for folder in (self.config, self.data, self.cache, self.runtime):
            os.makedirs(folder, mode=0o700)
            os.chmod(folder, 0o700)

    def environment(self):
        return {
            "HOME": self.root,
            "XDG_CONFIG_HOME": self.config,
            "XDG_DATA_HOME": self.data,
            "XDG_CACHE_HOME": self.cache,
            "XDG_RUNTIME_DIR": self.runtime,
        }

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


def start_logged(command, log_path, environment, stdin=subprocess.DEVNULL):
    log = open(log_path, "ab")
    return subprocess.Popen(command, stdin=stdin, stdout=log, stderr=subprocess.STDOUT, env=environment,
                            start_new_session=True)


def stop_process(process, grace=5):
    """Stops one process started here: SIGTERM, then SIGKILL after `grace` seconds."""
    if process is None or process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class XServer:
    """Xvfb on a display it chooses itself (-displayfd), so walks side by side never collide."""

    def __init__(self, logs):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=open(os.path.join(logs, "xvfb.log"), "ab"),
            stderr=subprocess.STDOUT, start_new_session=True)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as reader:
            while not number.endswith(b"\n"):
                chunk = reader.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip().isdigit():
            stop_process(self.process)
            raise RuntimeError("Xvfb did not report its display; see xvfb.log")
        self.display = ":" + number.strip().decode()

    def stop(self):
        stop_process(self.process)


def openbox_config(folder):
    """Openbox's own configuration without its key bindings, so no key of the walk reaches the
    window manager instead of the program."""
    with open("/etc/xdg/openbox/rc.xml") as original:
        text = original.read()
    text = re.sub(r"<keyboard>.*?</keyboard>", "<keyboard><chainQuitKey>C-g</chainQuitKey></keyboard>", text,
                  flags=re.S)
    path = os.path.join(folder, "openbox-rc.xml")
    with open(path, "w") as out:
        out.write(text)
    return path


DUNSTRC = """[global]
    monitor = 0
    follow = none
    origin = top-right
    offset = 20x60
    width = 360
    font = DejaVu Sans 10
    mouse_left_click = do_action, close_current
    mouse_middle_click = close_current
    mouse_right_click = close_all

[urgency_low]
    timeout = 0

[urgency_normal]
    timeout = 0

[urgency_critical]
    timeout = 0
"""


def bus_name_owned(name, environment):
    reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name],
                           env=environment, capture_output=True, text=True)
    return "boolean true" in reply.stdout


class Desktop:
    """The services on the walk's session bus: the Secret Service, openbox and dunst. The
    accessibility bus starts by D-Bus activation when the program or the reader first asks."""

    def __init__(self, logs, environment):
        self.environment = environment
        self.processes = []
        os.makedirs(logs, exist_ok=True)
        keyring = subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"],
                                 input=KEYRING_PASSWORD.encode(), env=environment, capture_output=True)
        if keyring.returncode != 0:
            raise RuntimeError("gnome-keyring-daemon: " + keyring.stderr.decode(errors="replace"))
        wait_until("the Secret Service owns its bus name",
                   lambda: bus_name_owned("org.freedesktop.secrets", environment), limit=30)

        self.processes.append(start_logged(["openbox", "--config-file", openbox_config(logs)],
                                           os.path.join(logs, "openbox.log"), environment))
        wait_until("openbox manages the screen", self._window_manager_running, limit=30)

        dunstrc = os.path.join(logs, "dunstrc")
        with open(dunstrc, "w") as out:
            out.write(DUNSTRC)
        self.processes.append(start_logged(["dunst", "-config", dunstrc], os.path.join(logs, "dunst.log"),
                                           environment))
        wait_until("dunst owns org.freedesktop.Notifications",
                   lambda: bus_name_owned("org.freedesktop.Notifications", environment), limit=30)

    def _window_manager_running(self):
        root = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.environment,
                              capture_output=True, text=True)
        return root.returncode == 0 and "window id" in root.stdout

    def stop(self):
        for process in reversed(self.processes):
            stop_process(process)


"""The program, started as scripts/run.sh starts it: the same binary, with the environment a user's
desktop gives it plus the variables run.sh and the walk's locale set."""
import os
import subprocess

from poll import wait_until
from world import stop_process


def program_environment(world_environment):
    environment = {key: world_environment[key] for key in (
        "PATH", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "DISPLAY",
        "DBUS_SESSION_BUS_ADDRESS") if key in world_environment}
    # A sanitized build runs with the suite's own sanitizer options (no leak report at exit).
    environment.update({key: os.environ[key] for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS") if key in os.environ})
    environment.update({
        "USER": world_environment.get("USER", "walk"),
        "LOGNAME": world_environment.get("LOGNAME", "walk"),
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "QTWEBENGINE_CHROMIUM_FLAGS": "--disable-gpu",
        "LC_ALL": "nl_NL.UTF-8",
        "TZ": "Europe/Amsterdam",
    })
    # As run.sh: WebEngine's sandbox refuses root, and only root.
    if os.getuid() == 0:
        environment["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    return environment


class Program:
    """One run of the program; its output goes to a log of its own in the walk's folder."""

    def __init__(self, binary, arguments, environment, log_path):
        self.log_path = log_path
        log = open(log_path, "ab")
        self.process = subprocess.Popen([binary, *arguments], stdin=subprocess.DEVNULL, stdout=log,
                                        stderr=subprocess.STDOUT, env=environment, start_new_session=True)
        log.close()

    @property
    def pid(self):
        return self.process.pid

    def running(self):
        return self.process.poll() is None

    def wait_ended(self, what, limit=30):
        wait_until(what, lambda: not self.running(), limit=limit)
        return self.process.returncode

    def stop(self):
        stop_process(self.process, grace=10)

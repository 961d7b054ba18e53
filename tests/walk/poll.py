"""Checks that poll: each waits until its condition holds or its limit is reached."""
import time

INTERVAL = 0.1
LIMIT = 30


class CheckFailed(Exception):
    """A check of the walk that does not hold."""


class Timeout(CheckFailed):
    """A condition that did not hold within its limit; says what was awaited and what was seen."""

    def __init__(self, description, limit, seen):
        detail = "%s: not within %g s" % (description, limit)
        if seen:
            detail += " (last seen: %s)" % seen
        super().__init__(detail)


class NotYet(Exception):
    """Raised by a probe whose object is not there (yet); the poll goes on."""


# Errors of a probe that mean "look again": AT-SPI objects that vanish between two calls.
transient = [NotYet]
try:
    from gi.repository import GLib
    transient.append(GLib.GError)
except ImportError:
    pass
transient = tuple(transient)


def wait_until(description, probe, limit=LIMIT, seen=None, interval=INTERVAL):
    """Calls `probe` until it returns something true and returns that. `seen`, when given, is
    called on failure to describe the state last found."""
    deadline = time.monotonic() + limit
    last_error = None
    while True:
        try:
            result = probe()
            if result:
                return result
            last_error = None
        except transient as error:
            last_error = error
        if time.monotonic() >= deadline:
            state = None
            if seen is not None:
                try:
                    state = seen()
                except transient as error:
                    state = str(error)
            elif last_error is not None:
                state = str(last_error)
            raise Timeout(description, limit, state)
        time.sleep(interval)


def holds_throughout(description, probe, duration):
    """Checks that `probe` stays true for `duration` seconds (an absence that must last)."""
    deadline = time.monotonic() + duration
    while time.monotonic() < deadline:
        if not probe():
            raise CheckFailed("%s: stopped holding within %g s" % (description, duration))
        time.sleep(INTERVAL)

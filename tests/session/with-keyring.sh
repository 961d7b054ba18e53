#!/bin/sh
# Runs a command on a private session bus that activates nothing, with a Secret Service of its
# own: gnome-keyring, unlocked with a throwaway password, keeping its files in a temporary home
# that goes afterwards. With --no-keyring first, the bus has no Secret Service at all.
set -eu
keyring=yes
if [ "${1:-}" = "--no-keyring" ]; then
    keyring=no
    shift
fi
here=$(cd "$(dirname "$0")" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY
status=0
if [ "$keyring" = yes ]; then
    # The daemon may return before it owns its bus name; a test must not start before that.
    dbus-run-session --config-file="$here/session-bus.conf" -- sh -c '
        printf "%s" mavrel-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1
        tries=0
        until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
            tries=$((tries + 1))
            [ $tries -le 200 ] || { echo "the Secret Service did not start" >&2; exit 1; }
            sleep 0.05
        done
        "$@"' keyring "$@" || status=$?
else
    dbus-run-session --config-file="$here/session-bus.conf" -- "$@" || status=$?
fi
exit $status

#!/bin/sh
# Runs a command on a private session bus with a Secret Service of its own: gnome-keyring,
# unlocked with a throwaway password, keeping its files in a temporary home that goes afterwards.
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
status=0
dbus-run-session -- sh -c 'printf "%s" mavrel-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "$@"' keyring "$@" || status=$?
exit $status

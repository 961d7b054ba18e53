#!/bin/sh
# Runs a command on a virtual X server with a window manager (openbox), as a desktop would
# show the windows.
set -eu
export QT_QPA_PLATFORM=xcb
exec xvfb-run -a -s "-screen 0 1400x900x24" sh -c 'openbox >/dev/null 2>&1 & sleep 0.5; "$@"' xserver "$@"

#!/usr/bin/env bash
# Builds and starts Mavrel with its embedded defaults, installing what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [ ! -x build/Quorvale_Mavrel/ui/Mavrel ]; then
    echo "The framework is built; the program Mavrel does not exist yet."
    exit 0
fi
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
exec build/Quorvale_Mavrel/ui/Mavrel "$@"

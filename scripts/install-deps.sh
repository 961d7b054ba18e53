#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent: packages already present are left alone.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev qt6-pdf-dev
  qcoro-qt6-dev
  libssl-dev libicu-dev libsecret-1-dev libglib2.0-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libgmime-3.0-dev
  evolution-data-server libebook1.2-dev
  dbus dbus-x11 gnome-keyring
  dovecot-imapd python3 python3-aiosmtpd openssl
  xvfb xauth openbox python3-dbusmock libqt6svg6
  clang-14 libclang-rt-14-dev
  fonts-dejavu-core
  wrk nginx-light
  curl
  libnss3-tools
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"

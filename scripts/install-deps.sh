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
  xdotool imagemagick x11-utils python3-pyatspi gir1.2-atspi-2.0 at-spi2-core dunst curl locales
)

# The tests and the walk run in Dutch; Debian generates no locale but C by itself.
ensure_locale() {
  locale -a 2>/dev/null | grep -qx 'nl_NL.utf8' && return 0
  $SUDO sed -i 's/^# *nl_NL.UTF-8 UTF-8/nl_NL.UTF-8 UTF-8/' /etc/locale.gen
  grep -qx 'nl_NL.UTF-8 UTF-8' /etc/locale.gen || echo 'nl_NL.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen
}

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
ensure_locale

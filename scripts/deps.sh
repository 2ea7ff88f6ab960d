#!/usr/bin/env bash
# Installs the Debian packages Skywren needs to build, test and run its demo.
# Installs only what is missing; needs root (or sudo) when something is.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config python3 ccache
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  dovecot-core dovecot-pop3d
  curl
  xvfb xauth x11-utils procps trayer dunst dbus dbus-x11 xdg-utils xdotool openbox
  libxcb1-dev python3-dbus python3-gi
  libgmime-3.0-dev
  fonts-dejavu-core
  openssl libssl-dev
  desktop-file-utils appstream dpkg-dev file
  gnome-keyring libsecret-tools
  at-spi2-core python3-pyatspi
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
# Dovecot's package enables a system service; Skywren's tests and demo start their own
# instances on loopback and never use the system one.
if command -v systemctl >/dev/null 2>&1 && [ -d /run/systemd/system ]; then
  $sudo systemctl disable --now dovecot >/dev/null 2>&1 || true
elif command -v service >/dev/null 2>&1; then
  $sudo service dovecot stop >/dev/null 2>&1 || true
fi

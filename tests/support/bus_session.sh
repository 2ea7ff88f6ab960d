#!/usr/bin/env bash
# Runs a command on a session bus of its own, which ends with the command and starts no
# service on demand (tests/notify/session_bus.conf). Exits 77, a skip for CTest, when
# dbus-run-session is not installed.
#
# Usage: bus_session.sh command [args...]
set -euo pipefail
if ! command -v dbus-run-session >/dev/null 2>&1; then
  echo "SKIP: dbus-run-session is not installed (Debian package dbus)"
  exit 77
fi
exec dbus-run-session --config-file="$(dirname "$0")/../notify/session_bus.conf" -- "$@"

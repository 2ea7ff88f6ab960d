#!/usr/bin/env bash
# Runs a command on a private X display (Xvfb) with a session bus of its own (which starts no
# service on demand), optionally with a window manager (openbox), a notification-area host
# (trayer), a notification service (dunst) and the accessibility bus (AT-SPI), and ends every
# process it started when the command ends. Exits 77 (a skip for CTest) when a tool it needs
# is not installed.
#
# Usage: desktop_session.sh [--wm] [--tray] [--notifications] [--a11y] -- command [args...]
# The command sees QT_QPA_PLATFORM=xcb, SKYWREN_TRAY=1 with --tray, with --notifications
# SKYWREN_NOTIFY_LOG: a file with one line per notification the service showed
# ("app|summary|body|icon"), and with --a11y QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 (Qt programs
# show their windows on the accessibility bus).
set -euo pipefail

tray=0
notes=0
wm=0
a11y=0
a11y_launcher=/usr/libexec/at-spi-bus-launcher
while [ $# -gt 0 ]; do
  case "$1" in
    --wm) wm=1 ;;
    --tray) tray=1 ;;
    --notifications) notes=1 ;;
    --a11y) a11y=1 ;;
    --) shift; break ;;
    *) echo "desktop_session.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

if [ -z "${SKYWREN_DESKTOP_INNER:-}" ]; then
  need=(xvfb-run Xvfb dbus-run-session xdotool xwininfo)
  [ "$tray" = 1 ] && need+=(trayer)
  [ "$notes" = 1 ] && need+=(dunst dbus-send)
  [ "$wm" = 1 ] && need+=(openbox xprop)
  [ "$a11y" = 1 ] && need+=("$a11y_launcher" dbus-send)
  for tool in "${need[@]}"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed"
      exit 77
    fi
  done
  opts=()
  [ "$wm" = 1 ] && opts+=(--wm)
  [ "$tray" = 1 ] && opts+=(--tray)
  [ "$notes" = 1 ] && opts+=(--notifications)
  [ "$a11y" = 1 ] && opts+=(--a11y)
  export SKYWREN_DESKTOP_INNER=1
  # xvfb-run ends its Xvfb, dbus-run-session its bus, when the command returns. The bus
  # starts no service on demand (session_bus.conf): a notification service runs only with
  # --notifications, never because a notice asked for one.
  # The display number is looked for from a start of this run's own: every run beginning at
  # :99 could pick the display of a server the previous test is still taking down.
  exec xvfb-run -a -n $((100 + $$ % 800)) -s "-screen 0 1024x768x24 -nolisten tcp" \
    dbus-run-session --config-file="$(dirname "$0")/session_bus.conf" -- "$0" "${opts[@]}" -- "$@"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=poll.sh
source "$(dirname "${BASH_SOURCE[0]}")/poll.sh"

wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
tray_ready() { xwininfo -root -tree | grep -q '"panel": ("panel" "trayer")'; }
has_owner() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" | grep -q 'boolean true'
}
service_ready() { has_owner org.freedesktop.Notifications; }
a11y_ready() { has_owner org.a11y.Bus; }

if [ "$wm" = 1 ]; then
  # openbox with its defaults, none of the user's: an empty configuration folder.
  mkdir -p "$work/openbox"
  XDG_CONFIG_HOME="$work/openbox" openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=($!)
  if ! wait_for 100 wm_ready; then
    echo "openbox did not come up:" >&2
    cat "$work/openbox.log" >&2
    exit 1
  fi
  export SKYWREN_WM=1
fi

if [ "$tray" = 1 ]; then
  trayer --edge bottom --align right --widthtype request --height 24 --SetDockType true \
    --expand false --transparent false --tint 0x404040 >"$work/trayer.log" 2>&1 &
  pids+=($!)
  if ! wait_for 100 tray_ready; then
    echo "trayer did not come up:" >&2
    cat "$work/trayer.log" >&2
    exit 1
  fi
  export SKYWREN_TRAY=1
fi

if [ "$notes" = 1 ]; then
  export SKYWREN_NOTIFY_LOG="$work/notifications"
  : >"$SKYWREN_NOTIFY_LOG"
  cat >"$work/record.sh" <<SCRIPT
#!/bin/sh
printf '%s|%s|%s|%s\n' "\$1" "\$2" "\$3" "\$4" >>"$SKYWREN_NOTIFY_LOG"
SCRIPT
  chmod +x "$work/record.sh"
  cat >"$work/dunstrc" <<CONF
[global]
    markup = full
[record]
    appname = "*"
    script = $work/record.sh
CONF
  dunst -config "$work/dunstrc" >"$work/dunst.log" 2>&1 &
  pids+=($!)
  if ! wait_for 100 service_ready; then
    echo "dunst did not come up:" >&2
    cat "$work/dunst.log" >&2
    exit 1
  fi
fi

if [ "$a11y" = 1 ]; then
  # The bus launcher owns org.a11y.Bus on the session bus and starts the accessibility bus,
  # on which the registry starts when the first program asks for it.
  "$a11y_launcher" --launch-immediately >"$work/a11y.log" 2>&1 &
  pids+=($!)
  if ! wait_for 100 a11y_ready; then
    echo "the accessibility bus did not come up:" >&2
    cat "$work/a11y.log" >&2
    exit 1
  fi
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
fi

export QT_QPA_PLATFORM=xcb
status=0
"$@" || status=$?
exit "$status"

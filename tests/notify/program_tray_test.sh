#!/usr/bin/env bash
# The whole program in a real tray: its icon is embedded, a right click on it opens its menu
# with "&Show" and "E&xit", and "E&xit" ends the program. Run inside
# desktop_session.sh --tray. Usage: program_tray_test.sh PROGRAM [SCREENSHOT_DIR]
set -euo pipefail
program=$1
shots=${2:-}

work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/program.log" ] && cat "$work/program.log" >&2
  exit 1
}

# shellcheck source=poll.sh
source "$(dirname "${BASH_SOURCE[0]}")/poll.sh"

# "W H X Y" of the program's window inside trayer's panel, or nothing.
icon_geometry() {
  xwininfo -root -tree | awk '
    /"panel": \("panel" "trayer"\)/ { match($0, /^ */); depth = RLENGTH; inpanel = 1; next }
    inpanel { match($0, /^ */); if (RLENGTH <= depth) exit }
    inpanel && /\("skywren" "skywren"\)/ {
      split($(NF-1), size, /[x+]/); split($NF, at, /\+/)
      print size[1], size[2], at[2], at[3]; exit
    }'
}
embedded() { [ -n "$(icon_geometry)" ]; }
visible_windows() { xdotool search --onlyvisible --classname skywren 2>/dev/null | wc -l; }
more_windows_than() { [ "$(visible_windows)" -gt "$1" ]; }
ended() { ! kill -0 "$pid" 2>/dev/null; }

cd "$work"
"$program" >"$work/program.log" 2>&1 &
pid=$!

wait_for 150 embedded || fail "the icon was never embedded in the tray"
read -r w h x y <<<"$(icon_geometry)"
echo "icon embedded at ${x},${y} (${w}x${h})"
wait_for 50 more_windows_than 0 || fail "the main window never showed"
before=$(visible_windows)

xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 3
wait_for 50 more_windows_than "$before" || fail "the icon's menu did not open"
sleep 0.3  # let the menu paint before the screenshot; the check above already passed
if [ -n "$shots" ] && command -v import >/dev/null 2>&1; then  # screenshots need ImageMagick
  mkdir -p "$shots" && import -window root "$shots/program-tray-menu.png" || true
fi

xdotool key x  # E&xit
wait_for 100 ended || fail "E&xit did not end the program"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "E&xit ended the program"

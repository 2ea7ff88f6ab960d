#!/usr/bin/env bash
# Shows Skywren against a private Dovecot POP3 server on 127.0.0.1 that holds the sample
# messages of tests/integration/data: account "demo@localhost", user demo, password demo.
#
#   scripts/demo.sh [SKYWREN-BINARY [ARGUMENTS...]]   (default build/src/app/skywren)
#
# The demo account is written with skywren-cli (beside SKYWREN-BINARY, in the build tree, or
# $SKYWREN_CLI).
#
# Skywren runs in a fresh working folder (its accounts file "Ferrolin.dat" lives there)
# with its own XDG_CONFIG_HOME, so the user's own settings are never touched. Dovecot is
# stopped and everything removed when Skywren ends or the script is interrupted.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd -P)
dovecot_local=$root/scripts/dovecot_local.py

die() {
    echo "demo: $*" >&2
    exit 1
}

skywren=${1:-$root/build/src/app/skywren}
[ $# -gt 0 ] && shift
[[ $skywren == /* ]] || skywren=$PWD/$skywren
[ -x "$skywren" ] || die "Skywren not found at $skywren (build it first: scripts/build.sh build)"
command -v python3 >/dev/null || die "python3 is needed"
# skywren-cli: beside skywren when installed, in the build tree's src/cli otherwise.
cli=${SKYWREN_CLI:-}
if [ -z "$cli" ]; then
    for candidate in "$(dirname "$skywren")/skywren-cli" "$(dirname "$skywren")/../cli/skywren-cli" \
        "$root/build/src/cli/skywren-cli"; do
        if [ -x "$candidate" ]; then
            cli=$candidate
            break
        fi
    done
fi
[ -n "$cli" ] && [ -x "$cli" ] || die "skywren-cli not found (build it first: scripts/build.sh build)"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/skywren-demo-XXXXXX")
child=
# shellcheck disable=SC2317  # run by the EXIT trap
cleanup() {
    local status=$?
    trap - EXIT INT TERM
    if [ -n "$child" ] && kill -0 "$child" 2>/dev/null; then
        kill -TERM -- "-$child" 2>/dev/null || kill -TERM "$child" 2>/dev/null || true
        wait "$child" 2>/dev/null || true
    fi
    python3 "$dovecot_local" stop "$tmp/dovecot" >/dev/null 2>&1 || true
    rm -rf "$tmp"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Started as root, Dovecot's processes run as an unprivileged user that must be able to
# pass through this folder; the working and configuration folders stay private.
chmod 0711 "$tmp"
mkdir -m 0700 "$tmp/work" "$tmp/config"
mkdir "$tmp/dovecot"

# The default user, demo / demo. Should this script be killed outright, the server's
# watcher stops it once this shell has gone.
port=$(DOVECOT_LOCAL_PARENT_PID=$$ python3 "$dovecot_local" start "$tmp/dovecot")
count=0
for message in "$root"/tests/integration/data/*.eml; do
    python3 "$dovecot_local" add-message "$tmp/dovecot" demo "$message"
    count=$((count + 1))
done

export XDG_CONFIG_HOME=$tmp/config

# The accounts file in the working folder, made by skywren-cli through the same writer as the
# settings dialog; the password comes on standard input, never on the command line.
printf 'demo\n' | "$cli" --accounts "$tmp/work/Ferrolin.dat" accounts add demo@localhost demo 127.0.0.1 "$port" ||
    die "could not write the accounts file"
cd "$tmp/work"
echo "demo: Dovecot POP3 on 127.0.0.1:$port with $count messages for demo@localhost (user demo, password demo)"
echo "demo: Skywren works in $tmp/work; everything there is removed when it ends"

# In the background so that INT and TERM reach the trap at once rather than after
# Skywren has ended; the trap then ends Skywren and whatever it started (its own
# process group).
setsid "$skywren" "$@" &
child=$!
status=0
wait "$child" || status=$?
child=
exit "$status"

#!/usr/bin/env bash
# Sets up, builds and starts Skywren on a demo mailbox: a private Dovecot on 127.0.0.1
# with a few sample messages, and a demo accounts file in a temporary working folder.
# Press Receive to see the list fill. The demo server stops when Skywren ends.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build
exec scripts/demo.sh build/src/app/skywren "$@"

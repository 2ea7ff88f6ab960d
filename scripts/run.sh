#!/usr/bin/env bash
# Sets up, builds and starts Skywren.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build
exec build/src/app/skywren "$@"

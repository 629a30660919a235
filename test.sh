#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup
scripts/build
source scripts/test-env
export QT_QPA_PLATFORM=offscreen
jobs=${TANDRO_TEST_JOBS:-$(nproc)}
# One private session bus for the whole run: the D-Bus tests need one, and
# none of them may reach the user's own.
exec dbus-run-session -- ctest --test-dir build --output-on-failure -j "$jobs" "$@"

#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, the
# sanitizer build, and a bounded fuzzing run of the MIDI reader.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh

# Tests at once: four, or one per core on a smaller machine (the e2e tests each run a desktop, a
# sound server and the program, and time what they see).
jobs=$(nproc)
jobs=$((jobs < 4 ? jobs : 4))

cmake --preset default
cmake --build --preset default
ctest --preset default -j "$jobs"

cmake --preset sanitize
cmake --build --preset sanitize
ctest --preset sanitize -j "$jobs"

cmake --preset fuzz
cmake --build --preset fuzz
./tests/kbgm/fuzz/run-fuzz.sh build-fuzz 60

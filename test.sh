#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, the
# sanitizer build, and a bounded fuzzing run of the MIDI reader.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh

cmake --preset default
cmake --build --preset default
ctest --preset default

cmake --preset sanitize
cmake --build --preset sanitize
ctest --preset sanitize

cmake --preset fuzz
cmake --build --preset fuzz
./tests/kbgm/fuzz/run-fuzz.sh build-fuzz 60

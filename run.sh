#!/usr/bin/env bash
# Installs what is missing, builds, and starts Solvaret from build/, where build/Data holds
# its samples. Arguments are passed on to the program.
set -euo pipefail
cd "$(dirname "$0")"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "run.sh: no display: neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
    echo "run.sh: Solvaret is a desktop program; start it from a graphical session." >&2
    exit 1
fi

./tools/install-deps.sh
cmake --preset default
cmake --build --preset default

cd build
exec ./solvaret "$@"

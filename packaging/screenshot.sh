#!/bin/sh
# screenshot.sh PROGRAM OUTPUT.png: run inside a private desktop (solvaret_run_in_desktop) from
# the build folder; starts the program with the first note kept on screen and writes its
# window, frame included, as a PNG.
set -eu
program=$1
out=$2
mkdir -p "$XDG_CONFIG_HOME/Solvaret"
printf '[Setting]\nSoundOn=1\nWordOn=1\nUpNoteOnly=1\nInterval=60000\nSinterval=0\n' \
    >"$XDG_CONFIG_HOME/Solvaret/Solvaret.ini"
"$program" >"$SOLVARET_E2E_DIR/screenshot-program.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
id=""
for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && break
    sleep 0.1
done
if [ -z "$id" ]; then
    echo "screenshot.sh: no window" >&2
    cat "$SOLVARET_E2E_DIR/screenshot-program.log" >&2
    exit 1
fi
sleep 2 # the first repaint, the label and the window manager's frame
import -frame -window "$id" -strip "PNG24:$out"

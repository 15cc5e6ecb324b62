#!/usr/bin/env bash
# Runs the MIDI reader's fuzzer for a bounded time: run-fuzz.sh <build dir> <seconds>.
# Starts from the seed corpus kept here and grows a working copy in the build dir, so the
# committed corpus stays small. Exits nonzero when the fuzzer finds a crash; the input that
# crashed is left in <build dir>/fuzz-artifacts/.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?usage: run-fuzz.sh <build dir> <seconds>}"
seconds="${2:?usage: run-fuzz.sh <build dir> <seconds>}"
fuzzer="$build/tests/kbgm/fuzz/smf_fuzz"
work="$build/fuzz-corpus"
artifacts="$build/fuzz-artifacts"
mkdir -p "$work" "$artifacts"
echo "Fuzzing the MIDI file reader for $seconds s"
"$fuzzer" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -dict="$here/smf.dict" -artifact_prefix="$artifacts/" \
    "$work" "$here/corpus" 2>"$build/fuzz.log" || {
    status=$?
    tail -n 60 "$build/fuzz.log"
    echo "Fuzzer failed (exit $status); crashing inputs in $artifacts" >&2
    exit "$status"
}
grep -E '^stat::number_of_executed_units|^Done' "$build/fuzz.log" || true

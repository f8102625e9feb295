#!/usr/bin/env bash
# Replays every kept regression input, then fuzzes for a bounded time from the seeds. A new
# crash leaves its input in the build folder, to be kept under tests/fuzz/regressions/.
# A dictionary and a second folder of seeds, when given, guide the fuzzing too.
# Usage: run_fuzzer.sh FUZZER SEEDS REGRESSIONS SECONDS ARTIFACTS [DICTIONARY MORE_SEEDS]
set -u
fuzzer=$1 seeds=$2 regressions=$3 seconds=$4 artifacts=$5
guides=()
if [ $# -ge 7 ]; then
  guides=(-dict="$6" "$7")
fi

# shellcheck source=../script_helpers.sh
source "$(dirname "$0")/../script_helpers.sh"

mapfile -t kept < <(find "$regressions" -type f ! -name '.*')
if [ ${#kept[@]} -gt 0 ]; then
  check_runs "the ${#kept[@]} kept regression inputs pass" "$fuzzer" "${kept[@]}"
fi
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
mkdir -p "$artifacts"
check_runs "no failing input in $seconds seconds from the seeds" \
  "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "$corpus" "$seeds" "${guides[@]}"
[ "$failures" -eq 0 ] || echo "the fuzzer found a failing input in $artifacts; keep it in $regressions"
finish "$(basename "$fuzzer")"

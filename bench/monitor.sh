#!/usr/bin/env bash
# Measures the monitor's share of a core while the mount table churns, at 2,000 and 20,000
# mounts: as root, each in a private mount namespace of its own, bench/monitor_share.c makes
# the mounts, starts a watcher that waits on the monitor, and mounts and unmounts a pod's
# secret 100 times a second for 5 seconds. The figures replace the "Monitor" section of
# bench/results.md.
# Usage: bench/monitor.sh [SECONDS] [RATE]
set -euo pipefail
cd "$(dirname "$(realpath "$0")")/.."
seconds=${1:-5}
rate=${2:-100}
[ "$(id -u)" -eq 0 ] || { echo "monitor.sh: needs root, for mount namespaces" >&2; exit 1; }

cmake --preset host >/dev/null
cmake --build --preset host --target drive_report_shared >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -Wall -Wextra -o "$work/monitor_share" bench/monitor_share.c -Iinclude -Lbuild/host \
  -ldrive-report -Wl,-rpath,"$(pwd)/build/host"

section=$work/section
{
  echo "## Monitor"
  echo
  echo "From \`bench/monitor.sh $seconds $rate\` at commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown)," \
    "$(date -u +%Y-%m-%d), on $(nproc) cores: a pod's secret mounted and unmounted $rate times a" \
    "second for $seconds seconds (two changes of the table each time) beside the mounts counted," \
    "while a watcher waits on the monitor's descriptor with poll() and reads each change. The" \
    "watcher's share is its processor time (user and system, getrusage) over the wall time it" \
    "watched; a snapshot's cost is its processor time for one, measured in the same process."
  echo
  echo "| mounts | watcher's share of a core | one snapshot | a snapshot per change would take | reads | reads with a change |"
  echo "|---:|---:|---:|---:|---:|---:|"
  for count in 2000 20000; do
    read -r wall cpu cost reads changes < <(unshare --mount --propagation private \
      "$work/monitor_share" "$count" "$seconds" "$rate")
    awk -v n="$count" -v wall="$wall" -v cpu="$cpu" -v cost="$cost" -v rate="$rate" \
      -v reads="$reads" -v changes="$changes" 'BEGIN {
        printf "| %d | %.1f%% | %.2f ms | %.0f%% | %d | %d |\n", n, 100 * cpu / wall, 1000 * cost,
          100 * cost * 2 * rate, reads, changes }'
  done
} >"$section"
cat "$section"
results=bench/results.md
if [ -f "$results" ]; then
  # The section replaces its last figures, wherever it stands, and the rest is kept.
  awk '/^## / { skipping = ($0 == "## Monitor") } !skipping' "$results" >"$work/kept"
  { cat "$work/kept"; echo; cat "$section"; } | cat -s >"$results"
else
  cp "$section" "$results"
fi

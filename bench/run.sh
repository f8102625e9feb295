#!/usr/bin/env bash
# Measures drive-report, dynamic and static, beside its peers on one mount table, and again in a private mount
# namespace (that part needs root) with 2,000 extra tmpfs mounts of three kinds: ones in a
# tmpfs's folders that would take letters, ones at folders of the root's disk beside a full set
# of letters, and pods' secrets under the kubelet's folder, which take none, so that every
# line of them is read and classified in full. Instructions are user-space
# instructions counted by callgrind, which repeat where wall time on a shared machine does not.
# The figures also go to bench/results.md, which the README links to; its "Speed devices"
# section, which bench/devices.sh writes, is kept.
# Usage: bench/run.sh [EXTRA-MOUNTS]
set -euo pipefail
script=$(realpath "$0")
cd "$(dirname "$script")/.."
extra=${1:-2000}

# shellcheck source=../tests/script_helpers.sh
source tests/script_helpers.sh
# shellcheck source=extra_mounts.sh
source bench/extra_mounts.sh
if [ "${INSIDE_BENCH_NAMESPACE:-}" != 1 ]; then
  scripts/install-deps bench
  BENCH_DEVICES_SECTION=$(mktemp)
  export BENCH_DEVICES_SECTION
  [ ! -f bench/results.md ] || sed -n '/^## Speed devices$/,$p' bench/results.md >"$BENCH_DEVICES_SECTION"
  exec > >(tee bench/results.md)
  echo "# Benchmark figures"
  echo
  echo "From \`bench/run.sh $extra\` at commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown)," \
    "$(date -u +%Y-%m-%d), on $(nproc) cores."
  echo
  cmake --preset host >/dev/null
  cmake --build --preset host --target drive-report scripted_report >/dev/null
  # The same program linked statically, as the Linux downloads are.
  cmake --preset linux-x86_64 >/dev/null
  cmake --build --preset linux-x86_64 --target drive-report >/dev/null
  # Both again without the hardening flags, to show what they cost.
  for preset in host linux-x86_64; do
    cmake --preset $preset -B build/bench-unhardened-$preset -DDRIVE_REPORT_HARDENING=OFF \
      -DBUILD_TESTING=OFF >/dev/null
    cmake --build build/bench-unhardened-$preset --target drive-report >/dev/null
  done
  if [ "$(id -u)" -ne 0 ]; then
    echo "(not root: the table with extra mounts is left out)"
    extra=0
  fi
fi
[ "$(id -u)" -ne 0 ] || in_mount_namespace INSIDE_BENCH_NAMESPACE "$script" "$@"

report=build/host/drive-report
static=build/linux-x86_64/drive-report
declare -A programs=(
  [drive-report]="$report"
  ["drive-report, static"]="$static"
  ["drive-report, not hardened"]=build/bench-unhardened-host/drive-report
  ["drive-report, static, not hardened"]=build/bench-unhardened-linux-x86_64/drive-report
  [cat]="cat /proc/self/mountinfo"
  [findmnt]="findmnt -o TARGET,FSTYPE"
  ["df -T"]="df -T"
)
order=(drive-report "drive-report, static" "drive-report, not hardened"
  "drive-report, static, not hardened" cat findmnt "df -T")

instructions() {  # COMMAND...: user-space instructions of one run
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p'
}
peak_kib() {  # COMMAND...: peak resident memory of one run, in KiB
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
}
heap() {  # COMMAND...: "ALLOCATIONS (BYTES bytes)" of the heap in one run
  valgrind --tool=memcheck "$@" 2>&1 >/dev/null |
    sed -n 's/^==[0-9]*==   total heap usage: \([0-9,]*\) allocs, [0-9,]* frees, \([0-9,]*\) bytes allocated.*/\1 (\2 bytes)/p' |
    tr -d ,
}

# measure SIZE: fills SIZE (an array by program, plus "lines", "peak ours" and "peak cat")
# from one run of each program on the mount table as it is now.
measure() {
  local -n into=$1
  into[lines]=$(wc -l </proc/self/mountinfo)
  for name in "${order[@]}"; do
    # shellcheck disable=SC2086  # each command line is meant to split
    into[$name]=$(instructions ${programs[$name]})
  done
  into[peak ours]=$(peak_kib $report)
  into[peak cat]=$(peak_kib cat /proc/self/mountinfo)
  into[heap ours]=$(heap $report)
}

declare -A small large beside pods
measure small
if [ "$extra" -gt 0 ]; then
  with_extra "$extra" letters
  measure large
  without_extra letters
  with_extra "$extra" beside
  measure beside
  without_extra beside
  with_extra "$extra" pods
  measure pods
  without_extra pods
fi
small_lines=${small[lines]}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# table NAME TITLE: the instructions on the table NAME beside the small one.
table() {
  local -n with=$1
  local lines=${with[lines]}
  echo
  echo "$2"
  echo
  echo "| program | instructions, $small_lines lines | to ours | instructions, $lines lines | to ours | per extra line |"
  echo "|---|---:|---:|---:|---:|---:|"
  for name in "${order[@]}"; do
    growth=$(((with[$name] - small[$name]) / (lines - small_lines)))
    echo "| \`$name\` | ${small[$name]} | $(ratio "${small[$name]}" "${small[drive-report]}") |" \
      "${with[$name]} | $(ratio "${with[$name]}" "${with[drive-report]}") | $growth |"
  done
}
if [ "$extra" -gt 0 ]; then
  table large "Extra tmpfs mounts that could take letters:"
  table beside "Extra tmpfs mounts at folders of the root's disk, most beside a full set of letters:"
  table pods "Extra pod secrets, which take no letter:"
  echo
  echo "| peak resident memory, KiB | ${small[lines]} lines | ${large[lines]} lines | ${beside[lines]} lines beside | ${pods[lines]} pod lines |"
  echo "|---|---:|---:|---:|---:|"
  echo "| \`drive-report\` | ${small[peak ours]} | ${large[peak ours]} | ${beside[peak ours]} | ${pods[peak ours]} |"
  echo "| \`cat\` | ${small[peak cat]} | ${large[peak cat]} | ${beside[peak cat]} | ${pods[peak cat]} |"
  echo
  echo "| heap of \`drive-report\` | ${small[lines]} lines | ${large[lines]} lines | ${beside[lines]} lines beside | ${pods[lines]} pod lines |"
  echo "|---|---:|---:|---:|---:|"
  echo "| allocations | ${small[heap ours]} | ${large[heap ours]} | ${beside[heap ours]} | ${pods[heap ours]} |"
else
  echo
  echo "| program | instructions, $small_lines lines |"
  echo "|---|---:|"
  for name in "${order[@]}"; do echo "| \`$name\` | ${small[$name]} |"; done
  echo
  echo "| peak resident memory, KiB | $small_lines lines |"
  echo "|---|---:|"
  echo "| \`drive-report\` | ${small[peak ours]} |"
  echo "| \`cat\` | ${small[peak cat]} |"
  echo
  echo "| heap of \`drive-report\` | $small_lines lines |"
  echo "|---|---:|"
  echo "| allocations | ${small[heap ours]} |"
fi

# Heap: the report's own logic allocates nothing, so with every letter scripted it makes no
# more allocations than a program that prints one line with printf; the figures above are the
# real program's, drive layer and all.
baseline=$(mktemp -d)
g++ -O2 -o "$baseline/one_line" bench/one_line.cpp
heap_allocs() {  # COMMAND...: heap allocations of one run
  valgrind --tool=memcheck "$@" 2>&1 >/dev/null |
    sed -n 's/^==[0-9]*==   total heap usage: \([0-9,]*\) allocs.*/\1/p' | tr -d ,
}
ours_allocs=$(FAKE_DRIVES_MASK=0x03FFFFFF heap_allocs build/host/tests/scripted_report)
one_line_allocs=$(heap_allocs "$baseline/one_line")
rm -rf "$baseline"
echo
echo "| heap allocations | |"
echo "|---|---:|"
echo "| report, 26 scripted letters | $ours_allocs |"
echo "| one printf line | $one_line_allocs |"

# The targets: on this machine's table, at most 0.6 of cat's instructions (linked statically, at
# most 0.3), and one heap allocation, the C library's buffer for standard output.
met() { awk -v a="$1" -v b="$2" -v most="$3" 'BEGIN { r = a / b; printf "%.2f | %s", r, (r <= most ? "met" : "missed") }'; }
heap_count=${small[heap ours]%% *}
echo
echo "| target, $small_lines lines | limit | figure | |"
echo "|---|---:|---:|---|"
echo "| \`drive-report\` to \`cat\`, instructions | 0.6 | $(met "${small[drive-report]}" "${small[cat]}" 0.6) |"
echo "| \`drive-report, static\` to \`cat\`, instructions | 0.3 | $(met "${small[drive-report, static]}" "${small[cat]}" 0.3) |"
echo "| heap allocations | 1 | $heap_count | $([ "$heap_count" = 1 ] && echo met || echo missed) |"
if [ -s "${BENCH_DEVICES_SECTION:-}" ]; then
  echo
  cat "$BENCH_DEVICES_SECTION"
  rm -f "$BENCH_DEVICES_SECTION"
fi

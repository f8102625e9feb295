#!/usr/bin/env bash
# Measures what each of the program's speed devices buys. The program is built from the commit
# in bench/devices/BASE as it is, and once more for each patch in bench/devices/, which takes
# one device out; every build is then measured on this machine's mount table and, in a private
# mount namespace of its own, with 200 and 2,000 extra tmpfs mounts of each of bench/run.sh's
# two kinds (ones that would take letters, and pods' secrets, which take none). Instructions are
# callgrind's user-space count; wall time is the fastest single run of many, the builds taking
# turns, so that a busy moment of the machine falls on all of them alike.
# A device is kept when it saves a tenth of the instructions of a run with 200 extra mounts, or
# a tenth of the wall time of one with 2,000. The figures replace the "Speed devices" section of
# bench/results.md.
# Usage: bench/devices.sh (as root)
set -euo pipefail
script=$(realpath "$0")
cd "$(dirname "$script")/.."

# shellcheck source=../tests/script_helpers.sh
source tests/script_helpers.sh
# shellcheck source=extra_mounts.sh
source bench/extra_mounts.sh
if [ "${INSIDE_DEVICES_NAMESPACE:-}" != 1 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "bench/devices.sh mounts its tables in a namespace of its own: run it as root" >&2
    exit 1
  fi
  scripts/install-deps bench
  base=$(cat bench/devices/BASE)
  DEVICES_WORK=$(mktemp -d)
  export DEVICES_WORK DEVICES_BASE=$base
  for patch in "" bench/devices/*.patch; do
    name=$(basename "${patch:-none}" .patch)
    source_dir=$DEVICES_WORK/source-$name
    mkdir "$source_dir"
    git archive "$base" | tar -x -C "$source_dir"
    [ -z "$patch" ] || patch -s -d "$source_dir" -p1 <"$patch"
    cmake -S "$source_dir" -B "$DEVICES_WORK/build-$name" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_CXX_COMPILER=g++ -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$DEVICES_WORK/build-$name" --target drive-report --parallel 2 >/dev/null
    echo "built: $name" >&2
  done
  # The same program again under another name: what it "saves" is the noise of the machine.
  mkdir "$DEVICES_WORK/build-control"
  cp "$DEVICES_WORK/build-none/drive-report" "$DEVICES_WORK/build-control/"
fi
in_mount_namespace INSIDE_DEVICES_NAMESPACE "$script" "$@"
trap 'rm -rf "$DEVICES_WORK"' EXIT

devices=()
for patch in bench/devices/*.patch; do devices+=("$(basename "$patch" .patch)"); done
builds=(none control "${devices[@]}")
rounds=9
runs=50

instructions() {  # PROGRAM: user-space instructions of one run
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 >/dev/null |
    sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p'
}
microseconds() {  # PROGRAM: wall time of the fastest of $runs runs in a row
  local start end took best=999999999
  for ((i = 0; i < runs; i++)); do
    start=${EPOCHREALTIME/./}
    "$1" >/dev/null
    end=${EPOCHREALTIME/./}
    took=$((end - start))
    [ "$took" -ge "$best" ] || best=$took
  done
  echo "$best"
}

# measure TABLE: the instructions and the best wall time of every build on the table as it is.
declare -A counts times
measure() {
  local table=$1 build program answer
  for build in "${builds[@]}"; do
    program=$DEVICES_WORK/build-$build/drive-report
    # A build without a device answers as the program does, or its figures mean nothing.
    answer=$("$program" | md5sum)
    if [ "$answer" != "$("$DEVICES_WORK/build-none/drive-report" | md5sum)" ]; then
      echo "build without $build answers otherwise on the table $table" >&2
      exit 1
    fi
    counts[$table,$build]=$(instructions "$program")
    times[$table,$build]=999999999
  done
  for ((round = 0; round < rounds; round++)); do
    for build in "${builds[@]}"; do
      local took
      took=$(microseconds "$DEVICES_WORK/build-$build/drive-report")
      [ "$took" -ge "${times[$table,$build]}" ] || times[$table,$build]=$took
    done
  done
}


tables=(small)
declare -A label
label[small]="$(wc -l </proc/self/mountinfo) lines"
measure small
for count in 200 2000; do
  for kind in letters pods; do
    with_extra "$count" "$kind"
    label[$kind$count]="$(wc -l </proc/self/mountinfo) lines, $kind"
    tables+=("$kind$count")
    measure "$kind$count"
    without_extra "$kind"
  done
done

# share WITHOUT WITH: what a device saves, as a share of the run with it.
# A wall-time saving counts only when it is a tenth and more than twice the control's.
share() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (a - b) / b }'; }
percent() { awk -v s="$1" 'BEGIN { printf "%+.1f%%", 100 * s }'; }
section=$(mktemp)
{
  echo "## Speed devices"
  echo
  echo "From \`bench/devices.sh\`, each device taken out alone from commit" \
    "$(git rev-parse --short "$DEVICES_BASE") by its patch in \`bench/devices/\`," \
    "$(date -u +%Y-%m-%d), on $(nproc) cores."
  echo "Instructions of one run, with the device and without it; wall time in microseconds, the" \
    "fastest of $((rounds * runs)) runs, the builds taking turns. A device is kept when it saves a tenth of a run" \
    "with 200 extra mounts in instructions, or a tenth of one with 2,000 in wall time, beyond" \
    "twice what the control (the same program measured twice) \"saves\"."
  echo
  header="| device |"
  rule="|---|"
  for table in "${tables[@]}"; do
    header+=" instructions, ${label[$table]} |"
    rule+="---:|"
  done
  for table in letters2000 pods2000; do
    header+=" µs, ${label[$table]} |"
    rule+="---:|"
  done
  echo "$header saves at 200 | saves at 2,000 in time | decision |"
  echo "$rule---:|---:|---|"
  control_wall=0
  for device in control "${devices[@]}"; do
    row="| \`$device\` |"
    for table in "${tables[@]}"; do
      row+=" ${counts[$table,none]} / ${counts[$table,$device]} |"
    done
    for table in letters2000 pods2000; do
      row+=" ${times[$table,none]} / ${times[$table,$device]} |"
    done
    at200=$(share "${counts[letters200,$device]}" "${counts[letters200,none]}")
    pods200=$(share "${counts[pods200,$device]}" "${counts[pods200,none]}")
    at200=$(awk -v a="$at200" -v b="$pods200" 'BEGIN { print (a > b ? a : b) }')
    wall=$(share "${times[letters2000,$device]}" "${times[letters2000,none]}")
    pods_wall=$(share "${times[pods2000,$device]}" "${times[pods2000,none]}")
    wall=$(awk -v a="$wall" -v b="$pods_wall" 'BEGIN { print (a > b ? a : b) }')
    if [ "$device" = control ]; then
      control_wall=$wall
      decision="(noise)"
    else
      decision=$(awk -v a="$at200" -v b="$wall" -v c="$control_wall" \
        'BEGIN { c = c < 0 ? -c : c; print (a >= 0.1 || (b >= 0.1 && b > 2 * c) ? "keep" : "remove") }')
    fi
    echo "$row $(percent "$at200") | $(percent "$wall") | $decision |"
  done
} >"$section"
# The section replaces its earlier self; whatever bench/run.sh wrote before it stays.
results=bench/results.md
kept=$(mktemp)
monitor=$(mktemp)  # bench/monitor.sh's section, after this one
[ -f "$results" ] && sed -n '/^## Monitor$/,$p' "$results" >"$monitor"
[ -f "$results" ] && sed '/^## Speed devices$/,$d' "$results" >"$kept"
{ cat "$kept"; [ -s "$kept" ] && echo; cat "$section"; [ -s "$monitor" ] && echo; cat "$monitor"; } |
  cat -s >"$results"
rm -f "$kept" "$section" "$monitor"
cat "$results"

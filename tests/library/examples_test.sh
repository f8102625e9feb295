#!/usr/bin/env bash
# Runs the C example and the Python one on three machine tables (a desktop with a stick, a
# container host, a phone), through the test build of the shared library that answers from a
# laid-out table; each must print the drives with their mount points as expected, and the
# letters and types the machine file gives.
# Usage: examples_test.sh LAY-OUT-MACHINE LIST-DRIVES LIST-DRIVES-PY FIXTURE-LIBRARY-DIR
#                         MACHINE-TABLES EXPECTED-DIR
set -u
lay_out=$1
list_drives=$2
list_drives_py=$3
fixture_dir=$4
machine_tables=$5
expected_dir=$6

# shellcheck source=../script_helpers.sh
source "$(dirname "$0")/../script_helpers.sh"

command -v python3 >/dev/null || skip "python3 is not installed"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The "X: TYPE" lines of an example's output, as a machine file's report has them.
types_of() {
  sed -E 's/^([A-Z]:) DRIVE_([A-Z_]+).*/\1 \2/'
}

for machine in desktop-with-optical-drives relocated-container-state android-phone; do
  folder=$work/$machine
  must mkdir -p "$folder"
  must "$lay_out" "$machine_tables/$machine.txt" "$folder"
  expected=$(cat "$expected_dir/$machine.txt")
  c_output=$(DRIVE_REPORT_TEST_MACHINE=$folder LD_LIBRARY_PATH=$fixture_dir "$list_drives" 2>&1)
  check "list_drives.c on $machine" "$expected" "$c_output"
  check "list_drives.c's types on $machine are the machine's" "$(cat "$folder/report")" \
    "$(printf '%s\n' "$c_output" | types_of)"
  if [ "${SANITIZED_BUILD:-}" = 1 ]; then
    echo "(list_drives.py is not run in a sanitized build: Python cannot load its library)"
    continue
  fi
  py_output=$(DRIVE_REPORT_TEST_MACHINE=$folder python3 "$list_drives_py" \
    "$fixture_dir/libdrive-report.so.1" 2>&1)
  check "list_drives.py on $machine" "$expected" "$py_output"
done

finish "examples on machine tables"

#!/usr/bin/env bash
# Every function the header declares is in each file that a new function must reach (see
# docs/adding-a-library-function.md): the version script, the Windows .def, the Debian symbols
# file, the manual page, the library's document, the current ABI record and the Python
# binding; and those files name no function that the header does not. A function missing from
# a file fails a check that names the function and the file.
# Usage: interface_files_test.sh HEADER VERSION-SCRIPT DEF SYMBOLS MANUAL-PAGE LIBRARY-DOC
#                                ABI-RECORD PYTHON-BINDING-FOLDER
set -u
header=$1
shift
files=("$@")

# shellcheck source=../script_helpers.sh
source "$(dirname "$0")/../script_helpers.sh"

declared=$(grep -oE '\bdrive_report_[a-z_]+\(' "$header" | tr -d '(' | sort -u)
[ -n "$declared" ] || fail "the header declares functions" "none found in $header"

# names FILE...: the drive_report_ names the files hold, once each.
names() {
  grep -rhoE '\bdrive_report_[a-z_]+\b' "$@" | sort -u
}

for file in "${files[@]}"; do
  held=$(names "$file")
  missing=$(comm -23 <(printf '%s\n' "$declared") <(printf '%s\n' "$held"))
  for function in $missing; do
    fail "$function is in $file"
  done
  [ -n "$missing" ] || pass "every function of the header is in $file"
done

# The lists that make the interface name nothing else.
for file in "${files[@]:0:3}"; do
  stale=$(comm -13 <(printf '%s\n' "$declared") <(names "$file"))
  check "$file names only the header's functions" "" "$stale"
done

finish "the interface's files"

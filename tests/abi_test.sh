#!/usr/bin/env bash
# Compares the built shared library's interface with the one kept in the repository
# (packaging/abi/libdrive-report.so.1.abi, abidw's record of it): abidiff must find no change
# in the functions, types and symbols the header declares. And it must find the change in each
# variant the build makes of the library to show that it would: one without a function, one
# where a function takes another type.
# Usage: abi_test.sh KEPT-ABI HEADER-FOLDER LIBRARY [EXPECTED=VARIANT...]
#   EXPECTED is text abidiff's report of VARIANT must hold; VARIANT "missing" says the build
#   could not make it (its source no longer has what the variant changes).
# After a change to the interface that is meant (a function added, say), the kept file is made
# again from the host build's library (which has the debug information abidw reads the types
# from) with:
#   abidw --no-corpus-path --no-comp-dir-path --no-show-locs --exported-interfaces-only \
#     --headers-dir include --drop-private-types build/ci-host/libdrive-report.so.1 \
#     >packaging/abi/libdrive-report.so.1.abi
set -u
here=$(cd "$(dirname "$0")" && pwd)
kept=$1
headers=$2
library=$3
shift 3

# shellcheck source=script_helpers.sh
source "$here/script_helpers.sh"
command -v abidiff >/dev/null ||
  skip "abidiff is not installed (scripts/install-deps test installs abigail-tools)"

# compare LIBRARY: abidiff's report of LIBRARY against the kept interface, then its status.
# Its status is a set of bits: 1 an error, 2 a wrong use, 4 a change of the interface, 8 a
# change that breaks the programs built with it.
compare() {
  local report status
  report=$(abidiff --no-show-locs --headers-dir2 "$headers" --drop-private-types "$kept" "$1" 2>&1)
  status=$?
  [ -z "$report" ] || printf '%s\n' "$report"
  echo "status=$status"
}

# No change, and nothing said: abidiff says nothing of interfaces that match, and a kept file
# it cannot read is a complaint with the status of no change.
check "abidiff: the built library's interface is the kept one" "status=0" "$(compare "$library")"

for variant in "$@"; do
  expected=${variant%%=*}
  file=${variant#*=}
  if [ "$file" = missing ]; then
    fail "abidiff: a variant to report '$expected'" "the build could not make the variant"
    continue
  fi
  report=$(compare "$file")
  status=$(sed -n 's/^status=//p' <<<"$report")
  # An interface change, and no error of abidiff's own.
  name=$(basename "$(dirname "$file")")
  check "abidiff: the $name variant is a changed interface" 4 $((${status:-1} & 7))
  check "abidiff: the $name variant's report: $expected" "$expected" \
    "$(grep -F -o -m 1 -- "$expected" <<<"$report")"
  [ $((${status:-1} & 7)) -eq 4 ] || printf '%s\n' "$report" | sed 's/^/  /'
done

finish abi

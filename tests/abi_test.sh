#!/usr/bin/env bash
# Compares the built shared library's interface with those kept in the repository (abidw's
# records of them, in packaging/abi/): with the current version's, abidiff must find no change
# in the functions, types and symbols the header declares; with the first version's (1.0,
# libdrive-report.so.1.abi, which stays as it was released), it must find additions alone:
# no function removed or changed, and as added exactly the functions the version script gives
# a later version node, each with its node. And it must find the change in each variant the
# build makes of the library to show that it would: one without a function, one where a
# function takes another type.
# Usage: abi_test.sh FIRST-ABI CURRENT-ABI VERSION-SCRIPT HEADER-FOLDER LIBRARY
#          [EXPECTED=VARIANT...]
#   EXPECTED is text abidiff's report of VARIANT must hold; VARIANT "missing" says the build
#   could not make it (its source no longer has what the variant changes).
# After a change to the interface that is meant (a function added, say), the current version's
# file is made again from the host build's library (which has the debug information abidw
# reads the types from) with:
#   abidw --no-corpus-path --no-comp-dir-path --no-show-locs --exported-interfaces-only \
#     --headers-dir include --drop-private-types build/host/libdrive-report.so.1 \
#     >packaging/abi/libdrive-report.so.1.MINOR.abi
# (a new version's file beside the earlier ones, named in tests/abi/CMakeLists.txt).
set -u
here=$(cd "$(dirname "$0")" && pwd)
first=$1
kept=$2
version_script=$3
headers=$4
library=$5
shift 5

# shellcheck source=script_helpers.sh
source "$here/script_helpers.sh"
command -v abidiff >/dev/null ||
  skip "abidiff is not installed (scripts/install-deps test installs abigail-tools)"

# compare LIBRARY [KEPT]: abidiff's report of LIBRARY against a kept interface (the current
# version's by default), then its status. Its status is a set of bits: 1 an error, 2 a wrong
# use, 4 a change of the interface, 8 a change that breaks the programs built with it.
compare() {
  local report status
  report=$(abidiff --no-show-locs --headers-dir2 "$headers" --drop-private-types "${2:-$kept}" \
    "$1" 2>&1)
  status=$?
  [ -z "$report" ] || printf '%s\n' "$report"
  echo "status=$status"
}

# No change, and nothing said: abidiff says nothing of interfaces that match, and a kept file
# it cannot read is a complaint with the status of no change.
check "abidiff: the built library's interface is the kept one" "status=0" "$(compare "$library")"

# Since the first version: an interface changed, nothing broken, no error of abidiff's own.
since_first=$(compare "$library" "$first")
status=$(sed -n 's/^status=//p' <<<"$since_first")
check "abidiff against the first version: a compatible change" 4 $((${status:-1} & 15))
check "abidiff against the first version: no function removed or changed" \
  "Functions changes summary: 0 Removed, 0 Changed" \
  "$(grep -o -m 1 'Functions changes summary: [0-9]* Removed, [0-9]* Changed' <<<"$since_first")"
check "abidiff against the first version: no variable" \
  "Variables changes summary: 0 Removed, 0 Changed, 0 Added" \
  "$(grep -o -m 1 'Variables changes summary: [0-9]* Removed, [0-9]* Changed, [0-9]* Added' \
    <<<"$since_first")"
# The version script's names of every node after the first, each as NAME@@NODE.
later_nodes=$(sed 's|/\*.*\*/||' "$version_script" | awk '
  /^[A-Za-z0-9_.]+ *\{/ { node = $1; count++ }
  count > 1 && /^ *[a-z_]+;/ { name = $1; sub(";", "", name); print name "@@" node }' | sort)
check "abidiff against the first version: the added functions are the later nodes' own" \
  "$later_nodes" \
  "$(grep '^  \[A\]' <<<"$since_first" | grep -o '{[^}]*}' | tr -d '{}' | sort)"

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

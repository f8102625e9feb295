#!/usr/bin/env bash
# A C program that defines names the drive layer has inside the library (a global "folder",
# GetDriveTypeA, GetLastError and the layer's other Windows calls) links with the static
# archive and with the shared library, and runs: its own names answer when it uses them, and
# the library still answers as it does for a program without them. Through the test builds of
# the library on a desktop's table, whose drives are known; through the build's own libraries on
# this machine, where they must list what the C example lists.
# A C++ program whose own code has the inline functions of the C++ library that the layer uses,
# out of line, links with the archive too.
# Usage: same_names_test.sh CC CXX SOURCE INLINE-USER EXAMPLE INCLUDE-DIR ARCHIVE SHARED-DIR
#                           FIXTURE-ARCHIVE FIXTURE-DIR LAY-OUT-MACHINE MACHINE-FILE EXPECTED
#                           LIST-DRIVES
set -u
cc=$1
cxx=$2
source_file=$3
inline_user=$4
example=$5
include_dir=$6
archive=$7
shared_dir=$8
fixture_archive=$9
fixture_dir=${10}
lay_out=${11}
machine_file=${12}
expected_file=${13}
list_drives=${14}

# shellcheck source=../script_helpers.sh
source "$(dirname "$0")/../script_helpers.sh"
# The programs' lists of this machine's drives are compared with each other: as root, in a
# mount namespace of the test's own, so that mounts made elsewhere meanwhile change neither.
[ "$(id -u)" -ne 0 ] || in_mount_namespace INSIDE_TEST_NAMESPACE "$0" "$@"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
must mkdir -p "$work/machine"
must "$lay_out" "$machine_file" "$work/machine"

own_names="folder: the program's own
folder_length: the program's own
GetLogicalDrives: the program's own
GetDriveTypeA: the program's own
SetLastError and GetLastError: the program's own
FormatMessageA: the program's own"
queries="each type queried again: the same"

# The library's answers for this machine, as the C example on the build's shared library gives
# them.
here_listing=$(LD_LIBRARY_PATH=$shared_dir "$list_drives" 2>&1) ||
  fail "the C example lists this machine's drives" "$here_listing"

# The test build of the archive carries the machine tables' reader, which is C++: that one is
# linked with the C++ runtime; the build's own archive needs the C library alone.
# link_and_run NAME LIBRARY-PATH MACHINE LIBRARY-WORDS...: links the program with the words
# (each a word of its own, so that a folder with a space in its path stays one) and runs it,
# on a desktop's table or on this machine.
link_and_run() {
  local name=$1 library_path=$2 machine=$3 program
  shift 3
  program=$work/$(tr ' ' '-' <<<"$name")
  if ! output=$("$cc" -std=c99 -Wall -Wextra -Werror -I"$include_dir" -o "$program" \
    "$source_file" "$@" 2>&1); then
    fail "with $name: links" "$output"
    return
  fi
  pass "with $name: links"
  if [ "$machine" = desktop ]; then
    check "with $name, on a desktop's table: its own names, and the library's drives" \
      "$own_names
$(cat "$expected_file")
$queries" "$(DRIVE_REPORT_TEST_MACHINE=$work/machine LD_LIBRARY_PATH=$library_path "$program" 2>&1)"
  else
    check "with $name, on this machine: its own names, and the library's drives" \
      "$own_names
$here_listing
$queries" "$(LD_LIBRARY_PATH=$library_path "$program" 2>&1)"
  fi
}
link_and_run "the test archive" "" desktop "$fixture_archive" -lstdc++
link_and_run "the test shared library" "$fixture_dir" desktop -L"$fixture_dir" -ldrive-report
link_and_run "the archive" "" here "$archive"
link_and_run "the shared library" "$shared_dir" here -L"$shared_dir" -ldrive-report

# The C example with the C++ program's copies, built without optimization, on the archive.
if output=$("$cxx" -std=c++17 -O0 -c -o "$work/inline_user.o" "$inline_user" 2>&1) &&
  output=$("$cc" -std=c99 -O0 -I"$include_dir" -c -o "$work/example.o" "$example" 2>&1) &&
  output=$("$cxx" -o "$work/inline-user" "$work/inline_user.o" "$work/example.o" "$archive" \
    2>&1); then
  pass "a C++ program with the layer's inline functions of its own: links with the archive"
  check "that program, on this machine: the library's drives" "$here_listing" \
    "$("$work/inline-user" 2>&1)"
else
  fail "a C++ program with the layer's inline functions of its own: links with the archive" \
    "$output"
fi

finish "a program with the layer's names"

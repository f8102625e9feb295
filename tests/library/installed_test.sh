#!/usr/bin/env bash
# Installs a build into a prefix of its own and builds the C example against the installed
# tree, as another project would: by pkg-config, linked with the shared library and with the
# archive by a C compiler alone, and by find_package. Each program built runs on this machine;
# those linked with the shared library run on a desktop's table too, through the test build of
# the library, and print its drives as expected.
# Usage: installed_test.sh BUILD-DIR LIBDIR INCLUDEDIR EXAMPLE CONSUMER-PROJECT FIXTURE-DIR
#                          LAY-OUT-MACHINE MACHINE-FILE EXPECTED
set -u
build=$1
libdir=$2
includedir=$3
example=$4
consumer=$5
fixture_dir=$6
lay_out=$7
machine_file=$8
expected_file=$9

# shellcheck source=../script_helpers.sh
source "$(dirname "$0")/../script_helpers.sh"

command -v pkg-config >/dev/null || skip "pkg-config is not installed"
command -v cc >/dev/null || skip "no C compiler (cc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
must cmake --install "$build" --prefix "$prefix"
must mkdir -p "$work/machine"
must "$lay_out" "$machine_file" "$work/machine"

for file in "$libdir/libdrive-report.so.1.1.0" "$libdir/libdrive-report.a" \
  "$includedir/drive_report.h" "$libdir/pkgconfig/drive-report.pc" \
  "$libdir/cmake/DriveReport/DriveReportConfig.cmake" \
  "$libdir/cmake/DriveReport/DriveReportConfigVersion.cmake"; do
  [ -f "$prefix/$file" ] && pass "installed: $file" || fail "installed: $file"
done
check "libdrive-report.so.1 links to the library" "libdrive-report.so.1.1.0" \
  "$(readlink "$prefix/$libdir/libdrive-report.so.1")"
check "libdrive-report.so links to the SONAME" "libdrive-report.so.1" \
  "$(readlink "$prefix/$libdir/libdrive-report.so")"

# runs_here NAME PROGRAM [LIBRARY-DIR]: PROGRAM succeeds on this machine and prints drives.
runs_here() {
  local output status
  output=$(LD_LIBRARY_PATH=${3:-} "$2" 2>&1)
  status=$?
  if [ "$status" -eq 0 ] && [ -n "$output" ] &&
    ! printf '%s\n' "$output" | grep -qvE '^[A-Z]: [A-Z_()a-z]+( at .* \(.* from .*\)|, not mounted)$'; then
    pass "$1 runs on this machine"
  else
    fail "$1 runs on this machine" "status $status; it printed:
$output"
  fi
}

# on_desktop NAME PROGRAM: PROGRAM, loading the test build of the library, prints the desktop.
on_desktop() {
  check "$1 on a desktop's table" "$(cat "$expected_file")" \
    "$(DRIVE_REPORT_TEST_MACHINE=$work/machine LD_LIBRARY_PATH=$fixture_dir "$2" 2>&1)"
}

export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
read -ra cflags <<<"$(pkg-config --cflags drive-report)"
read -ra libs <<<"$(pkg-config --libs drive-report)"
check_runs "built by pkg-config, shared" cc -std=c99 -Wall -Wextra -Wpedantic -Werror \
  "${cflags[@]}" "$example" "${libs[@]}" -o "$work/pc_shared"
runs_here "built by pkg-config, shared" "$work/pc_shared" "$prefix/$libdir"
on_desktop "built by pkg-config, shared" "$work/pc_shared"
# The archive, by a C compiler alone: the library needs nothing of the C++ runtime.
read -ra static_libs <<<"$(pkg-config --static --libs drive-report)"
check_runs "built by pkg-config, static" cc -std=c99 "${cflags[@]}" "$example" \
  "${static_libs[@]/-ldrive-report/-l:libdrive-report.a}" -o "$work/pc_static"
runs_here "built by pkg-config, static" "$work/pc_static"

check_runs "configured by find_package" cmake -S "$consumer" -B "$work/consumer" \
  -DCMAKE_PREFIX_PATH="$prefix" -DEXAMPLE="$example" -DCMAKE_SKIP_BUILD_RPATH=ON
check_runs "built by find_package" cmake --build "$work/consumer"
runs_here "built by find_package, shared" "$work/consumer/list_drives_shared" "$prefix/$libdir"
on_desktop "built by find_package, shared" "$work/consumer/list_drives_shared"
runs_here "built by find_package, static" "$work/consumer/list_drives_static"
if cmake -S "$consumer" -B "$work/consumer2" -DCMAKE_PREFIX_PATH="$prefix" \
  -DEXAMPLE="$example" -DREQUIRED_VERSION=2.0 >/dev/null 2>&1; then
  fail "find_package refuses version 2.0"
else
  pass "find_package refuses version 2.0"
fi

finish "the installed library"

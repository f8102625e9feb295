#!/usr/bin/env bash
# Checks that the shipping program is a 32-bit x86 Windows console program that starts on a
# clean Windows: it imports only from KERNEL32.dll and msvcrt.dll, and it takes the drive
# services from KERNEL32.dll.
# Usage: pe_imports_test.sh PATH/TO/drive-report.exe
set -u
exe=$1

# shellcheck source=script_helpers.sh
source "$(dirname "$0")/script_helpers.sh"
objdump=$(command -v i686-w64-mingw32-objdump) ||
  skip "i686-w64-mingw32-objdump is not installed (scripts/install-deps installs it)"

headers=$("$objdump" -p "$exe") || { echo "FAIL: $exe is not a PE file" >&2; exit 1; }
expect() {  # description, extended regular expression the headers must match
  if grep -qE "$2" <<<"$headers"; then pass "$1"; else fail "$1"; fi
}

expect "PE32 image for Intel 80386" 'file format pei-i386'
expect "PE32 optional header" '^Magic[[:space:]]+010b[[:space:]]+\(PE32\)'
expect "console subsystem" '^Subsystem[[:space:]]+00000003[[:space:]]+\(Windows CUI\)'

# One line per import: "DLL function".
imports=$(awk '/DLL Name:/ { dll = $3; next }
               /^[[:space:]]*$/ { dll = "" }
               dll != "" && $1 ~ /^[0-9a-f]+$/ && NF >= 3 { print dll, $3 }' <<<"$headers")
dlls=$(grep -E '^[[:space:]]*DLL Name:' <<<"$headers" | awk '{ print $3 }' | sort -u | tr '\n' ' ')
check "imports only KERNEL32.dll and msvcrt.dll" "KERNEL32.dll msvcrt.dll " "$dlls"
for function in GetLogicalDrives GetDriveTypeA; do
  if grep -qx "KERNEL32.dll $function" <<<"$imports"; then
    pass "imports $function from KERNEL32.dll"
  else
    fail "imports $function from KERNEL32.dll"
  fi
done

finish "PE imports"

#!/usr/bin/env bash
# The shared library exports exactly the functions its header declares, each with a version of
# the interface's, has its SONAME, and needs nothing but the C library.
# Usage: exports_test.sh LIBRARY HEADER
set -u
library=$1
header=$2

# shellcheck source=../script_helpers.sh
source "$(dirname "$0")/../script_helpers.sh"

command -v nm >/dev/null && command -v readelf >/dev/null || skip "binutils is not installed"

declared=$(grep -oE '\bdrive_report_[a-z_]+\(' "$header" | tr -d '(' | sort -u)
# "ADDRESS TYPE NAME@@VERSION" lines; the version node itself is an absolute symbol.
symbols=$(nm -D --defined-only "$library")
exported=$(printf '%s\n' "$symbols" | awk '$2 != "A" {print $3}' | sed 's/@.*//' | sort -u)
check "the exports are the header's functions" "$declared" "$exported"
# Which node each function is in, the ABI test checks against the version script.
check "every export has a version of the interface's, DRIVE_REPORT_1 or DRIVE_REPORT_1.1" "" \
  "$(printf '%s\n' "$symbols" | awk '$2 != "A" && $3 !~ /@@DRIVE_REPORT_1(\.1)?$/ {print $3}')"
check "the version nodes are DRIVE_REPORT_1 and DRIVE_REPORT_1.1" "DRIVE_REPORT_1 DRIVE_REPORT_1.1" \
  "$(printf '%s\n' "$symbols" | awk '$2 == "A" {print $3}' | sort | tr '\n' ' ' | sed 's/ $//')"
dynamic=$(readelf -d "$library")
check "its SONAME" "libdrive-report.so.1" \
  "$(printf '%s\n' "$dynamic" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')"
# A sanitized build's library needs what its sanitizers do.
if [ "${SANITIZED_BUILD:-}" != 1 ]; then
  check "it needs the C library alone" "libc.so.6" \
    "$(printf '%s\n' "$dynamic" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')"
fi

finish "exports of $(basename "$library")"

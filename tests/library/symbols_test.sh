#!/usr/bin/env bash
# Each library file defines, as global names, the functions the header declares and nothing
# else: a static archive or an ELF shared library by nm's defined global symbols (the LTO
# bytecode's too, through nm's plugin), a DLL by its export table. A shared library's version
# nodes (DRIVE_REPORT_1, DRIVE_REPORT_1.1, ...) are its only other names. The names are the C compiler's spelling of the
# header's: on 32-bit Windows an archive's have an underscore before them. An ELF archive has
# no COMDAT group either: its symbols are local, so where a program had a group of the same name
# (an inline function of C++'s library, say) the linker would drop the archive's copy, which the
# archive's code still calls.
# Usage: symbols_test.sh HEADER NM OBJDUMP READELF LIBRARY...
set -u
header=$1
nm=$2
objdump=$3
readelf=$4
shift 4

# shellcheck source=../script_helpers.sh
source "$(dirname "$0")/../script_helpers.sh"

functions=$(grep -oE '\bdrive_report_[a-z_]+\(' "$header" | tr -d '(' | sort -u)
[ -n "$functions" ] || skip "the header declares no function"

for library in "$@"; do
  name=$(basename "$library")
  declared=$functions
  format=$("$objdump" -f "$library" 2>/dev/null | sed -n 's/.*file format //p' | head -n 1)
  if [ "$format" = pe-i386 ]; then
    declared=$(sed 's/^/_/' <<<"$functions")
  fi
  case $library in
    *.dll)
      # The export table's names, "[   N] NAME" lines below its heading.
      defined=$("$objdump" -p "$library" 2>&1 |
        sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/ s/^[[:space:]]*\[ *[0-9]*\] \(.*\)$/\1/p' |
        sort -u)
      ;;
    *)
      # "ADDRESS TYPE NAME" lines, between an archive's "MEMBER:" headers; the version node of
      # a shared library is an absolute symbol.
      defined=$("$nm" -g --defined-only "$library" 2>&1 |
        awk 'NF == 3 && !($2 == "A" && $3 ~ /^DRIVE_REPORT_1(\.[0-9]+)*$/) { print $3 }' |
        sort -u)
      ;;
  esac
  check "$name defines the header's functions and nothing else" "$declared" "$defined"
  if [[ $library == *.a && $format == elf* ]]; then
    check "$name has no COMDAT group" "" "$("$readelf" -gW "$library" 2>&1 | grep 'COMDAT group')"
  fi
done

finish "the libraries' names"

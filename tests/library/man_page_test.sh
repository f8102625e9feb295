#!/usr/bin/env bash
# The library's manual page renders without a warning, as lintian reads it, and names and
# shows every function the header declares.
# Usage: man_page_test.sh MANUAL-PAGE HEADER
set -u
page=$1
header=$2

# shellcheck source=../script_helpers.sh
source "$(dirname "$0")/../script_helpers.sh"

command -v groff >/dev/null && command -v man >/dev/null || skip "groff or man is not installed"

check "no warnings from groff" "" "$(groff -ww -z -t -man "$page" 2>&1)"
check "no warnings from man, as lintian runs it" "" \
  "$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)"
declared=$(grep -oE '\bdrive_report_[a-z_]+\(' "$header" | tr -d '(' | sort -u)
name_section=$(sed -n '/^\.SH NAME/,/^\.SH /p' "$page" | grep -oE 'drive_report_[a-z_]+' | sort -u)
synopsis=$(sed -n '/^\.SH SYNOPSIS/,/^\.SH /p' "$page" | grep -oE 'drive_report_[a-z_]+\(' |
  tr -d '(' | sort -u)
check "NAME names every function" "$declared" "$name_section"
check "SYNOPSIS declares every function" "$declared" "$synopsis"
for section in NAME LIBRARY SYNOPSIS DESCRIPTION "RETURN VALUE" ERRORS ATTRIBUTES EXAMPLES \
  "SEE ALSO"; do
  grep -q "^\.SH \"\?$section\"\?\$" "$page" && pass "section $section" || fail "section $section"
done
grep -q 'MT\\-Safe' "$page" && pass "the attributes say MT-Safe" || fail "the attributes say MT-Safe"

finish "drive_report(3)"

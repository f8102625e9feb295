#!/usr/bin/env bash
# Runs the Windows program under 64-bit Wine, in a fresh prefix whose drive letters have known
# types, and compares every byte it writes, CR LF line ends included, and its exit status.
# Usage: wine_report_test.sh PATH/TO/drive-report.exe
set -u
exe=$1

# shellcheck source=script_helpers.sh
source "$(dirname "$0")/script_helpers.sh"

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
[ -x "$wine" ] || skip "wine64 is not installed (scripts/install-deps installs it)"
[ -x "$wineserver" ] || skip "wineserver is not installed"

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
finish() {
  "$wineserver" -k 2>/dev/null
  "$wineserver" -w 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

"$wine" wineboot -i >/dev/null 2>&1 || { echo "FAIL: cannot create a Wine prefix" >&2; exit 1; }
"$wineserver" -w

# Drive letters: only C: (the prefix's own) and the ones made here, so the answer is known.
devices=$WINEPREFIX/dosdevices
find "$devices" -maxdepth 1 -name '?:' ! -name 'c:' -exec rm -f {} +
declare -A types=([d]=cdrom [e]=network [f]=floppy [g]=ramdisk [h]=hd)
for letter in "${!types[@]}"; do
  mkdir -p "$work/$letter"
  ln -s "$work/$letter" "$devices/$letter:"
  "$wine" reg add 'HKLM\Software\Wine\Drives' /v "$letter:" /t REG_SZ /d "${types[$letter]}" /f \
    >/dev/null 2>&1 || { echo "FAIL: cannot set the type of $letter:" >&2; exit 1; }
done
ln -s "$work/does-not-exist" "$devices/m:"
"$wineserver" -k
"$wineserver" -w

cp "$exe" "$WINEPREFIX/drive_c/drive-report.exe"
run() { (cd "$WINEPREFIX/drive_c" && "$wine" 'C:\drive-report.exe' "$@"); }

expected=$(printf '%s\r\n' \
  "GetDriveType('C:'): DRIVE_FIXED" \
  "GetDriveType('D:'): DRIVE_CDROM" \
  "GetDriveType('E:'): DRIVE_REMOTE" \
  "GetDriveType('F:'): DRIVE_REMOVABLE" \
  "GetDriveType('G:'): DRIVE_RAMDISK" \
  "GetDriveType('H:'): DRIVE_FIXED" \
  "GetDriveType('M:'): DRIVE_NO_ROOT_DIR" | od -An -tx1)

for args in "" "--help /? X:"; do
  # The output goes to a file first, so that $? is the program's own status.
  # shellcheck disable=SC2086  # the arguments are meant to split
  run $args >"$work/stdout" 2>"$work/stderr"
  status=$?
  actual=$(od -An -tx1 <"$work/stdout")
  check "report with arguments '$args'" "$expected" "$actual"
  check "exit status with arguments '$args'" 0 "$status"
  check "nothing on standard error with arguments '$args'" "" "$(cat "$work/stderr")"
done

run >/dev/full 2>"$work/stderr"
status=$?
check "a report that cannot be written is an error" \
  "$(printf 'drive-report: cannot write the report: No space left on device\r\n' | od -An -tx1)" \
  "$(od -An -tx1 <"$work/stderr")"
check "exit status when the report cannot be written" 1 "$status"

[ "$failures" -eq 0 ]

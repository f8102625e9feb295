#!/usr/bin/env bash
# Runs the Windows program under Wine, in a fresh prefix whose drive letters have known types,
# and compares every byte it writes, CR LF line ends included, and its exit status.
# The 64-bit program runs under this machine's 64-bit Wine. The 32-bit one runs under Debian's
# 32-bit Wine in a Debian root of its own (scripts/debian-root wine32), with every i386 Linux
# process that Wine starts handed to qemu-i386 by a binfmt_misc handler registered in a private
# user and mount namespace, so that nothing outside the test changes. Needs root for that.
# With --library, the library's C example and its DLL run in the same prefix too, and must list
# the same drives, each at its root.
# Usage: wine_report_test.sh PATH/TO/drive-report.exe [--wine32 PATH/TO/debian-root]
#        wine_report_test.sh PATH/TO/drive-report.exe --library LIST-DRIVES.EXE LIBRARY.DLL
set -u
exe=$1

# shellcheck source=script_helpers.sh
source "$(dirname "$0")/script_helpers.sh"

if [ "${2:-}" = --wine32 ] && [ "${INSIDE_WINE32_ROOT:-}" != 1 ]; then
  debian_root=$3
  [ "$(id -u)" -eq 0 ] || skip "needs root to make the 32-bit Wine root and its namespace"
  qemu=/usr/bin/qemu-i386-static
  [ -x "$qemu" ] || skip "qemu-i386-static is not installed (scripts/install-deps installs it)"
  root=$("$debian_root" wine32) || { echo "FAIL: cannot make the 32-bit Wine root" >&2; exit 1; }
  inside=$(mktemp -d "$root/tmp/wine-test.XXXXXX")
  trap 'rm -rf "$inside"' EXIT
  cp "$0" "$(dirname "$0")/script_helpers.sh" "$inside/"
  cp "$exe" "$inside/drive-report.exe"
  binfmt=$(mktemp -d)
  # The ELF header of an i386 executable (or shared object): class 32-bit, little-endian,
  # machine 3. Flag F opens the interpreter now, so it need not exist inside the root.
  i386_magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  i386_mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  unshare --user --map-root-user --mount bash -c "$(declare -f bind_system_trees)"'
    binfmt=$1 handler=$2 root=$3 inside=$4
    if ! mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null; then
      exit 78  # no binfmt_misc of its own for a user namespace before Linux 6.7
    fi
    printf "%s" "$handler" >"$binfmt/register" || exit 1
    bind_system_trees "$root" proc dev || exit 1
    exec chroot "$root" env INSIDE_WINE32_ROOT=1 CI="${CI:-}" PATH=/usr/bin:/bin \
      bash "${inside#"$root"}/wine_report_test.sh" "${inside#"$root"}/drive-report.exe" --wine32' \
    wine32 "$binfmt" ":drive-report-i386:M::$i386_magic:$i386_mask:$qemu:F" "$root" "$inside"
  status=$?
  rmdir "$binfmt"
  [ "$status" -ne 78 ] || skip "this kernel gives a user namespace no binfmt_misc (Linux 6.7 or later does)"
  exit "$status"
fi

# The 64-bit Wine sets the drive types: the 32-bit reg would write the 32-bit view of the
# registry, which Wine's drive code does not read.
reg_wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
if [ "${2:-}" = --wine32 ]; then
  wine=/usr/lib/wine/wine
else
  wine=$reg_wine
fi
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
[ -x "$wine" ] || skip "$wine is not installed (scripts/install-deps installs it)"
[ -x "$reg_wine" ] || skip "wine64 is not installed (scripts/install-deps installs it)"
[ -x "$wineserver" ] || skip "wineserver is not installed"

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Named apart from the helpers' finish, which gives the closing count and the status.
stop_wine() {
  "$wineserver" -k 2>/dev/null
  "$wineserver" -w 2>/dev/null
  rm -rf "$work"
}
trap stop_wine EXIT

# A new prefix costs Wine most of this test's time, so the first one made is kept, before any
# change of the test's, per Wine version, and later runs start from a copy of it.
if [ "${INSIDE_WINE32_ROOT:-}" = 1 ]; then
  prefix_cache=/var/cache/drive-report
else
  prefix_cache=${DRIVE_REPORT_CACHE:-${XDG_CACHE_HOME:-${HOME:-/root}/.cache}/drive-report}
fi
version=$("$reg_wine" --version 2>/dev/null | tr -c 'A-Za-z0-9.\n-' _)
template=$prefix_cache/wine-prefix-$(id -un)-$version.tar
if ! tar -C "$work" -xf "$template" prefix 2>/dev/null; then
  rm -rf "$WINEPREFIX"
  "$reg_wine" wineboot -i >/dev/null 2>&1 || { echo "FAIL: cannot create a Wine prefix" >&2; exit 1; }
  "$wineserver" -w
  if mkdir -p "$prefix_cache" 2>/dev/null; then
    tar -C "$work" -cf "$template.$$" prefix && mv -f "$template.$$" "$template"
  fi
fi

# Drive letters: only C: (the prefix's own) and the ones made here, so the answer is known.
devices=$WINEPREFIX/dosdevices
find "$devices" -maxdepth 1 -name '?:' ! -name 'c:' -exec rm -f {} +
declare -A types=([d]=cdrom [e]=network [f]=floppy [g]=ramdisk [h]=hd)
for letter in "${!types[@]}"; do
  mkdir -p "$work/$letter"
  ln -s "$work/$letter" "$devices/$letter:"
  "$reg_wine" reg add 'HKLM\Software\Wine\Drives' /v "$letter:" /t REG_SZ /d "${types[$letter]}" /f \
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

if [ "${2:-}" = --library ]; then
  cp "$3" "$4" "$WINEPREFIX/drive_c/"
  (cd "$WINEPREFIX/drive_c" && "$wine" "C:\\$(basename "$3")") >"$work/stdout" 2>"$work/stderr"
  status=$?
  check "the library's example lists the drives at their roots" "$(printf '%s\r\n' \
    'C: DRIVE_FIXED at C:\' 'D: DRIVE_CDROM at D:\' 'E: DRIVE_REMOTE at E:\' \
    'F: DRIVE_REMOVABLE at F:\' 'G: DRIVE_RAMDISK at G:\' 'H: DRIVE_FIXED at H:\' \
    'M: DRIVE_NO_ROOT_DIR at M:\' | od -An -tx1)" "$(od -An -tx1 <"$work/stdout")"
  check "the library's example's exit status" 0 "$status"
  check "nothing on standard error from the library's example" "" "$(cat "$work/stderr")"
  if [ -n "${5:-}" ]; then
    # The calls of 1.1, and the monitor's waits for a letter that comes and goes.
    cp "$5" "$WINEPREFIX/drive_c/"
    (cd "$WINEPREFIX/drive_c" && "$wine" "C:\\$(basename "$5")") >"$work/monitor" 2>&1
    status=$?
    facts=""
    for letter in C D E F G H M; do
      type=$(grep -o "^$letter: DRIVE_[A-Z_]*" <<<"$(tr -d '\r' <"$work/stdout")" | cut -c4-)
      system=0
      [ "$letter" = C ] && system=1
      facts+="$letter: system $system device 0 0:0 options '' read-only 0 again $type"$'\n'
    done
    check "the library's 1.1 calls, and its monitor, which a letter that comes and goes wakes" "version 10100
${facts}again Z: DRIVE_NO_ROOT_DIR
open 0
fd -1
read with too small a record -87 arrived - left - changed -
read 0 arrived - left - changed -
short wait 0
Q: defined 1
wait 1
read 1 arrived Q left - changed -
Q: removed 1
wait 1
read 1 arrived - left Q changed -" "$(tr -d '\r' <"$work/monitor")"
    check "the monitor's program's exit status" 0 "$status"
  fi
fi

finish "report under Wine"

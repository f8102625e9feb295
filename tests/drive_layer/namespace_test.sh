#!/usr/bin/env bash
# Runs the native program in a private mount namespace after making mounts of known kinds,
# names that need escaping among them, and checks the lines it adds for them. Also checks the
# parser against libmount on that table, a volume unmounted after the snapshot, and a mount
# table that cannot be read. Needs root.
# Usage: namespace_test.sh DRIVE-REPORT UNMOUNT-PROBE [LIBMOUNT-AGREEMENT]
set -u
report=$1 probe=$2 agreement=${3:-}

# shellcheck source=../script_helpers.sh
source "$(dirname "$0")/../script_helpers.sh"

if [ "${INSIDE_TEST_NAMESPACE:-}" != 1 ]; then
  [ "$(id -u)" -eq 0 ] || skip "needs root to make a private mount namespace"
  for tool in unshare mkfs.ext4 losetup; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
  done
fi
in_mount_namespace INSIDE_TEST_NAMESPACE "$0" "$@"

# The private namespace does not freeze the machine's part of the table: a folder removed
# elsewhere takes the mounts on it out of every namespace, and other programs' work below /tmp
# (other tests' among them) comes and goes so. Those mounts leave this namespace first, deepest
# first, so that the letters before the test's own hold still.
awk '{print $5}' /proc/self/mountinfo | while read -r point; do
  point=$(printf '%b' "$point")
  [[ $point == /tmp/?* ]] && printf '%s\0' "$point"
done | sort -rz | xargs -0 -r -n 1 umount -l 2>/dev/null

# Everything made here lives in a tmpfs that goes away with the namespace, at a folder where a
# user keeps drives (below /tmp, scratch space, RAM is the programs' own).
mkdir -p /mnt
work=$(mktemp -d /mnt/drive-report-test.XXXXXX)
trap 'cd /; umount -R "$work" 2>/dev/null; rmdir "$work"' EXIT

if ! baseline=$("$report"); then
  fail "the report runs before any test mount"
  finish "mount namespace"
fi

# The letter after the last one the machine uses already, D: at the earliest.
last=$(printf '%s\n' "$baseline" | sed -n "s/^GetDriveType('\(.\):').*/\1/p" | tail -n 1)
next=68
[ -n "$last" ] && [ "$(printf '%d' "'$last")" -ge "$next" ] && next=$(($(printf '%d' "'$last") + 1))
expected=$baseline
expect_next() {  # TYPE: the next letter, if any is left, has this type
  if [ "$next" -le 90 ]; then
    expected+=$'\n'"GetDriveType('$(printf "\\$(printf '%03o' "$next")"):'): $1"
    next=$((next + 1))
  fi
}

# A RAM filesystem that holds the other mounts takes no letter: it was made to hold them.
must mount -t tmpfs -o size=64m test-work "$work"
space="$work/with space" newline="$work/new"$'\n'"line" tab="$work/tab"$'\t'"here"
backslash="$work/back\\slash"
must mkdir "$space" "$newline" "$tab" "$backslash" "$work/bind" "$work/part" "$work/proc"
must mount -t tmpfs "my source" "$space"
expect_next DRIVE_RAMDISK
must truncate -s 16M "$work/disk.img"
must mkfs.ext4 -q -F "$work/disk.img"
must mount -o loop "$work/disk.img" "$newline"
expect_next DRIVE_FIXED
must mount --bind "$newline" "$work/bind"  # the same filesystem again: no letter
must mkdir "$space/dir"
must mount --bind "$space/dir" "$work/part"  # a part of a volume: no letter
must mount -t ramfs ramfs "$tab"
expect_next DRIVE_RAMDISK
must mount -t tmpfs 'a\b' "$backslash"
expect_next DRIVE_RAMDISK
must mount -t proc proc "$work/proc"  # a kernel interface: no letter

actual=$("$report" 2>"$work/stderr")
check "exit status" 0 "$?"
check "a line for each new volume, none for binds and proc" "$expected" "$actual"
check "nothing on standard error" "" "$(cat "$work/stderr")"

if [ -n "$agreement" ]; then
  check_runs "the parser agrees with libmount on awkward names" "$agreement"
fi

# A volume unmounted after the snapshot has no root directory any more; the others keep theirs.
must mkdir "$work/gone"
must mount -t tmpfs gone "$work/gone"
probed=$("$probe" "$work/gone")
check "probe exit status" 0 "$?"
before=$(printf '%s\n' "$probed" | sed -n 's/^before //p')
after=$(printf '%s\n' "$probed" | sed -n 's/^after //p')
if [ "$next" -le 90 ]; then
  gone="$(printf "\\$(printf '%03o' "$next")"):"
  check "the unmounted volume was a RAM disk" "$gone 6" "$(printf '%s\n' "$before" | tail -n 1)"
  check "only the unmounted volume changed" "$(printf '%s\n' "$before" | sed "s/^$gone 6$/$gone 1/")" \
    "$after"
fi

# A newcomer mounted elsewhere with the unmounted volume's device number is not that volume:
# the letter stays without a root directory. The kernel hands a freed number to the next mount,
# but another mount on the machine may take it first; so the probe makes the newcomer itself,
# the same filesystem bound elsewhere before its first place is unmounted.
must mkdir "$work/gone-again" "$work/newcomer"
must mount -t tmpfs gone-again "$work/gone-again"
probed=$("$probe" "$work/gone-again" "$work/newcomer")
check "probe with a newcomer: exit status" 0 "$?"
check "the newcomer has the unmounted volume's device number" "reused 1" \
  "$(grep '^reused' <<<"$probed")"
if [ "$next" -le 90 ]; then
  check "the unmounted volume stays unmounted beside a newcomer with its number" "$gone 1" \
    "$(sed -n 's/^after //p' <<<"$probed" | tail -n 1)"
fi
must umount "$work/newcomer"

# The same with a newcomer whose type, source and mount point hash as the unmounted one's did
# (a 32-bit hash, made to collide by the names of the two mount points): it is still told
# apart, byte for byte.
must mkdir "$work/gone-hashed" "$work/newcomer-hashed"
probed=$("$probe" --colliding "$work/gone-hashed" "$work/newcomer-hashed")
check "probe with a colliding newcomer: exit status" 0 "$?"
check "the colliding newcomer has the unmounted volume's device number" "reused 1" \
  "$(grep '^reused' <<<"$probed")"
check "the two mounts' hashes collide" 1 \
  "$(grep -c "^colliding $work/gone-hashed/old[0-9]* $work/newcomer-hashed/new[0-9]*\$" <<<"$probed")"
if [ "$next" -le 90 ]; then
  check "the unmounted volume stays unmounted beside a newcomer whose hash is its" "$gone 1" \
    "$(sed -n 's/^after //p' <<<"$probed" | tail -n 1)"
fi
must umount "$(sed -n 's/^colliding .* //p' <<<"$probed")"

# Unmounted and mounted again where it was, a tmpfs answers its type again, though its number
# has changed: the probe binds it elsewhere first, so that the old number stays taken.
must mkdir "$work/again" "$work/holder"
must mount -t tmpfs again-source "$work/again"
probed=$("$probe" --remount again-source "$work/again" "$work/holder")
check "probe mounting again: exit status" 0 "$?"
check "mounted again with another device number" "renumbered 1" "$(grep '^renumbered' <<<"$probed")"
if [ "$next" -le 90 ]; then
  check "the volume mounted again where it was answers its type again" "$gone 6" \
    "$(sed -n 's/^after //p' <<<"$probed" | tail -n 1)"
fi
must umount "$work/again" "$work/holder"

# With no mount table to read, or a FIFO or a device at its place, the report says why and
# fails at once, never reading without end.
for odd in missing fifo zero; do
  must mount -t tmpfs odd-proc /proc
  must mkdir /proc/self
  cause="The mount table is not a regular file"
  case $odd in
    missing) cause="No such file or directory" ;;
    fifo) must mkfifo /proc/self/mountinfo ;;
    zero) must ln -s /dev/zero /proc/self/mountinfo ;;
  esac
  timeout 20 "$report" >"$work/stdout" 2>"$work/stderr"
  status=$?
  umount /proc
  check "$odd table: exit status" 1 "$status"
  # A sanitizer's runtime adds its own warnings, in lines of its own that start with "==".
  check "$odd table: the cause" "drive-report: cannot list the drive letters: $cause" \
    "$(if [ "${SANITIZED_BUILD:-}" = 1 ]; then grep -v '^==' "$work/stderr"; else cat "$work/stderr"; fi)"
  check "$odd table: no report" "" "$(cat "$work/stdout")"
done

finish "mount namespace"

#!/usr/bin/env bash
# Builds the packages three times from this checkout's last commit: in two clones at different
# paths, some seconds apart, the second as another user, with another umask and time zone, and
# on another kind of filesystem (the first beside this checkout, the second on a tmpfs), which
# lists a folder's files in another order; and from a source archive of the commit, which has
# no history to date them by. The three sets must be the same bytes, file for file, as their
# SHA256SUMS say; where they are not, diffoscope shows where. When this checkout is
# that commit, unchanged, the packages scripts/package made in it (build/packages) must be the
# same bytes too. Needs root, to build as another user and to mount the tmpfs.
# Once a commit has passed, its SHA256SUMS is kept in the cache, and a later run for the same
# unchanged commit outside CI compares this checkout's packages with them instead of building
# twice more: still packages built at another time and path against the proven ones. In CI
# (CI=true) the two builds always run.
# Usage: reproducible_test.sh
set -u
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")

# shellcheck source=script_helpers.sh
source "$here/script_helpers.sh"
[ "$(id -u)" -eq 0 ] || skip "needs root to build as another user"
command -v setpriv >/dev/null || skip "setpriv is not installed (scripts/install-deps installs it)"

commit=$(git -C "$repo" rev-parse HEAD)
home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
proven=${DRIVE_REPORT_CACHE:-${XDG_CACHE_HOME:-$home/.cache}/drive-report}/reproducible/$commit
here_sums=
# This checkout's own packages are the commit's when they were made from it, with nothing
# tracked or untracked changed then or since.
if [ -z "$(git -C "$repo" status --porcelain)" ] && [ -f "$repo/build/packages/SHA256SUMS" ] &&
  [ "$(cat "$repo/build/packages/COMMIT" 2>/dev/null)" = "$commit" ]; then
  here_sums=$(cat "$repo/build/packages/SHA256SUMS")
fi
if [ "${CI:-}" != true ] && [ -n "$here_sums" ] && [ -f "$proven" ]; then
  check "this checkout's packages are the bytes proven for ${commit:0:12}" "$(cat "$proven")" \
    "$here_sums"
  finish "reproducible packages"
fi

mkdir -p "$repo/build"
work=$(mktemp -d "$repo/build/reproducible.XXXXXX")
# The second build's user may not enter the folders above this checkout (root's home is open
# to root alone), so its clone is in a scratch folder of its own below /tmp, which every user
# can reach whatever TMPDIR says.
scratch=$(mktemp -d /tmp/drive-report-reproducible.XXXXXX)
trap 'umount "$scratch" 2>/dev/null; rm -rf "$work" "$scratch"' EXIT
must mount -t tmpfs -o mode=755 reproducible "$scratch"
first=$work/first
second=$scratch/at/a/longer/path
# A source archive of the commit, with no history, unpacked below this checkout (so inside
# another repository) in a folder whose name has a space and a letter outside ASCII.
unpacked="$work/from an archive, ünpacked"
for clone in "$first" "$second"; do
  mkdir -p "$(dirname "$clone")"
  must git clone -q --no-local "$repo" "$clone"
  must git -C "$clone" checkout -q "$commit"
done

if ! (cd "$first" && scripts/package >"$work/first.log" 2>&1); then
  fail "the first build makes the packages" "$(tail -n 20 "$work/first.log")"
  finish "reproducible packages"
fi
sleep 2
chown -R nobody: "$scratch"
if ! setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
  env HOME="$scratch" TZ=Pacific/Kiritimati bash -c \
  'umask 077 && cd "$1" && scripts/package' second "$second" >"$work/second.log" 2>&1; then
  fail "the second build makes the packages" "$(tail -n 20 "$work/second.log")"
  finish "reproducible packages"
fi

mkdir -p "$unpacked"
if ! git -C "$repo" archive --format=tar "$commit" | tar -x -C "$unpacked" ||
  ! (cd "$unpacked" && scripts/package >"$work/archive.log" 2>&1); then
  fail "a source archive makes the packages" "$(tail -n 20 "$work/archive.log")"
  finish "reproducible packages"
fi

sums=$(cat "$first/build/packages/SHA256SUMS" 2>/dev/null)
check "SHA256SUMS lists the seventeen packages" 17 "$(grep -c . <<<"$sums")"
check "the second build gives the same bytes" "$sums" "$(cat "$second/build/packages/SHA256SUMS")"
check "a source archive's packages are the same bytes" "$sums" \
  "$(cat "$unpacked/build/packages/SHA256SUMS")"
# Dated from the commit, not 1970 nor the day of the build: every file of the archive's .debs.
for deb in "$unpacked"/build/packages/*.deb; do
  check "a source archive's $(basename "$deb") holds only files of the commit's time" \
    "$(date -u -d "@$(git -C "$repo" log -1 --format=%ct "$commit")" '+%Y-%m-%d %H:%M:%S')" \
    "$(dpkg-deb --fsys-tarfile "$deb" | tar -tv --full-time | awk '{ print $4, $5 }' | sort -u)"
done
check "SHA256SUMS says what the packages hold" "" \
  "$(cd "$first/build/packages" && sha256sum --quiet -c SHA256SUMS 2>&1)"
[ -z "$here_sums" ] || check "this checkout's packages are the same bytes" "$sums" "$here_sums"
# show_difference A B: where two packages of one name differ, if they do.
show_difference() {
  cmp -s "$1" "$2" && return
  echo "  $(basename "$1") differs:"
  if command -v diffoscope >/dev/null; then
    diffoscope "$1" "$2" | head -n 40 | sed 's/^/    /'
  else
    cmp -l "$1" "$2" | head -n 10 | sed 's/^/    /'
  fi
}
while read -r _ name; do
  show_difference "$first/build/packages/$name" "$second/build/packages/$name"
  show_difference "$first/build/packages/$name" "$unpacked/build/packages/$name"
  [ -z "$here_sums" ] || show_difference "$first/build/packages/$name" "$repo/build/packages/$name"
done <<<"$sums"

if [ "$failures" -eq 0 ]; then
  mkdir -p "$(dirname "$proven")" && printf '%s\n' "$sums" >"$proven"
fi
finish "reproducible packages"

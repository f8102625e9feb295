#!/usr/bin/env bash
# Builds the packages twice from this checkout's last commit: in two clones at different
# paths, some seconds apart, the second as another user, with another umask and time zone.
# The two sets must be the same bytes, file for file, as their SHA256SUMS say; where they are
# not, diffoscope shows where. Needs root, to build as another user.
# Usage: reproducible_test.sh
set -u
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")

# shellcheck source=script_helpers.sh
source "$here/script_helpers.sh"
[ "$(id -u)" -eq 0 ] || skip "needs root to build as another user"
command -v setpriv >/dev/null || skip "setpriv is not installed (scripts/install-deps installs it)"

work=$(mktemp -d /tmp/reproducible.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
commit=$(git -C "$repo" rev-parse HEAD)
first=$work/first
second=$work/second/at/a/longer/path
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
chown -R nobody: "$work/second"
if ! setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
  env HOME="$work/second" TZ=Pacific/Kiritimati bash -c \
  'umask 077 && cd "$1" && scripts/package' second "$second" >"$work/second.log" 2>&1; then
  fail "the second build makes the packages" "$(tail -n 20 "$work/second.log")"
  finish "reproducible packages"
fi

sums=$(cat "$first/build/packages/SHA256SUMS" 2>/dev/null)
check "SHA256SUMS lists the eight packages" 8 "$(grep -c . <<<"$sums")"
check "the second build gives the same bytes" "$sums" "$(cat "$second/build/packages/SHA256SUMS")"
check "SHA256SUMS says what the packages hold" "" \
  "$(cd "$first/build/packages" && sha256sum --quiet -c SHA256SUMS 2>&1)"
while read -r _ name; do
  if ! cmp -s "$first/build/packages/$name" "$second/build/packages/$name"; then
    echo "  $name differs:"
    if command -v diffoscope >/dev/null; then
      diffoscope "$first/build/packages/$name" "$second/build/packages/$name" | head -n 40 |
        sed 's/^/    /'
    else
      cmp -l "$first/build/packages/$name" "$second/build/packages/$name" | head -n 10 |
        sed 's/^/    /'
    fi
  fi
done <<<"$sums"

finish "reproducible packages"

#!/usr/bin/env bash
# Runs the native program under strace and fails if it opened, stat'ed or statfs'ed anything
# but the mount table, sysfs and the loader's files, or read the table more than once.
# Usage: strace_test.sh DRIVE-REPORT
set -u
report=$1

# shellcheck source=../script_helpers.sh
source "$(dirname "$0")/../script_helpers.sh"
command -v strace >/dev/null || skip "strace is not installed (scripts/install-deps installs it)"
# As root, in a mount namespace of the test's own: a mount made elsewhere while the program
# runs would change the table, which it would then rightly read again.
[ "$(id -u)" -ne 0 ] || in_mount_namespace INSIDE_TEST_NAMESPACE "$0" "$@"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
strace -f -qq -o "$log" -e trace=%file,%desc,statfs,fstatfs "$report" >/dev/null
check "the report's exit status under strace" 0 "$?"

# Every path a call names, from its first quoted argument; reads and writes carry data, not paths.
while IFS= read -r call; do
  # strace writes a byte outside printable ASCII as an octal escape: decoded, so that a path
  # with such letters (the program's own, say) reads as itself.
  path=$(printf '%b' "$(sed -n 's/^[^"]*"\([^"]*\)".*/\1/p' <<<"$call")")
  case $path in
    /proc/self/mountinfo | /sys/* | /etc/ld.so.cache | /etc/ld.so.preload | /lib/* | /lib64/* | \
      /usr/lib/* | /usr/lib64/* | "$report") ;;
    /proc/self/exe | /proc/self/cmdline | /proc/self/environ | /proc/self/maps | /proc/self/task)
      # The sanitizer runtime's reads of its own process.
      [ "${SANITIZED_BUILD:-}" = 1 ] || fail "$call"
      ;;
    "")
      # A call on a descriptor, such as fstat on standard output, names no path.
      ;;
    *)
      fail "$call"
      ;;
  esac
done < <(grep -E '^[0-9]+ +[a-z0-9_]+\(' "$log" | grep -vE '^[0-9]+ +(p?read|pread64|write|poll)' |
  grep -E '"')

check "no statfs" "" "$(grep -E '^[0-9]+ +f?statfs\(' "$log")"
# The program uses nothing of the C++ runtime, and loading it would be most of its cost.
[ "${SANITIZED_BUILD:-}" = 1 ] || check "the C++ runtime is not loaded" "" "$(grep -E 'libstdc\+\+' "$log")"

# The table is read in one pass; afterwards only poll() asks whether it has changed.
table_fd=$(sed -n 's/^[0-9]* *openat(.*"\/proc\/self\/mountinfo".*= \([0-9]*\)$/\1/p' "$log")
opens=$(grep -c '"/proc/self/mountinfo"' "$log")
check "the table is opened once" 1 "$opens"
if [ -n "$table_fd" ]; then
  last_read=$(grep -nE "^[0-9]+ +read\($table_fd," "$log" | tail -n 1 | cut -d: -f1)
  first_query_poll=$(grep -nE "^[0-9]+ +poll\(\[\{fd=$table_fd," "$log" | sed -n 2p | cut -d: -f1)
  if [ -n "$first_query_poll" ] && [ -n "$last_read" ] && [ "$last_read" -gt "$first_query_poll" ]; then
    fail "the table is not read again after the walk began"
  else
    pass "the table is not read again after the walk began"
  fi
  check "the queries poll() the table" yes "$([ -n "$first_query_poll" ] && echo yes)"
fi
[ "$failures" -gt 0 ] || pass "only the mount table, sysfs and the loader's files"

finish "system calls"

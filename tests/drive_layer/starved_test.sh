#!/usr/bin/env bash
# Runs the native program starved: with few descriptors and each combination of closed
# standard streams, on a stack as small as cat's, and with little address space. It either
# gives the report it gives when fed, or fails with status 1 and a message that names the
# cause; never a signal, never another report.
# Usage: starved_test.sh DRIVE-REPORT
set -u
report=$1

# shellcheck source=../script_helpers.sh
source "$(dirname "$0")/../script_helpers.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
baseline=$("$report" 2>"$work/stderr")
check "the report when fed: exit status" 0 "$?"
check "the report when fed: nothing on standard error" "" "$(cat "$work/stderr")"

# starved LIMITS CLOSED: runs the program with the ulimit options LIMITS (one word, such as
# "-n 4") and the standard streams CLOSED (digits, or "none") closed; its output goes to
# $work/out and $work/err, and its status to $work/status.
starved() {
  local limits=$1 closed=$2
  rm -f "$work/out" "$work/err"
  # shellcheck disable=SC2086  # the limits are meant to split
  (
    # Only the standard streams, whatever the test was started with.
    for fd in /proc/$BASHPID/fd/*; do
      fd=${fd##*/}
      [ "$fd" -gt 2 ] && eval "exec $fd>&-" 2>/dev/null
    done
    case $closed in *0*) exec 0<&- ;; esac
    case $closed in *1*) exec 1>&- ;; esac
    case $closed in *2*) exec 2>&- ;; esac
    ulimit $limits || exit 99
    exec "$report"
  ) </dev/null >"$work/out" 2>"$work/err"
  echo $? >"$work/status"
}

# loader_refused: whether a program that loads shared libraries was refused them by the
# loader, which names the cause itself.
loader_refused() {
  [ "$(cat "$work/status")" = 127 ] && grep -q 'error while loading shared libraries' "$work/err"
}

# The layer keeps its table on a descriptor above the standard streams and reads sysfs on one
# more: from five descriptors on it has all it needs, whichever streams are closed.
for limit in 3 4 5 6; do
  for closed in none 0 1 2 01 02 12 012; do
    starved "-n $limit" "$closed"
    status=$(cat "$work/status")
    name="RLIMIT_NOFILE $limit, streams closed: $closed"
    if [ "$limit" -lt 5 ]; then
      expected_status=1 expected_out="" expected_err="drive-report: cannot list the drive letters: Too many open files"
    elif [[ $closed == *1* ]]; then
      expected_status=1 expected_out="" expected_err="drive-report: cannot write the report: Bad file descriptor"
    else
      expected_status=0 expected_out=$baseline expected_err=""
    fi
    [[ $closed == *2* ]] && expected_err=""
    if loader_refused; then
      # Only where the loader has no descriptor of its own to open the C library with.
      check "$name: the loader refuses only for want of a descriptor" 3 "$limit"
      continue
    fi
    check "$name: exit status" "$expected_status" "$status"
    check "$name: the report" "$expected_out" "$(cat "$work/out")"
    check "$name: the message" "$expected_err" "$(cat "$work/err")"
  done
done

# A 16 KiB stack, as cat and findmnt run with: the same report.
starved "-s 16" none
check "16 KiB stack: exit status" 0 "$(cat "$work/status")"
check "16 KiB stack: the report" "$baseline" "$(cat "$work/out")"

# 3 MiB of address space: the report, or, for a program that loads shared libraries, the
# loader's own refusal to map them; never a signal.
starved "-v 3072" none
status=$(cat "$work/status")
if [ "$status" = 0 ]; then
  check "3 MiB of address space: the report" "$baseline" "$(cat "$work/out")"
elif loader_refused; then
  pass "3 MiB of address space: the loader says it cannot map the libraries"
else
  fail "3 MiB of address space: the report or the loader's refusal" \
    "status $status; $(cat "$work/err")"
fi

finish "starved"

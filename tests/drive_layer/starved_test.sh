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

# Every run is compared with the first, on this machine's own table: as root, the test has a
# private copy of the table, so that mounts made meanwhile elsewhere on the machine do not
# change the report between runs.
if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null; then
  in_mount_namespace INSIDE_STARVED_NAMESPACE "$0" "$@"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program always runs as ./drive-report in $work, with no environment at all: the kernel
# puts its name and its environment on its stack before it starts, so whatever the test was
# started with would otherwise change the stack it has left.
ln -s "$(realpath "$report")" "$work/drive-report"
baseline=$(cd "$work" && exec -c ./drive-report 2>"$work/stderr")
check "the report when fed: exit status" 0 "$?"
check "the report when fed: nothing on standard error" "" "$(cat "$work/stderr")"

# starved LIMITS CLOSED [LAYOUT [ARGUMENT]]: runs the program with the ulimit options LIMITS
# (one word, such as "-n 4") and the standard streams CLOSED (digits, or "none") closed; its
# output goes to $work/out and $work/err, and its status to $work/status. LAYOUT "fixed" turns
# off the kernel's random move of the stack, so that every run lays its stack out alike; an
# ARGUMENT, which the program ignores, takes its length of the stack as the environment would.
starved_once() {
  local limits=$1 closed=$2 layout=${3:-random} argument=${4-}
  local layout_runner=()
  [ "$layout" = fixed ] && layout_runner=(setarch "$(uname -m)" --addr-no-randomize)
  rm -f "$work/out" "$work/err"
  # The limits are set in the shell that becomes the program, after setarch has run. This
  # shell's own word on a run killed by a signal goes nowhere: the status tells.
  # shellcheck disable=SC2016  # expanded by that shell
  { "${layout_runner[@]}" bash -c '
    limits=$1 closed=$2 work=$3
    shift 3
    # Only the standard streams, whatever the test was started with.
    for fd in /proc/$BASHPID/fd/*; do
      fd=${fd##*/}
      [ "$fd" -gt 2 ] && eval "exec $fd>&-" 2>/dev/null
    done
    case $closed in *0*) exec 0<&- ;; esac
    case $closed in *1*) exec 1>&- ;; esac
    case $closed in *2*) exec 2>&- ;; esac
    # shellcheck disable=SC2086  # the limits are meant to split
    ulimit $limits || exit 99
    cd "$work" || exit 99
    exec -c ./drive-report "$@"' starved "$limits" "$closed" "$work" ${argument:+"$argument"} \
    </dev/null >"$work/out" 2>"$work/err"; } 2>/dev/null
  echo $? >"$work/status"
}

# starved: starved_once, run again while the machine's own table changes under it. The private
# namespace does not freeze the table: a folder removed elsewhere on the machine takes the mounts
# on it out of every namespace. So a run whose report is not the one it gave when fed has the
# fed report taken anew; when that has changed too, the machine changed, not the program, and
# the run is made again against the new one. A program that reports otherwise when starved
# still fails, as the fed report it is held to stays the same.
starved() {
  local attempt fed
  for attempt in 1 2 3 4 5; do
    starved_once "$@"
    [ "$(cat "$work/status")" = 0 ] && [ "$(cat "$work/out")" != "$baseline" ] || return 0
    fed=$(cd "$work" && exec -c ./drive-report 2>/dev/null)
    [ "$fed" != "$baseline" ] || return 0
    echo "the machine's table changed during the test (run $attempt): the report when fed is taken anew"
    baseline=$fed
  done
}

# gave_report: whether the last run gave the report it gives when fed, and nothing else.
gave_report() {
  [ "$(cat "$work/status")" = 0 ] && [ "$(cat "$work/out")" = "$baseline" ] && [ ! -s "$work/err" ]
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

# The stack, 16 KiB as cat and findmnt run with. Before the program starts, the kernel puts its
# arguments and environment at the top of its stack and moves the stack down by a random amount
# (below 8 KiB on x86-64, below a page elsewhere), all of it counted against the limit, which the
# stack takes in whole pages. So the program's own need is measured with that move turned off,
# where every run lays the stack out alike: the smallest limit, in 1 KiB steps, at which it is
# not killed (and there it must give its report), and the length of an argument it can carry on
# top at that limit, in steps of 64 bytes. What is left of 16 KiB after the largest random move must be at least a margin of
# 1 KiB; so the run at 16 KiB below, with the move on, passes every time, and a program whose
# stack grows into the margin fails here every time. Measured on Debian 12 for x86-64: it needs
# 8 KiB with 2,048 bytes of it spare, so 2,048 bytes are left at 16 KiB after the largest move.
stack_limit_kib=16 margin_bytes=1024
case $(uname -m) in
  x86_64 | i?86) random_move_bytes=8192 ;;
  *) random_move_bytes=$(getconf PAGESIZE) ;;
esac
# Below its need the program is killed by SIGSEGV (status 139); at its need it must report.
need_kib=""
for kib in $(seq 1 64); do
  starved "-s $kib" none fixed
  if [ "$(cat "$work/status")" != 139 ]; then
    need_kib=$kib
    break
  fi
done
if [ -z "$need_kib" ] || ! gave_report; then
  fail "the stack it needs: the report on the smallest stack it is not killed on, 64 KiB at most" \
    "${need_kib:-64} KiB: status $(cat "$work/status"); $(cat "$work/err")"
else
  # The program ignores its arguments: one of N bytes takes N + 1 bytes of the stack, and a
  # pointer. What it can carry is less than a page, or it would need a page less; the longest,
  # in steps of 64 bytes, is found by halving.
  spare_bytes=0 too_long=$(getconf PAGESIZE)
  while [ $((too_long - spare_bytes)) -gt 64 ]; do
    try=$(((spare_bytes + too_long) / 2 / 64 * 64))
    starved "-s $need_kib" none fixed "$(head -c "$try" /dev/zero | tr '\0' x)"
    if gave_report; then spare_bytes=$try; else too_long=$try; fi
  done
  left_bytes=$(((stack_limit_kib - need_kib) * 1024 + spare_bytes - random_move_bytes))
  echo "stack: needs $need_kib KiB with $spare_bytes bytes of it spare;" \
    "$left_bytes bytes left of $stack_limit_kib KiB after the largest random move"
  if [ "$left_bytes" -ge "$margin_bytes" ]; then
    pass "$stack_limit_kib KiB stack: at least $margin_bytes bytes left after the largest random move"
  else
    fail "$stack_limit_kib KiB stack: at least $margin_bytes bytes left after the largest random move" \
      "needs $need_kib KiB with $spare_bytes bytes spare: $left_bytes bytes left"
  fi
fi
starved "-s $stack_limit_kib" none
check "$stack_limit_kib KiB stack: exit status" 0 "$(cat "$work/status")"
check "$stack_limit_kib KiB stack: the report" "$baseline" "$(cat "$work/out")"

# Address space, as much as cat needs and a margin: where cat runs, the program must give its
# report, which for a program that loads the C library as cat does means loading it too. Cat's
# need is measured here, as the smallest limit in KiB at which it copies an empty input, alone
# and with the same streams as the program; the program runs at that figure and a margin of 64
# KiB for what the stack's random move and the loader's alignment of the libraries may add to
# either. Measured on Debian 12 for x86-64: cat needs 2,712 KiB, the program 2,664.
address_margin_kib=64
# lowest_address_space PROGRAM [ARGUMENT]: the smallest limit, in KiB, at which the program
# exits 0 with no environment, found by halving between 256 KiB and 64 MiB.
lowest_address_space() {
  local fits=65536 refused=256 try
  while [ $((fits - refused)) -gt 1 ]; do
    try=$(((fits + refused) / 2))
    if (ulimit -v "$try" && exec -c "$@" </dev/null >/dev/null 2>&1); then
      fits=$try
    else
      refused=$try
    fi
  done
  echo "$fits"
}
cat_kib=$(lowest_address_space "$(command -v cat)")
program_kib=$(cd "$work" && lowest_address_space ./drive-report)
# The loader maps its cache of the libraries whole while it loads them, and unmaps it before
# main: that is the program's peak, which cat's later buffer hides in cat's need. The cache's
# size is the machine's (every package installed with a library adds to it), so it is allowed
# for beside the margin, rounded up to a page.
cache_kib=0
[ ! -f /etc/ld.so.cache ] || cache_kib=$((($(stat -c %s /etc/ld.so.cache) + 4095) / 4096 * 4))
address_kib=$((cat_kib + address_margin_kib + cache_kib))
echo "address space: cat needs $cat_kib KiB, the program $program_kib KiB, the loader's cache $cache_kib KiB"
starved "-v $address_kib" none
check "$address_kib KiB of address space, where cat runs with $address_margin_kib KiB and the loader's cache spare: exit status" \
  0 "$(cat "$work/status")"
check "$address_kib KiB of address space: the report" "$baseline" "$(cat "$work/out")"
check "$address_kib KiB of address space: nothing on standard error" "" "$(cat "$work/err")"

finish "starved"

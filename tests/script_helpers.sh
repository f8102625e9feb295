# Helpers for the test scripts; source it. A script exits 77 to say it could not run here, and
# CTest shows that as a skip; with CI=true that is a failure instead.

skip() {
  if [ "${CI:-}" = true ]; then
    echo "FAIL: $*" >&2
    exit 1
  fi
  echo "SKIP: $*"
  exit 77
}

failures=0
passes=0

# check NAME EXPECTED ACTUAL: says ok, or shows how the two differ and counts a failure.
check() {
  if [ "$2" = "$3" ]; then
    echo "ok: $1"
    passes=$((passes + 1))
  else
    echo "FAIL: $1"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | sed 's/^/  /'
    failures=$((failures + 1))
  fi
}

# check_runs NAME COMMAND...: says ok when COMMAND succeeds; otherwise shows what it said and
# counts a failure.
check_runs() {
  local name=$1 output
  shift
  if output=$("$@" 2>&1); then
    echo "ok: $name"
    passes=$((passes + 1))
  else
    echo "FAIL: $name"
    printf '%s\n' "$output" | sed 's/^/  /'
    failures=$((failures + 1))
  fi
}

# summary NAME: the closing line, counting the checks made with check.
summary() {
  echo "$1: $passes passed, $failures failed"
}

# pass NAME / fail NAME [DETAILS]: a check decided by the script itself, counted as check does.
pass() {
  echo "ok: $1"
  passes=$((passes + 1))
}
fail() {
  echo "FAIL: $1"
  [ $# -lt 2 ] || printf '%s\n' "$2" | sed 's/^/  /'
  failures=$((failures + 1))
}

# finish NAME: the closing line, then the script's status: failed when any check failed.
finish() {
  summary "$1"
  [ "$failures" -eq 0 ]
  exit
}

# must COMMAND...: runs a set-up step quietly; when it fails, shows what it said and stops.
must() {
  local output
  output=$("$@" 2>&1) || {
    echo "FAIL: $*" >&2
    [ -z "$output" ] || printf '%s\n' "$output" | sed 's/^/  /' >&2
    exit 1
  }
}

# in_mount_namespace MARKER SCRIPT ARGS...: unless MARKER is set, runs SCRIPT again in a private
# mount namespace of its own, with MARKER set, and exits with its status; so the mounts a
# script makes go away with it.
in_mount_namespace() {
  local marker=$1
  shift
  [ "${!marker:-}" = 1 ] && return
  export "$marker=1"
  exec unshare --mount --propagation private bash "$@"
}

# bind_system_trees ROOT TREE...: binds this machine's /TREE (proc, dev, sys) into ROOT.
bind_system_trees() {
  local root=$1 tree
  shift
  for tree in "$@"; do
    mount --rbind "/$tree" "$root/$tree" || return 1
  done
}

# in_root ROOT COMMAND...: runs COMMAND chrooted in ROOT, in a private mount namespace with this
# machine's /proc, /dev and /sys bound in.
in_root() {
  local root=$1
  shift
  unshare --mount --propagation private bash -c "$(declare -f bind_system_trees)"'
    root=$1
    shift
    bind_system_trees "$root" proc dev sys && exec chroot "$root" "$@"' in-root "$root" "$@"
}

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

# The bookkeeping every end-to-end test shares: count failed checks, show
# the difference of an expected and an actual output, and end with the
# count. Source it.
failures=0

# start_check QUIRDEL_BINARY SAMPLE_DIR: sets `door`, an absolute path since
# the checks run it from their own directories, `sample`, and `work`, a
# scratch directory that goes when the check ends.
start_check() {
  door=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
  sample=$2
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
}

# start_check_in_copy QUIRDEL_BINARY SAMPLE_DIR: the same, with `work` a copy
# of the sample installation.
start_check_in_copy() {
  start_check "$1" "$2"
  cp -r "$sample"/. "$work"/
}

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

expect_output() {  # NAME EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    fail "$1"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | sed 's/^/    /'
  fi
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
}

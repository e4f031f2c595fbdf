# Shared by the end-to-end tests: a private tmux server, an 80x25 window per
# run of the door, screen reads and key presses. Source it after setting
# `door` (the binary) and `work` (a scratch installation).
socket="quirdel-e2e-$$"
session=""
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT

screen() { tmux -L "$socket" capture-pane -p -t "$session"; }

# Waits up to 10 seconds for the screen to show a pattern (grep -E).
wait_for() {
  for _ in $(seq 1 100); do
    screen | grep -Eq -- "$1" && return 0
    sleep 0.1
  done
  echo "FAIL: screen never showed: $1"
  screen | sed 's/^/    | /'
  failures=$((failures + 1))
  return 1
}

# The screen must not show a pattern (after a moment to settle).
expect_absent() {
  sleep 0.5
  if screen | grep -Eq -- "$1"; then
    echo "FAIL: screen shows: $1"
    screen | sed 's/^/    | /'
    failures=$((failures + 1))
  fi
}

# start NAME ENVIRONMENT [WORDS...]: the door in a new 80x25 window of its own.
start() {
  session=$1
  local environment=$2
  shift 2
  tmux -L "$socket" new-session -d -s "$session" -x 80 -y 25 \
    "cd '$work' && $environment '$door' QUIRDEL.CFG $*; echo EXIT=\$?; stty -a | grep -q -- ' icanon' && echo RESTORED; sleep 60"
}

keys() { tmux -L "$socket" send-keys -t "$session" "$@"; }


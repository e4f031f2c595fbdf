# Shared by the end-to-end tests: a private tmux server, an 80x25 window per
# run of the door, screen reads and key presses. Source it after setting
# `door` (the binary) and `work` (a scratch installation).
socket="quirdel-e2e-$$"
# tmux leaves a killed server's socket file in its directory: the server's
# directory is made inside the scratch installation, which goes at the end,
# where its path is short enough for a socket's name.
[ "${#work}" -le 64 ] && export TMUX_TMPDIR="$work"
session=""
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
trap 'end_windows; rm -rf "$work"' EXIT

# Ends what the windows still run (the doors, the watchers) with SIGTERM and
# waits for it, before the server goes. Hung up instead, a program built with
# the leak checker can be caught in that check by the hang-up's SIGCONT: it
# then spins until it is killed, and the tests that run after it share the
# machine with it. What has not ended after five seconds is killed.
end_windows() {
  local panes pane program programs=() left=() _
  panes=$(tmux -L "$socket" list-panes -a -F '#{pane_pid}' 2>/dev/null)
  for pane in $panes; do
    mapfile -t -O "${#programs[@]}" programs < <(pgrep -P "$pane")
  done
  [ "${#programs[@]}" -gt 0 ] && kill -TERM "${programs[@]}" 2>/dev/null
  for _ in $(seq 1 50); do
    left=()
    for program in "${programs[@]}"; do
      kill -0 "$program" 2>/dev/null && left+=("$program")
    done
    [ "${#left[@]}" -eq 0 ] && break
    sleep 0.1
  done
  tmux -L "$socket" kill-server 2>/dev/null
  [ "${#left[@]}" -gt 0 ] && kill -KILL "${left[@]}" 2>/dev/null
  return 0
}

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


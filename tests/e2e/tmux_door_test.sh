#!/usr/bin/env bash
# The real door in a real terminal: tmux at 80x25 runs it on a scratch copy of
# the sample installation, reads the screen and types keys as a sysop would.
# Usage: tmux_door_test.sh QUIRDEL_BINARY SAMPLE_DIR
set -u
door=$1
sample=$2
work=$(mktemp -d)
socket="quirdel-e2e-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT
cp -r "$sample"/. "$work"/
failures=0

session=""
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

# start NAME ENVIRONMENT: the door in a new 80x25 window of its own.
start() {
  session=$1
  tmux -L "$socket" new-session -d -s "$session" -x 80 -y 25 \
    "cd '$work' && $2 '$door' QUIRDEL.CFG; echo EXIT=\$?; stty -a | grep -q -- ' icanon' && echo RESTORED; sleep 60"
}

keys() { tmux -L "$socket" send-keys -t "$session" "$@"; }

# The game screen, with the status line on row 25.
start play "LIB='$work'"
wait_for 'Do you want instructions' && keys n Enter
wait_for 'Replace which letter:' &&
  screen | sed -n 25p | grep -Eq '^JOHN DOE +Quirdel v2\.5 +(60|59)$' ||
  { echo "FAIL: status line on row 25: $(screen | sed -n 25p)"; failures=$((failures + 1)); }

# A move typed on the local keyboard.
cipher=$(screen | sed -n 10p | grep -o '[A-Z]' | head -1)
keys "$cipher"
wait_for "Replace which letter: $cipher" && keys Enter
wait_for 'with which letter:' && keys E Enter
wait_for 'Nice going|You missed'
wait_for 'Moves left: 24'

# F8 ends the door with exit code 0 and the sysop's terminal as it was.
keys F8
wait_for 'EXIT=0'
wait_for 'RESTORED'

# Without LIB the door says so and still leaves with 0.
start nolib "env -u LIB"
wait_for 'Environment variable: LIB is missing!  Please see DOCS\.'
wait_for 'In AUTOEXEC\.BAT add: SET LIB=<LOCATION OF BRONDEX\.TXT>'
wait_for 'EXIT=0'

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all end-to-end checks passed"

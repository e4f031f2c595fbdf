#!/usr/bin/env bash
# The terminals the door changes, in a real terminal: tmux at 80x25. A door
# killed by a fatal signal gives back the sysop's terminal it was drawing on,
# and the caller's tty when the caller is on its standard I/O (a pty left in
# raw mode); `stty -a` after the kill shows the terminal as it was before the
# door started. And a configuration file in a directory named stdio is no
# STDIO keyword: the local screen is drawn.
# Usage: tmux_terminal_test.sh QUIRDEL_BINARY SAMPLE_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/checks.sh"
start_check_in_copy "$1" "$2"
source "$here/tmux_lib.sh"

# run NAME WORDS...: the door in a new window, between two records of the
# window's terminal settings.
run() {
  session=$1
  shift
  tmux -L "$socket" new-session -d -s "$session" -x 80 -y 25 \
    "ulimit -c 0; cd '$work' && stty -a > '$session.before' && LIB='$work' '$door' $*; stty -a > '$session.after'; echo ENDED; sleep 60"
}

# The door is the only child of the window's shell.
door_pid() {
  local shell
  shell=$(tmux -L "$socket" display -p -t "$session" '#{pane_pid}')
  pgrep -P "$shell" | head -1
}

same_settings() {  # NAME WHAT
  if ! diff "$work/$1.before" "$work/$1.after" > /dev/null; then
    fail "$2: the terminal's settings were not given back"
    diff "$work/$1.before" "$work/$1.after" | sed 's/^/    /'
  fi
}

# The sysop's terminal, drawn on, then SIGABRT.
run sysop QUIRDEL.CFG
wait_for 'Do you want instructions'
kill -ABRT "$(door_pid)"
wait_for 'ENDED'
same_settings sysop "the sysop's terminal after SIGABRT"

# The caller on the door's standard I/O, a pty the door puts in raw mode.
for fatal in ABRT SEGV; do
  run "stdio$fatal" QUIRDEL.CFG STDIO
  wait_for 'Do you want instructions'
  kill "-$fatal" "$(door_pid)"
  wait_for 'ENDED'
  same_settings "stdio$fatal" "the caller's pty after SIG$fatal"
done

# A directory named stdio in the configuration file's path.
mkdir "$work/stdio"
cp "$work/QUIRDEL.CFG" "$work/stdio/QUIRDEL.CFG"
run local "'$work/stdio/QUIRDEL.CFG' LOCAL"
wait_for 'Do you want instructions' &&
  screen | sed -n 25p | grep -Eq 'Quirdel v2\.5' ||
  fail "the local screen with the configuration in $work/stdio: $(screen | sed -n 25p)"
keys F8
wait_for 'ENDED'
same_settings local "the sysop's terminal after F8"

finish

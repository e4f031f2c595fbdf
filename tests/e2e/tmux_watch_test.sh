#!/usr/bin/env bash
# The sysop's watch in real terminals: doors run on a pty with STDIO, as a
# BBS runs them, and a caller plays in each one's tmux window, while
# `quirdel --watch` in other windows shows the sysop's screen and types the
# sysop's keys. Watchers come and go, one is killed, users who are not the
# door's are turned away, and the list without a node shows the doors; a
# door that draws on a terminal of its own is watched too.
# Usage: tmux_watch_test.sh QUIRDEL_BINARY SAMPLE_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
door=$1
sample=$2
work=$(mktemp -d)
cp -r "$sample"/. "$work"/
# The installation of a door run by a user other than root.
other=$(mktemp -d)
cp -r "$sample"/. "$other"/
# Node 2 of the installation: its own drop file, named by its own
# configuration file.
mkdir "$work/node2"
sed '4s/.*/2\r/;10s/.*/ALICE\r/' "$work/DOOR.SYS" > "$work/node2/DOOR.SYS"
sed '1s|.*|node2/DOOR.SYS\r|' "$work/QUIRDEL.CFG" > "$work/NODE2.CFG"
source "$here/tmux_lib.sh"
bin=""
trap 'end_windows; rm -rf "$work" "$other" $bin' EXIT

on() { session=$1; }
pane() { tmux -L "$socket" capture-pane -p -t "$1"; }
now_ms() { date +%s%3N; }

# caller NAME ROOT ENVIRONMENT CONFIG: a door in an 80x25 window whose pty
# is the caller's line.
caller() {
  tmux -L "$socket" new-session -d -s "$1" -x 80 -y 25 \
    "cd '$2' && $3 '$door' $4 STDIO; echo EXIT=\$?; sleep 120"
}

# A message that may be longer than a row.
wait_for_joined() {
  for _ in $(seq 1 100); do
    tmux -L "$socket" capture-pane -p -J -t "$session" | grep -Eq -- "$1" && return 0
    sleep 0.1
  done
  fail "never shown: $1"
  screen | sed 's/^/    | /'
}

# watcher NAME ROOT PREFIX [NODE]: `quirdel --watch` in an 80x26 window, with a
# row below the door's screen for the help line; PREFIX runs it (setpriv).
watcher() {
  local name=$1 root=$2 prefix=$3
  shift 3
  tmux -L "$socket" new-session -d -s "$name" -x 80 -y 26 \
    "$prefix env LIB='$root' '$door' --watch $*; echo WATCH=\$?; sleep 120"
}

child_of() {  # the program the window's shell runs
  pgrep -P "$(tmux -L "$socket" display -p -t "$1" '#{pane_pid}')" | head -1
}

# The milliseconds from the caller's screen showing a pattern to the watch's.
lag_of() {  # PATTERN CALLER WATCHER
  local door_at="" watch_at="" at
  for _ in $(seq 1 2000); do
    at=$(now_ms)
    [ -z "$door_at" ] && pane "$2" | grep -Eq -- "$1" && door_at=$at
    [ -z "$watch_at" ] && pane "$3" | grep -Eq -- "$1" && watch_at=$at
    [ -n "$door_at" ] && [ -n "$watch_at" ] && break
  done
  if [ -z "$door_at" ] || [ -z "$watch_at" ]; then
    echo never
  else
    echo $((watch_at - door_at))
  fi
}

expect_prompt_lag() {  # PATTERN CALLER WATCHER
  local lag
  lag=$(lag_of "$@")
  if [ "$lag" = never ] || [ "$lag" -gt 100 ]; then
    fail "the watch showed '$1' $lag ms after the caller"
  fi
}

# A caller on node 1 and the sysop's watch of it from the start.
caller door1 "$work" "LIB='$work'" QUIRDEL.CFG
on door1 && wait_for 'Do you want instructions'
watcher watch1 "$work" "" 1
on watch1 && wait_for 'Do you want instructions'
pane watch1 | sed -n 25p | grep -Eq '^JOHN DOE +Quirdel v2\.5 +(60|59)$' ||
  fail "the status line on row 25: $(pane watch1 | sed -n 25p)"
pane watch1 | sed -n 26p | grep -q 'Ctrl-\] leaves the watch' ||
  fail "the help line on row 26: $(pane watch1 | sed -n 26p)"
[ "$(stat -c %a "$work/run")" = 700 ] || fail "the run directory is $(stat -c %a "$work/run")"

# Each change of the caller's screen reaches the watch within 100 ms.
tmux -L "$socket" send-keys -t door1 n Enter
expect_prompt_lag 'Replace which letter:' door1 watch1
cipher=$(pane door1 | sed -n 10p | grep -o '[A-Z]' | head -1)
tmux -L "$socket" send-keys -t door1 "$cipher"
expect_prompt_lag "Replace which letter: $cipher" door1 watch1

# A second watcher at the same time, whose keys are the sysop's: the move
# typed there is the caller's move.
watcher watch2 "$work" "" 1
on watch2 && wait_for "Replace which letter: $cipher"
tmux -L "$socket" send-keys -t watch2 Enter
on door1 && wait_for 'with which letter:'
tmux -L "$socket" send-keys -t watch2 E Enter
on door1 && wait_for 'Moves left: 24'
on watch1 && wait_for 'Moves left: 24'
on watch2 && wait_for 'Moves left: 24'

# Leaving a watch leaves the door as it was.
tmux -L "$socket" send-keys -t watch2 C-]
on watch2 && wait_for 'quirdel: left the watch of node 1' && wait_for 'WATCH=0'
tmux -L "$socket" send-keys -t door1 "$cipher"
on door1 && wait_for "Replace which letter: $cipher"
on watch1 && wait_for "Replace which letter: $cipher"
on door1 && expect_absent 'EXIT='

# A watcher killed in the middle of the watch: the caller plays on.
kill -KILL "$(child_of watch1)"
on watch1 && wait_for 'WATCH=137'
tmux -L "$socket" send-keys -t door1 Enter
on door1 && wait_for 'with which letter:'
tmux -L "$socket" send-keys -t door1 E Enter
on door1 && wait_for 'Moves left: 23'
expect_absent 'EXIT='

# Other users: only root can be one.
if [ "$(id -u)" -eq 0 ]; then
  # A copy of the program that every user may run, wherever the build is.
  bin=$(mktemp -d)
  chmod 755 "$bin"
  cp "$door" "$bin/quirdel"
  door=$bin/quirdel
  # Another user cannot reach a root door's socket.
  watcher stranger "$work" "setpriv --reuid=nobody --regid=nogroup --clear-groups" 1
  on stranger && wait_for 'WATCH=1' && wait_for_joined 'no door to watch on node 1: .*: Permission denied'

  # A door run by another user than root: its own user watches it, root does,
  # a third user does not.
  chown -R nobody:nogroup "$other"
  chmod 755 "$other"
  caller theirs "$other" "setpriv --reuid=nobody --regid=nogroup --clear-groups env LIB='$other'" QUIRDEL.CFG
  on theirs && wait_for 'Do you want instructions'
  [ "$(stat -c '%U %a' "$other/run")" = "nobody 700" ] ||
    fail "the other door's run directory: $(stat -c '%U %a' "$other/run")"
  watcher theirs_own "$other" "setpriv --reuid=nobody --regid=nogroup --clear-groups" 1
  on theirs_own && wait_for 'Do you want instructions' && wait_for 'Watching node 1'
  watcher theirs_root "$other" "" 1
  on theirs_root && wait_for 'Do you want instructions' && wait_for 'Watching node 1'
  watcher theirs_third "$other" "setpriv --reuid=daemon --regid=daemon --clear-groups" 1
  on theirs_third && wait_for 'WATCH=1' && wait_for_joined 'no door to watch on node 1: .*: Permission denied'

  # A socket that answers under another user's name is no door of this
  # user's, even in a run directory that lets anyone in.
  mkdir -p "$other/impostor/run"
  chown -R nobody:nogroup "$other/impostor"
  chmod 777 "$other/impostor/run"
  setpriv --reuid=nobody --regid=nogroup --clear-groups /usr/bin/python3 -c '
import os, socket, sys, time
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
os.chmod(sys.argv[1], 0o777)
s.listen(4)
time.sleep(60)' "$other/impostor/run/node1" &
  impostor=$!
  for _ in $(seq 1 50); do [ -S "$other/impostor/run/node1" ] && break; sleep 0.1; done
  watcher fooled "$other/impostor" "setpriv --reuid=daemon --regid=daemon --clear-groups" 1
  on fooled && wait_for 'WATCH=1' && wait_for_joined 'no door to watch on node 1: .*: Permission denied'
  kill "$impostor" 2>/dev/null
  wait "$impostor" 2>/dev/null
else
  echo "not root: the checks with other users are skipped"
fi

# Two doors of the installation in the list, one of them in the pager.
caller door2 "$work" "LIB='$work'" NODE2.CFG
on door2 && wait_for 'Do you want instructions' && tmux -L "$socket" send-keys -t door2 y Enter
on door2 && wait_for 'Line 23 of'
tmux -L "$socket" new-session -d -s list -x 80 -y 25 \
  "env LIB='$work' '$door' --watch; echo WATCH=\$?; sleep 120"
on list
wait_for '^ 1 +JOHN DOE +(60|59) +at a prompt'
wait_for '^ 2 +ALICE +(60|59) +in the pager'
# Chosen from the list: node 2's screen, then back to the list.
tmux -L "$socket" send-keys -t list Down Enter
wait_for 'Line 23 of'
tmux -L "$socket" send-keys -t list C-]
wait_for '^ 2 +ALICE'
tmux -L "$socket" send-keys -t list q
wait_for 'WATCH=0'

# A door killed outright leaves its socket; the next door on the node
# takes its place. Its minutes run out in the status line of the watch.
kill -KILL "$(child_of door2)"
on door2 && wait_for 'EXIT=137'
[ -S "$work/run/node2" ] || fail "no socket left by the killed door"
tmux -L "$socket" kill-session -t door2
sed -i '18s/.*/123\r/' "$work/node2/DOOR.SYS"
caller door2 "$work" "LIB='$work'" NODE2.CFG
on door2 && wait_for 'Do you want instructions'
watcher watch5 "$work" "" 2
on watch5
wait_for '^ALICE +Quirdel v2\.5 +2$'
wait_for '^ALICE +Quirdel v2\.5 +1$'

# F8 from the watch ends the door through its closing screen, with 0.
watcher watch4 "$work" "" 1
on watch4 && wait_for 'Replace which letter:'
tmux -L "$socket" send-keys -t watch4 F8
on door1 && wait_for 'Returning you to The Quirdel Sample BBS' && wait_for 'EXIT=0'
on watch4 && wait_for 'quirdel: the door on node 1 has ended' && wait_for 'WATCH=0'
[ -e "$work/run/node1" ] && fail "the ended door's socket is still there"

# A door with a terminal of its own, drawing the sysop's screen there, is
# watched all the same; the keys of either reach it.
tmux -L "$socket" new-session -d -s own -x 80 -y 25 \
  "cd '$work' && LIB='$work' '$door' QUIRDEL.CFG; echo EXIT=\$?; sleep 120"
on own && wait_for 'Do you want instructions'
watcher watch6 "$work" "" 1
on watch6 && wait_for 'Do you want instructions'
tmux -L "$socket" send-keys -t watch6 y Enter
on own && wait_for 'Line 23 of'
on watch6 && wait_for 'Line 23 of'
tmux -L "$socket" send-keys -t own F8
on own && wait_for 'EXIT=0'
on watch6 && wait_for 'quirdel: the door on node 1 has ended'

finish

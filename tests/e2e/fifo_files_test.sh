#!/usr/bin/env bash
# A FIFO in place of a data file the door reads at start-up (the drop file,
# the door configuration, the score file) must not hold the real door in
# open(2) or read(2): it ends through the error trap with error 70, as for a
# file it may not read, and logs it. The 10-second limit only tells a hang
# from an ending.
# Usage: fifo_files_test.sh QUIRDEL_BINARY SAMPLE_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/checks.sh"
start_check "$1" "$2"

for name in DOOR.SYS QUIRDEL.CFG QUIRDEL.SCR; do
  dir="$work/$name"
  mkdir "$dir"
  cp -r "$sample"/. "$dir"/
  rm "$dir/$name"
  mkfifo "$dir/$name"
  # The caller's side stays open, so only the FIFO can stop the door. A
  # door held in open(2) shrugs SIGTERM off: SIGKILL follows.
  exec {caller}< <(exec sleep 30 2>/dev/null)
  caller_pid=$!
  (cd "$dir" && LIB="$dir" timeout -k 5 10 "$door" QUIRDEL.CFG STDIO \
    <&"$caller" > "$dir/shown" 2>&1)
  status=$?
  kill "$caller_pid" 2>/dev/null
  exec {caller}<&-
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    fail "$name as a FIFO: the door still ran after 10 s"
    continue
  fi
  [ "$status" -eq 0 ] || fail "$name as a FIFO: exit status $status"
  if ! grep -aq "Error 70 in Line [0-9]* on " "$dir/BRONDEX.ERR" 2>/dev/null; then
    fail "$name as a FIFO: no error 70 in the log: $(cat "$dir/BRONDEX.ERR" 2>/dev/null)"
  fi
  [ -p "$dir/$name" ] || fail "$name as a FIFO: the FIFO was replaced"
done

finish

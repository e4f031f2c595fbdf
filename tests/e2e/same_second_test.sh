#!/usr/bin/env bash
# Doors that a busy BBS starts in the same second (two nodes, one moment)
# must not deal their callers the same puzzle. Forty real doors are started
# together at the beginning of one second, each on standard I/O through
# pipes with its own copy of the sample installation (437 sayings); each
# caller declines the instructions and reads the first puzzle: the
# revealed row and the cipher row. No two of them may be the same. The
# 30-second limit only tells a hang from an ending.
# Usage: same_second_test.sh QUIRDEL_BINARY SAMPLE_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/checks.sh"
start_check "$1" "$2"

doors=40

# Waits (at most 20 s) until the door's output holds TEXT.
wait_for() {  # FILE TEXT
  local tries=0
  until grep -aq "$2" "$1" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -gt 400 ] && return 1
    sleep 0.05
  done
}

# The caller: answers the instructions prompt once it is shown (earlier keys
# are thrown away as type-ahead), then stays on the line until the puzzle is
# on the screen.
caller() {  # DIR
  wait_for "$1/shown" "instructions" && printf 'N\r'
  wait_for "$1/shown" "Replace which letter"
}

for n in $(seq 1 "$doors"); do
  mkdir "$work/$n"
  cp -r "$sample"/. "$work/$n"/
done

# Start at the beginning of a second, so that all of them start in it.
nanos=$(date +%N)
sleep "0.$(printf '%09d' $((1000000000 - 10#$nanos)))"
first=$(date +%s)
pids=()
for n in $(seq 1 "$doors"); do
  dir="$work/$n"
  : > "$dir/shown"
  (cd "$dir" && caller "$dir" | LIB="$dir" timeout -k 5 30 "$door" QUIRDEL.CFG STDIO \
    > "$dir/shown" 2> "$dir/errors") &
  pids+=($!)
done
last=$(date +%s)
echo "$doors doors started in seconds $first to $last"

for n in $(seq 1 "$doors"); do
  wait "${pids[$((n - 1))]}"
  status=$?
  [ "$status" -eq 0 ] || fail "door $n: exit status $status"
done

# The puzzle: the rows between the BBS's name under the title and the score.
for n in $(seq 1 "$doors"); do
  dir="$work/$n"
  tr -d '\r' < "$dir/shown" |
    sed -n '/The Quirdel Sample BBS/,/Your score is/p' | sed '1d;$d' > "$dir/puzzle"
  if ! grep -q '[A-Z]' "$dir/puzzle"; then
    fail "door $n showed no puzzle: $(head -c 300 "$dir/shown" | cat -v)"
  fi
done

distinct=$(for n in $(seq 1 "$doors"); do md5sum < "$work/$n/puzzle"; done | sort -u | wc -l)
if [ "$distinct" -ne "$doors" ]; then
  fail "$doors doors started together showed only $distinct different puzzles"
  for n in $(seq 1 "$doors"); do
    echo "    door $n: $(grep '[A-Z]' "$work/$n/puzzle" | tail -1 | sed 's/\x1b\[[0-9;]*m//g')"
  done
fi

finish

#!/usr/bin/env bash
# A whole call in a real terminal: the opening screen, the help file that
# must be read to its end, the score list on "$", a puzzle solved from the
# keyboard and recorded in the score file and both bulletins, and the end.
# Usage: tmux_scores_test.sh QUIRDEL_BINARY SAMPLE_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/checks.sh"
start_check_in_copy "$1" "$2"
source "$here/tmux_lib.sh"

# One saying, so that the test knows which letter each cipher letter hides.
printf '%-79s\r\n' 'A CAT' > "$work/QUIRDEL.DAT"

start call "LIB='$work'"
wait_for 'Created by'
wait_for 'Do you want instructions' && keys y Enter

# The help file cannot be left before its last line has been on the screen.
wait_for 'Line 23 of [0-9]+'
keys q
sleep 0.5
wait_for 'Line 23 of [0-9]+'  # still the first page: "q" did nothing yet
keys 3
wait_for 'Line ([0-9]+) of \1'
keys q
wait_for 'Replace which letter:'

# "$" shows the list as read at start-up.
keys '$' Enter
wait_for 'Quirdel Top Twelve'
wait_for 'Nobody yet'
keys Space
wait_for 'Replace which letter:'

# The saying A CAT, solved in three moves: A, C, T.
cipher_row=$(screen | sed -n 10p)
moves=24
for at in 1 3 5; do
  cipher=${cipher_row:$((at - 1)):1}
  plain=$(printf 'A CAT' | cut -c"$at")
  keys "$cipher"
  wait_for "Replace which letter: $cipher" && keys Enter
  wait_for 'with which letter:' && keys "$plain" Enter
  wait_for 'Nice going'
  [ "$at" -lt 5 ] && wait_for "Moves left: $moves"
  moves=$((moves - 1))
done
wait_for 'Your score is now 240 points\.'
wait_for 'high scores' && keys y Enter
wait_for 'JOHN DOE +240'
keys Space
wait_for 'Do you want to play again' && keys n Enter
wait_for 'EXIT=0'
wait_for 'RESTORED'

# The score file and both bulletins were rewritten with the result.
for file in QUIRDEL.SCR QUIRDEL.BUL QUIRDEL.ANS; do
  grep -q 'JOHN DOE' "$work/$file" ||
    fail "$file does not hold the caller's result"
done
grep -q '^240,JOHN DOE,' "$work/QUIRDEL.SCR" ||
  fail "the score file's entry: $(grep 'JOHN' "$work/QUIRDEL.SCR")"

finish

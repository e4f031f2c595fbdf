#!/usr/bin/env bash
# The real door in a real terminal: tmux at 80x25 runs it on a scratch copy of
# the sample installation, reads the screen and types keys as a sysop would.
# Usage: tmux_door_test.sh QUIRDEL_BINARY SAMPLE_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/checks.sh"
start_check_in_copy "$1" "$2"
source "$here/tmux_lib.sh"

# The game screen, with the status line on row 25.
start play "LIB='$work'"
wait_for 'Do you want instructions' && keys n Enter
wait_for 'Replace which letter:' &&
  screen | sed -n 25p | grep -Eq '^JOHN DOE +Quirdel v2\.5 +(60|59)$' ||
  fail "status line on row 25: $(screen | sed -n 25p)"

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

# The README's run command starts the door on a scratch copy of the sample.
session=readme
tmux -L "$socket" new-session -d -s readme -x 80 -y 25 \
  "cd '$here/../..' && QUIRDEL_DOOR='$door' bash scripts/play; echo EXIT=\$?; sleep 60"
wait_for 'Created by'
wait_for 'Do you want instructions'
wait_for '^SAM SYSOP +Quirdel v2\.5'
keys F8
wait_for 'EXIT=0'

# Without LIB the door says so and still leaves with 0.
start nolib "env -u LIB"
wait_for 'Environment variable: LIB is missing!  Please see DOCS\.'
wait_for 'In AUTOEXEC\.BAT add: SET LIB=<LOCATION OF BRONDEX\.TXT>'
wait_for 'EXIT=0'

# The caller's name holds code page 437's double line and pound sign. The
# sysop's screen shows them as glyphs where the locale for characters is
# UTF-8 (LC_ALL over LC_CTYPE over LANG), and as "?" where it is not.
cp "$work/DOOR.SYS" "$work/DOOR.SYS.kept"
sed -i $'10s/.*/JOHN \xcd\x9c DOE\r/' "$work/DOOR.SYS"
for case in "LANG=C.UTF-8:JOHN ═£ DOE" "LANG=C:JOHN ?? DOE" "LANG=C LC_CTYPE=C.UTF-8:JOHN ═£ DOE" \
  "LANG=C.UTF-8 LC_ALL=C:JOHN ?? DOE"; do
  start glyphs "env -u LC_ALL -u LC_CTYPE ${case%%:*} LIB='$work'"
  wait_for 'Do you want instructions' &&
    { screen | sed -n 25p | grep -Fq "${case#*:}" ||
      fail "${case%%:*}: the status line shows $(screen | sed -n 25p)"; }
  kill -TERM "$(pgrep -P "$(tmux -L "$socket" display -p -t glyphs '#{pane_pid}')")"
  wait_for 'EXIT='
  tmux -L "$socket" kill-session -t glyphs
done
mv "$work/DOOR.SYS.kept" "$work/DOOR.SYS"

# The BBS wrote COM1: and the port is not there: once the door has given the
# terminal back, the sysop reads the line naming the device below the
# door's last screen (joined, as it is longer than a row).
sed -i '1s/.*/COM1:\r/;2s/.*/57600\r/' "$work/DOOR.SYS"
start noport "LIB='$work' PORTDEVICE='$work/no-such-tty'"
wait_for 'EXIT=0'
expected="quirdel: cannot open $work/no-such-tty (COM1): No such file or directory (BRONDEX Error 53 in Line 60100)"
shown=$(tmux -L "$socket" capture-pane -p -J -S - -t "$session" | grep -v '^ *$')
if [ "$(printf '%s\n' "$shown" | grep -B1 '^EXIT=0$' | head -1)" != "$expected" ]; then
  fail "not the last line on the terminal: $expected"
  printf '%s\n' "$shown" | sed 's/^/    | /'
fi

finish

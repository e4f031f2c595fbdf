#!/bin/bash
# The linker script that lays out a key's way through the code names its
# functions by mangled name: each name must still match a function of the
# program, or a rename has quietly dropped it from the layout. Where the
# script was linked in, its section must be there and hold that code.
# Usage: key_path_test.sh QUIRDEL KEY_PATH_LD [linked]
set -euo pipefail
program=$1 script=$2 linked=${3:-}

mapfile -t symbols < <(nm --defined-only "$program" | awk '$2 ~ /^[tTwW]$/ {print $3}')
[ "${#symbols[@]}" -gt 0 ] || { echo "no symbols in $program" >&2; exit 1; }

failures=0
patterns=0
while read -r pattern; do
  patterns=$((patterns + 1))
  found=
  for symbol in "${symbols[@]}"; do
    # shellcheck disable=SC2053 # the pattern is a glob, as the linker reads it
    if [[ $symbol == $pattern ]]; then found=1; break; fi
  done
  if [ -z "$found" ]; then
    echo "no function of the program matches .text.$pattern" >&2
    failures=$((failures + 1))
  fi
done < <(sed -n 's/^ *\*(\.text\.\([^)]*\))$/\1/p' "$script")
[ "$patterns" -gt 0 ] || { echo "no section patterns read from $script" >&2; exit 1; }

if [ -n "$linked" ]; then
  if ! readelf -SW "$program" | grep -q ' \.text\.key_path '; then
    echo "the program has no .text.key_path section" >&2
    failures=$((failures + 1))
  fi
fi
[ "$failures" -eq 0 ] && echo "all $patterns names match"
exit $((failures > 0))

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

# A program that takes the C++ runtime from its shared library (the sanitizer
# builds) has none of the runtime's functions that the script names.
shared_runtime=
if readelf -d "$program" | grep -q 'NEEDED.*libstdc++'; then shared_runtime=1; fi

failures=0
patterns=0
while read -r pattern; do
  patterns=$((patterns + 1))
  if [ -n "$shared_runtime" ] && [[ $pattern == _ZNSt* || $pattern == _ZSt* ]]; then continue; fi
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

# The C library's functions are named by archive member; a program linked
# whole must still find each member in the library it was linked with.
if ! readelf -l "$program" | grep -q INTERP; then
  archive=$(${CXX:-c++} -print-file-name=libc.a)
  members=$(ar t "$archive")
  while read -r member; do
    patterns=$((patterns + 1))
    if ! grep -qxF "$member" <<<"$members"; then
      echo "$archive has no member $member" >&2
      failures=$((failures + 1))
    fi
  done < <(sed -n 's/^ *\*libc\.a:\([^(]*\)(.*$/\1/p' "$script")
fi

# The warm-up on waking asks for the code between the two marks: they must
# be the section's own ends.
mark() { nm --defined-only "$program" | awk -v name="$1" '$3 == name {print $1}'; }
if [ -n "$linked" ]; then
  section=$(readelf -SW "$program" | sed -n 's/.* \.text\.key_path  *PROGBITS  *\([0-9a-f]*\) [0-9a-f]* \([0-9a-f]*\) .*/\1 \2/p')
  if [ -z "$section" ]; then
    echo "the program has no .text.key_path section" >&2
    failures=$((failures + 1))
  else
    read -r start size <<<"$section"
    begin=$(mark quirdel_key_path_begin) end=$(mark quirdel_key_path_end)
    if [ -z "$begin" ] || [ -z "$end" ] ||
       [ $((16#$begin)) -ne $((16#$start)) ] || [ $((16#$end)) -ne $((16#$start + 16#$size)) ]; then
      echo "the marks (${begin:-none}, ${end:-none}) are not the section's ends ($start + $size)" >&2
      failures=$((failures + 1))
    fi
  fi
fi
[ "$failures" -eq 0 ] && echo "all $patterns names match"
exit $((failures > 0))

#!/usr/bin/env bash
# The dynamic symbols libr20.so defines must be exactly those its Debian
# symbols file lists, each under its version node: run after every link of
# the library, so that a change of the interface fails the build until the
# version script, the symbols file and (for a break) the SONAME follow it.
#   check_symbols.sh LIBRARY SYMBOLS_FILE
set -euo pipefail
lib=$1
symbols=$2
# The version node itself is listed as NODE@NODE, as dpkg-gensymbols writes it.
actual=$(readelf --dyn-syms -W "$lib" | awk '($5 == "GLOBAL" || $5 == "WEAK") && $7 != "UND" { print $8 }' \
  | sed -E 's/@@/@/; /@/!s/^(.*)$/\1@\1/' | LC_ALL=C sort -u)
expected=$(awk '/^ / { print $1 }' "$symbols" | LC_ALL=C sort -u)
if [ "$actual" != "$expected" ]; then
  echo "check_symbols: the symbols $lib exports differ from $symbols:" >&2
  diff <(echo "$expected") <(echo "$actual") | sed -n 's/^</  listed, not exported:/p; s/^>/  exported, not listed:/p' >&2
  echo "check_symbols: an addition goes into src/host/exports.map and the symbols file;" \
    "a removal or change breaks callers and takes a new SONAME (CONTRIBUTING.md)" >&2
  exit 1
fi

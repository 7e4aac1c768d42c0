#!/usr/bin/env bash
# The check every link of libr20.so runs (cmake/check_symbols.sh) passes on
# the symbols file as it stands and fails when the library would export a
# symbol it does not list, lose one it lists, or move one to another
# version node: each of these is a build that fails.
#   symbols_check.sh SOURCE_DIR LIBRARY
set -euo pipefail
src=$1
lib=$2
check=$src/cmake/check_symbols.sh
symbols=$src/cmake/deb/libr20-0.symbols
. "$(dirname "$0")/testlib.sh"

bash "$check" "$lib" "$symbols" || fail "the library does not match its symbols file"
# The four exports the plant host resolves by name are there, versioned.
for name in DBSyncXE SetEmpresa Ex_F_RRastreabilidadeSinteseDesossaV6 LibExit; do
  grep -q "^ $name@R20_0 " "$symbols" || fail "$name is not listed under R20_0"
done

grep -v ' R20_Print@' "$symbols" >"$work/removed"
sed 's/^ R20_Exit@R20_0 / R20_Exit@R20_1 /' "$symbols" >"$work/moved"
{ cat "$symbols"; echo ' R20_Extra@R20_0 0.1.0'; } >"$work/added"
for case in removed moved added; do
  if bash "$check" "$lib" "$work/$case" 2>"$work/$case.err"; then
    fail "a library that differs from its symbols file ($case) passes the check"
  fi
  grep -q 'differ' "$work/$case.err" || { cat "$work/$case.err"; fail "no clear message ($case)"; }
done
echo "symbols_check: ok"

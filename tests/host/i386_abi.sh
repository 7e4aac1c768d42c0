#!/usr/bin/env bash
# Checks the i386 calling conventions of the exports: compiles i386_abi.cpp
# with -m32 (freestanding: no 32-bit C library needed) and reads the code.
#   i386_abi.sh CXX SOURCE INCLUDE_DIR...
set -euo pipefail
cxx=$1 src=$2
shift 2
inc=()
for d in "$@"; do inc+=(-I"$d"); done
if ! echo 'int x;' | "$cxx" -m32 -ffreestanding -x c++ -fsyntax-only - 2>/dev/null; then
  echo "i386_abi: the compiler cannot target i386 here; skipped"
  exit 77
fi
asm=$("$cxx" -m32 -ffreestanding -std=c++20 -Wall -Wextra -Werror -O1 -S -o - "${inc[@]}" "$src")
fail=0
# SetEmpresa removes its 8-byte double from the stack (stdcall).
body=$(echo "$asm" | sed -n '/^SetEmpresa:/,/\.size[[:space:]]*SetEmpresa/p')
echo "$body" | grep -Eq 'ret[l]?[[:space:]]+\$8' || { echo "SetEmpresa does not return with ret \$8"; fail=1; }
# The register-convention exports take nothing from the stack.
for f in DBSyncXE Ex_F_RRastreabilidadeSinteseDesossaV6 LibExit; do
  body=$(echo "$asm" | sed -n "/^$f:/,/\.size[[:space:]]*$f/p")
  echo "$body" | grep -Eq 'ret[l]?[[:space:]]*$' || { echo "$f does not return with a plain ret"; fail=1; }
done
# A caller through the typedef passes the first three arguments in registers.
call=$(printf '#include "host/r20_exports.h"\nvoid f(R20_DBSyncXE p, const char *t) { p(1, 2, t); }\n' |
       "$cxx" -m32 -ffreestanding -std=c++20 -O1 -S -o - "${inc[@]}" -x c++ -)
echo "$call" | grep -Eq 'movl[[:space:]]+\$1, %eax' && echo "$call" | grep -Eq 'movl[[:space:]]+\$2, %edx' \
  || { echo "DBSyncXE's arguments do not travel in EAX and EDX"; fail=1; }
[ $fail -eq 0 ] && echo "i386_abi: conventions as expected"
exit $fail

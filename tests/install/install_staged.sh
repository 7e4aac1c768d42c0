#!/usr/bin/env bash
# cmake --install into a staging folder, then use only what was installed:
# the soname, r20-plant and r20-host (which must find the installed library,
# not the build tree's), and a C host built against the installed header
# once with pkg-config and once with find_package. The C host's PDF and
# r20-host's PDF of the same plant and filters must read the same.
# With STAGE and PREFIX the tree is already there (the Debian packages
# unpacked by dpkg into STAGE, under PREFIX /usr): only the use is checked.
#   install_staged.sh BUILD_DIR SOURCE_DIR [STAGE PREFIX]
set -euo pipefail
build=$1
here=$2
. "$(dirname "$0")/testlib.sh"

libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
if [ $# -ge 4 ]; then
  stage=$3
  prefix=$4
else
  stage=$work/stage
  DESTDIR=$stage cmake --install "$build" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
  prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
fi
root=$stage$prefix

for f in bin/r20-host bin/r20-plant include/r20/r20_exports.h "$libdir/libr20.so" \
         "$libdir/pkgconfig/r20.pc" "$libdir/cmake/r20/r20Config.cmake"; do
  [ -e "$root/$f" ] || fail "not installed: $f"
done
soname=$(objdump -p "$root/$libdir/libr20.so" | awk '$1 == "SONAME" { print $2 }')
[ "$soname" = libr20.so.0 ] || fail "SONAME is '$soname', expected libr20.so.0"
[ -e "$root/$libdir/$soname" ] || fail "no $soname in $libdir"
real=$(readlink -f "$root/$libdir/libr20.so")
case "$real" in */libr20.so.0.*) ;; *) fail "libr20.so points at $real, not a versioned file" ;; esac
# Nothing installed may lean on the build tree (debug information may name it).
for f in "$root/bin/r20-host" "$root/bin/r20-plant" "$root/$libdir/libr20.so"; do
  if objdump -p "$f" | grep -E "RPATH|RUNPATH" | grep -qF "$build"; then
    fail "$f searches the build folder: $(objdump -p "$f" | grep -E 'RPATH|RUNPATH')"
  fi
done
for f in "$root/$libdir/pkgconfig/r20.pc" "$root/$libdir/cmake/r20/"*.cmake; do
  if grep -qF "$build" "$f"; then fail "$f names the build folder"; fi
done

# With the build tree out of reach, the staged programs use staged files only.
plant=$work/plant.db
"$root/bin/r20-plant" demo --sqlite "$plant" --today 2026-12-15 >/dev/null
filters=$'DATA_INICIO=15/11/2026\nDATA_FIM=15/12/2026\n'
R20_PASSWORD= "$root/bin/r20-host" --server "$plant" --user demo --company 1 --set-company 1 \
  --from 15/11/2026 --to 15/12/2026 --pdf "$work/host.pdf" >"$work/host.out" 2>&1 \
  || { cat "$work/host.out"; fail "installed r20-host"; }

# A sanitizer build's library needs its run time in the host from the start.
sanitize=()
if grep -q '^R20_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  sanitize=(-fsanitize=address,undefined)
fi

# The file names the installed prefix (-I/usr/include/r20); the staging
# folder is its sysroot.
pc=$root/$libdir/pkgconfig/r20.pc
grep -qx "prefix=$prefix" "$pc" || fail "r20.pc does not name the prefix $prefix: $(grep '^prefix=' "$pc")"
if grep -q '\.\./' "$pc"; then fail "r20.pc climbs folders: $(grep -F '../' "$pc")"; fi
[ "$(PKG_CONFIG_LIBDIR=$root/$libdir/pkgconfig pkg-config --cflags-only-I r20 | xargs)" = "-I$prefix/include/r20" ] \
  || fail "pkg-config --cflags: $(PKG_CONFIG_LIBDIR=$root/$libdir/pkgconfig pkg-config --cflags r20)"
export PKG_CONFIG_LIBDIR=$root/$libdir/pkgconfig
export PKG_CONFIG_SYSROOT_DIR=$stage
pkg-config --exists r20 || fail "pkg-config does not find r20"
[ "$(pkg-config --modversion r20)" = "$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")" ] \
  || fail "pkg-config version $(pkg-config --modversion r20)"
pclib=$(pkg-config --variable=libdir r20)
[ "$(readlink -f "$pclib")" = "$(readlink -f "$root/$libdir")" ] || fail "pkg-config libdir $pclib"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Werror "${sanitize[@]}" $(pkg-config --cflags r20) -o "$work/host-pc" "$here/consumer/host.c" -ldl \
  || fail "C host with pkg-config"
# Linking by pkg-config's flags works too (the soname is what is recorded).
echo 'int main(void) { return 0; }' >"$work/link.c"
# shellcheck disable=SC2046
cc -o "$work/link" "$work/link.c" -Wl,--no-as-needed $(pkg-config --libs r20) || fail "link with pkg-config --libs"
objdump -p "$work/link" | grep -q "NEEDED *libr20.so.0" || fail "a linked host does not record libr20.so.0"

"$work/host-pc" "$pclib/$soname" "$plant" "$filters" "$work/c.pdf" >"$work/c.out" 2>"$work/c.err" \
  || { cat "$work/c.out" "$work/c.err"; fail "C host (pkg-config)"; }
[ "$(cat "$work/c.out")" -gt 0 ] || fail "C host wrote no page"

cmake -S "$here/consumer" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$root" \
  -DCMAKE_C_FLAGS="${sanitize[*]}" -DCMAKE_EXE_LINKER_FLAGS="${sanitize[*]}" >"$work/consumer.log" 2>&1 \
  && cmake --build "$work/consumer" >>"$work/consumer.log" 2>&1 \
  || { cat "$work/consumer.log"; fail "C host with find_package(r20)"; }
"$work/consumer/host" "$root/$libdir/$soname" "$plant" "$filters" "$work/c2.pdf" >/dev/null 2>&1 \
  || fail "C host (find_package)"

pdftotext -layout "$work/host.pdf" "$work/host.txt"
pdftotext -layout "$work/c.pdf" "$work/c.txt"
pdftotext -layout "$work/c2.pdf" "$work/c2.txt"
grep -q "Rastreabilidade - Síntese de Produção (Desossa)" "$work/c.txt" || fail "the C host's PDF is not the R20 document"
grep -q "TOTAL DO DESTINO:" "$work/c.txt" || fail "the C host's PDF has no data"
# The issue time is the only line that may differ between two runs.
strip() { grep -v -E '[0-9]{2}:[0-9]{2}(:[0-9]{2})?' "$1"; }
diff <(strip "$work/host.txt") <(strip "$work/c.txt") >"$work/diff" || { head -20 "$work/diff"; fail "r20-host and the C host differ"; }
diff <(strip "$work/c.txt") <(strip "$work/c2.txt") >/dev/null || fail "the two C hosts differ"
echo "install_staged: ok ($(grep -c . "$work/c.txt") text lines, $(cat "$work/c.out") pages)"

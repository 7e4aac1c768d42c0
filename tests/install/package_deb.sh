#!/usr/bin/env bash
# The Debian packages CPack cuts from the install (cmake/R20Packaging.cmake):
# libr20-0, libr20-dev and r20-tools, each with the files a library split
# puts there and the dependencies it needs; lintian finds no error or
# warning; the installed binaries are hardened; the three install with dpkg
# into a staging root, where hosts are built against them and run
# (install_staged.sh), and remove without a trace.
#   package_deb.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
here=$2
. "$(dirname "$0")/testlib.sh"

# The packages are made from the release build; a sanitized library is
# neither shipped nor hardened the same way.
if grep -q '^R20_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "package_deb: skipped in the sanitizer build"
  exit 77
fi
for tool in lintian hardening-check dpkg-deb man; do
  command -v "$tool" >/dev/null || fail "$tool is needed (scripts/install-deps.sh)"
done

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >cpack.log 2>&1) \
  || { cat "$work/cpack.log"; fail "cpack"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
lib=$work/libr20-0_${version}_$arch.deb
dev=$work/libr20-dev_${version}_$arch.deb
tools=$work/r20-tools_${version}_$arch.deb
for deb in "$lib" "$dev" "$tools"; do
  [ -f "$deb" ] || { ls "$work"; cat "$work/cpack.log"; fail "no $(basename "$deb")"; }
done

field() { dpkg-deb --field "$2" "$1"; } # field NAME DEB
has() { # has FIELD DEB PACKAGE...: each package named in the field
  local value
  value=$(field "$2" "$1")
  for p in "${@:3}"; do
    echo "$value" | grep -qE "(^|, )$p( |,|$)" || fail "$(basename "$1"): $2 lacks $p: $value"
  done
}
contains() { # contains DEB PATH...: each path in the package
  dpkg-deb --contents "$1" | awk '{ print $6 }' >"$work/contents"
  for f in "${@:2}"; do
    grep -qx "$f" "$work/contents" || fail "$(basename "$1") lacks $f"
  done
}
lacks() { # lacks DEB REGEX: no path of the package matches
  if dpkg-deb --contents "$1" | awk '{ print $6 }' | grep -E "$2"; then
    fail "$(basename "$1") holds files matching $2"
  fi
}

# The library: the versioned file and what it links and loads; an ldconfig
# trigger and a symbols file, no maintainer script.
contains "$lib" "./usr/lib/$multiarch/libr20.so.0" "./usr/lib/$multiarch/libr20.so.$version" \
  ./usr/share/doc/libr20-0/copyright ./usr/share/doc/libr20-0/changelog.gz
lacks "$lib" '/libr20\.so$|/include/|/bin/'
has "$lib" Depends libqt6core6 libqt6gui6 libqt6widgets6 libqt6sql6 libqt6printsupport6 libsqlite3-0 libc6 \
  libqt6sql6-sqlite libqt6sql6-psql fonts-liberation2
has "$lib" Suggests cups qt6-translations-l10n
[ "$(field Section "$lib")" = libs ] || fail "libr20-0 is in section $(field Section "$lib")"
dpkg-deb --ctrl-tarfile "$lib" | tar -t >"$work/control-files"
grep -qx './triggers' "$work/control-files" || fail "libr20-0 has no triggers file"
grep -qx './symbols' "$work/control-files" || fail "libr20-0 has no symbols file"
if grep -qE '^\./(postinst|postrm|preinst|prerm)$' "$work/control-files"; then
  fail "libr20-0 has maintainer scripts: $(grep -E 'inst|rm' "$work/control-files" | xargs)"
fi
dpkg-deb -I "$lib" triggers | grep -qx 'activate-noawait ldconfig' || fail "libr20-0 does not trigger ldconfig"

# The development files, tied to this very library.
contains "$dev" ./usr/include/r20/r20_exports.h "./usr/lib/$multiarch/libr20.so" \
  "./usr/lib/$multiarch/pkgconfig/r20.pc" "./usr/lib/$multiarch/cmake/r20/r20Config.cmake" \
  ./usr/share/doc/libr20-dev/html/index.html ./usr/share/doc/libr20-dev/copyright
has "$dev" Depends "libr20-0 \\(= $version\\)"
lacks "$dev" '/libr20\.so\.0|/bin/'

# The programs, their manual pages, and the library r20-host opens by dlopen.
contains "$tools" ./usr/bin/r20-host ./usr/bin/r20-plant ./usr/bin/r20-sign \
  ./usr/share/man/man1/r20-host.1.gz ./usr/share/man/man1/r20-plant.1.gz ./usr/share/man/man1/r20-sign.1.gz \
  ./usr/share/doc/r20-tools/copyright
has "$tools" Depends "libr20-0 \\(= $version\\)" libqt6core6 libc6
lacks "$tools" '/lib/.*\.so|/include/'

# A maintainer a mail can reach, and real descriptions.
for deb in "$lib" "$dev" "$tools"; do
  field Maintainer "$deb" | grep -qE '^[^<>]+ <[^@<> ]+@[^@<> ]+\.[^@<> ]+>$' \
    || fail "$(basename "$deb"): Maintainer '$(field Maintainer "$deb")'"
  [ "$(field Description "$deb" | wc -l)" -gt 3 ] || fail "$(basename "$deb") has no extended description"
done

# lintian: no error and no warning on any of the three.
lintian --fail-on error,warning --pedantic --display-info --show-overrides "$lib" "$dev" "$tools" \
  >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian"; }

# Hardened: the programs and the library as shipped, with the features of
# Debian 12's dpkg-buildflags (hardening=+all). Control-flow protection
# (-fcf-protection) is not among them there and is not asked of them here.
mkdir "$work/x"
for deb in "$lib" "$tools"; do dpkg-deb -x "$deb" "$work/x"; done
for f in "$work/x/usr/bin/r20-host" "$work/x/usr/bin/r20-plant" "$work/x/usr/bin/r20-sign" "$work/x/usr/lib/$multiarch/libr20.so.$version"; do
  hardening-check --nocfprotection "$f" >"$work/hardening.log" 2>&1 || { cat "$work/hardening.log"; fail "hardening-check $(basename "$f")"; }
done
# The manual pages render without a complaint from groff.
for page in r20-host r20-plant r20-sign; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$work/x/usr/share/man/man1/$page.1.gz" \
    >"$work/$page.txt" 2>"$work/man.err" || { cat "$work/man.err"; fail "man -l $page"; }
  [ ! -s "$work/man.err" ] || { cat "$work/man.err"; fail "groff warns on $page.1"; }
  grep -q "^NAME" "$work/$page.txt" || fail "$page.1 has no NAME section"
done
# Both programs say their version.
for page in r20-host r20-plant r20-sign; do
  [ "$("$work/x/usr/bin/$page" --version)" = "$page $version" ] || fail "$page --version: $("$work/x/usr/bin/$page" --version 2>&1)"
done
# Every option the programs' help lists is in their manual page.
for page in r20-host r20-plant r20-sign; do
  "$work/x/usr/bin/$page" --help 2>/dev/null | grep -oE '(^|[ |(\[])--[a-z-]+' | grep -oE -- '--[a-z-]+' | sort -u >"$work/options"
  while read -r option; do
    grep -qF -- "$option" "$work/$page.txt" || fail "$page.1 does not describe $option"
  done <"$work/options"
done

# Installed with dpkg into an empty staging root (dependencies are the
# system's), used there, then removed: nothing left, no config-files state.
stage=$work/stage
mkdir -p "$stage/var/lib/dpkg/info" "$stage/var/lib/dpkg/updates"
touch "$stage/var/lib/dpkg/status"
dpkg --root="$stage" --force-depends --force-not-root -i "$lib" "$dev" "$tools" >"$work/dpkg.log" 2>&1 \
  || { cat "$work/dpkg.log"; fail "dpkg -i"; }
bash "$here/install_staged.sh" "$build" "$here" "$stage" /usr || fail "the packages' tree in use"
dpkg --root="$stage" --force-not-root -r r20-tools libr20-dev libr20-0 >"$work/dpkg.log" 2>&1 \
  || { cat "$work/dpkg.log"; fail "dpkg -r"; }
left=$(dpkg --root="$stage" -l 2>/dev/null | awk '/^[a-z][a-z] / && $1 != "un" { print $1, $2 }')
[ -z "$left" ] || fail "dpkg still lists after removal: $left"
files=$(find "$stage" -path "$stage/var" -prune -o ! -type d -print)
[ -z "$files" ] || fail "files left after removal: $files"

for deb in "$lib" "$dev" "$tools"; do
  echo "== $(basename "$deb")"
  dpkg-deb --info "$deb"
done
echo "== lintian"
cat "$work/lintian.log"
echo "package_deb: ok"

#!/usr/bin/env bash
# CPack's .deb: built, named after the package, with the library under
# /usr's multiarch folder, and depending on the Debian runtime packages the
# binaries link plus the Qt SQL plugins and fonts they load at run time.
#   install_deb.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >cpack.log 2>&1) \
  || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/r20_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { cat "$work/cpack.log"; fail "no r20_*.deb"; }
dpkg-deb --info "$deb" >"$work/info"
depends=$(sed -n 's/^ Depends: //p' "$work/info")
for p in libqt6core6 libqt6gui6 libqt6widgets6 libqt6sql6 libqt6printsupport6 libsqlite3-0 libc6 \
         libqt6sql6-sqlite libqt6sql6-psql fonts-liberation2; do
  echo "$depends" | grep -qE "(^|, )$p( |,|$)" || fail "Depends lacks $p: $depends"
done
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
dpkg-deb --contents "$deb" >"$work/contents"
for f in ./usr/bin/r20-host ./usr/bin/r20-plant ./usr/include/r20_exports.h \
         "./usr/lib/$multiarch/libr20.so.0" "./usr/lib/$multiarch/pkgconfig/r20.pc" \
         "./usr/lib/$multiarch/cmake/r20/r20Config.cmake"; do
  grep -q " $f\( \|$\)" "$work/contents" || fail "not in the package: $f"
done
mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
# The packaged host finds the packaged library from /usr/bin: the library
# itself answers (a missing plant), not the loader.
R20_PASSWORD= "$work/root/usr/bin/r20-host" --no-report --server "$work/none.db" --user x </dev/null \
  >"$work/run" 2>&1 && fail "r20-host opened a plant that does not exist"
grep -q "DBSyncXE failed: .*$work/none.db" "$work/run" || { cat "$work/run"; fail "packaged r20-host did not reach its library"; }
cat "$work/info"
echo "install_deb: ok"

#!/usr/bin/env bash
# The main job on the embedded SQLite demo plant: installs what is missing,
# builds, (re)creates the demo plant and opens the R20 report on it; with no
# display it writes the R20 document of the demo data to a PDF instead. The
# demo works in pt_BR (comma decimals) whatever the machine's locale.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$build"

mkdir -p "$build/demo"
plant="$build/demo/plant.db"
"$build/bin/r20-plant" demo --sqlite "$plant"

host="$build/bin/r20-host"
if [ ! -x "$host" ] || ! "$host" --help 2>/dev/null | grep -q -- '--pdf'; then
  echo "Demo plant ready: $plant"
  echo "(the report itself is not part of this build yet)"
  exit 0
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$host" --server "$plant" --user demo --company 1 --locale pt_BR
else
  pdf="$build/demo/R20.pdf"
  "$host" --server "$plant" --user demo --company 1 --locale pt_BR --pdf "$pdf"
  echo "No display: the R20 document of the demo plant was written to $pdf"
fi

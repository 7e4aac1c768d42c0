#!/usr/bin/env bash
# End-to-end figures for the R20 document: builds a demo plant of the given
# scale, writes its R20 PDF through r20-host (the batch path) and opens its
# preview offscreen (r20_preview_bench), printing one key=value line per
# figure. Never part of the test run.
#   bench/r20_report_bench.sh [--scale N] [--days D] [--build DIR]
#       [--plants DIR]        keep the plants there and reuse them on a later run
#       [--keep-pdf DIR]      keep the PDFs (and their text) there
#       [--no-sqlite] [--no-preview]
#   (backend: SQLite; with R20_BENCH_PG_URL=postgresql://... also PostgreSQL)
#
# Per backend: pages, seconds_wall, seconds_cpu (user+sys of the report
# process), sql_seconds (time inside database calls) and pdf_seconds (time
# inside the PDF writer), both measured by the library when R20_TIMING=1
# (wall clock; the _cpu_seconds twins count this process's CPU only),
# pages_per_second (by CPU time), peak_rss_kb, base_rss_kb (the same process
# without the report), first_page_ms (preview: "&Visualiza" to page 1 shown)
# and preview_all_pages_ms. The machine may be shared: trust CPU over wall.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scale=1
days=30
build="$root/build"
plants=
keep_pdf=
sqlite=1
preview=1
while [ $# -gt 0 ]; do
  case "$1" in
    --scale) scale=$2; shift 2 ;;
    --days) days=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --plants) plants=$2; shift 2 ;;
    --keep-pdf) keep_pdf=$2; shift 2 ;;
    --no-sqlite) sqlite=0; shift ;;
    --no-preview) preview=0; shift ;;
    *) echo "usage: $0 [--scale N] [--days D] [--build DIR] [--plants DIR] [--keep-pdf DIR] [--no-sqlite] [--no-preview]" >&2; exit 2 ;;
  esac
done
today=2026-12-15
from=$(date -d "$today - $days days" +%d/%m/%Y)
to=$(date -d "$today" +%d/%m/%Y)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -n "$plants" ] && mkdir -p "$plants"
[ -n "$keep_pdf" ] && mkdir -p "$keep_pdf"

seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

run() { # name server user plant-marker r20-plant-args...
  local name=$1 server=$2 user=$3 marker=$4
  shift 4
  local t0 t1
  if [ -n "$marker" ] && [ -e "$marker" ]; then
    echo "${name}_seconds_plant=reused"
  else
    t0=$(date +%s.%N)
    "$build/bin/r20-plant" demo --force --scale "$scale" --today "$today" "$@" >/dev/null
    t1=$(date +%s.%N)
    echo "${name}_seconds_plant=$(seconds "$t0" "$t1")"
    [ -n "$marker" ] && touch "$marker"
  fi
  local host=("$build/bin/r20-host" --server "$server" --user "$user" --company 1 --locale pt_BR)
  /usr/bin/time -f "%M" -o "$work/base" "${host[@]}" --no-report >/dev/null 2>&1 || true
  R20_TIMING=1 /usr/bin/time -f "%e %U %S %M" -o "$work/time" "${host[@]}" \
    --pdf "$work/$name.pdf" --from "$from" --to "$to" >"$work/out" 2>"$work/err"
  local wall user_s sys_s rss
  read -r wall user_s sys_s rss <"$work/time"
  local pages
  pages=$(pdfinfo "$work/$name.pdf" | awk '/^Pages:/ {print $2}')
  echo "${name}_pages=$pages"
  echo "${name}_seconds_wall=$wall"
  awk -v u="$user_s" -v s="$sys_s" -v n="$name" 'BEGIN { printf "%s_seconds_cpu=%.2f\n", n, u + s }'
  for key in sql_seconds sql_cpu_seconds pdf_seconds pdf_cpu_seconds; do
    local v
    v=$(sed -n "s/^r20-timing $key=//p" "$work/err" | tail -1)
    echo "${name}_${key}=${v:-n/a}"
  done
  awk -v p="$pages" -v u="$user_s" -v s="$sys_s" -v n="$name" \
    'BEGIN { c = u + s; printf "%s_pages_per_second=%.1f\n", n, (c > 0 ? p / c : 0) }'
  echo "${name}_peak_rss_kb=$rss"
  echo "${name}_base_rss_kb=$(cat "$work/base")"
  if [ -n "$keep_pdf" ]; then
    cp "$work/$name.pdf" "$keep_pdf/$name-s$scale.pdf"
    pdftotext -layout "$work/$name.pdf" "$keep_pdf/$name-s$scale.txt"
  fi
  if [ "$preview" = 1 ] && [ -x "$build/bin/r20_preview_bench" ]; then
    "$build/bin/r20_preview_bench" --server "$server" --user "$user" --password-env R20_PASSWORD \
      --from "$from" --to "$to" --prefix "$name" 2>/dev/null | grep -E '_(first|all)_page' \
      | sed "s/^${name}_all_pages_ms/${name}_preview_all_pages_ms/" || true
  fi
}

echo "scale=$scale"
echo "days=$days"
if [ "$sqlite" = 1 ]; then
  if [ -n "$plants" ]; then
    db="$plants/plant-s$scale.db"
    marker="$plants/plant-s$scale.db"
  else
    db="$work/plant.db"
    marker=
  fi
  R20_PASSWORD= run sqlite "$db" demo "$marker" --sqlite "$db"
fi
if [ -n "${R20_BENCH_PG_URL:-}" ]; then
  pgmarker=
  pw=bench-r20
  if [ -n "$plants" ]; then
    pgmarker="$plants/pg-s$scale.done"
    # Another scale's plant lives in the same database: build it again.
    for m in "$plants"/pg-s*.done; do
      [ -e "$m" ] && [ "$m" != "$pgmarker" ] && rm -f "$m"
    done
  fi
  R20_BENCH_PW=$pw R20_PASSWORD=$pw \
    run postgresql "$R20_BENCH_PG_URL" r20bench "$pgmarker" --postgresql "$R20_BENCH_PG_URL" \
    --login-user r20bench --login-password-env R20_BENCH_PW
fi

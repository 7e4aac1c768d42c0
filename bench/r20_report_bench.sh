#!/usr/bin/env bash
# End-to-end figures for the R20 document: builds a demo plant of the given
# scale and writes its R20 PDF through r20-host (the batch path), printing one
# key=value line per figure. Never part of the test run.
#   bench/r20_report_bench.sh [--scale N] [--days D] [--build DIR]
#   (backend: SQLite; with R20_BENCH_PG_URL=postgresql://... also PostgreSQL)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scale=1
days=30
build="$root/build"
while [ $# -gt 0 ]; do
  case "$1" in
    --scale) scale=$2; shift 2 ;;
    --days) days=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "usage: $0 [--scale N] [--days D] [--build DIR]" >&2; exit 2 ;;
  esac
done
today=2026-12-15
from=$(date -d "$today - $days days" +%d/%m/%Y)
to=$(date -d "$today" +%d/%m/%Y)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() { # name server user
  local name=$1 server=$2 user=$3
  local t0 t1
  t0=$(date +%s.%N)
  "$build/bin/r20-plant" demo --force --scale "$scale" --today "$today" "${@:4}" >/dev/null
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" -v n="$name" 'BEGIN { printf "%s_seconds_plant=%.2f\n", n, b - a }'
  /usr/bin/time -f "%e %M" -o "$work/time" "$build/bin/r20-host" --server "$server" --user "$user" \
    --company 1 --locale pt_BR --pdf "$work/$name.pdf" --from "$from" --to "$to" >/dev/null 2>&1
  read -r secs rss <"$work/time"
  pages=$(pdfinfo "$work/$name.pdf" | awk '/^Pages:/ {print $2}')
  echo "${name}_pages=$pages"
  echo "${name}_seconds_report=$secs"
  awk -v p="$pages" -v s="$secs" -v n="$name" 'BEGIN { printf "%s_pages_per_second=%.1f\n", n, (s > 0 ? p / s : 0) }'
  echo "${name}_peak_rss_kb=$rss"
}

echo "scale=$scale"
echo "days=$days"
run sqlite "$work/plant.db" demo --sqlite "$work/plant.db"
if [ -n "${R20_BENCH_PG_URL:-}" ]; then
  R20_BENCH_PW=bench-$$ R20_PASSWORD=bench-$$ \
    run postgresql "$R20_BENCH_PG_URL" r20bench --postgresql "$R20_BENCH_PG_URL" \
    --login-user r20bench --login-password-env R20_BENCH_PW
fi

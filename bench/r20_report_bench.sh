#!/usr/bin/env bash
# End-to-end figures for the R20 document: builds a demo plant of the given
# scale, writes its R20 PDF through r20-host (the batch path) and opens its
# preview offscreen (r20_preview_bench), printing one key=value line per
# figure. Never part of the test run.
#   bench/r20_report_bench.sh [--scale N] [--days D] [--period P] [--runs R] [--build DIR]
#       [--days D]            the plant's history: D days of production (r20-plant
#                             demo --days, default 30); the report covers the last
#                             --period P days (default 30) whatever the history
#       [--runs R]            R report runs per backend (default 1): each figure of
#                             the PDF run is the median of the R runs
#       [--plants DIR]        keep the plants there and reuse them on a later run
#       [--keep-pdf DIR]      keep the PDFs (and their text) there
#       [--no-sqlite] [--no-preview]
#       [--exports]           also the spreadsheet (--xlsx) alone, the PDF and the
#                             spreadsheet in one run, and the archival PDF (--pdfa)
#       [--sign]              also sign the PDF with r20-sign as the supervisor, then
#                             as the inspector (a throwaway self-signed certificate),
#                             and check it (r20-sign --verify)
#   (backend: SQLite; with R20_BENCH_PG_URL=postgresql://... also PostgreSQL)
#
# Per backend: pages, seconds_wall, seconds_cpu (user+sys of the report
# process), server_cpu_seconds (PostgreSQL: user+sys of the server's
# processes during the run, from /proc: the postmaster's own and reaped
# children's time and its live children's; the admin URL must be the
# server's superuser on this machine), total_cpu_seconds (the two),
# sql_seconds (time inside database calls) and pdf_seconds (time
# inside the PDF writer), both measured by the library when R20_TIMING=1
# (wall clock; the _cpu_seconds twins count this process's CPU only),
# pages_per_second (by the report process's CPU time), pages_per_total_cpu_second
# (by client plus server CPU), peak_rss_kb, base_rss_kb (the same process
# without the report), first_page_ms (preview: "&Visualiza" to page 1 shown)
# and preview_all_pages_ms. The machine may be shared: trust CPU over wall.
# With --exports: xlsx_seconds_wall, xlsx_seconds_cpu, xlsx_sql_seconds,
# xlsx_writer_seconds (inside the workbook writer), xlsx_peak_rss_kb,
# xlsx_bytes, xlsx_rows (both sheets); pdf_xlsx_seconds_cpu (one run
# writing both); pdfa_seconds_cpu, pdfa_peak_rss_kb, pdfa_bytes.
# With --sign: sign_seconds_wall and sign_seconds_cpu (one signature, the
# median of the supervisor's and the inspector's), sign_cpu_fraction (of the
# report run's CPU), sign_bytes_added (per signature), verify_seconds_cpu.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scale=1
days=30
period=30
runs=1
build="$root/build"
plants=
keep_pdf=
sqlite=1
preview=1
exports=0
sign=0
while [ $# -gt 0 ]; do
  case "$1" in
    --scale) scale=$2; shift 2 ;;
    --days) days=$2; shift 2 ;;
    --period) period=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --plants) plants=$2; shift 2 ;;
    --keep-pdf) keep_pdf=$2; shift 2 ;;
    --no-sqlite) sqlite=0; shift ;;
    --no-preview) preview=0; shift ;;
    --exports) exports=1; shift ;;
    --sign) sign=1; shift ;;
    *) echo "usage: $0 [--scale N] [--days D] [--period P] [--runs R] [--build DIR] [--plants DIR] [--keep-pdf DIR] [--no-sqlite] [--no-preview] [--exports] [--sign]" >&2; exit 2 ;;
  esac
done
today=2026-12-15
from=$(date -d "$today - $period days" +%d/%m/%Y)
to=$(date -d "$today" +%d/%m/%Y)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -n "$plants" ] && mkdir -p "$plants"
[ -n "$keep_pdf" ] && mkdir -p "$keep_pdf"

seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

# The median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "n/a"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# CPU seconds used so far by the PostgreSQL server behind $1 (0 for none):
# the postmaster with the children it has reaped (backends that ended) and
# its live children (backends, background workers).
server_pid=
server_url=
# Asked once the plant exists: the URL may name a database r20-plant creates.
find_server() {
  local datadir
  if datadir=$(psql "$server_url" -XAtqc 'SHOW data_directory' 2>/dev/null) \
    && [ -r "$datadir/postmaster.pid" ]; then
    server_pid=$(head -1 "$datadir/postmaster.pid")
  else
    echo "postgresql_server_cpu=unknown (not the server's superuser on this machine)" >&2
  fi
}
server_cpu() {
  if [ -z "$server_pid" ]; then
    echo 0
    return
  fi
  local ticks=0 line f
  for f in /proc/[0-9]*/stat; do
    { read -r line <"$f"; } 2>/dev/null || continue
    # The fields after the command name: 2 is the parent, 12-15 utime,
    # stime, cutime, cstime in clock ticks.
    set -- ${line##*) }
    if [ "$f" = "/proc/$server_pid/stat" ]; then
      ticks=$((ticks + ${12} + ${13} + ${14} + ${15}))
    elif [ "$2" = "$server_pid" ]; then
      ticks=$((ticks + ${12} + ${13}))
    fi
  done
  awk -v n="$ticks" -v t="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f\n", n / t }'
}

run() { # name server user plant-marker r20-plant-args...
  local name=$1 server=$2 user=$3 marker=$4
  shift 4
  local t0 t1
  if [ -n "$marker" ] && [ -e "$marker" ]; then
    echo "${name}_seconds_plant=reused"
  else
    t0=$(date +%s.%N)
    "$build/bin/r20-plant" demo --force --scale "$scale" --days "$days" --today "$today" "$@" >/dev/null
    t1=$(date +%s.%N)
    echo "${name}_seconds_plant=$(seconds "$t0" "$t1")"
    [ -n "$marker" ] && touch "$marker"
  fi
  [ -n "$server_url" ] && [ -z "$server_pid" ] && find_server
  local host=("$build/bin/r20-host" --server "$server" --user "$user" --company 1 --locale pt_BR)
  /usr/bin/time -f "%M" -o "$work/base" "${host[@]}" --no-report >/dev/null 2>&1 || true
  local wall user_s sys_s rss pages i s0 s1
  : >"$work/runs"
  for ((i = 0; i < runs; i++)); do
    s0=$(server_cpu)
    R20_TIMING=1 /usr/bin/time -f "%e %U %S %M" -o "$work/time" "${host[@]}" \
      --pdf "$work/$name.pdf" --from "$from" --to "$to" >"$work/out" 2>"$work/err"
    sleep 0.2 # the server ends the report's backend after the client has gone
    s1=$(server_cpu)
    read -r wall user_s sys_s rss <"$work/time"
    pages=$(pdfinfo "$work/$name.pdf" | awk '/^Pages:/ {print $2}')
    local timing=()
    for key in sql_seconds sql_cpu_seconds pdf_seconds pdf_cpu_seconds; do
      local v
      v=$(sed -n "s/^r20-timing $key=//p" "$work/err" | tail -1)
      timing+=("${v:-n/a}")
    done
    awk -v w="$wall" -v u="$user_s" -v s="$sys_s" -v a="$s0" -v b="$s1" -v r="$rss" -v p="$pages" \
      -v t="${timing[*]}" 'BEGIN { c = u + s; v = b - a; printf "%s %.2f %.2f %.2f %s %s %s\n", w, c, v, c + v, r, p, t }' >>"$work/runs"
  done
  col() { awk -v k="$1" '{ print $k }' "$work/runs" | median; }
  # Not "server": that is the report's server, which the preview below reads.
  local cpu server_cpu total
  cpu=$(col 2)
  server_cpu=$(col 3)
  total=$(col 4)
  pages=$(col 6)
  echo "${name}_pages=$pages"
  echo "${name}_runs=$runs"
  echo "${name}_seconds_wall=$(col 1)"
  echo "${name}_seconds_cpu=$cpu"
  if [ -n "$server_pid" ]; then
    echo "${name}_server_cpu_seconds=$server_cpu"
  else
    echo "${name}_server_cpu_seconds=0"
  fi
  echo "${name}_total_cpu_seconds=$total"
  local k=7
  for key in sql_seconds sql_cpu_seconds pdf_seconds pdf_cpu_seconds; do
    echo "${name}_${key}=$(col $k)"
    k=$((k + 1))
  done
  awk -v p="$pages" -v c="$cpu" -v t="$total" -v n="$name" \
    'BEGIN { printf "%s_pages_per_second=%.1f\n%s_pages_per_total_cpu_second=%.1f\n", n, (c > 0 ? p / c : 0), n, (t > 0 ? p / t : 0) }'
  echo "${name}_peak_rss_kb=$(col 5)"
  echo "${name}_base_rss_kb=$(cat "$work/base")"
  if [ -n "$keep_pdf" ]; then
    cp "$work/$name.pdf" "$keep_pdf/$name-s$scale-d$days.pdf"
    pdftotext -layout "$work/$name.pdf" "$keep_pdf/$name-s$scale-d$days.txt"
  fi
  if [ "$exports" = 1 ]; then
    R20_TIMING=1 /usr/bin/time -f "%e %U %S %M" -o "$work/time" "${host[@]}" \
      --xlsx "$work/$name.xlsx" --from "$from" --to "$to" >"$work/out" 2>"$work/err"
    read -r wall user_s sys_s rss <"$work/time"
    echo "${name}_xlsx_seconds_wall=$wall"
    awk -v u="$user_s" -v s="$sys_s" -v n="$name" 'BEGIN { printf "%s_xlsx_seconds_cpu=%.2f\n", n, u + s }'
    echo "${name}_xlsx_sql_seconds=$(sed -n 's/^r20-timing sql_seconds=//p' "$work/err" | tail -1)"
    echo "${name}_xlsx_writer_seconds=$(sed -n 's/^r20-timing xlsx_seconds=//p' "$work/err" | tail -1)"
    echo "${name}_xlsx_peak_rss_kb=$rss"
    echo "${name}_xlsx_bytes=$(stat -c %s "$work/$name.xlsx")"
    if command -v /usr/bin/python3 >/dev/null && /usr/bin/python3 -c 'import openpyxl' 2>/dev/null; then
      echo "${name}_xlsx_rows=$(/usr/bin/python3 -c 'import openpyxl,sys; b=openpyxl.load_workbook(sys.argv[1], read_only=True); print(sum(ws.max_row - 1 for ws in b.worksheets))' "$work/$name.xlsx")"
    fi
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" "${host[@]}" \
      --pdf "$work/both.pdf" --xlsx "$work/both.xlsx" --from "$from" --to "$to" >/dev/null 2>&1
    read -r wall user_s sys_s rss <"$work/time"
    awk -v u="$user_s" -v s="$sys_s" -v n="$name" 'BEGIN { printf "%s_pdf_xlsx_seconds_cpu=%.2f\n", n, u + s }'
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" "${host[@]}" \
      --pdf "$work/$name-a.pdf" --pdfa --from "$from" --to "$to" >/dev/null 2>&1
    read -r wall user_s sys_s rss <"$work/time"
    awk -v u="$user_s" -v s="$sys_s" -v n="$name" 'BEGIN { printf "%s_pdfa_seconds_cpu=%.2f\n", n, u + s }'
    echo "${name}_pdfa_peak_rss_kb=$rss"
    echo "${name}_pdfa_bytes=$(stat -c %s "$work/$name-a.pdf")"
    echo "${name}_pdf_bytes=$(stat -c %s "$work/$name.pdf")"
  fi
  if [ "$sign" = 1 ]; then
    if [ ! -e "$work/signer.p12" ]; then
      openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/signer.key" -out "$work/signer.pem" -days 2 \
        -subj "/CN=Bench Signer" -addext "keyUsage=critical,digitalSignature,nonRepudiation" 2>/dev/null
      openssl pkcs12 -export -inkey "$work/signer.key" -in "$work/signer.pem" -out "$work/signer.p12" \
        -passout pass:bench -name "Bench Signer"
    fi
    cp "$work/$name.pdf" "$work/$name-signed.pdf"
    : >"$work/signs"
    for role in supervisor inspetor; do
      before=$(stat -c %s "$work/$name-signed.pdf")
      R20_SIGN_PASSWORD=bench /usr/bin/time -f "%e %U %S" -o "$work/time" "$build/bin/r20-sign" \
        --cert "$work/signer.p12" --as "$role" --location Bench "$work/$name-signed.pdf" >/dev/null
      read -r wall user_s sys_s <"$work/time"
      awk -v w="$wall" -v u="$user_s" -v s="$sys_s" -v a="$before" -v b="$(stat -c %s "$work/$name-signed.pdf")" \
        'BEGIN { printf "%s %.2f %d\n", w, u + s, b - a }' >>"$work/signs"
    done
    # Of two figures the median is their mean.
    awk -v n="$name" -v c="$cpu" '{ w += $1; u += $2; b += $3 } END {
      printf "%s_sign_seconds_wall=%.2f\n%s_sign_seconds_cpu=%.2f\n%s_sign_cpu_fraction=%.3f\n%s_sign_bytes_added=%d\n",
        n, w / NR, n, u / NR, n, (c > 0 ? u / NR / c : 0), n, b / NR }' "$work/signs"
    /usr/bin/time -f "%e %U %S" -o "$work/time" "$build/bin/r20-sign" --verify "$work/$name-signed.pdf" >/dev/null || true
    read -r wall user_s sys_s <"$work/time"
    awk -v u="$user_s" -v s="$sys_s" -v n="$name" 'BEGIN { printf "%s_verify_seconds_cpu=%.2f\n", n, u + s }'
  fi
  if [ "$preview" = 1 ] && [ -x "$build/bin/r20_preview_bench" ]; then
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bin/r20_preview_bench" --server "$server" --user "$user" --password-env R20_PASSWORD \
      --from "$from" --to "$to" --prefix "$name" 2>/dev/null | grep -E '_(first|all)_page' \
      | sed "s/^${name}_all_pages_ms/${name}_preview_all_pages_ms/" || true
  fi
}

echo "scale=$scale"
echo "days=$days"
echo "period=$from..$to"
if [ "$sqlite" = 1 ]; then
  if [ -n "$plants" ]; then
    db="$plants/plant-s$scale-d$days.db"
    marker="$plants/plant-s$scale-d$days.db"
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
    pgmarker="$plants/pg-s$scale-d$days.done"
    # Another plant lives in the same database: build it again.
    for m in "$plants"/pg-s*.done; do
      [ -e "$m" ] && [ "$m" != "$pgmarker" ] && rm -f "$m"
    done
  fi
  server_url=$R20_BENCH_PG_URL
  R20_BENCH_PW=$pw R20_PASSWORD=$pw \
    run postgresql "$R20_BENCH_PG_URL" r20bench "$pgmarker" --postgresql "$R20_BENCH_PG_URL" \
    --login-user r20bench --login-password-env R20_BENCH_PW
fi

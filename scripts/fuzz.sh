#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan, folder build-fuzz/) and
# runs each for a given time, one after the other.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     (default: 30 s, every target)
# New inputs go to build-fuzz/corpus/<target>/ (the seeds in
# tests/fuzz/corpus/<target>/ are only read); a failing input is kept as
# build-fuzz/crashes/<target>-crash-*. Exit status 1 when any target failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Paths under the checkout are hashed relative to it, so a clone in
# another folder reuses what ccache holds from this one.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
build="$root/build-fuzz"
seconds=${1:-30}
shift || true

all=(fuzz_connection_text fuzz_sql_text fuzz_number_text fuzz_numedit_keys
     fuzz_search_condition fuzz_memo_staging fuzz_text_layout)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

bash "$root/scripts/install-deps.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja \
    -DR20_FUZZ=ON -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target "${targets[@]}" -j"$(nproc)"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

mkdir -p "$build/crashes"
failed=()
for t in "${targets[@]}"; do
  seeds="$root/tests/fuzz/corpus/$t"
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  echo "== $t: ${seconds}s"
  # -detect_leaks=0: libFuzzer's leak scan after every input that allocates
  # more than it frees makes the Qt targets up to 50 times slower (Qt fills
  # caches lazily); LeakSanitizer still checks the whole run at exit.
  # R20_FUZZ_SEED and R20_FUZZ_RUNS make a run repeatable (CI): the same
  # inputs in the same order, as many whatever the machine's speed.
  if ! "$build/bin/$t" ${R20_FUZZ_SEED:+-seed="$R20_FUZZ_SEED"} ${R20_FUZZ_RUNS:+-runs="$R20_FUZZ_RUNS"} -max_total_time="$seconds" -max_len=4096 -timeout=30 -detect_leaks=0 \
       -rss_limit_mb=4096 -print_final_stats=1 \
       -artifact_prefix="$build/crashes/$t-" "$corpus" "$seeds" \
       >"$build/$t.log" 2>&1; then
    failed+=("$t")
    tail -n 40 "$build/$t.log"
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$build/$t.log" | tr '\n' ' '
  echo
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]} (inputs in $build/crashes/)" >&2
  exit 1
fi
echo "fuzz: ${#targets[@]} target(s), no failure"

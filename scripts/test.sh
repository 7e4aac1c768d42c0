#!/usr/bin/env bash
# Installs what is missing, builds, starts a throwaway PostgreSQL cluster
# and runs every test (SQLite and PostgreSQL).
#   scripts/test.sh [--sanitize] [ctest args...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

build="$root/build"
cmake_args=()
if [ "${1:-}" = "--sanitize" ]; then
  shift
  build="$root/build-asan"
  cmake_args=(-DR20_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  # Every report fails its test: leaks included, only the third-party ones
  # named in scripts/lsan.supp and scripts/ubsan.supp are let through.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:suppressions=$root/scripts/asan.supp}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-suppressions=$root/scripts/ubsan.supp:print_stacktrace=1:halt_on_error=1}
fi

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$build" "${cmake_args[@]}"

state=$(mktemp -d /tmp/r20-pg.XXXXXX)
cleanup() { bash "$root/scripts/pg.sh" stop "$state"; }
trap cleanup EXIT
R20_PG_URL=$(bash "$root/scripts/pg.sh" start "$state")
export R20_PG_URL

cd "$build"
ctest --output-on-failure -j2 "$@"

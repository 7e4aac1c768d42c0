#!/usr/bin/env bash
# Formats the C++ sources with .clang-format, or with --check only reports
# the files that differ from it and the includes out of the include style
# (scripts/includes.py; exit 1), as CI does.
#   scripts/format.sh [--check] [FILE...]     (default: every tracked source)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
bash scripts/install-deps.sh
# The version is pinned: another clang-format may lay the same code out
# differently and fail the check on untouched files.
format=clang-format-14
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
fi
if [ $check -eq 1 ]; then
  status=0
  if ! "$format" --dry-run -Werror "${files[@]}" 2>/tmp/r20-format.$$; then
    grep -o '^[^:]*:[0-9]*:[0-9]*:' /tmp/r20-format.$$ | cut -d: -f1 | sort -u | sed 's/^/format: differs from .clang-format: /' >&2
    echo "format: run bash scripts/format.sh to fix" >&2
    status=1
  fi
  rm -f /tmp/r20-format.$$
  # Every file, not only those named: moving a header puts its includers out of the rule.
  python3 scripts/includes.py --check || status=1
  exit $status
else
  "$format" -i "${files[@]}"
fi

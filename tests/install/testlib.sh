# Sourced by the install tests after `set -euo pipefail`: a work folder
# removed at exit, and fail, which ends the test with its message.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Shared by the scripts/check-*.sh scripts; sourced, not run.
#
# A check prints what it does, calls fail for every fault and skip for
# every part it cannot do here, and ends with finish:
#   status 0  everything it was asked to do passed (skipped parts aside);
#   status 1  something failed;
#   status 77 nothing could be done (every part skipped).
# Every skip prints one line "skipped: <what>, <why>", which
# scripts/extra-checks.sh repeats in its summary.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
scripted=${CALC_SCRIPTED:-build/calculator-scripted}
export KEYPAD_TABLE=${KEYPAD_TABLE:-$PWD/build/keypad.tsv}
check_failures=0
check_done=0
check_skips=0

note() { printf '\n== %s\n' "$*"; }
fail() { printf 'FAIL: %s\n' "$*"; check_failures=$((check_failures + 1)); }
pass() { printf '%s\n' "$*"; check_done=$((check_done + 1)); }
skip() { printf 'skipped: %s, %s\n' "$1" "$2"; check_skips=$((check_skips + 1)); }

finish() {
  if [ "$check_failures" -gt 0 ]; then
    exit 1
  fi
  if [ "$check_done" -eq 0 ] && [ "$check_skips" -gt 0 ]; then
    exit 77
  fi
  exit 0
}

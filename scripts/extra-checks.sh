#!/usr/bin/env bash
# The checks run after the CTest suites, from the repository root, with build/
# already built (scripts/bootstrap.sh test calls this). Each is a script of
# its own and can be run alone:
#
#   fuzz      scripts/check-fuzz.sh      every button's dialog under libFuzzer
#   valgrind  scripts/check-valgrind.sh  memcheck on a few whole runs
#   manual    scripts/check-manual.sh    the manual page and its examples
#   package   scripts/check-package.sh   the Debian package, installed and removed
#   reproducible  scripts/check-reproducible.sh  the package and the web page
#             built again elsewhere, the same bytes (after package, whose
#             .deb it takes for the first build, and the web build's page)
#
# Usage: scripts/extra-checks.sh [fuzz|valgrind|manual|package|reproducible]...  (all by default)
# The summary names what passed, what failed and every part that was skipped,
# with the reason; the status is 1 when anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."

all=(fuzz valgrind manual package reproducible)
checks=("$@")
[ ${#checks[@]} -gt 0 ] || checks=("${all[@]}")
for check in "${checks[@]}"; do
  [ -x "scripts/check-$check.sh" ] || { echo "usage: $0 [$(IFS='|'; echo "${all[*]}")]..." >&2; exit 2; }
done

passed=() failed=() skipped=()
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for check in "${checks[@]}"; do
  "scripts/check-$check.sh" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  while IFS= read -r line; do
    skipped+=("$check: ${line#skipped: }")
  done < <(grep '^skipped: ' "$log")
  case "$status" in
  0) passed+=("$check") ;;
  77) ;;
  *) failed+=("$check") ;;
  esac
done

printf '\n== extra checks\n'
[ ${#passed[@]} -eq 0 ] || echo "passed: ${passed[*]}"
for s in "${skipped[@]}"; do echo "skipped: $s"; done
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}"
  exit 1
fi

#!/usr/bin/env bash
# The manual page renders without warnings and its examples are what
# build/calculator-scripted writes.
source "$(dirname "$0")/lib/check.sh"

check_manual() {
  note "manual page"
  if command -v groff >/dev/null; then
    local warnings
    warnings=$(groff -t -man -Tutf8 -ww -z packaging/calculator.1 2>&1)
    if [ -n "$warnings" ]; then
      echo "$warnings"
      fail "manual: groff warns"
    else
      pass "renders without warnings"
    fi
  else
    skip "manual page rendering check" "groff is not installed (Debian package groff)"
  fi
  if ! command -v python3 >/dev/null; then
    skip "manual examples check" "python3 is not installed (Debian package python3)"
  elif [ -x "$scripted" ]; then
    if python3 packaging/check_manual.py "$scripted" packaging/calculator.1; then
      pass "manual: examples"
    else
      fail "manual: examples"
    fi
  else
    fail "manual: $scripted is not built"
  fi
}


check_manual
finish

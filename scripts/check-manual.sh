#!/usr/bin/env bash
# The manual page, as the build writes it (build/packaging/calculator.1, the
# kits' options written in), renders without warnings, its examples are what
# build/calculator-scripted writes, and its SYNOPSIS and OPTIONS name every
# option of --help.
source "$(dirname "$0")/lib/check.sh"

page=${CALC_MANPAGE:-build/packaging/calculator.1}

# No line of the page, at any width man may give it, ends in a word broken
# by hyphenation (groff writes that hyphen as U+2010) or after a hyphen of the
# text: a reader could not tell either from a hyphen of the program's output.
# Needs groff.
check_line_ends() {
  local width broken="" found
  for width in $(seq 38 132); do
    found=$(groff -t -man -Tutf8 -rLL="${width}n" "$page" 2>/dev/null |
            sed 's/.\x08//g' | grep -E '(‐|[[:alnum:]]-)$' | head -3)
    [ -z "$found" ] || broken+="at $width columns:"$'\n'"$found"$'\n'
  done
  if [ -n "$broken" ]; then
    printf '%s' "$broken" | head -20
    fail "manual: lines end in a hyphenated word"
  else
    pass "no line ends in a hyphenated word, from 38 to 132 columns"
  fi
}

check_manual() {
  note "manual page"
  if [ ! -f "$page" ]; then
    fail "manual: $page is not built"
    return
  fi
  if command -v groff >/dev/null; then
    local warnings
    warnings=$(groff -t -man -Tutf8 -ww -z "$page" 2>&1)
    if [ -n "$warnings" ]; then
      echo "$warnings"
      fail "manual: groff warns"
    else
      pass "renders without warnings"
    fi
    check_line_ends
  else
    skip "manual page rendering and line-end checks" "groff is not installed (Debian package groff)"
  fi
  if ! command -v python3 >/dev/null; then
    skip "manual examples check" "python3 is not installed (Debian package python3)"
  elif [ -x "$scripted" ]; then
    if python3 packaging/check_manual.py "$scripted" "$page"; then
      pass "manual: examples, and every option of --help in the SYNOPSIS and OPTIONS"
    else
      fail "manual: examples, or an option of --help missing from the SYNOPSIS or OPTIONS"
    fi
  else
    fail "manual: $scripted is not built"
  fi
}


check_manual
finish

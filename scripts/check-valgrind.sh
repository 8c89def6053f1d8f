#!/usr/bin/env bash
# valgrind memcheck on a few whole runs of build/calculator-scripted: no
# error, no leak, and the same output as without valgrind.
source "$(dirname "$0")/lib/check.sh"

# Whole runs: press, then standard input.
valgrind_runs=(
  "50,50|3\n4\n"                                   # Add(+)
  "450,150|2\n3\n"                                 # x^n
  "250,250|45\n"                                   # tan
  "350,275|10\n3\n"                                # nCr
  "350,450|1\n-3\n2\n"                             # Quad Eqn
  "450,550|0 0\n4 0\n1 3\n10\n"                    # Triangle Prop
  "350,650|3\n1 1 1\n2 -1 1\n1 2 -1\n6 3 2\n"      # Linear Eqn
  "450,250|3\n2 2\n2 2\n1 2 3 4\n5 6 7 8\nk"       # Matrix, product and key wait
  "450,650|5\n0 0.001\n"                           # Complex No, square root
  "150,650|5\n3\n1 1 1 1\n"                        # Integral, polynomial
  "250,650|1000\n"                                 # Prime
  "100,100|"                                       # no button
)

check_valgrind() {
  note "valgrind memcheck on whole runs"
  if ! command -v valgrind >/dev/null; then
    skip "valgrind memcheck" "valgrind is not installed (Debian package valgrind)"
    return
  fi
  if [ ! -x "$scripted" ]; then
    fail "valgrind: $scripted is not built"
    return
  fi
  local run click input out=build-valgrind
  mkdir -p "$out"
  for run in "${valgrind_runs[@]}"; do
    click=${run%%|*}
    input=${run#*|}
    printf '%b' "$input" | KEYPAD_CLICK=$click "$scripted" >"$out/plain.out" 2>&1
    if printf '%b' "$input" | KEYPAD_CLICK=$click timeout 300 valgrind -q --tool=memcheck \
         --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect \
         --log-file="$out/memcheck.log" "$scripted" >"$out/valgrind.out" 2>"$out/valgrind.err" &&
       [ ! -s "$out/memcheck.log" ] && cmp -s "$out/plain.out" "$out/valgrind.out"; then
      pass "clean: press $click"
    else
      cat "$out/memcheck.log" "$out/valgrind.err"
      cmp "$out/plain.out" "$out/valgrind.out"
      fail "valgrind: press $click with input '$input'"
    fi
  done
}


check_valgrind
finish

#!/usr/bin/env bash
# Checks run after the CTest suites, from the repository root, with build/
# already built (scripts/bootstrap.sh test calls this):
#
#   fuzz      every button's dialog under libFuzzer with the address and
#             undefined-behaviour sanitizers (build-fuzz/, clang);
#   valgrind  memcheck on a few whole runs of build/calculator-scripted;
#   manual    the manual page renders without warnings and its examples are
#             what build/calculator-scripted writes;
#   package   the Debian package (build-pkg/): contents, then, as root, install,
#             run, remove and nothing left behind.
#
# Usage: scripts/extra-checks.sh [fuzz|valgrind|manual|package]...  (all by default)
# FUZZ_SECONDS (default 60) is the wall-clock time for the fuzzing, shared out
# over the 36 buttons; FUZZ_JOBS (default: cores, at most 4) runs in parallel.
set -uo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
scripted=${CALC_SCRIPTED:-build/calculator-scripted}
failed=()

note() { printf '\n== %s\n' "$*"; }
fail() { printf 'FAIL: %s\n' "$*"; failed+=("$1"); }

# --- fuzzing ---------------------------------------------------------------

check_fuzz() {
  note "fuzzing the dialogs"
  local dir=build-fuzz
  mkdir -p "$dir"
  if ! command -v clang++ >/dev/null; then
    fail "fuzz: clang++ is not installed"
    return
  fi
  if ! { cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
           -DCALC_WITH_FUZZ=ON -DCALC_SANITIZE=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
           -DCALC_WITH_FLTK=OFF -DCALC_WITH_TESTS=OFF -DCALC_WITH_BENCH=OFF &&
         cmake --build "$dir" -j"$jobs" --target dialog_fuzzer; } >"$dir/build.log" 2>&1; then
    tail -40 "$dir/build.log"
    fail "fuzz: the harness does not build (log in $dir/build.log)"
    return
  fi

  rm -rf "$dir/corpus" "$dir/logs" "$dir/artifacts"
  mkdir -p "$dir/logs" "$dir/artifacts"
  python3 fuzz/make_corpus.py "$dir/corpus/seeds" tests/cases/*.txt || { fail "fuzz: no corpus"; return; }

  local par=${FUZZ_JOBS:-$((jobs < 4 ? jobs : 4))}
  local per=$(( ${FUZZ_SECONDS:-60} * par / 36 ))
  [ "$per" -ge 1 ] || per=1
  echo "36 buttons, $per s each, $par at a time"

  local labels
  mapfile -t labels < <(python3 -c 'import sys; sys.path.insert(0, "fuzz"); import keypad
for row in keypad.load("."): print(row[0])')

  local i running=0
  for i in $(seq 0 35); do
    local nn
    nn=$(printf %02d "$i")
    mkdir -p "$dir/corpus/work/$nn"
    (
      FUZZ_BUTTON=$i timeout -k 5 $((per + 60)) "$dir/dialog_fuzzer" \
        -max_total_time="$per" -timeout=1 -rss_limit_mb=2048 -print_final_stats=1 \
        -dict=fuzz/dialogs.dict -artifact_prefix="$dir/artifacts/$nn-" \
        "$dir/corpus/work/$nn" "$dir/corpus/seeds/$nn" >"$dir/logs/$nn.log" 2>&1
      echo $? >"$dir/logs/$nn.rc"
    ) &
    running=$((running + 1))
    if [ "$running" -ge "$par" ]; then
      wait -n
      running=$((running - 1))
    fi
  done
  wait

  local total=0 bad=0
  printf '%-4s %-14s %12s %9s  %s\n' idx button executions exec/s result
  for i in $(seq 0 35); do
    local nn log rc execs rate result
    nn=$(printf %02d "$i")
    log=$dir/logs/$nn.log
    rc=$(cat "$dir/logs/$nn.rc" 2>/dev/null || echo 1)
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    result=ok
    if [ "$rc" != 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|ALARM: working on the last Unit|SUMMARY: ' "$log"; then
      result="FAULT (status $rc)"
      bad=$((bad + 1))
    fi
    total=$((total + ${execs:-0}))
    printf '%-4s %-14s %12s %9s  %s\n' "$i" "${labels[$i]}" "${execs:-?}" "${rate:-?}" "$result"
  done
  echo "total executions: $total"

  if [ "$bad" -gt 0 ]; then
    local art
    for art in "$dir"/artifacts/*; do
      [ -e "$art" ] || continue
      echo "--- $art (button $(( $(od -An -tu1 -N1 "$art") % 36 )), input after the first byte):"
      tail -c +2 "$art" | od -c | head -20
    done
    for i in $(seq 0 35); do
      nn=$(printf %02d "$i")
      if [ "$(cat "$dir/logs/$nn.rc" 2>/dev/null)" != 0 ]; then
        echo "--- log of button $i (${labels[$i]}):"
        grep -vE '^#[0-9]+ ' "$dir/logs/$nn.log" | tail -40
      fi
    done
    echo "Reproduce one with: $dir/dialog_fuzzer ARTIFACT"
    fail "fuzz: $bad button(s) found a fault"
  fi
}

# --- valgrind --------------------------------------------------------------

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
    fail "valgrind: not installed"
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
      echo "clean: press $click"
    else
      cat "$out/memcheck.log" "$out/valgrind.err"
      cmp "$out/plain.out" "$out/valgrind.out"
      fail "valgrind: press $click with input '$input'"
    fi
  done
}

# --- manual page -----------------------------------------------------------

check_manual() {
  note "manual page"
  if command -v groff >/dev/null; then
    local warnings
    warnings=$(groff -t -man -Tutf8 -ww -z packaging/calculator.1 2>&1)
    if [ -n "$warnings" ]; then
      echo "$warnings"
      fail "manual: groff warns"
    else
      echo "renders without warnings"
    fi
  fi
  if [ -x "$scripted" ]; then
    python3 packaging/check_manual.py "$scripted" packaging/calculator.1 || fail "manual: examples"
  else
    fail "manual: $scripted is not built"
  fi
}

# --- Debian package --------------------------------------------------------

check_package() {
  note "Debian package"
  local dir=build-pkg
  mkdir -p "$dir"
  if ! { cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCALC_WITH_TESTS=OFF -DCALC_WITH_BENCH=OFF &&
         cmake --build "$dir" -j"$jobs"; } >"$dir/build.log" 2>&1; then
    tail -40 "$dir/build.log"
    fail "package: the build fails (log in $dir/build.log)"
    return
  fi

  # cmake --install into a staging prefix.
  local stage=$dir/stage path
  rm -rf "$stage"
  cmake --install "$dir" --prefix "$stage" >/dev/null || { fail "package: cmake --install"; return; }
  for path in bin/calculator share/man/man1/calculator.1.gz share/applications/calculator.desktop \
              share/icons/hicolor/scalable/apps/calculator.svg share/icons/hicolor/48x48/apps/calculator.png; do
    [ -e "$stage/$path" ] || fail "package: cmake --install leaves no $path"
  done

  rm -f "$dir"/*.deb
  if ! (cd "$dir" && cpack -G DEB) >"$dir/cpack.log" 2>&1; then
    cat "$dir/cpack.log"
    fail "package: cpack -G DEB"
    return
  fi
  local deb
  deb=$(ls "$dir"/calculator_*.deb 2>/dev/null | head -1)
  [ -n "$deb" ] || { fail "package: no .deb built"; return; }
  dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Depends\|Maintainer\):/\1:/p'
  dpkg-deb --field "$deb" Depends | grep -q libfltk || fail "package: Depends does not name FLTK"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate packaging/calculator.desktop || fail "package: desktop entry does not validate"
  fi

  if [ "$(id -u)" -ne 0 ]; then
    echo "not root: the install and removal are left out"
    return
  fi
  if dpkg-query -W -f='${Status}' calculator 2>/dev/null | grep -q installed; then
    echo "a package named calculator is installed already: the install and removal are left out"
    return
  fi

  # What the package would put on the system, and which of those paths
  # exist beforehand; after the removal exactly those may remain.
  local paths before
  paths=$(dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep -v '^$')
  before=$(for path in $paths; do [ -e "$path" ] && echo "$path"; done)

  if ! dpkg -i "$deb" >"$dir/dpkg.log" 2>&1; then
    cat "$dir/dpkg.log"
    fail "package: dpkg -i"
    dpkg -r calculator >/dev/null 2>&1
    return
  fi
  local bin
  bin=$(command -v calculator)
  [ "$bin" = /usr/bin/calculator ] && echo "on PATH: $bin" || fail "package: calculator is not on PATH (found '$bin')"
  if ldd /usr/bin/calculator | grep -q 'not found'; then
    ldd /usr/bin/calculator
    fail "package: libraries missing"
  fi
  if command -v man >/dev/null; then
    man -w calculator >/dev/null 2>&1 && echo "manual page: $(man -w calculator)" || fail "package: man -w calculator finds no page"
  else
    [ -e /usr/share/man/man1/calculator.1.gz ] || fail "package: no manual page installed"
  fi
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate /usr/share/applications/calculator.desktop && echo "desktop entry validates" ||
      fail "package: installed desktop entry does not validate"
  fi
  for path in /usr/share/icons/hicolor/scalable/apps/calculator.svg /usr/share/icons/hicolor/48x48/apps/calculator.png; do
    [ -e "$path" ] || fail "package: no icon $path"
  done
  run_installed

  if ! dpkg -r calculator >"$dir/dpkg.log" 2>&1; then
    cat "$dir/dpkg.log"
    fail "package: dpkg -r"
    return
  fi
  local left=""
  for path in $paths; do
    [ -e "$path" ] && ! grep -qxF "$path" <<<"$before" && left+="$path "
  done
  if dpkg-query -W -f='${Status}' calculator 2>/dev/null | grep -q installed; then
    left+="(dpkg still lists the package) "
  fi
  [ -z "$left" ] && echo "removed, nothing left behind" || fail "package: left behind after removal: $left"
}

# The installed program, run as a person would: without a display it says so
# and fails; under Xvfb a press on "Add(+)" runs the addition.
run_installed() {
  local err status
  err=$(env -u DISPLAY timeout 10 calculator </dev/null 2>&1 >/dev/null)
  status=$?
  if [ "$status" -ne 0 ] && [ "$status" -ne 124 ] && [ -n "$err" ]; then
    echo "without a display: status $status, '$err'"
  else
    fail "package: without a display calculator gave status $status and '$err'"
  fi

  if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    echo "no Xvfb or xdotool: the run under a display is left out"
    return
  fi
  local display="" xvfb calc out number
  out=$(mktemp)
  number=$(mktemp)
  # Xvfb picks a free display and writes its number once it is ready.
  Xvfb -displayfd 3 -screen 0 800x900x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$number" ] && display=:$(head -1 "$number") && break
    sleep 0.1
  done
  rm -f "$number"
  if [ -z "$display" ]; then
    kill "$xvfb" 2>/dev/null
    fail "package: Xvfb does not start"
    return
  fi
  printf '3\n4\n' | DISPLAY=$display timeout 20 calculator >"$out" 2>&1 &
  calc=$!
  # Press until the keypad takes the press (one made before it waits does
  # not count); after that the window is gone and the presses go nowhere.
  local win=""
  for _ in $(seq 100); do
    kill -0 "$calc" 2>/dev/null || break
    [ -n "$win" ] || win=$(DISPLAY=$display xdotool search --name '^Calculator$' 2>/dev/null | head -1)
    [ -n "$win" ] && DISPLAY=$display xdotool mousemove --window "$win" 50 50 click 1 >/dev/null 2>&1
    sleep 0.2
  done
  wait "$calc"
  local status=$?
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  if [ "$status" -eq 0 ] && [ "$(cat "$out")" = "$(printf 'Enter first number\nEnter second number\nSum is7')" ]; then
    echo "under Xvfb: a press on Add(+) with 3 and 4 writes the sum"
  else
    cat "$out"
    fail "package: the installed program under Xvfb gave status $status"
  fi
  rm -f "$out"
}

checks=("$@")
[ ${#checks[@]} -gt 0 ] || checks=(fuzz valgrind manual package)
for check in "${checks[@]}"; do
  case "$check" in
  fuzz | valgrind | manual | package) "check_$check" ;;
  *) echo "usage: $0 [fuzz|valgrind|manual|package]..." >&2; exit 2 ;;
  esac
done

note "extra checks"
if [ ${#failed[@]} -gt 0 ]; then
  printf '%s\n' "${failed[@]/#/failed: }"
  exit 1
fi
echo "all passed: ${checks[*]}"

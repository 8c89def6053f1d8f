#!/usr/bin/env bash
# Every button's dialog under libFuzzer with the address and undefined-
# behaviour sanitizers, in a build of its own (build-fuzz/, clang), seeded
# from the case tables. Run from anywhere, with build/ already built.
#
# FUZZ_SECONDS (default 60) is the wall-clock time for the fuzzing, shared out
# over the buttons, as many as the keypad table has (the fuzzer's first byte
# is a button's index in it); FUZZ_JOBS (default: cores, at most 4) runs in
# parallel.
source "$(dirname "$0")/lib/check.sh"

check_fuzz() {
  note "fuzzing the dialogs"
  local dir=build-fuzz
  mkdir -p "$dir"
  if ! command -v clang++ >/dev/null; then
    skip "fuzzing" "clang++ is not installed (Debian packages clang libclang-rt-14-dev)"
    return
  fi
  if ! command -v python3 >/dev/null; then
    skip "fuzzing" "python3, which makes the seeds, is not installed (Debian package python3)"
    return
  fi
  # libFuzzer comes apart from clang, in clang's runtime package.
  local version
  version=$(clang++ -dumpversion | cut -d. -f1)
  if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, long) { return 0; }' |
       clang++ -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null; then
    skip "fuzzing" "clang++ cannot link libFuzzer (Debian package libclang-rt-$version-dev)"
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

  # The buttons, in the keypad table's order: the fuzzer's first byte is an
  # index into it.
  local labels
  if [ ! -r "$KEYPAD_TABLE" ]; then
    fail "fuzz: no keypad table at $KEYPAD_TABLE (build the project first)"
    return
  fi
  mapfile -t labels < <(awk -F'\t' '!/^#/ && NF { print $1 }' "$KEYPAD_TABLE")
  local count=${#labels[@]}
  if [ "$count" -eq 0 ]; then
    fail "fuzz: the keypad table $KEYPAD_TABLE names no button"
    return
  fi
  local last=$((count - 1))

  rm -rf "$dir/corpus" "$dir/logs" "$dir/artifacts"
  mkdir -p "$dir/logs" "$dir/artifacts"
  python3 fuzz/make_corpus.py "$dir/corpus/seeds" tests/cases/*.txt || { fail "fuzz: no corpus"; return; }

  local par=${FUZZ_JOBS:-$((jobs < 4 ? jobs : 4))}
  local per=$(( ${FUZZ_SECONDS:-60} * par / count ))
  [ "$per" -ge 1 ] || per=1
  echo "$count buttons, $per s each, $par at a time"

  local i running=0
  for i in $(seq 0 "$last"); do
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
  for i in $(seq 0 "$last"); do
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
      echo "--- $art (button $(( $(od -An -tu1 -N1 "$art") % count )), input after the first byte):"
      tail -c +2 "$art" | od -c | head -20
    done
    for i in $(seq 0 "$last"); do
      nn=$(printf %02d "$i")
      if [ "$(cat "$dir/logs/$nn.rc" 2>/dev/null)" != 0 ]; then
        echo "--- log of button $i (${labels[$i]}):"
        grep -vE '^#[0-9]+ ' "$dir/logs/$nn.log" | tail -40
      fi
    done
    echo "Reproduce one with: $dir/dialog_fuzzer ARTIFACT"
    fail "fuzz: $bad button(s) found a fault"
  else
    pass "fuzz: no fault in $total executions"
  fi
}


check_fuzz
finish

#!/usr/bin/env bash
# The Debian package (build-pkg/): its contents, then, as root, install, run,
# remove and nothing left behind.
source "$(dirname "$0")/lib/check.sh"
source scripts/lib/xvfb.sh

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
  else
    skip "desktop entry validation" "desktop-file-validate is not installed (Debian package desktop-file-utils)"
  fi
  pass "package: built, with its contents"

  if [ "$(id -u)" -ne 0 ]; then
    skip "package install, run and removal" "not root"
    return
  fi
  if dpkg-query -W -f='${Status}' calculator 2>/dev/null | grep -q installed; then
    skip "package install, run and removal" "a package named calculator is installed already"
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
  [ -z "$left" ] && pass "removed, nothing left behind" || fail "package: left behind after removal: $left"
}

# The installed program, run as a person would: without a display it says so
# and fails; under Xvfb a press on "Add(+)" runs the addition.
run_installed() {
  local err status
  err=$(env -u DISPLAY timeout 10 calculator </dev/null 2>&1 >/dev/null)
  status=$?
  if [ "$status" -ne 0 ] && [ "$status" -ne 124 ] && [ -n "$err" ]; then
    pass "without a display: status $status, '$err'"
  else
    fail "package: without a display calculator gave status $status and '$err'"
  fi

  if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    skip "installed program under a display" "Xvfb or xdotool is not installed"
    return
  fi
  local display calc out
  if ! start_xvfb; then
    fail "package: Xvfb does not start"
    return
  fi
  display=$XVFB_DISPLAY
  out=$(mktemp)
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
  stop_xvfb
  if [ "$status" -eq 0 ] && [ "$(cat "$out")" = "$(printf 'Enter first number\nEnter second number\nSum is7')" ]; then
    pass "under Xvfb: a press on Add(+) with 3 and 4 writes the sum"
  else
    cat "$out"
    fail "package: the installed program under Xvfb gave status $status"
  fi
  rm -f "$out"
}


check_package
finish

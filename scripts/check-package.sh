#!/usr/bin/env bash
# The release as a packager and a user meet it, in build-pkg/:
#   - a plain CMake build (default build type) and cmake --install: every
#     file in place and the program hardened; the uninstall target removes
#     all of it, folders the install made included, and nothing else, and
#     where a file cannot be removed ends with status 1 and keeps it listed;
#   - the Debian source and binary packages, built from debian/ with
#     dpkg-buildpackage in a copy of the tree, clean under lintian (pedantic),
#     hardening-check, appstreamcli validate and desktop-file-validate;
#   - as root, or through sudo where it needs no password (or asks for one on
#     a terminal): the package installed, run with and without a display,
#     removed, and nothing left behind.
source "$(dirname "$0")/lib/check.sh"
source scripts/lib/xvfb.sh

dir=build-pkg
app_id=org.example.calculator
version=$(sed -n '1s/^calculator (\([^)]*\)).*/\1/p' debian/changelog)

# What both routes install, relative to the prefix.
installed_files=(
  bin/calculator
  share/man/man1/calculator.1.gz
  share/bash-completion/completions/calculator
  share/applications/$app_id.desktop
  share/metainfo/$app_id.metainfo.xml
  share/icons/hicolor/scalable/apps/$app_id.svg
  share/icons/hicolor/48x48/apps/$app_id.png
  share/icons/hicolor/256x256/apps/$app_id.png
)

# hardening-check on one program: every feature Debian's build flags give.
# Control-flow protection counts only where the C library's start files carry
# the CET marking: without it no program linked here can show it.
cfi_note_given=""
check_hardening() {
  local what=$1 program=$2 options=() report
  if ! command -v hardening-check >/dev/null; then
    skip "hardening-check of $what" "hardening-check is not installed (Debian package devscripts)"
    return
  fi
  if ! readelf -n "$(c++ -print-file-name=Scrt1.o)" 2>/dev/null | grep -q 'x86 feature: IBT'; then
    options+=(--nocfprotection)
    [ -n "$cfi_note_given" ] ||
      skip "control-flow integrity in hardening-check" "the C library's start files here carry no CET marking, so no program linked here has it"
    cfi_note_given=yes
  fi
  if report=$(hardening-check "${options[@]}" "$program" 2>&1); then
    pass "$what: hardening-check finds PIE, stack protector, fortified functions, RELRO and immediate binding"
  else
    echo "$report"
    fail "package: $what is not hardened"
  fi
}

check_cmake_install() {
  note "CMake build and install"
  local build=$dir/cmake stage=$dir/stage path missing=""
  mkdir -p "$build"
  if ! { cmake -S . -B "$build" -DCALC_WITH_TESTS=OFF -DCALC_WITH_BENCH=OFF &&
         cmake --build "$build" -j"$jobs"; } >"$build/build.log" 2>&1; then
    tail -40 "$build/build.log"
    fail "package: the CMake build fails (log in $build/build.log)"
    return
  fi
  rm -rf "$stage"
  cmake --install "$build" --prefix "$stage" >/dev/null || { fail "package: cmake --install"; return; }
  for path in "${installed_files[@]}"; do
    [ -e "$stage/$path" ] || missing+=" $path"
  done
  [ -z "$missing" ] && pass "cmake --install: program, manual page, desktop entry, metainfo and icons" ||
    fail "package: cmake --install leaves no$missing"
  check_hardening "the CMake build's program" "$stage/bin/calculator"
  check_uninstall "$build" "$stage"
  check_uninstall_refused "$build"
}

# tree DIR: every path under DIR, one a line, sorted.
tree() { (cd "$1" && find . -mindepth 1 | LC_ALL=C sort); }

# The uninstall target after cmake --install: into an empty prefix, nothing
# is left; into one that already held files and folders of others in the
# same folders, exactly those are left, with a file put meanwhile into a
# folder that the install made.
check_uninstall() {
  local build=$1 stage=$2 shared=$dir/stage-shared left before
  if ! cmake --build "$build" --target uninstall >"$build/uninstall.log" 2>&1; then
    cat "$build/uninstall.log"
    fail "package: the uninstall target fails"
    return
  fi
  left=$(tree "$stage")
  [ -z "$left" ] && pass "uninstall target: nothing left of the install" ||
    fail "package: left behind by the uninstall target: $(paste -sd' ' <<<"$left")"

  rm -rf "$shared"
  mkdir -p "$shared/share/applications" "$shared/share/metainfo" "$shared/share/icons/hicolor/48x48/apps"
  echo other >"$shared/share/applications/other.desktop"
  echo other >"$shared/share/icons/hicolor/48x48/apps/other.png"
  local later=share/icons/hicolor/64x64/apps/later.png
  before=$({ tree "$shared"; printf './%s\n' "$later" "${later%/*}" "${later%/*/*}"; } | LC_ALL=C sort)
  if ! cmake --install "$build" --prefix "$shared" >/dev/null || ! echo later >"$shared/$later" ||
     ! cmake --build "$build" --target uninstall >"$build/uninstall.log" 2>&1; then
    cat "$build/uninstall.log"
    fail "package: install and uninstall beside other files"
    return
  fi
  left=$(tree "$shared")
  if [ "$left" = "$before" ]; then
    pass "uninstall target: other files in the same folders, the folders that held them and one that was empty beforehand stay"
  else
    diff <(echo "$before") <(echo "$left")
    fail "package: the uninstall target beside other files left a different tree"
  fi
}

# The uninstall target where a file cannot be removed (immutable): a status
# other than 0, the rest removed, and the file still in the install manifest,
# so that a run once it can be removed removes it and leaves nothing.
check_uninstall_refused() {
  local build=$1 stage=$dir/stage-kept kept=bin/calculator listed left
  rm -rf "$stage"
  cmake --install "$build" --prefix "$stage" >/dev/null || { fail "package: cmake --install"; return; }
  if ! command -v chattr >/dev/null || ! chattr +i "$stage/$kept" 2>/dev/null; then
    skip "uninstall target with a file it cannot remove" \
      "chattr +i is not possible here (not root, no chattr, or a file system without immutable files)"
    rm -rf "$stage"
    return
  fi
  if cmake --build "$build" --target uninstall >"$build/uninstall.log" 2>&1; then
    fail "package: the uninstall target ends with status 0 where $kept could not be removed"
  else
    listed=$(cat "$build/install_manifest.txt")
    left=$(tree "$stage")
    if [[ "$listed" == */"$stage/$kept" ]] && [ "$(wc -l <<<"$listed")" -eq 1 ] &&
       [ "$left" = "$(printf './%s\n' "${kept%/*}" "$kept")" ]; then
      pass "uninstall target: a file it cannot remove ends it with status 1, the rest removed and the file still listed"
    else
      fail "package: the uninstall target's leftover: manifest '$listed', tree '$left'"
    fi
  fi
  chattr -i "$stage/$kept"
  if ! cmake --build "$build" --target uninstall >"$build/uninstall.log" 2>&1 || [ -n "$(tree "$stage")" ]; then
    cat "$build/uninstall.log"
    fail "package: the uninstall target, run again, did not remove the leftover"
  fi
  rm -rf "$stage"
}

# Builds the source package and the binary package into $dir/deb from a copy
# of the tree, so that neither the build nor its results (written beside the
# tree) touch the sources. Sets deb and changes.
deb="" changes=""
build_deb() {
  note "Debian package"
  if ! command -v dpkg-buildpackage >/dev/null || ! command -v dh >/dev/null; then
    skip "Debian package" "dpkg-buildpackage or dh is not installed (Debian packages dpkg-dev, debhelper)"
    return
  fi
  local out=$dir/deb unmet
  if ! unmet=$(dpkg-checkbuilddeps 2>&1); then
    skip "Debian package" "its build dependencies are not installed (${unmet##*: })"
    return
  fi
  rm -rf "$out"
  mkdir -p "$out/calculator-$version"
  tar --exclude-vcs --exclude='./build*' --exclude=__pycache__ -cf - . | tar -xf - -C "$out/calculator-$version"
  if ! (cd "$out/calculator-$version" && dpkg-buildpackage -us -uc -j"$jobs") >"$out/build.log" 2>&1; then
    tail -40 "$out/build.log"
    fail "package: dpkg-buildpackage fails (log in $out/build.log)"
    return
  fi
  deb=$(ls "$out"/calculator_"$version"_*.deb 2>/dev/null | head -1)
  changes=$(ls "$out"/calculator_"$version"_*.changes 2>/dev/null | head -1)
  [ -e "$out/calculator_$version.dsc" ] || fail "package: dpkg-buildpackage left no source package"
  [ -n "$deb" ] && [ -n "$changes" ] || { fail "package: dpkg-buildpackage left no .deb and .changes"; deb=""; return; }
  pass "dpkg-buildpackage: calculator_$version.dsc and $(basename "$deb")"
}

check_deb() {
  local root=$dir/deb/root field path missing=""
  dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Depends\|Maintainer\):/\1:/p'
  field=$(dpkg-deb --field "$deb" Maintainer)
  [ "$field" = "Calculator developers <calculator@example.org>" ] || fail "package: Maintainer is '$field'"
  dpkg-deb --field "$deb" Depends | grep -q libfltk || fail "package: Depends does not name FLTK"
  rm -rf "$root"
  dpkg-deb -x "$deb" "$root"
  for path in "${installed_files[@]}" share/doc/calculator/copyright share/doc/calculator/changelog.gz; do
    [ -e "$root/usr/$path" ] || missing+=" /usr/$path"
  done
  [ -z "$missing" ] && pass "package: fields and contents" || fail "package: the package holds no$missing"

  if command -v lintian >/dev/null; then
    local tags
    # Every tag counts: what is not fixed has an override with its reason.
    # (Its one note on standard error is that it runs as root.)
    tags=$(lintian --fail-on none --display-level '>=pedantic' "$changes" 2>"$dir/lintian.err")
    if [ $? -ne 0 ]; then
      cat "$dir/lintian.err"
      fail "package: lintian did not run"
    elif [ -n "$tags" ]; then
      echo "$tags"
      fail "package: lintian reports tags"
    else
      pass "lintian (pedantic): no tag"
    fi
  else
    skip "lintian" "lintian is not installed (Debian package lintian)"
  fi

  check_hardening "the packaged program" "$root/usr/bin/calculator"

  if command -v appstreamcli >/dev/null; then
    local report
    report=$(appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$app_id.metainfo.xml" 2>&1 &&
             appstreamcli validate-tree --no-net --pedantic "$root" 2>&1)
    if [ $? -ne 0 ] || grep -q '^[EWIP]: ' <<<"$report"; then
      echo "$report"
      fail "package: appstreamcli validate reports issues"
    else
      pass "appstreamcli validate (pedantic): metainfo and installed tree accepted"
    fi
  else
    skip "AppStream validation" "appstreamcli is not installed (Debian package appstream)"
  fi

  if command -v desktop-file-validate >/dev/null; then
    local report
    report=$(desktop-file-validate "$root/usr/share/applications/$app_id.desktop" 2>&1)
    if [ $? -ne 0 ] || [ -n "$report" ]; then
      echo "$report"
      fail "package: desktop-file-validate reports issues"
    else
      pass "desktop-file-validate: desktop entry accepted"
    fi
  else
    skip "desktop entry validation" "desktop-file-validate is not installed (Debian package desktop-file-utils)"
  fi
}

# as_root COMMAND...: as root, directly or through sudo (set by check_install).
as_root=()
check_install() {
  note "Debian package installed"
  if [ "$(id -u)" -ne 0 ]; then
    # Only installing and removing need root; sudo asks for a password only
    # where there is a terminal to ask on.
    if ! command -v sudo >/dev/null; then
      skip "package install, run and removal" "not root, and sudo is not installed"
      return
    fi
    if ! sudo -n true 2>/dev/null && { [ ! -t 0 ] || ! sudo -v; }; then
      skip "package install, run and removal" "not root, and sudo refuses or needs a password with no terminal to ask on"
      return
    fi
    as_root=(sudo)
    echo "installing and removing the package through sudo"
  fi
  if dpkg-query -W -f='${Status}' calculator 2>/dev/null | grep -q installed; then
    skip "package install, run and removal" "a package named calculator is installed already"
    return
  fi

  # What the package would put on the system, and which of those paths
  # exist beforehand; after the removal exactly those may remain.
  local paths before path
  paths=$(dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep -v '^$')
  before=$(for path in $paths; do [ -e "$path" ] && echo "$path"; done)

  if ! "${as_root[@]}" dpkg -i "$deb" >"$dir/dpkg.log" 2>&1; then
    cat "$dir/dpkg.log"
    fail "package: dpkg -i"
    "${as_root[@]}" dpkg -r calculator >/dev/null 2>&1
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
    skip "man -w calculator" "man is not installed (Debian package man-db)"
  fi
  check_hardening "the installed program" /usr/bin/calculator
  run_installed

  if ! "${as_root[@]}" dpkg -r calculator >"$dir/dpkg.log" 2>&1; then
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

# The installed program, run as a person would: the command line answered
# without a display; the accuracy report from its installed module; without a
# display the keypad says so and fails; under
# Xvfb the window has the program's class and a press on "Add(+)" runs the
# addition.
run_installed() {
  local out err status
  out=$(env -u DISPLAY calculator --version </dev/null 2>&1)
  status=$?
  [ "$status" -eq 0 ] && [ "$(head -1 <<<"$out")" = "calculator $version" ] ||
    fail "package: calculator --version gave status $status and '$out'"
  out=$(env -u DISPLAY calculator --help </dev/null 2>/dev/null)
  status=$?
  [ "$status" -eq 0 ] && grep -q 'man calculator' <<<"$out" || fail "package: calculator --help gave status $status"
  err=$(env -u DISPLAY calculator --bogus </dev/null 2>&1 >/dev/null)
  status=$?
  [ "$status" -eq 2 ] && [ "$err" = "calculator: unrecognized option '--bogus'
Try 'calculator --help' for more information." ] || fail "package: calculator --bogus gave status $status and '$err'"
  pass "command line: --version, --help and a bad option answered without a display"

  # The accuracy report, from the module installed with the program.
  out=$(printf '89\n' | env -u DISPLAY calculator --press cos --accuracy 2>&1 >/dev/null)
  status=$?
  if [ "$status" -eq 0 ] && [[ "$out" == "calculator: Cosine of x: printed 0.0175601, true 0.0174524, "* ]]; then
    pass "--accuracy: the report from the installed module"
  else
    fail "package: calculator --press cos --accuracy gave status $status and '$out'"
  fi

  # No display and no terminal: one line saying so (its wording is the
  # program's), status 1.
  err=$(env -u DISPLAY timeout 10 calculator </dev/null 2>&1 >/dev/null)
  status=$?
  if [ "$status" -eq 1 ] && [ "$(wc -l <<<"$err")" -eq 1 ] && [[ "$err" == "calculator: "?* ]]; then
    pass "without a display: status $status, '$err'"
  else
    fail "package: without a display calculator gave status $status and '$err'"
  fi

  if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null || ! command -v xprop >/dev/null; then
    skip "installed program under a display" "Xvfb, xdotool or xprop is not installed (Debian packages xvfb, xdotool, x11-utils)"
    return
  fi
  local display calc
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
  local win="" wm_class=""
  for _ in $(seq 100); do
    kill -0 "$calc" 2>/dev/null || break
    if [ -z "$win" ]; then
      win=$(DISPLAY=$display xdotool search --name '^Calculator$' 2>/dev/null | head -1)
      [ -z "$win" ] || wm_class=$(DISPLAY=$display xprop -id "$win" -notype WM_CLASS 2>&1)
    fi
    [ -n "$win" ] && DISPLAY=$display xdotool mousemove --window "$win" 50 50 click 1 >/dev/null 2>&1
    sleep 0.2
  done
  wait "$calc"
  status=$?
  stop_xvfb
  if [ "$wm_class" = 'WM_CLASS = "calculator", "Calculator"' ]; then
    pass "under Xvfb: the window's class is calculator, Calculator"
  else
    fail "package: the window's class: '$wm_class'"
  fi
  if [ "$status" -eq 0 ] && [ "$(cat "$out")" = "$(printf 'Enter first number\nEnter second number\nSum is7')" ]; then
    pass "under Xvfb: a press on Add(+) with 3 and 4 writes the sum"
  else
    cat "$out"
    fail "package: the installed program under Xvfb gave status $status"
  fi
  rm -f "$out"
}


mkdir -p "$dir"
check_cmake_install
build_deb
if [ -n "$deb" ]; then
  check_deb
  check_install
else
  skip "package checks, install, run and removal" "no package was built"
fi
finish

#!/usr/bin/env bash
# A newcomer's three commands on Debian: install the Debian packages that are
# missing, build into build/, then start the calculator ("run") or run every
# test ("test"); or build the web page into build-web/ and serve it ("web").
# See usage below.
set -uo pipefail

me=bootstrap.sh
usage() {
  cat <<'EOF'
Usage: bash scripts/bootstrap.sh [run|test|web]
Install the Debian packages that are missing, build into build/, then

  run     (the default) build the calculator alone and start it
  test    build everything and run every test: CTest in build/, CTest
          again in a Release build (build-release/) and in a build with
          the address and undefined-behaviour sanitizers (build-asan/),
          the web page's, s390x and i386 builds under qemu
          (scripts/check-architectures.sh), then scripts/extra-checks.sh;
          every stage runs, and a summary names what passed, failed and
          was skipped
  web     build the web page into build-web/ with emscripten instead, and
          serve it on a free local port, printed as a URL, until Ctrl-C
  --help  display this help and exit

The packages are installed with apt-get, as root or through sudo; without
either, the missing ones are named and nothing is installed.

Exit status: 0 when everything passed (for run: the calculator's status),
1 when a package the build needs could not be installed or a stage failed,
2 for a bad command line. Without emscripten, test skips the web page's
build and tests and says so in its summary.
EOF
}

mode=run
case "$#:${1-}" in
0:) ;;
1:run | 1:test | 1:web) mode=$1 ;;
1:--help) usage; exit 0 ;;
1:*)
  echo "$me: unknown command '$1'" >&2
  usage >&2
  exit 2
  ;;
*)
  echo "$me: one command at most, not: $*" >&2
  usage >&2
  exit 2
  ;;
esac

cd "$(dirname "$0")/.." || exit 1
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}

# What building and running need, then what the tests need besides.
run_packages=(cmake g++ make pkg-config libfltk1.3-dev libncurses-dev libpng-dev libmpfr-dev libatk1.0-dev libatk-bridge2.0-dev)
test_packages=(python3 python3-pytest python3-mpmath python3-pil libgtest-dev googletest libbenchmark-dev
               xvfb xdotool x11-utils x11-xserver-utils xauth libxtst-dev libxext-dev libxdamage-dev tmux python3-pyte xterm
               dbus-daemon at-spi2-core python3-pyatspi bash-completion
               clang libclang-rt-14-dev valgrind groff
               build-essential debhelper dpkg-dev file desktop-file-utils lintian devscripts appstream e2fsprogs
               qemu-user g++-s390x-linux-gnu g++-i686-linux-gnu)
packages=("${run_packages[@]}")
[ "$mode" = run ] || packages+=("${test_packages[@]}")
# The web page: what building it and what its browser tests need (GMP and
# MPFR for its accuracy report are built from Debian's sources: apt-get
# source, dpkg-source and the autotools).
web_packages=(cmake make emscripten python3 autoconf automake libtool dpkg-dev)
browser_packages=(chromium chromium-driver python3-selenium)
# The page's audit runs axe-core, which npm installs; Debian's npm unless an
# npm is there already (one that came with Node.js, which Debian's conflicts
# with).
command -v npm >/dev/null || browser_packages+=(npm)
[ "$mode" != web ] || packages=("${web_packages[@]}")
# How build-web/ is configured, by the web command and by the test command.
web_configure=(-DCMAKE_BUILD_TYPE=Release
               -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# shellcheck source=scripts/lib/packages.sh
source scripts/lib/packages.sh

# Installs the missing packages, or names them and ends with status 1.
install_packages() {
  if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
    echo "$me: no dpkg-query or apt-get here; install these Debian packages, or what your system calls them: ${packages[*]}" >&2
    exit 1
  fi
  local missing
  mapfile -t missing < <(missing_packages "${packages[@]}")
  [ ${#missing[@]} -gt 0 ] || return 0

  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "$me: these Debian packages are missing: ${missing[*]}" >&2
      echo "$me: install them as root (apt-get update && apt-get install --no-install-recommends ${missing[*]})," \
           "or install sudo, then run this again" >&2
      exit 1
    fi
    as_root=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  # The package lists may be absent (a fresh debootstrap) or stale. Nothing
  # here may read standard input: in run mode it is the calculator's.
  local apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600)
  if ! "${apt[@]}" update </dev/null ||
     ! "${apt[@]}" install -y --no-install-recommends "${missing[@]}" </dev/null; then
    echo "$me: could not install: ${missing[*]}" >&2
    echo "$me: as root: apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  mapfile -t missing < <(missing_packages "${packages[@]}")
  if [ ${#missing[@]} -gt 0 ]; then
    echo "$me: still not installed: ${missing[*]}" >&2
    exit 1
  fi
}

install_packages

if [ "$mode" = web ]; then
  cmake -S . -B build-web "${web_configure[@]}" && cmake --build build-web --parallel "$jobs" || exit 1
  exec python3 -u -m http.server 0 --bind 127.0.0.1 --directory build-web/page
fi

if [ "$mode" = run ]; then
  # Tests and benchmarks are left to their own detection (see CMakeLists.txt):
  # a build tree set up for the tests keeps them, and only the program is built.
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
    cmake --build build --parallel "$jobs" --target calculator || exit 1
  exec ./build/calculator
fi

# Test mode: every stage runs, even after another has failed, unless it
# needs what failed; the summary at the end names them all.
passed=() failed=() skipped=() not_run=()
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# stage NAME COMMAND...: runs COMMAND, its standard output also in $log.
stage() {
  local name=$1 status
  shift
  printf '\n== %s\n' "$name"
  "$@" | tee "$log"
  status=${PIPESTATUS[0]}
  if [ "$status" -eq 0 ]; then passed+=("$name"); else failed+=("$name"); fi
  return "$status"
}

# list WORD...: the words, separated by ", ".
list() { local out; printf -v out '%s, ' "$@"; echo "${out%, }"; }

# Reads "skipped: ..." lines from the standard input into skipped.
note_skips() {
  mapfile -t -O ${#skipped[@]} skipped
}

build_tree() {
  cmake -S . -B "$@" -DCALC_WITH_TESTS=ON && cmake --build "$1" --parallel "$jobs"
}

# build_and_test DIR NAME CMAKE-OPTION...
build_and_test() {
  local dir=$1 name=$2
  shift 2
  if stage "$name build" build_tree "$dir" "$@"; then
    # What CMake left out while configuring (tests it lists but disables).
    note_skips < <(sed -n 's/^-- \(skipped: .*\)/\1/p' "$log")
    stage "$name tests" ctest --test-dir "$dir" --output-on-failure -j"${CTEST_PARALLEL_LEVEL:-$jobs}"
    local tests
    mapfile -t tests < <(sed -n '/^The following tests did not run:/,/^$/ s/^[[:space:]]*[0-9]* - \(.*\)$/\1/p' "$log")
    [ ${#tests[@]} -eq 0 ] || skipped+=("skipped: $name tests: $(list "${tests[@]}"), listed but not run by CTest")
  else
    not_run+=("$name tests (the $name build failed)")
    return 1
  fi
}

build_and_test build main -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCALC_WITH_BENCH=ON
main_built=$?
build_and_test build-release release -DCMAKE_BUILD_TYPE=Release -DCALC_WITH_BENCH=OFF
build_and_test build-asan sanitizer -DCMAKE_BUILD_TYPE=Debug -DCALC_SANITIZE=ON -DCALC_WITH_BENCH=OFF

# axe-core for the page's audit, at the version its lock file pins, into
# build-web/axe/ (for the tests alone: the page itself loads nothing). npm
# takes what its cache holds without asking the registry again. Where it
# cannot install it, the audit says that it is skipped.
install_axe() {
  local into=build-web/axe
  if ! command -v npm >/dev/null; then
    echo "$me: no npm to install axe-core with; the page's audit will be skipped" >&2
    return
  fi
  mkdir -p "$into" && cp tests/web/axe/package.json tests/web/axe/package-lock.json "$into"/ &&
    (cd "$into" && npm ci --prefer-offline --no-audit --no-fund --loglevel=error </dev/null) ||
    echo "$me: could not install axe-core with npm into $into; the page's audit will be skipped" >&2
}

# The web page, when emscripten can be installed; its browser tests say
# themselves that they are skipped when the browser cannot be.
if (packages=("${web_packages[@]}") && install_packages); then
  (packages=("${browser_packages[@]}") && install_packages)
  install_axe
  build_and_test build-web web "${web_configure[@]}"
else
  skipped+=("skipped: web build and tests, emscripten could not be installed (Debian packages ${web_packages[*]})")
fi

# A 64-bit big-endian and a 32-bit architecture, cross-built and run under
# qemu; the others when asked (scripts/check-architectures.sh ARCH...).
stage "architectures" scripts/check-architectures.sh s390x i386
note_skips < <(sed -n 's/^skipped: /skipped: architectures: /p' "$log")

if [ "$main_built" -eq 0 ]; then
  stage "extra checks" scripts/extra-checks.sh
  note_skips < <(sed -n '/^== extra checks$/,$ s/^skipped: /skipped: extra checks: /p' "$log")
else
  not_run+=("extra checks (the main build failed)")
fi

printf '\n== summary\n'
[ ${#passed[@]} -eq 0 ] || echo "passed: $(list "${passed[@]}")"
for line in "${skipped[@]}"; do echo "$line"; done
for line in "${not_run[@]}"; do echo "not run: $line"; done
[ ${#failed[@]} -eq 0 ] || echo "failed: $(list "${failed[@]}")"
[ ${#failed[@]} -eq 0 ] && [ ${#not_run[@]} -eq 0 ]

#!/usr/bin/env bash
# Installs the Debian packages that are missing, builds, then either starts
# the calculator ("run") or runs every test ("test").
set -euo pipefail

mode=${1:-run}
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

packages=(cmake g++ make pkg-config libfltk1.3-dev libncurses-dev libgtest-dev libbenchmark-dev)
if [ "$mode" = test ]; then
  packages+=(python3 xvfb xdotool x11-utils xauth clang libclang-rt-14-dev valgrind dpkg-dev file desktop-file-utils)
  packages+=(x11-xserver-utils libxtst-dev)  # the window tests: xrdb, and presses through XTest
  packages+=(tmux xterm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"

case "$mode" in
run)
  exec ./build/calculator
  ;;
test)
  ctest --test-dir build --output-on-failure -j"$jobs"

  # The same suite built with the address and undefined-behaviour sanitizers.
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCALC_SANITIZE=ON -DCALC_WITH_BENCH=OFF
  cmake --build build-asan -j"$jobs"
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

  if [ -x scripts/extra-checks.sh ]; then
    scripts/extra-checks.sh
  fi
  ;;
*)
  echo "usage: $0 run|test" >&2
  exit 2
  ;;
esac

#!/usr/bin/env bash
# The calculator on Debian's release architectures: for each one named, a
# build with Debian's cross compiler (cmake/DebianCross.cmake) whose unit
# tests, identity proofs and case tables run under qemu-user, every program
# of the target's own instruction set; amd64, the build machine's, natively.
# Each must give the bytes the case tables hold, as on amd64.
#
# Usage: scripts/check-architectures.sh [--kits] [ARCH...]
#   ARCH    amd64 arm64 armel armhf i386 mips64el mipsel ppc64el s390x
#           (all nine when none is named)
#   --kits  also build the window and terminal kits for each architecture
#           but amd64, with Debian's packages of it unpacked into
#           build-arch/ARCH/root (nothing is installed)
#
# Builds go to build-arch/ARCH. Missing Debian packages (the cross compiler,
# qemu-user, GoogleTest's source) are installed as root or through sudo;
# without either, that architecture is skipped with the reason. On i386 the
# program must also refuse a processor without SSE2 (qemu's Pentium III).
# The summary gives each architecture's result and time; the status is 0
# when all passed, 1 when any failed, 77 when none could be tried.
source "$(dirname "$0")/lib/check.sh"

usage() { sed -n '8,13p' "$0" | sed 's/^# \{0,1\}//'; }

all=(amd64 arm64 armel armhf i386 mips64el mipsel ppc64el s390x)
kits=no
arches=()
for arg in "$@"; do
  case "$arg" in
  --kits) kits=yes ;;
  --help) usage; exit 0 ;;
  *)
    if [[ " ${all[*]} " != *" $arg "* ]]; then
      echo "check-architectures.sh: no architecture '$arg'" >&2
      usage >&2
      exit 2
    fi
    arches+=("$arg")
    ;;
  esac
done
[ ${#arches[@]} -gt 0 ] || arches=("${all[@]}")
ctest_jobs=${CTEST_PARALLEL_LEVEL:-$jobs}

# The tests that cannot run under one architecture's emulator, and why:
# ctest leaves them out, and the summary names them.
declare -A emulator_cannot=(
  [i386]="ConsoleOutput.ToAFullDevice|its death test forks, and a forked child of a dynamically linked program hangs under qemu-i386 7.2 (a fork alone does)"
)

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo -n)

source scripts/lib/packages.sh

# need_packages WHAT PACKAGE...: installs those missing; false, with a skip, when
# they cannot be.
need_packages() {
  local what=$1 need
  shift
  mapfile -t need < <(missing_packages "$@")
  [ ${#need[@]} -gt 0 ] || return 0
  if [ ${#as_root[@]} -gt 0 ] && ! sudo -n true 2>/dev/null; then
    skip "$what" "Debian packages ${need[*]} are not installed, and installing them needs root or sudo"
    return 1
  fi
  echo "Installing: ${need[*]}"
  if ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=900 \
         install -y --no-install-recommends "${need[@]}" </dev/null >"$out/apt.log" 2>&1; then
    tail -n 20 "$out/apt.log"
    skip "$what" "Debian packages ${need[*]} could not be installed"
    return 1
  fi
}

gnu_type() { dpkg-architecture -a"$1" -qDEB_HOST_GNU_TYPE 2>/dev/null; }

# The window and terminal kits for ARCH, built against Debian's packages of
# that architecture (libfltk1.3-dev:ARCH and the rest), which apt fetches
# with package lists of its own and which are unpacked into DIR/root: the
# machine's dpkg and packages are left as they are. The C library and the
# C++ runtime stay the cross compiler's (the ARCH-cross packages).
kits_for() {
  local arch=$1 dir=$2
  shift 2
  local configure=("$@") apt_dir=$dir/apt root=$dir/root
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/debs"
  # apt as on a machine of that architecture with nothing installed, so
  # that none of this machine's packages and versions come into it.
  local apt=(apt-get -q -o APT::Architecture="$arch" -o APT::Architectures::="$arch"
             -o Dir::State::Lists="$PWD/$apt_dir/lists" -o Dir::Cache="$PWD/$apt_dir/cache"
             -o Dir::State::status=/dev/null -o Debug::NoLocking=1)
  local wanted=() cross
  if "${apt[@]}" update >"$out/apt.log" 2>&1; then
    mapfile -t wanted < <("${apt[@]}" install -s --no-install-recommends libfltk1.3-dev libncurses-dev libpng-dev \
        2>>"$out/apt.log" | sed -nE 's/^Inst ([^ ]+) \(([^ ]+) .*/\1=\2/p')
  fi
  if [ ${#wanted[@]} -eq 0 ]; then
    tail -n 20 "$out/apt.log"
    skip "$arch: the kits" "apt could not name the packages of $arch they need"
    return
  fi
  if ! (cd "$apt_dir/debs" && "${apt[@]}" download "${wanted[@]}") >>"$out/apt.log" 2>&1; then
    tail -n 20 "$out/apt.log"
    skip "$arch: the kits" "apt could not download the packages of $arch they need"
    return
  fi
  cross=" $(dpkg-query -W -f '${Package}\n' "*-$arch-cross" | sed "s/-$arch-cross\$//" | tr '\n' ' ') "
  rm -rf "$root"
  mkdir -p "$root"
  local deb
  for deb in "$apt_dir"/debs/*.deb; do
    [[ "$cross" == *" $(dpkg-deb -f "$deb" Package) "* ]] || dpkg-deb -x "$deb" "$root"
  done
  # A build of its own: the link flags for the unpacked libraries are set
  # when a build is first configured.
  if ! cmake -S . -B "$dir/kits" "${configure[@]}" -DCALC_WITH_TESTS=OFF -DCALC_CROSS_ROOT="$PWD/$root" \
         >"$out/configure-kits.log" 2>&1 ||
     ! cmake --build "$dir/kits" --parallel "$jobs" --target kit_window kit_terminal >"$out/build-kits.log" 2>&1; then
    tail -n 30 "$out/configure-kits.log" "$out/build-kits.log"
    fail "$arch: the kits do not build (logs in $out)"
    return
  fi
  local module machine
  machine=$(readelf -h "$dir/calculator-scripted" | sed -n 's/^ *Machine: *//p')
  for module in window terminal; do
    if [ "$(readelf -h "$dir/kits/kits/$module.so" 2>/dev/null | sed -n 's/^ *Machine: *//p')" != "$machine" ]; then
      fail "$arch: kits/$module.so is not built for $machine"
      return
    fi
  done
  pass "$arch: the window and terminal kits build ($machine, with ${#wanted[@]} packages of $arch)"
}

# The refusal of a processor without SSE2, on the i386 build.
refuses_without_sse2() {
  local dir=$1 status
  printf '2\n3\n' | KEYPAD_CLICK=450,150 qemu-i386 -cpu pentium3 -L /usr/i686-linux-gnu "$dir/calculator-scripted" \
    >"$out/pentium3.out" 2>"$out/pentium3.err"
  status=$?
  local want="calculator: this processor has no SSE2, which this build of the calculator needs"
  if [ "$status" -eq 1 ] && [ ! -s "$out/pentium3.out" ] && [ "$(cat "$out/pentium3.err")" = "$want" ]; then
    pass "i386: a Pentium III (no SSE2) is refused with one line and status 1"
  else
    fail "i386: on a Pentium III: status $status, stdout $(head -c 200 "$out/pentium3.out" | od -c | head -3), stderr $(cat "$out/pentium3.err")"
  fi
}

results=()
check_arch() {
  local arch=$1 dir=build-arch/$1 start=$SECONDS gnu=""
  note "$arch"
  out=$dir/logs
  mkdir -p "$out"
  local configure=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2 -DCALC_WITH_TESTS=ON -DCALC_WITH_BENCH=OFF)
  if [ "$arch" != amd64 ]; then
    gnu=$(gnu_type "$arch")
    need_packages "$arch" "g++-$gnu" qemu-user googletest dpkg-dev || { results+=("$arch: skipped"); return; }
    configure+=(-DCMAKE_TOOLCHAIN_FILE=cmake/DebianCross.cmake -DCALC_DEBIAN_ARCH="$arch")
  elif [ "$(dpkg --print-architecture)" != amd64 ]; then
    skip "amd64" "this machine is $(dpkg --print-architecture), and amd64 is tried natively only"
    results+=("$arch: skipped")
    return
  fi
  # What the check runs, and nothing else: the unit tests (the proofs among
  # them), the tests' program and the keypad table its case tables read.
  if ! cmake -S . -B "$dir" "${configure[@]}" >"$out/configure.log" 2>&1 ||
     ! cmake --build "$dir" --parallel "$jobs" --target unit_tests calculator-scripted keypad_tsv >"$out/build.log" 2>&1; then
    tail -n 40 "$out/configure.log" "$out/build.log"
    fail "$arch: the build failed (logs in $out)"
    results+=("$arch: failed to build, $((SECONDS - start)) s")
    return
  fi
  local exclude=() cannot=${emulator_cannot[$arch]-}
  if [ -n "$cannot" ]; then
    exclude=(-E "^(${cannot%%|*})\$")
    skip "$arch: ${cannot%%|*}" "${cannot#*|}"
  fi
  # Natively, the build holds every test; these are the two kinds tried here.
  if ctest --test-dir "$dir" --output-on-failure -j"$ctest_jobs" -L '^(unit|runs)$' "${exclude[@]}" >"$out/ctest.log" 2>&1; then
    pass "$arch: $(grep -E '^[0-9]+% tests passed' "$out/ctest.log")"
    [ "$arch" != i386 ] || refuses_without_sse2 "$dir"
    results+=("$arch: passed, $((SECONDS - start)) s")
  else
    sed -n '/tests passed/,$p' "$out/ctest.log"
    grep -B2 -A25 -E '(Failed|Timeout) *$|\*\*\*Failed' "$out/ctest.log" | head -n 150
    fail "$arch: tests failed (log in $out/ctest.log)"
    results+=("$arch: failed, $((SECONDS - start)) s")
  fi
  if [ "$kits" = yes ] && [ "$arch" != amd64 ]; then
    kits_for "$arch" "$dir" "${configure[@]}"
  fi
}

for arch in "${arches[@]}"; do
  check_arch "$arch"
done

note "architectures"
for line in "${results[@]}"; do echo "$line"; done
finish

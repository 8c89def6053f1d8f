#!/usr/bin/env bash
# The Debian package and the web page are the same bytes however and
# wherever they are built: built again from a copy of the tree in another
# folder, of another name and depth, with another locale, umask and time
# zone, they are compared file by file with the first build (diffoscope,
# where it is installed, shows a difference).
#
#   scripts/check-reproducible.sh          the second build against the
#                                          first the test command already
#                                          made (build-pkg/deb/*.deb of
#                                          check-package.sh, build-web/page),
#                                          or against a first build of its
#                                          own, made beside it, where those
#                                          are missing or older than a file
#                                          of the tree
#   scripts/check-reproducible.sh --full   two builds of its own, one after
#                                          the other: the second besides a
#                                          year later by the clock (faketime)
#                                          and, as root, as another user
#                                          (nobody)
#
# Every build takes its time stamps from SOURCE_DATE_EPOCH, the date of the
# newest entry of debian/changelog, as Debian's builds do. The builds of its
# own are made in build-repro/; on a difference the diffoscope report is left
# in build-repro/diffoscope-*.txt. The package is built with
# dpkg-buildpackage (binary packages only), the page as the test command
# builds build-web/ (emscripten, Release) but for its own targets alone.
source "$(dirname "$0")/lib/check.sh"

usage() { echo "usage: $0 [--full]" >&2; exit 2; }
full=""
case "$#:${1-}" in
0:) ;;
1:--full) full=yes ;;
*) usage ;;
esac

dir=$PWD/build-repro
version=$(sed -n '1s/^calculator (\([^)]*\)).*/\1/p' debian/changelog)
if command -v dpkg-parsechangelog >/dev/null; then
  SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -STimestamp)
else
  SOURCE_DATE_EPOCH=$(date -d "$(sed -n 's/^ -- .*>  //p' debian/changelog | head -1)" +%s)
fi
export SOURCE_DATE_EPOCH
# The web page is configured as scripts/bootstrap.sh configures build-web/.
web_configure=(-DCMAKE_BUILD_TYPE=Release -DCALC_WITH_TESTS=ON
               -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
# The copies: the first short, the second deeper and with another name.
first=$dir/a
second=$dir/second-copy/of/the/tree

# The second build's differences from the first, beside the folder. The
# locale must exist here to make a difference.
second_locale=C.UTF-8
for candidate in fr_FR.UTF-8 de_DE.UTF-8 en_GB.UTF-8; do
  if locale -a 2>/dev/null | grep -qix "${candidate/UTF-8/utf8}"; then second_locale=$candidate; break; fi
done
second_env=(env LANG="$second_locale" LC_ALL="$second_locale" LANGUAGE=fr TZ=Pacific/Kiritimati)
first_env=(env LANG=C LC_ALL=C LANGUAGE= TZ=UTC)
second_umask=0002 first_umask=0022
second_as=()
if [ -n "$full" ]; then
  if command -v faketime >/dev/null; then
    second_env=(faketime -f '+400d' "${second_env[@]}")
  else
    skip "a build at another time" "faketime is not installed (Debian package faketime)"
  fi
  if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
    second_as=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
    second_env+=(HOME="$dir/home" USER=nobody LOGNAME=nobody)
  else
    skip "a build as another user" "only root can build as another user here"
  fi
fi

# copy_tree TO: the tree as it stands (not its builds nor git's files).
copy_tree() {
  rm -rf "$1"
  mkdir -p "$1"
  tar --exclude-vcs --exclude='./build*' --exclude=__pycache__ -cf - . | tar -xf - -C "$1"
}

# build COPY deb|page: the .deb files in COPY/deb/, or the page in
# COPY/page/, built from COPY/calculator-VERSION; the log in COPY/WHAT.log.
build() {
  local copy=$1 what=$2 tree=$1/calculator-$version
  if [ "$what" = deb ]; then
    { (cd "$tree" && dpkg-buildpackage -b -us -uc -j"$build_jobs") &&
      mkdir -p "$copy/deb" && mv "$copy"/*.deb "$copy/deb/"; } >"$copy/deb.log" 2>&1
  else
    { cmake -S "$tree" -B "$copy/web" "${web_configure[@]}" &&
      cmake --build "$copy/web" --parallel "$build_jobs" --target calculator web_page &&
      cp -r "$copy/web/page" "$copy/page"; } >"$copy/page.log" 2>&1
  fi
}

# build_as ENV-AND-USER... -- UMASK COPY WHAT...: the copy made and each WHAT
# built in it, one after the other, with that umask, user and environment.
build_as() {
  local args=()
  while [ "$1" != -- ]; do args+=("$1"); shift; done
  shift
  "${args[@]}" bash -c 'umask "$1"; source "$2"; copy=$3; shift 3
                        mkdir -p "$copy" && copy_tree "$copy/calculator-$version" || exit 1
                        for what; do build "$copy" "$what" || exit 1; done' \
    build "$1" "$dir/functions.sh" "${@:2}"
}

# fresh PATH: PATH exists and no file of the tree is newer.
fresh() {
  [ -e "$1" ] && [ -z "$(find . -path './build*' -prune -o -path ./.git -prune -o -type f -newer "$1" -print -quit)" ]
}

note "Reproducible builds of the Debian package and the web page"
if ! command -v dpkg-buildpackage >/dev/null || ! command -v dh >/dev/null; then
  skip "reproducible package and page" "dpkg-buildpackage or dh is not installed (Debian packages dpkg-dev, debhelper)"
  finish
fi
if ! unmet=$(dpkg-checkbuilddeps 2>&1); then
  skip "reproducible package and page" "the package's build dependencies are not installed (${unmet##*: })"
  finish
fi
whats=(deb page)
if ! command -v emcc >/dev/null || [ ! -e "${web_configure[2]#*=}" ]; then
  skip "reproducible web page" "emscripten is not installed (Debian package emscripten)"
  whats=(deb)
fi

# The first build: the test command's where it is there and fresh.
first_deb=$first/deb first_page=$first/page own=()
if [ -z "$full" ]; then
  mapfile -t made < <(ls build-pkg/deb/calculator*_"$version"_*.deb 2>/dev/null)
  if [ ${#made[@]} -gt 0 ] && fresh "${made[0]}"; then
    first_deb=build-pkg/deb
  else
    own+=(deb)
  fi
  if [ "${whats[*]}" = "deb page" ]; then
    if fresh build-web/page/calculator.wasm; then first_page=build-web/page; else own+=(page); fi
  fi
else
  own=("${whats[@]}")
fi

rm -rf "$dir"
mkdir -p "$dir/home"
# Half the jobs each when two build at once.
if [ -n "$full" ] || [ ${#own[@]} -eq 0 ]; then build_jobs=$jobs; else build_jobs=$(((jobs + 1) / 2)); fi
{
  declare -p version build_jobs web_configure
  declare -f copy_tree build
} >"$dir/functions.sh"
# Another user builds in folders of its own.
if [ ${#second_as[@]} -gt 0 ]; then
  mkdir -p "$second"
  chown -R nobody "$dir/home" "$dir/second-copy"
  chmod a+rx "$dir" "$dir/functions.sh"
fi
echo "SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"
[ "$first_deb" = "$first/deb" ] || echo "first build of the package: check-package.sh's, in $first_deb"
[ "$first_page" = "$first/page" ] || echo "first build of the page: build-web/'s, in $first_page"
[ ${#own[@]} -eq 0 ] || echo "first build of ${own[*]}: in $first"
echo "second build: ${whats[*]} in $second, LC_ALL=$second_locale, umask $second_umask, TZ=Pacific/Kiritimati${full:+, after the first}${second_as:+, as nobody}"
start=$(date +%s)
first_status=0 second_status=0
if [ -n "$full" ]; then
  build_as "${first_env[@]}" -- "$first_umask" "$first" "${own[@]}" || first_status=1
  build_as "${second_as[@]}" "${second_env[@]}" -- "$second_umask" "$second" "${whats[@]}" || second_status=1
else
  first_pid=""
  if [ ${#own[@]} -gt 0 ]; then
    build_as "${first_env[@]}" -- "$first_umask" "$first" "${own[@]}" &
    first_pid=$!
  fi
  build_as "${second_env[@]}" -- "$second_umask" "$second" "${whats[@]}" || second_status=1
  [ -z "$first_pid" ] || wait "$first_pid" || first_status=1
fi
echo "built in $(($(date +%s) - start)) s"
for copy in "$first:$first_status" "$second:$second_status"; do
  if [ "${copy##*:}" -ne 0 ]; then
    tail -n 30 "${copy%:*}"/*.log
    fail "reproducible: a build in ${copy%:*} fails (logs in ${copy%:*}/*.log)"
  fi
done
[ "$check_failures" -eq 0 ] || finish

# same WHAT A B: the files A and B (or every file of the folders) are the
# same bytes.
same() {
  local what=$1 a=$2 b=$3 report
  if diff -r -q "$a" "$b" >/dev/null 2>&1; then
    pass "$what: the same bytes in both builds"
    return
  fi
  fail "reproducible: $what differs between $a and $b"
  diff -r -q "$a" "$b" | head -20
  if command -v diffoscope >/dev/null; then
    report=$dir/diffoscope-$(basename "$b").txt
    diffoscope --text "$report" --exclude-directory-metadata=recursive "$a" "$b" >/dev/null 2>&1
    head -n 60 "$report"
    echo "(the whole report: $report)"
  else
    skip "diffoscope's report" "diffoscope is not installed (Debian package diffoscope-minimal)"
  fi
}

for deb in "$second"/deb/*.deb; do
  name=$(basename "$deb")
  if [ -e "$first_deb/$name" ]; then
    same "$name" "$first_deb/$name" "$deb"
  else
    fail "reproducible: $name is built the second time only"
  fi
done
for deb in "$first_deb"/*.deb; do
  [ -e "$second/deb/$(basename "$deb")" ] || fail "reproducible: $(basename "$deb") is built the first time only"
done
# The test command's page also holds the accuracy reference, fetched only
# when asked for, which the second build leaves out (it would need GMP and
# MPFR built again): the files compared are those the second build made.
if [ "${whats[*]}" = "deb page" ] && [ "$first_page" != "$first/page" ]; then
  rm -rf "$dir/first-page" && mkdir -p "$dir/first-page"
  for f in "$second"/page/*; do
    [ ! -e "$first_page/${f##*/}" ] || cp -p "$first_page/${f##*/}" "$dir/first-page/"
  done
  first_page=$dir/first-page
fi
[ "${whats[*]}" != "deb page" ] || same "the web page ($(cd "$second/page" && ls | paste -sd' '))" "$first_page" "$second/page"
finish

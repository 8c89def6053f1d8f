#!/usr/bin/env bash
# Tries one of the README's commands the way a newcomer meets it: on a bare
# Debian 12 (debootstrap --variant=minbase bookworm), in a fresh clone, as
# root, as a user with sudo or as a user without it. Needs root on this
# machine (debootstrap, mount, chroot); see usage below.
set -uo pipefail

me=try-bare-debian.sh
usage() {
  cat <<'EOF'
Usage: scripts/try-bare-debian.sh [OPTION]... run|test|install|package
Make a minimal Debian 12 tree, clone this repository into it and run, in a
chroot, the README's

  run      bash scripts/bootstrap.sh run, with "3", "4" on standard input and,
           when Xvfb and xdotool are installed here, a private display on
           which "Add(+)" is pressed: it passes when it writes the sum
  test     bash scripts/bootstrap.sh test, with no standard input and no
           display, as CI runs it
  install  the commands of the Installing section, line by line, as written
           (as root, without their "sudo"), answering "y" to questions
  package  the same for the commands of the section The Debian package

  --as WHO      root (the default); sudo: a user with sudo that needs no
                password; user: a user without sudo (sudo not installed),
                who must be told which packages to install
  --commit REV  the commit to clone (default: HEAD)
  --times N     run the command N times in a row in the same tree (default 2)
  --keep DIR    make the tree in DIR and keep it (default: a temporary
                directory, removed afterwards)
  --logs DIR    write each run's output to DIR/run-N.log (default: a new
                directory under /tmp, named at the end)
  --help        display this help and exit

Environment: MIRROR (default http://deb.debian.org/debian) and
SECURITY_MIRROR (default http://deb.debian.org/debian-security) for the
tree's apt sources; BARE_CACHE (default /var/cache/calculator-bare), where
the debootstrap tree is kept as a tarball for the next try (delete it to
start over); KEYPAD_TABLE (default build/keypad.tsv here) for where
"Add(+)" is; CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL are passed
on to the command.

The tree gets its own /proc, a read-only /sys, a private /dev/pts and
/dev/shm, all in a mount namespace of its own, unmounted at the end.
Each run also says what it cost: the packages it installed, how much the
tree grew (the clone apart, apt's cache of downloaded packages counted
separately) and the size of the builds in the clone.
Exit status: 0 when every run did what it should (for --as user: status 1
naming the missing packages, with nothing installed or built), 1 when one
did not, 2 for a bad command line.
EOF
}

bad_usage() {
  echo "$me: $*" >&2
  echo "Try '$0 --help' for more information." >&2
  exit 2
}

as=root commit=HEAD times=2 keep="" logs="" command=""
while [ $# -gt 0 ]; do
  case "$1" in
  --help) usage; exit 0 ;;
  --as | --commit | --times | --keep | --logs)
    [ $# -ge 2 ] || bad_usage "option '$1' needs a value"
    case "$1" in
    --as) as=$2 ;;
    --commit) commit=$2 ;;
    --times) times=$2 ;;
    --keep) keep=$2 ;;
    --logs) logs=$2 ;;
    esac
    shift 2
    ;;
  run | test | install | package)
    [ -z "$command" ] || bad_usage "one command at most"
    command=$1
    shift
    ;;
  *) bad_usage "unknown argument '$1'" ;;
  esac
done
[ -n "$command" ] || bad_usage "no command given (run, test, install or package)"
case "$as" in root | sudo | user) ;; *) bad_usage "--as takes root, sudo or user, not '$as'" ;; esac
[[ "$times" =~ ^[1-9][0-9]*$ ]] || bad_usage "--times takes a positive count, not '$times'"
if { [ "$command" = install ] || [ "$command" = package ]; } && [ "$as" = user ]; then
  bad_usage "$command needs root or sudo"
fi

repo=$(cd "$(dirname "$0")/.." && pwd)
mirror=${MIRROR:-http://deb.debian.org/debian}
security_mirror=${SECURITY_MIRROR:-http://deb.debian.org/debian-security}
cache=${BARE_CACHE:-/var/cache/calculator-bare}
keypad_table=${KEYPAD_TABLE:-$repo/build/keypad.tsv}

fail() { echo "$me: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, mount, chroot)"
for tool in debootstrap unshare chroot git; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
rev=$(git -C "$repo" rev-parse --verify --quiet "$commit^{commit}") || fail "no commit '$commit' in $repo"

# ---- Inside the private mount namespace (the script runs itself there). ----
# Both halves are functions, read whole before they run: editing or checking
# out this file while a try runs does not change the try.
inside() {
  tree=$TRY_BARE_TREE
  mounts=()
  # shellcheck disable=SC2317  # run by the trap
  cleanup() {
    # Whatever the runs left running in the tree, then the mounts.
    local pid m
    for pid in /proc/[0-9]*; do
      pid=${pid#/proc/}
      [ "$(readlink "/proc/$pid/root" 2>/dev/null)" != "$tree" ] || kill -KILL "$pid" 2>/dev/null
    done
    for ((m = ${#mounts[@]} - 1; m >= 0; m--)); do
      umount "${mounts[m]}" 2>/dev/null || umount -l "${mounts[m]}"
    done
  }
  trap cleanup EXIT
  mount_in_tree() { # TYPE OPTIONS DIR
    mount -t "$1" -o "$2" "$1" "$tree/$3" || fail "cannot mount $1 on $tree/$3"
    mounts+=("$tree/$3")
  }
  mount_in_tree proc nosuid,nodev,noexec proc
  mount_in_tree sysfs ro,nosuid,nodev,noexec sys
  mount_in_tree devpts newinstance,ptmxmode=0666,mode=0620,gid=5 dev/pts
  mount_in_tree tmpfs mode=1777,nosuid,nodev dev/shm

  root_path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
  in_tree() { chroot "$tree" /usr/bin/env -i PATH=$root_path HOME=/root USER=root LOGNAME=root SHELL=/bin/bash "$@"; }
  in_tree_apt() {
    in_tree DEBIAN_FRONTEND=noninteractive apt-get -q "$@" </dev/null >>"$logs/setup.log" 2>&1
  }

  # Who runs the command, and where the clone goes.
  home=/root user=root
  if [ "$as" != root ]; then
    user=newcomer home=/home/newcomer
    in_tree useradd --create-home --shell /bin/bash "$user" || fail "useradd"
  fi
  if [ "$as" = sudo ]; then
    echo "installing sudo in the tree (setup.log)"
    { in_tree_apt update && in_tree_apt install -y --no-install-recommends sudo; } || fail "cannot install sudo in the tree"
    echo "$user ALL=(ALL:ALL) NOPASSWD: ALL" >"$tree/etc/sudoers.d/$user"
    chmod 0440 "$tree/etc/sudoers.d/$user"
  fi
  clone=$home/calculator
  { git clone -q --no-checkout "$repo" "$tree$clone" && git -C "$tree$clone" checkout -q --detach "$rev"; } ||
    fail "cannot clone $repo at $rev"
  uid=$(in_tree id -u "$user") gid=$(in_tree id -g "$user")
  chown -R "$uid:$gid" "$tree$clone"

  # as_user COMMAND: runs a shell command line in the clone, as the user,
  # with the environment of a login; 100 minutes at most (CI allows 90).
  as_user() {
    local env=(HOME="$home" USER="$user" LOGNAME="$user" SHELL=/bin/bash)
    local var
    for var in DISPLAY CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL; do
      [ -z "${!var:-}" ] || env+=("$var=${!var}")
    done
    if [ "$user" = root ]; then
      timeout -k 1m 100m chroot "$tree" /usr/bin/env -i PATH=$root_path "${env[@]}" bash -c "cd ~ && cd calculator && $1"
    else
      timeout -k 1m 100m chroot --userspec="$uid:$gid" "$tree" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin "${env[@]}" \
        bash -c "cd ~ && cd calculator && $1"
    fi
  }

  # A section of the README (its "## " title): the lines of its sh blocks,
  # comments off; as root, without their sudo.
  section_lines() {
    awk -v title="$1" '/^## /{ section = ($0 == title) }
         section && /^```/ { block = !block; next }
         section && block' "$tree$clone/README.md" |
      sed 's/[[:space:]]\+#.*$//; /^[[:space:]]*$/d' |
      if [ "$user" = root ]; then sed -E 's/(^|&& |; )sudo /\1/g'; else cat; fi
  }

  # What the runs cost: packages installed, the tree's growth without the
  # clone, apt's cache of downloaded packages, the builds in the clone.
  count_packages() { in_tree dpkg-query -W -f='${db:Status-Abbrev}\n' | grep -c '^ii'; }
  megabytes() { du -smx "$@" 2>/dev/null | awk '{ total += $1 } END { print total + 0 }'; }
  tree_megabytes() { echo $(($(megabytes "$tree") - $(megabytes "$tree$clone") - $(megabytes "$tree/var/cache/apt/archives"))); }
  packages_before=$(count_packages) size_before=$(tree_megabytes)
  costs() {
    local builds=() names="" b
    for b in "$tree$clone"/build*/; do
      [ -d "$b" ] || continue
      builds+=("$b")
      b=${b%/}
      names+="${names:+, }${b##*/}"
    done
    echo "cost so far: $(($(count_packages) - packages_before)) packages installed," \
         "the tree $(($(tree_megabytes) - size_before)) MB larger (the clone apart)," \
         "apt's cache $(megabytes "$tree/var/cache/apt/archives") MB," \
         "builds in the clone $([ ${#builds[@]} -eq 0 ] && echo "0 MB" || echo "$(megabytes "${builds[@]}") MB ($names)")"
  }

  # run_once N: one run of the command; its verdict is the status.
  run_once() {
    local log=$logs/run-$1.log status
    local started=$SECONDS
    case "$command" in
    run) run_with_press "$log"; status=$? ;;
    test)
      as_user "bash scripts/bootstrap.sh test" </dev/null >"$log" 2>&1
      status=$?
      echo "status $status; the summary:"
      sed -n '/^== summary$/,$p' "$log" | tail -n +2 | sed 's/^/  /'
      # On a fresh machine, as root, the test mode installs all it needs: a
      # part skipped for a missing tool is a failure here. (What the machine
      # itself cannot do, such as control-flow marks Debian 12's start files
      # lack, stays a skip.)
      if [ "$as" = root ] && [ "$status" -eq 0 ] &&
         sed -n '/^== summary$/,$p' "$log" | grep '^skipped: ' | grep -qiE 'not installed|not found|missing'; then
        echo "parts skipped for a missing tool, as root on a fresh machine"
        status=1
      fi
      ;;
    install | package)
      local lines title
      title=$([ "$command" = install ] && echo "## Installing" || echo "## The Debian package")
      lines=$(section_lines "$title")
      [ -n "$lines" ] || { echo "no sh block in the README's section '$title'"; return 1; }
      printf 'the section %s:\n%s\n' "${title#\#\# }" "$lines" | sed '2,$s/^/  /'
      # set -e: the first command that fails ends it; -x shows each.
      yes | as_user "set -ex; $lines" >"$log" 2>&1
      status=${PIPESTATUS[1]}
      echo "status $status"
      ;;
    esac
    echo "run $1: $((SECONDS - started)) s, log in $log"
    costs
    if [ "$as" = user ]; then
      # Told what to install; nothing installed, nothing built.
      if [ "$status" -eq 1 ] && grep -q "install them as root" "$log" && ! in_tree dpkg-query -W cmake >/dev/null 2>&1 &&
         [ ! -e "$tree$clone/build" ]; then
        sed 's/^/  /' "$log"
        return 0
      fi
      echo "expected status 1, the packages named and nothing installed or built; got status $status:"
      tail -20 "$log"
      return 1
    fi
    [ "$status" -eq 0 ] || { tail -40 "$log"; return 1; }
  }

  # The run command, with a display when one can be had: the calculator in
  # the tree reaches this machine's Xvfb through its abstract socket.
  run_with_press() {
    local log=$1 status
    if [ "$as" = user ] || ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null || ! command -v xdpyinfo >/dev/null; then
      [ "$as" = user ] || echo "skipped: pressing Add(+), Xvfb, xdotool or xdpyinfo is not installed on this machine"
      printf '3\n4\n' | as_user "bash scripts/bootstrap.sh run" >"$log" 2>&1
      status=$?
      [ "$as" = user ] && return "$status"
      echo "status $status, as expected with no display: $(tail -1 "$log")"
      [ "$status" -eq 1 ] && [ -x "$tree$clone/build/calculator" ] && tail -1 "$log" | grep -q "^calculator: "
      return
    fi
    local x y
    read -r x y < <(awk -F'\t' '$1 == "Add(+)" { print $2, $3 }' "$keypad_table" 2>/dev/null)
    [ -n "${y:-}" ] || fail "no Add(+) in $keypad_table (build the keypad table here first: cmake --build build --target keypad_tsv)"
    # shellcheck source=scripts/lib/xvfb.sh
    source "$repo/scripts/lib/xvfb.sh"
    start_xvfb 800x900x24 || return 1
    printf '3\n4\n' | DISPLAY=$XVFB_DISPLAY as_user "bash scripts/bootstrap.sh run" >"$log" 2>&1 &
    local pid=$! win=""
    # Waits for the keypad as long as installing and building take, then
    # presses until the press is taken (one made before the keypad waits for
    # it does not count) and the calculator ends.
    while kill -0 "$pid" 2>/dev/null; do
      [ -n "$win" ] || win=$(DISPLAY=$XVFB_DISPLAY xdotool search --name '^Calculator$' 2>/dev/null | head -1)
      [ -z "$win" ] || DISPLAY=$XVFB_DISPLAY xdotool mousemove --window "$win" "$x" "$y" click 1 >/dev/null 2>&1
      sleep 0.2
    done
    wait "$pid"
    status=$?
    stop_xvfb
    local sum
    sum=$(printf 'Enter first number\nEnter second number\nSum is7')
    if [ "$status" -eq 0 ] && [ "$(tail -3 "$log")" = "$sum" ]; then
      echo "status 0; Add(+) pressed on the keypad, with 3 and 4 it wrote: $(tail -3 "$log" | paste -sd'|')"
      return 0
    fi
    echo "status $status; expected the sum after a press on Add(+)"
    return 1
  }

  verdict=0
  for ((i = 1; i <= times; i++)); do
    printf '\n== %s, as %s, run %d of %d\n' "$command" "$as" "$i" "$times"
    run_once "$i" || verdict=1
  done
  exit "$verdict"
}

# ---- Outside: the tree, the namespace, the clean-up. ----
outside() {
  if [ -z "$logs" ]; then
    logs=$(mktemp -d /tmp/try-bare-debian.XXXXXX)
  else
    mkdir -p "$logs" || fail "cannot make $logs"
  fi
  logs=$(cd "$logs" && pwd)

  arch=$(dpkg --print-architecture)
  tarball=$cache/bookworm-minbase-$arch.tar.gz
  if [ ! -s "$tarball" ]; then
    echo "making the bare tree with debootstrap (once; kept in $tarball)"
    mkdir -p "$cache" || fail "cannot make $cache"
    fresh=$(mktemp -d "$cache/tree.XXXXXX")
    chmod 0755 "$fresh"
    if ! debootstrap --variant=minbase bookworm "$fresh" "$mirror" >"$logs/debootstrap.log" 2>&1 ||
       ! tar -C "$fresh" --numeric-owner -czf "$tarball.part" .; then
      rm -rf --one-file-system "$fresh" "$tarball.part"
      tail -20 "$logs/debootstrap.log"
      fail "debootstrap failed (log in $logs/debootstrap.log)"
    fi
    rm -rf --one-file-system "$fresh"
    mv "$tarball.part" "$tarball"
  fi

  if [ -n "$keep" ]; then
    [ ! -e "$keep" ] || [ -z "$(ls -A "$keep")" ] || fail "$keep is not empty"
    mkdir -p "$keep" || fail "cannot make $keep"
    tree=$(cd "$keep" && pwd)
  else
    tree=$(mktemp -d /var/tmp/bare-debian.XXXXXX)
    # Nothing is mounted here out of the namespace, so this removes only the tree.
    trap 'rm -rf --one-file-system "$tree"' EXIT
  fi
  tar -C "$tree" --numeric-owner -xzf "$tarball" || fail "cannot unpack $tarball"
  chmod 0755 "$tree"

  # What a Debian 12 installation has and debootstrap leaves out: the updates
  # and security sources, a host name that resolves (sudo asks), DNS.
  cat >"$tree/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security_mirror bookworm-security main
EOF
  name=$(cat /proc/sys/kernel/hostname)
  printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n' "$name" >"$tree/etc/hosts"
  echo "$name" >"$tree/etc/hostname"
  cp -L /etc/resolv.conf "$tree/etc/resolv.conf"

  echo "tree $tree ($([ -n "$keep" ] && echo kept || echo "removed afterwards")), commit $rev, logs in $logs"
  TRY_BARE_TREE=$tree unshare --mount --propagation private -- \
    "$0" --as "$as" --commit "$rev" --times "$times" --logs "$logs" "$command"
  status=$?
  printf '\n%s: %s as %s, %d run(s): %s; logs in %s\n' "$me" "$command" "$as" "$times" \
    "$([ "$status" -eq 0 ] && echo passed || echo FAILED)" "$logs"
  exit "$status"
}

if [ -n "${TRY_BARE_TREE:-}" ]; then
  inside
else
  outside
fi
# shellcheck disable=SC2317  # stops bash reading on, should the file grow
exit

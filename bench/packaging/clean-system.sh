#!/usr/bin/env bash
# The Debian package made as a new user makes it, on a clean Debian bookworm:
# a minimal system (debootstrap --variant=minbase) in a chroot, this source
# tree copied in (the files git tracks, as a clone has them), and there, as
# root, `./packaging/make-deb.sh` as README says. It installs what it needs
# itself (tools/install-deps.sh, the building-and-playing list alone), so a
# tool missing from that list fails the build. Then the package is installed
# into the same system with apt, and the packages install-deps.sh added are
# listed against its list. Each step's time is printed.
#
# Run by hand, as root, with network access to the Debian mirror; it takes
# long (the minimal system, about 300 MB of build dependencies, and a full
# build of the game), so ./test.sh does not run it.
#
# Usage: bench/packaging/clean-system.sh [--dir DIR] [--keep] [--mirror URL] [-j JOBS]
#   --dir DIR     where the chroot goes (default: a new folder in /var/tmp);
#                 a DIR that holds a system from an earlier --keep run is
#                 used again (its packages as they are: not clean)
#   --keep        leave the chroot after the run
#   --mirror URL  Debian mirror (default http://deb.debian.org/debian)
#   -j JOBS       make-deb.sh's jobs (default: the number of processors)
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)

dir=""
keep=0
mirror=http://deb.debian.org/debian
jobs=$(nproc 2>/dev/null || echo 2)
while [ $# -gt 0 ]; do
  case $1 in
    --dir) dir=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --mirror) mirror=$2; shift 2 ;;
    -j) jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    *) echo "usage: $0 [--dir DIR] [--keep] [--mirror URL] [-j JOBS]" >&2; exit 2 ;;
  esac
done
[ "$(id -u)" = 0 ] || { echo "clean-system.sh: run as root (debootstrap and chroot)" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "clean-system.sh: needs debootstrap (apt-get install debootstrap)" >&2; exit 2; }
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "clean-system.sh: -j takes a number of jobs" >&2; exit 2; }
[ -n "$dir" ] || dir=$(mktemp -d /var/tmp/tonvell-clean.XXXXXX)
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
  if [ $keep = 0 ]; then
    rm -rf --one-file-system "$dir"
  else
    echo "the chroot is kept in $dir"
  fi
}
trap cleanup EXIT

step_start=$SECONDS
step() {
  echo "--- $1 ($((SECONDS - step_start)) s since the start)"
}

# --- the minimal system ------------------------------------------------------------
if [ -x "$dir/usr/bin/apt-get" ]; then
  step "the system in $dir, made earlier"
else
  step "debootstrap --variant=minbase bookworm into $dir"
  debootstrap --variant=minbase bookworm "$dir" "$mirror" >"$dir.debootstrap.log" 2>&1 ||
    { tail -20 "$dir.debootstrap.log"; echo "FAIL: debootstrap"; exit 1; }
  rm -f "$dir.debootstrap.log"
fi
for m in proc sys dev dev/pts; do
  mkdir -p "$dir/$m"
  case $m in
    proc) mount -t proc proc "$dir/proc" ;;
    sys) mount -t sysfs sys "$dir/sys" ;;
    dev) mount --bind /dev "$dir/dev" ;;
    dev/pts) mount -t devpts devpts "$dir/dev/pts" ;;
  esac
  mounted+=("$dir/$m")
done
cp -L /etc/resolv.conf "$dir/etc/resolv.conf"
# No service starts inside the chroot.
printf '#!/bin/sh\nexit 101\n' >"$dir/usr/sbin/policy-rc.d"
chmod 755 "$dir/usr/sbin/policy-rc.d"
chroot "$dir" dpkg-query -W -f='${Package}\n' | sort >"$dir/packages-before"

# --- the source, as a clone has it ------------------------------------------------------
rm -rf "$dir/src"
mkdir -p "$dir/src/tonvell"
(cd "$source" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$dir/src/tonvell"

# --- make-deb.sh, as README says --------------------------------------------------------
step "./packaging/make-deb.sh -j $jobs in the chroot"
build_start=$SECONDS
if ! chroot "$dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
     bash -c "cd /src/tonvell && ./packaging/make-deb.sh -j $jobs" >"$dir/make-deb.log" 2>&1; then
  tail -30 "$dir/make-deb.log"
  echo "FAIL: make-deb.sh on a clean bookworm after $((SECONDS - build_start)) s (log: $dir/make-deb.log)"
  keep=1
  exit 1
fi
debs=("$dir"/src/tonvell/build-deb/tonvell_*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: make-deb.sh made no package"; keep=1; exit 1; }
echo "ok - make-deb.sh made $(basename "${debs[0]}") in $((SECONDS - build_start)) s (dependencies included)"

# What install-deps.sh added, against its list: every package it named is
# there, and the rest came as their dependencies.
chroot "$dir" dpkg-query -W -f='${Package}\n' | sort >"$dir/packages-after"
added=$(comm -13 "$dir/packages-before" "$dir/packages-after" | wc -l)
listed=$(chroot "$dir" bash -c 'cd /src/tonvell && ./tools/install-deps.sh --print')
echo "install-deps.sh installed $added packages for its list: $listed"

# --- the package installed --------------------------------------------------------------
step "apt install ./build-deb/$(basename "${debs[0]}")"
if ! chroot "$dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive \
     bash -c "cd /src/tonvell && apt-get install -y -q ./build-deb/$(basename "${debs[0]}")" \
     >"$dir/install.log" 2>&1; then
  tail -20 "$dir/install.log"
  echo "FAIL: the package does not install (log: $dir/install.log)"
  keep=1
  exit 1
fi
chroot "$dir" dpkg-query -W -f='${Status}\n' tonvell | grep -q 'install ok installed' ||
  { echo "FAIL: tonvell is not installed"; keep=1; exit 1; }
[ -x "$dir/usr/games/Tonvell" ] || { echo "FAIL: no /usr/games/Tonvell"; keep=1; exit 1; }
echo "ok - the package installs on the clean system"
step "done"

#!/usr/bin/env bash
# Configuring with a dependency of the tests missing stops with an error that
# names the Debian package to install; nothing drops out with a warning.
# Each case configures the source tree into a scratch folder with one
# dependency hidden: a library's CMake package, a program, a pkg-config module.
# And a test script that needs a missing program skips itself (77), but
# fails under test.sh.
# Usage: missing-deps.sh SOURCE_DIR
set -u
source=$1
. "$(dirname "$0")/../system/driver.sh"
need cmake ninja pkg-config

failed=0
newdir scratch

# A folder of links to every program on PATH but those named.
path_without() {
  local dir=$scratch/bin-$1 d f
  mkdir -p "$dir"
  local IFS=:
  for d in $PATH; do
    for f in "$d"/*; do
      [ -x "$f" ] && [ ! -e "$dir/${f##*/}" ] && ln -s "$f" "$dir/${f##*/}"
    done
  done
  for f in "$@"; do rm -f "$dir/$f"; done
  echo "$dir"
}

# A pkg-config folder with every module but $1.
modules_without() {
  local dir=$scratch/pc-$1 d f
  mkdir -p "$dir"
  for d in $(pkg-config --variable pc_path pkg-config | tr : ' '); do
    for f in "$d"/*.pc; do
      [ -e "$f" ] && [ ! -e "$dir/${f##*/}" ] && ln -s "$f" "$dir/${f##*/}"
    done
  done
  rm -f "$dir/$1.pc"
  echo "$dir"
}

# expect NAME PACKAGE [VAR=VALUE...] -- [CMAKE ARGUMENT...]
expect() {
  local name=$1 package=$2 envs=() rc
  shift 2
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  rm -rf "$scratch/build"
  env "${envs[@]}" cmake -S "$source" -B "$scratch/build" -G Ninja "$@" >"$scratch/out" 2>&1
  rc=$?
  if [ $rc -eq 0 ]; then
    echo "FAIL: $name: configuring went on"
    failed=1
  elif ! tr -s ' \n' ' ' <"$scratch/out" | grep -q "install the Debian package $package "; then
    echo "FAIL: $name: the error does not name $package:"
    sed 's/^/  /' "$scratch/out" | tail -15
    failed=1
  else
    echo "ok - $name: $(tr -s ' \n' ' ' <"$scratch/out" | grep -o '[^:]* not found: install the Debian package [^ ]*')"
  fi
}

expect "Xlib headers" libx11-dev -- -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON
expect "xdotool" xdotool PATH="$(path_without xdotool xdotool)" --
expect "libsndfile" libsndfile1-dev PKG_CONFIG_LIBDIR="$(modules_without sndfile)" --
driver=$(dirname "$0")/../system/driver.sh
for strict in "" 1; do
  TONVELL_NO_SKIP=$strict bash -c '. "$1"; need tonvell-no-such-program; exit 0' _ "$driver" >/dev/null
  rc=$?
  want=$([ -n "$strict" ] && echo 1 || echo 77)
  if [ $rc = "$want" ]; then
    echo "ok - a missing program: exit $rc${strict:+ under test.sh}"
  else
    echo "FAIL: a missing program${strict:+ under test.sh}: exit $rc, not $want"
    failed=1
  fi
done
grep -qx 'export TONVELL_NO_SKIP=1' "$source/test.sh" || { echo "FAIL: test.sh lets tests skip"; failed=1; }
exit $failed

#!/usr/bin/env bash
# One version for a release: the project's (CMakeLists.txt) is the one the
# package carries; the changelog's newest entry, the software-centre entry's
# newest release and the manual page (made from the project's) must agree
# with it, and on the release's date.
# Usage: versions.sh VERSION SOURCE_DIR BUILT_MANUAL_PAGE
set -u
version=$1
source=$2
man=$3
. "$(dirname "$0")/../system/driver.sh"
need dpkg-parsechangelog

failed=0
check() { # WHAT GOT WANTED
  if [ "$2" = "$3" ]; then echo "ok - $1: $2"; else echo "FAIL: $1 is '$2', not '$3'"; failed=1; fi
}

changelog=$source/packaging/changelog
metainfo=$source/packaging/invalid.tonvell.Tonvell.metainfo.xml
date=$(date -u -d "$(dpkg-parsechangelog -l "$changelog" -S Date)" +%F)

check "the changelog's newest version" "$(dpkg-parsechangelog -l "$changelog" -S Version)" "$version"
release=$(grep -m1 -o '<release [^>]*>' "$metainfo")
check "the metainfo's newest release" "$(sed -n 's/.*version="\([^"]*\)".*/\1/p' <<<"$release")" "$version"
check "the metainfo's release date" "$(sed -n 's/.*date="\([^"]*\)".*/\1/p' <<<"$release")" "$date"
th=$(head -1 "$man")
check "the manual page's title line" "$th" ".TH TONVELL 6 \"$date\" \"Tonvell $version\" \"Games\""
exit $failed

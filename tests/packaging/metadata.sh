#!/usr/bin/env bash
# The desktop entry and the software-centre entry validate as software
# centres and desktops read them: desktop-file-validate with nothing to say
# (no error, no warning, no hint), appstreamcli without network.
# Usage: metadata.sh DESKTOP_FILE METAINFO_FILE
set -u
desktop=$1
metainfo=$2
. "$(dirname "$0")/../system/driver.sh"
need desktop-file-validate appstreamcli
failed=0

out=$(desktop-file-validate "$desktop" 2>&1)
rc=$?
echo "desktop-file-validate (exit $rc): ${out:-no remarks}"
if [ $rc -ne 0 ] || [ -n "$out" ]; then failed=1; fi

# Korean beside English for every text a menu shows.
for key in Name GenericName Comment Keywords; do
  grep -q "^$key=" "$desktop" && grep -q "^$key\[ko\]=" "$desktop" ||
    { echo "FAIL: the desktop entry lacks $key or $key[ko]"; failed=1; }
done

out=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1)
rc=$?
echo "appstreamcli validate --no-net (exit $rc):"
echo "$out"
[ $rc -eq 0 ] || failed=1
# The entry names the desktop entry it launches.
grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$metainfo" ||
  { echo "FAIL: the metainfo does not launch $(basename "$desktop")"; failed=1; }

exit $failed

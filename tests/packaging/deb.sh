#!/usr/bin/env bash
# The Debian package: built by CPack from this build's install rules, checked
# by lintian (no errors), unpacked into a scratch root with dpkg-deb -x, its
# files where a Linux desktop looks for them, and the unpacked program started
# under Xvfb through the launcher the menu uses, up to its main window.
# Usage: deb.sh BUILD_DIR
set -u
build=$1
. "$(dirname "$0")/../system/driver.sh"
need cpack dpkg-deb dpkg-parsechangelog lintian Xvfb xdotool

# Every check is made and reported; the script fails at the end.
failed=0
fail() { echo "FAIL: $*"; failed=1; }

newdir scratch

# --- build ---------------------------------------------------------------------
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
debs=("$scratch"/out/tonvell_*_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single tonvell_<version>_<arch>.deb: ${debs[*]}"; exit 1; }
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
[ "$(basename "$deb")" = "tonvell_${version}_${arch}.deb" ] || fail "named $(basename "$deb")"
echo "built $(basename "$deb")"

# --- control fields ---------------------------------------------------------------
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section $(dpkg-deb -f "$deb" Section)"
depends=$(dpkg-deb -f "$deb" Depends)
for dep in fonts-nanum qt6-qpa-plugins qt6-translations-l10n libqt6widgets6 libsdl2-2.0-0 libmpg123-0; do
  [[ ", $depends," == *", $dep"[\ ,]* ]] || fail "Depends lacks $dep: $depends"
done
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 3 ] || fail "no extended description"

# --- lintian ----------------------------------------------------------------------------
lintian --tag-display-limit 0 --display-info "$deb" >"$scratch/lintian.log" 2>&1
echo "lintian:"
grep -v 'running with root privileges' "$scratch/lintian.log" | sed 's/^/  /'
grep -q '^E: ' "$scratch/lintian.log" && fail "lintian reports errors"

# --- files --------------------------------------------------------------------------------
root=$scratch/root
dpkg-deb -x "$deb" "$root"
games=$root/usr/games
share=$root/usr/share
for f in "$games/Tonvell" "$games/tonvell-launcher"; do
  [ -x "$f" ] || fail "not an executable: ${f#$root}"
done
readelf -S "$games/Tonvell" 2>/dev/null | grep -q '\.symtab' && fail "the program is not stripped"
desktop=$share/applications/tonvell.desktop
metainfo=$share/metainfo/invalid.tonvell.Tonvell.metainfo.xml
[ -f "$desktop" ] || fail "no desktop entry"
[ -f "$metainfo" ] || fail "no metainfo"
exec_cmd=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$games/$exec_cmd" ] || fail "the desktop entry starts '$exec_cmd', which the package does not hold in /usr/games"
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 32x32 64x64 256x256; do
  [ -f "$share/icons/hicolor/$size/apps/$icon.png" ] || fail "no $size icon named $icon"
done
grep -q "<launchable type=\"desktop-id\">tonvell.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch the packaged desktop entry"
doc=$share/doc/tonvell
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright" ||
  fail "the copyright file is not machine-readable"
for licence in MIT CC-BY-3.0; do
  grep -q "^License: $licence\$" "$doc/copyright" || fail "the copyright file lacks the $licence text"
done
grep -q "Alexander Holm" "$doc/copyright" || fail "the copyright file does not credit the recording"
gzip -t "$doc/changelog.gz" || fail "changelog.gz is not gzip"
zcat "$doc/changelog.gz" >"$scratch/changelog"
[ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ] ||
  fail "the changelog's version is not the package's"
for page in Tonvell tonvell-launcher; do
  [ -f "$share/man/man6/$page.6.gz" ] || fail "no manual page for $page"
done
echo "files:"
(cd "$root" && find . -type f -o -type l | sort | sed 's/^\./  /')

# --- the unpacked program, started as the menu starts it ------------------------------------
start_display || exit 1
data=$scratch/data
tonvell=$exec_cmd
start / HOME="$scratch/home" XDG_DATA_HOME="$data" PATH="$games:$PATH"
win=$(main_window 30)
if [ -n "$win" ]; then
  echo "ok - the unpacked program shows its main window"
else
  fail "the unpacked program showed no main window"
fi
[ -s "$data/Tonvell/scale.mp3" ] || fail "the recording was not written to $data/Tonvell"
kill -0 "$app_pid" 2>/dev/null || fail "the program is not running"

exit $failed

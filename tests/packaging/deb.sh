#!/usr/bin/env bash
# The Debian package as packaging/make-deb.sh builds it, built twice from the
# source tree in two build folders of its own (two jobs each), once under
# umask 022 and once under 077 (a common umask of root): the two must be the
# same bytes, every folder in them 0755 and every file 0644 or 0755. Then
# the package is checked as Debian's QA would: lintian (no errors, no
# hardening tags), the programs hardened (stack protector, fortified
# functions, BIND_NOW, control-flow and stack clash protection) and stripped
# as dh_strip strips, its control fields and version, its files where a
# Linux desktop looks for them; and the unpacked program started under Xvfb
# through the launcher the menu uses, up to its main window.
# Usage: deb.sh SOURCE_DIR VERSION
set -u
source=$1
version=$2
. "$(dirname "$0")/../system/driver.sh"
need cpack dpkg-deb dpkg-buildflags dpkg-parsechangelog lintian nm objdump readelf Xvfb xdotool

# Every check is made and reported; the script fails at the end.
failed=0
check_failed() { echo "FAIL: $*"; failed=1; }

newdir scratch

# --- two builds -----------------------------------------------------------------
for run in one:022 two:077; do
  mask=${run#*:}
  run=${run%:*}
  if ! (umask "$mask" && "$source/packaging/make-deb.sh" --no-install -j2 --build-dir "$scratch/$run") \
       >"$scratch/$run.log" 2>&1; then
    tail -40 "$scratch/$run.log"
    fail "make-deb.sh ($run) failed"
  fi
done
debs=("$scratch"/one/tonvell_*_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "no single tonvell_<version>_<arch>.deb: ${debs[*]}"
deb=${debs[0]}
other=$scratch/two/$(basename "$deb")
sha256sum "$deb" "$other" | sed "s|$scratch/||"
if cmp -s "$deb" "$other"; then
  echo "ok - two builds give the same bytes"
else
  check_failed "two builds differ"
  for run in one two; do
    mkdir -p "$scratch/cmp-$run"
    dpkg-deb --ctrl-tarfile "$scratch/$run/$(basename "$deb")" | tar -tv --full-time >"$scratch/cmp-$run/control"
    dpkg-deb --fsys-tarfile "$scratch/$run/$(basename "$deb")" | tar -tv --full-time >"$scratch/cmp-$run/data"
  done
  diff "$scratch/cmp-one/control" "$scratch/cmp-two/control" | head -20
  diff "$scratch/cmp-one/data" "$scratch/cmp-two/data" | head -20
fi

# Folders and files readable by everyone, whatever the umask of the build.
dpkg-deb --fsys-tarfile "$other" | tar -tv >"$scratch/modes"
bad_modes=$(awk '$1 != "drwxr-xr-x" && $1 != "-rw-r--r--" && !($1 == "-rwxr-xr-x" && $6 ~ /^\.\/usr\/games\//)' \
  "$scratch/modes")
[ -z "$bad_modes" ] || check_failed "modes other than 0755 folders, 0644 files and 0755 programs (umask 077):
$bad_modes"
[ "$(grep -c '^d' "$scratch/modes")" -gt 10 ] || check_failed "the package lists no folders: $(head -5 "$scratch/modes")"
[ -z "$bad_modes" ] && echo "ok - every folder 0755, every file 0644 or 0755 (umask 077)"

arch=$(dpkg-deb -f "$deb" Architecture)
[ "$(basename "$deb")" = "tonvell_${version}_${arch}.deb" ] ||
  check_failed "named $(basename "$deb"), not for version $version"
echo "built $(basename "$deb")"

# --- control fields ---------------------------------------------------------------
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || check_failed "version $(dpkg-deb -f "$deb" Version)"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || check_failed "section $(dpkg-deb -f "$deb" Section)"
depends=$(dpkg-deb -f "$deb" Depends)
for dep in fonts-nanum qt6-qpa-plugins qt6-translations-l10n libqt6widgets6 libsdl2-2.0-0 libmpg123-0; do
  [[ ", $depends," == *", $dep"[\ ,]* ]] || check_failed "Depends lacks $dep: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = "pulseaudio | pipewire-pulse" ] ||
  check_failed "Recommends: $(dpkg-deb -f "$deb" Recommends)"
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 3 ] || check_failed "no extended description"

# --- lintian ----------------------------------------------------------------------------
lintian -I --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1
echo "lintian -I:"
grep -v 'running with root privileges' "$scratch/lintian.log" | sed 's/^/  /'
grep -q '^E: ' "$scratch/lintian.log" && check_failed "lintian reports errors"
grep -q 'hardening-' "$scratch/lintian.log" && check_failed "lintian finds the programs unhardened"

# --- files --------------------------------------------------------------------------------
root=$scratch/root
dpkg-deb -x "$deb" "$root"
games=$root/usr/games
share=$root/usr/share
for f in "$games/Tonvell" "$games/tonvell-launcher"; do
  name=${f#$root}
  [ -x "$f" ] || { check_failed "not an executable: $name"; continue; }
  readelf -S "$f" >"$scratch/sections"
  grep -q '\.symtab' "$scratch/sections" && check_failed "$name is not stripped"
  grep -q '\.comment' "$scratch/sections" && check_failed "$name keeps its .comment section"
  nm -D "$f" >"$scratch/symbols"
  grep -q ' U __stack_chk_fail' "$scratch/symbols" || check_failed "$name has no stack protector"
  grep -Eq ' U __[a-z0-9_]+_chk(@|$)' "$scratch/symbols" || check_failed "$name has no fortified functions"
  readelf -d "$f" | grep -Eq 'FLAGS.*(BIND_NOW| NOW)' || check_failed "$name is not linked with BIND_NOW"
  readelf -h "$f" | grep -q 'DYN' || check_failed "$name is not position-independent"
  # Control-flow protection: an ENDBR64 where every function that may be
  # called indirectly begins (1,437 in the game, 75 in the launcher; without
  # it, only the C library's start-up code has two).
  endbr=$(objdump -d --no-show-raw-insn "$f" | grep -c 'endbr64')
  [ "$endbr" -ge 20 ] || check_failed "$name has $endbr ENDBR64 instructions: not built with -fcf-protection"
  # Both protections reach every compile of the program: the unstripped
  # build the package was stripped from names them in each unit's producer.
  built=$(find "$scratch/one" -path '*/_CPack_Packages' -prune -o -type f -name "$(basename "$f")" -print | head -1)
  readelf --debug-dump=info "$built" 2>/dev/null | sed -n 's/.*DW_AT_producer *: *\(([^)]*): \)\{0,1\}//p' |
    grep '^GNU C' >"$scratch/producers"
  [ -s "$scratch/producers" ] || check_failed "$name: no compile units in the build's $built"
  for flag in -fstack-clash-protection -fcf-protection; do
    missing=$(grep -vc -- " $flag" "$scratch/producers")
    [ "$missing" = 0 ] || check_failed "$name: $missing of $(wc -l <"$scratch/producers") units compiled without $flag"
  done
  echo "$name: $(grep -Eo '__[a-z0-9_]+_chk' "$scratch/symbols" | sort -u | paste -sd ' ')," \
    "$endbr ENDBR64, $(wc -l <"$scratch/producers") units with stack clash and control-flow protection"
done
desktop=$share/applications/tonvell.desktop
metainfo=$share/metainfo/invalid.tonvell.Tonvell.metainfo.xml
[ -f "$desktop" ] || check_failed "no desktop entry"
[ -f "$metainfo" ] || check_failed "no metainfo"
exec_cmd=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$games/$exec_cmd" ] || check_failed "the desktop entry starts '$exec_cmd', which the package does not hold in /usr/games"
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 32x32 64x64 256x256; do
  [ -f "$share/icons/hicolor/$size/apps/$icon.png" ] || check_failed "no $size icon named $icon"
done
grep -q "<launchable type=\"desktop-id\">tonvell.desktop</launchable>" "$metainfo" ||
  check_failed "the metainfo does not launch the packaged desktop entry"
doc=$share/doc/tonvell
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright" ||
  check_failed "the copyright file is not machine-readable"
for licence in MIT CC-BY-3.0; do
  grep -q "^License: $licence\$" "$doc/copyright" || check_failed "the copyright file lacks the $licence text"
done
grep -q "Alexander Holm" "$doc/copyright" || check_failed "the copyright file does not credit the recording"
zcat "$doc/changelog.gz" >"$scratch/changelog" || check_failed "changelog.gz is not gzip"
[ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ] ||
  check_failed "the changelog's version is not the package's"
for page in Tonvell tonvell-launcher; do
  [ -f "$share/man/man6/$page.6.gz" ] || check_failed "no manual page for $page"
done
zcat "$share/man/man6/Tonvell.6.gz" | head -1 | grep -qF "\"Tonvell $version\"" ||
  check_failed "the manual page is not of version $version: $(zcat "$share/man/man6/Tonvell.6.gz" | head -1)"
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
  check_failed "the unpacked program showed no main window"
fi
[ -s "$data/Tonvell/scale.mp3" ] || check_failed "the recording was not written to $data/Tonvell"
kill -0 "$app_pid" 2>/dev/null || check_failed "the program is not running"

exit $failed

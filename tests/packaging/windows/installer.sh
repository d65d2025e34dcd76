#!/usr/bin/env bash
# The Windows installer under Wine, as a player meets it: installed silently
# (/S) into a fresh Wine prefix of a Korean Windows whose user name is Korean
# and which sees none of the host's fonts; the game started through its
# Start-menu entry, first with a file where the data folder belongs (the
# launcher's box, in Korean), then as it should be; a quiz of one note
# played with xdotool (from a fresh start the question is 5, A4); the
# attempt found as "5 = 5 : 1" CR LF in %APPDATA%\Tonvell and the note
# heard at a private PulseAudio sink; the records window without a taskbar
# entry of its own; while the game runs, the uninstaller and the installer
# (silent) refused with a non-zero exit code, and the uninstaller by hand
# asking to close the game and stopping when told, its folder unchanged;
# the game closed with Alt+F4; the installer run again over it (an
# upgrade), the history and the entry kept; then a silent uninstall that
# removes the program and its entry and leaves the history alone. With
# TONVELL_SHOTS set to a folder, the launcher's box, the main window, the
# records window, the uninstaller's question and the Start menu's folder
# are saved there.
# Usage: installer.sh INSTALLER
set -u
installer=$1

. "$(dirname "$0")/../../system/driver.sh"
fail_tag=windows
need wine wineserver Xvfb xdotool xprop pulseaudio localedef
[ -f "$installer" ] || fail "no installer at $installer"

start_display
# The Windows Qt reads these too: it has only its own platform, and the
# sound goes to the private server below through Wine.
unset QT_QPA_PLATFORM SDL_AUDIODRIVER
newdir wine_home
player=플레이어
export WINEPREFIX=$wine_home/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A Korean Windows: Wine takes its code pages from the locale. (Its Start
# menu shortcuts name their target by the ANSI path too, which holds the
# Korean user name only in a Korean code page.) The locale is made here.
mkdir -p "$wine_home/locale"
localedef -i ko_KR -f UTF-8 "$wine_home/locale/ko_KR.UTF-8" 2>/dev/null ||
  fail "the locale ko_KR.UTF-8 could not be made"
# (Bash itself cannot switch to it, and says so: only the programs can.)
{ export LOCPATH=$wine_home/locale LC_ALL=ko_KR.UTF-8; } 2>/dev/null
export USER=$player LOGNAME=$player HOME=$wine_home
# The host's fonts hidden from Wine: a font configuration with no folders.
cat >"$wine_home/fonts.conf" <<'CONF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><cachedir>FONTCACHE</cachedir></fontconfig>
CONF
sed -i "s#FONTCACHE#$wine_home/fontcache#" "$wine_home/fonts.conf"
export FONTCONFIG_FILE=$wine_home/fonts.conf
at_exit wineserver -k

newdir sound
start_pipe_sink "$sound" || fail "the PulseAudio server did not start"
at_exit kill "$sink_copy_pid"
at_exit kill "$pulse_pid"
export PULSE_SERVER=$pulse_server

step() { echo "--- $*"; }

step "a fresh Wine prefix"
timeout 300 wineboot -i >/dev/null 2>&1 || fail "wineboot failed"
timeout 120 wineserver -w
users=$WINEPREFIX/drive_c/users/$player
[ -d "$users" ] || fail "the prefix has no user $player"
programs=$users/AppData/Local/Programs/Tonvell
data=$users/AppData/Roaming/Tonvell
menu=$users/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs
entry=$menu/톤벨.lnk

step "silent install"
timeout 300 wine "$installer" /S || fail "the installer failed"
for f in Tonvell.exe tonvell-launcher.exe Uninstall.exe NOTICE.txt fonts/NanumGothic.ttf \
         platforms/qwindows.dll; do
  [ -f "$programs/$f" ] || fail "$f was not installed"
done
[ -f "$entry" ] || fail "no Start-menu entry"
timeout 30 wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tonvell' \
  /v DisplayName >/dev/null || fail "not in the list of installed programs"

[ ! -e "$data" ] || fail "the installer made $data (the launcher makes it)"

step "a file where the data folder belongs: the launcher says why"
printf 'not a folder' >"$data"
timeout 120 wine start /wait /unix "$entry" &
launcher_pid=$!
box=$(main_window 60)
[ -n "$box" ] || fail "the launcher showed no box"
sleep 1
[ -n "${TONVELL_SHOTS:-}" ] && mkdir -p "$TONVELL_SHOTS" &&
  import -window root "$TONVELL_SHOTS/windows-launcher-box.png"
timeout 5 xdotool windowfocus --sync "$box" 2>/dev/null
timeout 5 xdotool key Return
# (start /wait gives no exit code of a shortcut's program.)
wait "$launcher_pid"
timeout 30 wineserver -w || fail "the launcher did not end after its box"
[ "$(cat "$data")" = "not a folder" ] || fail "the file in the data folder's place was changed"
rm "$data"

step "the game from the Start menu"
timeout 600 wine start /wait /unix "$entry" &
app_pid=$!
win=$(main_window 120)
[ -n "$win" ] || fail "the main window did not show"
locate "$win"
[ -d "$data" ] || fail "the launcher made no $data"
start_quiz 1
sleep 1.5
click_key 5
expect_file "$data/Database.txt" '5 = 5 : 1\r\n' 30
[ -f "$data/scale.mp3" ] || fail "no scale.mp3 in the data folder"
[ ! -e "$programs/Database.txt" ] || fail "Database.txt was written into the program folder"

[ -n "${TONVELL_SHOTS:-}" ] && mkdir -p "$TONVELL_SHOTS" &&
  import -window root "$TONVELL_SHOTS/windows-main.png"

step "the records window, with no taskbar entry of its own"
open_records || fail "the records window did not show"
# Wine marks a window that Windows keeps off the taskbar (an owned one).
skips_taskbar() { timeout 5 xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR; }
skips_taskbar "$view" || fail "the records window has a taskbar entry of its own"
skips_taskbar "$win" && fail "the main window has no taskbar entry"
sleep 1
[ -n "${TONVELL_SHOTS:-}" ] && import -window root "$TONVELL_SHOTS/windows-records.png"
timeout 5 xdotool windowfocus --sync "$view" 2>/dev/null
timeout 5 xdotool key alt+F4
sleep 1

# The program folder as it is: every name, its inode, the time of its last
# change and its size. A file replaced, written or removed changes it.
folder_state() { (cd "$programs" && find . -printf '%P %i %C@ %s\n' | LC_ALL=C sort); }
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tonvell'
before=$(folder_state)

step "the uninstaller while the game runs: refused, nothing removed"
# (_?= runs the uninstaller where it is and gives its exit code; without it
# the uninstaller hands over to a copy of itself and ends at once.)
timeout 120 wine "$programs/Uninstall.exe" /S "_?=$(winepath -w "$programs")"
rc=$?
[ "$rc" != 0 ] || fail "the uninstaller reported success while the game ran"
[ "$(folder_state)" = "$before" ] || fail "the uninstaller changed the program folder while the game ran:
$(diff <(echo "$before") <(folder_state))"
[ -f "$entry" ] || fail "the uninstaller removed the Start-menu entry while the game ran"
timeout 30 wine reg query "$uninstall_key" /v DisplayName >/dev/null ||
  fail "the uninstaller removed its key while the game ran"
echo "ok - refused with exit code $rc; the folder, the entry and the key unchanged"

step "the uninstaller by hand while the game runs: asks to close it; cancelled, nothing removed"
# The uninstaller's windows are named "톤벨 제거": its page, then its box.
uninstaller_windows() { timeout 5 xdotool search --onlyvisible --name '^톤벨 제거' 2>/dev/null; }
# (Its pages are drawn by Windows, which always has fonts: here the host's.)
env -u FONTCONFIG_FILE timeout 120 wine "$programs/Uninstall.exe" "_?=$(winepath -w "$programs")" &
un_pid=$!
page=""
for ((i = 0; i < 300; i++)); do
  page=$(uninstaller_windows | head -n1)
  [ -n "$page" ] && break
  sleep 0.2
done
[ -n "$page" ] || fail "the uninstaller showed no window"
timeout 5 xdotool windowfocus --sync "$page" 2>/dev/null
timeout 5 xdotool key Return # 제거, on the page that asks
box=""
for ((i = 0; i < 150; i++)); do
  box=$(uninstaller_windows | grep -vx "$page" | head -n1)
  [ -n "$box" ] && break
  sleep 0.2
done
[ -n "$box" ] || fail "the uninstaller did not ask to close the running game"
sleep 1
[ -n "${TONVELL_SHOTS:-}" ] && import -window root "$TONVELL_SHOTS/windows-uninstall-game-running.png"
timeout 5 xdotool windowfocus --sync "$box" 2>/dev/null
timeout 5 xdotool key Escape # 취소
wait "$un_pid"
rc=$?
[ "$rc" = 2 ] || fail "the uninstaller ended with $rc when told to stop"
[ "$(folder_state)" = "$before" ] || fail "the uninstaller changed the program folder when told to stop:
$(diff <(echo "$before") <(folder_state))"
[ -f "$entry" ] || fail "the uninstaller removed the Start-menu entry when told to stop"
echo "ok - asked, told to stop: exit code 2, the folder and the entry unchanged"

step "the installer over the running game: refused, nothing replaced"
timeout 120 wine "$installer" /S
rc=$?
[ "$rc" != 0 ] || fail "the installer reported success over the running game"
[ "$(folder_state)" = "$before" ] || fail "the installer changed the program folder while the game ran:
$(diff <(echo "$before") <(folder_state))"
expect_file "$data/Database.txt" '5 = 5 : 1\r\n' 1
echo "ok - refused with exit code $rc; the folder unchanged"
timeout 2 xprop -id "$win" WM_NAME >/dev/null 2>&1 || fail "the game's window went"

step "closed with Alt+F4"
timeout 5 xdotool windowfocus --sync "$win" 2>/dev/null
timeout 5 xdotool key alt+F4
# The launcher ended once the game ran (Windows has no exec); the game's
# window goes, and with the game's end every program of the prefix has
# ended, so the Wine server ends.
finish 30
[ "$rc" = 0 ] || fail "the launcher started from the Start menu ended with $rc"
timeout 30 wineserver -w || fail "the game did not end after Alt+F4"
timeout 2 xprop -id "$win" WM_NAME >/dev/null 2>&1 && fail "the main window stayed after Alt+F4"

step "the note at the sink"
sleep 1
/usr/bin/python3 - "$sound/sink.raw" <<'PY' || fail "the sink did not play A4"
import sys, numpy as np
s = np.fromfile(sys.argv[1], dtype="<i2").reshape(-1, 2).astype(float).mean(axis=1)
loud = np.flatnonzero(np.abs(s) > 300)
if loud.size == 0:
    sys.exit("silence at the sink")
part = s[loud[0]:loud[0] + 44100 // 2]
spectrum = np.abs(np.fft.rfft(part * np.hanning(len(part))))
peak = np.fft.rfftfreq(len(part), 1 / 44100)[spectrum.argmax()]
print(f"heard: peak at {peak:.1f} Hz, {loud.size / 44100:.2f} s above the threshold")
sys.exit(0 if abs(peak - 440) < 8 else f"the loudest tone is {peak:.1f} Hz")
PY

if [ -n "${TONVELL_SHOTS:-}" ]; then
  # (Wine's own explorer draws its Korean with the host's fonts.)
  env -u FONTCONFIG_FILE timeout 60 wine explorer "C:\\users\\$player\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs" &
  sleep 6
  import -window root "$TONVELL_SHOTS/windows-start-menu.png"
  # Closed as a player closes it, so that nothing of the prefix is running
  # when the uninstaller comes.
  folder=$(timeout 5 xdotool search --name '^Programs$' | tail -n1)
  [ -n "$folder" ] && timeout 5 xdotool windowfocus --sync "$folder" 2>/dev/null && timeout 5 xdotool key alt+F4
  timeout 30 wineserver -w || fail "the Start menu's folder did not close"
fi

step "installed again over the installed game (an upgrade)"
timeout 300 wine "$installer" /S || fail "the installer failed over the closed game"
timeout 120 wineserver -w
[ -f "$programs/Tonvell.exe" ] || fail "the program is gone after the upgrade"
[ -f "$entry" ] || fail "no Start-menu entry after the upgrade"
[ "$(od -An -c "$data/Database.txt" | tr -s ' ')" = "$(printf '5 = 5 : 1\r\n' | od -An -c | tr -s ' ')" ] ||
  fail "the history changed in the upgrade"

step "silent uninstall"
timeout 120 wine "$programs/Uninstall.exe" /S || fail "the uninstaller failed"
# The uninstaller goes on in a copy of itself outside the folder it removes:
# it is done when every program of the prefix is.
timeout 120 wineserver -w || fail "the uninstaller did not end"
[ ! -e "$programs/Tonvell.exe" ] || fail "the program is still there"
[ ! -e "$programs" ] || fail "the program folder is left: $(ls -R "$programs")"
[ ! -e "$entry" ] || fail "the Start-menu entry is still there"
[ "$(od -An -c "$data/Database.txt" | tr -s ' ')" = "$(printf '5 = 5 : 1\r\n' | od -An -c | tr -s ' ')" ] ||
  fail "the history did not stay"
echo "PASS: installed, played from the Start menu, uninstalled; the history stays"

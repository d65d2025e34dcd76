#!/usr/bin/env bash
# The game played from the keyboard alone, under Xvfb with real key events
# (xdotool through XTEST, so the X server's own auto-repeat runs), the notes
# going to SDL's disk output:
#  1. a Korean keymap, Hangul jamo on the letter keys as a two-set Korean
#     keyboard types them: Tab to the keyboard picture, a quiz of three
#     answered with Right, Space and the Hangul keys; the answers go by the
#     physical key, and Database.txt holds the right line;
#  2. Return held down for 5 s on the focused 시작: one quiz, not one for
#     every auto-repeat (the notes in the sound output are counted);
#  3. an answer key held down for 3 s on the picture answers once;
#  4. Tab Tab and an answer key held for 6 s, all while the quiz sounds
#     with 시작 focused: one answer.
# Usage: keys.sh TONVELL XHELPER
# With TONVELL_KEYS_SHOTS set to a directory, screenshots of the focused
# picture in both ranges are saved there.
set -u
tonvell=$1
xhelper=$2
here=$(cd "$(dirname "$0")" && pwd)

. "$here/driver.sh"
need Xvfb xdotool setxkbmap xkbcomp
start_display
newdir work
newdir xkb
audio=$work/notes.raw
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$audio

# The letter keys type Hangul jamo (the two-set layout), nothing Latin.
# Loaded once the program runs, as a player switches layouts while it is
# open.
mkdir -p "$xkb/symbols"
cat >"$xkb/symbols/hangul" <<'XKB'
xkb_symbols "jamo" {
    key <AD01> { [ Hangul_Pieub ] };   key <AD02> { [ Hangul_Jieuj ] };
    key <AD03> { [ Hangul_Dikeud ] };  key <AD04> { [ Hangul_Kiyeog ] };
    key <AD05> { [ Hangul_Sios ] };    key <AD06> { [ Hangul_YO ] };
    key <AD07> { [ Hangul_YEO ] };     key <AD08> { [ Hangul_YA ] };
    key <AC01> { [ Hangul_Mieum ] };   key <AC02> { [ Hangul_Nieun ] };
    key <AC03> { [ Hangul_Ieung ] };   key <AC04> { [ Hangul_Rieul ] };
    key <AC05> { [ Hangul_Hieuh ] };   key <AC06> { [ Hangul_O ] };
    key <AC07> { [ Hangul_EO ] };      key <AC08> { [ Hangul_A ] };
};
XKB
korean_keymap() {
  setxkbmap -layout kr -print | sed 's/\(xkb_symbols *{ *include "[^"]*\)"/\1+hangul(jamo)"/' |
    xkbcomp -w 0 -I"$xkb" -I/usr/share/X11/xkb - "$DISPLAY" 2>/dev/null ||
    fail "the Korean keymap could not be loaded"
  timeout 5 xkbcomp -xkb "$DISPLAY" - 2>/dev/null | grep -q Hangul_Hieuh ||
    fail "the Korean keymap did not take"
  sleep 0.5
}

notes() {
  if [ -f "$audio" ]; then /usr/bin/python3 "$here/notes.py" "$audio"; else echo 0; fi
}
# Waits until the sound output has held still for 3 s (the output closes 2 s
# after the last note).
settle() {
  local size=-1 now i
  for ((i = 0; i < 600; i++)); do
    now=$(stat -c %s "$audio" 2>/dev/null || echo 0)
    [ "$now" = "$size" ] && return 0
    size=$now
    sleep 3
  done
}
focus_main() {
  timeout 5 xdotool windowactivate --sync "$win" 2>/dev/null ||
    timeout 5 xdotool windowfocus --sync "$win"
}
shot() {
  [ -n "${TONVELL_KEYS_SHOTS:-}" ] || return 0
  sleep 0.3
  import -window "$win" "$TONVELL_KEYS_SHOTS/$1.png"
}

# --- 1. a quiz of three from the keyboard, in Hangul -------------------------------
launch "$work"
korean_keymap
focus_main
# The count field has the focus: a count of 3, then Tab to 시작 and Return.
timeout 5 xdotool key End BackSpace 3 Tab Return
sleep 3.5
# Tab twice: 다시듣기, then the picture.
timeout 5 xdotool key Tab Tab
shot focus-one-octave
# The questions are 5 4 2: the hand to key 5 and Space, then ㅎ (G, key 4)
# and ㅇ (D, key 2).
timeout 5 xdotool key Right Right Right Right Right Right space
timeout 5 xdotool key Hangul_Hieuh Hangul_Ieung
expect_file "$work/Database.txt" '5 4 2 = 5 4 2 : 1\r\n' 15
echo "ok 1 - a quiz of three answered with Right, Space and Hangul keys: 5 4 2 = 5 4 2 : 1"

if [ -n "${TONVELL_KEYS_SHOTS:-}" ]; then
  choose "$win" "$MENU_TWO_OCTAVES"
  sleep 0.5
  focus_main
  timeout 5 xdotool key Tab Tab Tab Tab Left
  shot focus-two-octaves
  # Back to the count field, one octave again.
  choose "$win" "Right Down Return"
  sleep 0.5
fi
settle
close_and_expect_exit0 10

# --- 2. Return held on 시작 ----------------------------------------------------------
rm -f "$audio" "$work/Database.txt"
launch "$work"
korean_keymap
focus_main
timeout 5 xdotool key Tab   # 시작, the count being 1
before=$(notes)
timeout 10 xdotool keydown Return sleep 5 keyup Return
settle
quizzes=$(($(notes) - before))
echo "# Return held 5 s on 시작: $quizzes quiz(zes) of one note"
[ "$quizzes" = 1 ] || fail "Return held for 5 s started $quizzes quizzes"
echo "ok 2 - Return held for 5 s on 시작 started one quiz"

# --- 3. an answer key held on the picture -------------------------------------------
timeout 5 xdotool key Tab Tab   # the picture
timeout 10 xdotool keydown Hangul_Mieum sleep 3 keyup Hangul_Mieum
settle
# The one question was 5; key 0 (A, ㅁ) answers it once.
expect_file "$work/Database.txt" '5 = 0 : 0\r\n' 5
echo "ok 3 - an answer key held for 3 s answered once"
close_and_expect_exit0 10

# --- 4. Tab Tab and an answer key held while the quiz sounds ------------------------
# The key comes while 시작 has the focus and the Tabs that take it to the
# picture still wait behind the notes: it answers once all the same.
rm -f "$audio" "$work/Database.txt"
launch "$work"
korean_keymap
focus_main
timeout 5 xdotool key End BackSpace 3 Tab Return
sleep 0.5
timeout 5 xdotool key Tab Tab
timeout 10 xdotool keydown Hangul_Mieum sleep 6 keyup Hangul_Mieum
settle
[ -e "$work/Database.txt" ] &&
  fail "one held key completed an attempt of three: $(od -c "$work/Database.txt" | head -3)"
# Two more presses complete the attempt: one line.
timeout 5 xdotool key Hangul_Mieum
sleep 1.5
timeout 5 xdotool key Hangul_Mieum
expect_file "$work/Database.txt" '5 4 2 = 0 0 0 : 0\r\n' 15
echo "ok 4 - an answer key held behind Tab Tab while the quiz sounded answered once"
close_and_expect_exit0 10
exit 0

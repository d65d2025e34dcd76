#!/usr/bin/env bash
# The launcher the desktop menu starts, copied into a folder with a stand-in
# game beside it that notes its process, the folder it runs in and its
# arguments. Then one failure as the player sees it: the box on a display of
# its own (Xvfb), read and closed with the keyboard.
# Usage: launcher.sh LAUNCHER XHELPER
set -u
launcher=$1
xhelper=$2
. "$(dirname "$0")/../system/driver.sh"
need Xvfb xdotool

# Every check is made and reported; the script fails at the end.
failed=0
check_failed() { echo "FAIL: $*"; failed=1; }

newdir scratch
bin="$scratch/games dir"
mkdir -p "$bin"
cp "$launcher" "$bin/tonvell-launcher"
cat > "$bin/Tonvell" <<'STUB'
#!/bin/sh
echo "pid:$$" > "$NOTE"
pwd >> "$NOTE"
for a in "$@"; do echo "arg:$a" >> "$NOTE"; done
STUB
chmod +x "$bin/Tonvell"
home="$scratch/home"
mkdir -p "$home"
note="$scratch/note"

# run NAME EXPECTED_FOLDER [VAR=VALUE ...]: the launcher started with that
# environment (XDG_DATA_HOME unset unless given) from another folder, by a
# relative path; the game must take the launcher's process and run in
# EXPECTED_FOLDER with the launcher's arguments.
run() {
  local name=$1 want=$2 pid rc got
  shift 2
  rm -f "$note"
  (cd "$scratch" && exec env -u XDG_DATA_HOME HOME="$home" NOTE="$note" "$@" \
     "./games dir/tonvell-launcher" "one arg" two) >"$scratch/out" 2>&1 &
  pid=$!
  wait $pid
  rc=$?
  if [ $rc -ne 0 ]; then check_failed "$name: exit $rc: $(cat "$scratch/out")"; return; fi
  [ "$(sed -n 1p "$note" 2>/dev/null)" = "pid:$pid" ] ||
    check_failed "$name: the game did not take the launcher's place ($(sed -n 1p "$note" 2>/dev/null), launcher $pid)"
  got=$(sed -n 2p "$note" 2>/dev/null)
  [ "$got" = "$want" ] || check_failed "$name: the game ran in '$got', not '$want'"
  [ "$(tail -n +3 "$note")" = "$(printf 'arg:one arg\narg:two')" ] ||
    check_failed "$name: arguments not passed on: $(tail -n +3 "$note" | tr '\n' '|')"
  echo "ok - $name"
}

run "XDG_DATA_HOME unset" "$home/.local/share/Tonvell"
for d in .local .local/share .local/share/Tonvell; do
  [ "$(stat -c %a "$home/$d")" = 700 ] ||
    check_failed "the new folder ~/$d is not the user's own (mode $(stat -c %a "$home/$d"))"
done
run "XDG_DATA_HOME empty" "$home/.local/share/Tonvell" XDG_DATA_HOME=
run "XDG_DATA_HOME relative (ignored)" "$home/.local/share/Tonvell" XDG_DATA_HOME=data
run "XDG_DATA_HOME with a space and a slash at the end" "$scratch/my data/Tonvell" \
  XDG_DATA_HOME="$scratch/my data/"
run "HOME unset, XDG_DATA_HOME set" "$scratch/xdg only/Tonvell" env -u HOME XDG_DATA_HOME="$scratch/xdg only"

# Names that are not UTF-8 are used byte for byte: the folder named, never
# one with the bytes replaced.
latin1=$(printf 'caf\351')
mkdir -p "$scratch/$latin1" "$scratch/home $latin1"
run "XDG_DATA_HOME not UTF-8" "$scratch/$latin1/Tonvell" XDG_DATA_HOME="$scratch/$latin1"
run "HOME not UTF-8" "$scratch/home $latin1/.local/share/Tonvell" HOME="$scratch/home $latin1"
for made in "$scratch"/*$(printf '\357\277\275')*; do
  [ -e "$made" ] && check_failed "a folder with replaced bytes was made: $made"
done
# ".." is the system's to follow: through a link it leads where the link's
# folder is, not where cutting the text would lead.
mkdir -p "$scratch/deep/linked"
ln -s "$scratch/deep/linked" "$scratch/link"
run "XDG_DATA_HOME with .. after a link" "$scratch/deep/data/Tonvell" XDG_DATA_HOME="$scratch/link/../data"
[ -e "$scratch/data" ] && check_failed "the folder made by cutting .. as text"

# An existing folder and the records in it are left as they are.
printf '5 = 5 : 1\r\n' > "$scratch/my data/Tonvell/Database.txt"
run "existing folder" "$scratch/my data/Tonvell" XDG_DATA_HOME="$scratch/my data"
printf '5 = 5 : 1\r\n' | cmp -s - "$scratch/my data/Tonvell/Database.txt" ||
  check_failed "the records in an existing folder were touched"

# Started by name through PATH, as the desktop entry does, and through a
# link elsewhere: the game is the one beside the launcher itself.
mkdir -p "$scratch/links"
ln -s "$bin/tonvell-launcher" "$scratch/links/tonvell-launcher"
for way in "$bin" "$scratch/links"; do
  rm -f "$note"
  (cd / && env HOME="$home" NOTE="$note" XDG_DATA_HOME="$scratch/xdg" PATH="$way:$PATH" \
     tonvell-launcher) >"$scratch/out" 2>&1 || check_failed "through PATH ($way): $(cat "$scratch/out")"
  [ "$(sed -n 2p "$note" 2>/dev/null)" = "$scratch/xdg/Tonvell" ] &&
    echo "ok - started by name through PATH ($way)" ||
    check_failed "through PATH ($way): ran in '$(sed -n 2p "$note" 2>/dev/null)'"
done

# A folder that cannot be made, on a display: one box that says so, then the
# launcher ends with 1 and the game never runs.
start_display || exit 1
touch "$scratch/blocked"
rm -f "$note"
# Given by a path relative to this script's folder, started in another.
cd "$scratch" || exit 1
tonvell="games dir/tonvell-launcher"
start / HOME="$home" NOTE="$note" XDG_DATA_HOME="$scratch/blocked"
box=$(main_window 30)
[ -n "$box" ] || fail "no box"
[ "$(visible_windows | wc -l)" = 1 ] || check_failed "more than the one box shows"
read_box "$box"
[ "$box_text" = "게임 기록을 둘 폴더를 만들 수 없습니다." ] || check_failed "the box reads '$box_text'"
grep -qxF "$scratch/blocked: 폴더가 있어야 할 자리에 파일이 있습니다." <<<"$box_copy" ||
  check_failed "the box does not name the file in the way: $box_copy"
finish 10
[ "$rc" = 1 ] || check_failed "exit code $rc after the box"
[ -e "$note" ] && check_failed "the game ran"
[ $failed = 0 ] && echo "ok - a folder that cannot be made is shown in a box under X"

exit $failed

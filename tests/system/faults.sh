#!/usr/bin/env bash
# Faults from outside, played against the real program under Xvfb: what the
# player sees (the error box's text), the exit code and what is left in the
# directory. One fault per run:
#   readonly_dir     start in a read-only directory, empty and with an earlier
#                    run's scale.mp3
#   scale_dir        "scale.mp3" is a directory
#   no_sound         no sound output can be opened
#   db_readonly      "Database.txt" is read-only
#   db_dir           "Database.txt" is a directory
#   db_replaced      "Database.txt" deleted, then replaced, between attempts
#   records_damaged  binary garbage, a NUL byte, a 10 MB line without an end
#   records_ends     CR-only and LF-only line ends, a last line without one
#   disk_full_limit  the disk full while appending (a file-size limit)
#   disk_full_tmpfs  the disk full while appending (a full tmpfs)
# Usage: faults.sh CASE TONVELL XHELPER
set -u
fault=$1
tonvell=$2
xhelper=$3

for tool in Xvfb xdotool setpriv; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

# A full disk is a small tmpfs of our own, mounted where only this run sees
# it: the run goes on in a mount namespace of its own.
if [ "$fault" = disk_full_tmpfs ] && [ -z "${TONVELL_FAULTS_NS:-}" ]; then
  if unshare -m --propagation private true 2>/dev/null; then
    TONVELL_FAULTS_NS=1 exec unshare -m --propagation private "$0" "$@"
  fi
  echo "SKIP: no mount namespace may be made here (disk_full_limit covers the full disk)"
  exit 77
fi

fail() {
  echo "FAIL [$fault]: $*"
  if [ -n "$app_pid" ]; then
    kill -0 "$app_pid" 2>/dev/null && echo "  (the program is still running)" || echo "  (the program has ended)"
  fi
  [ -n "${TONVELL_FAULTS_SHOT:-}" ] && import -window root "$TONVELL_FAULTS_SHOT"
  exit 1
}

xvfb_pid=""
app_pid=""
dirs=()
mounted=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$mounted" ] && umount "$mounted" 2>/dev/null
  for d in "${dirs[@]}"; do chmod -R u+w "$d" 2>/dev/null; rm -rf "$d"; done
}
trap cleanup EXIT

# A display of our own.
. "$(dirname "$0")/xvfb.sh"
start_xvfb || fail "no display could be started"
export SDL_AUDIODRIVER=dummy
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
# No session bus: without one, D-Bus would fork a helper to start one from
# inside the program (its accessibility and SDL both ask), and a child forked
# from a threaded program under AddressSanitizer can hang before it runs.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tonvell-tests-no-session-bus

# The player. Root may write to any file, so where permissions are the
# fault the program runs as the unprivileged user nobody.
player_uid=$(id -u)
as_player=()
newdir() {
  local d
  d=$(mktemp -d)
  dirs+=("$d")
  chown "$player_uid" "$d"
  echo "$d"
}
if [ "$player_uid" = 0 ]; then
  player_uid=65534
  home=$(mktemp -d)
  dirs+=("$home")
  chown "$player_uid" "$home"
  as_player=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$home")
fi

# Starts the program in directory $1, with the environment settings that
# follow, and sets app_pid.
start() {
  local dir=$1
  shift
  (cd "$dir" && trap '' XFSZ && exec "${as_player[@]}" env "$@" "$tonvell") &
  app_pid=$!
}

# Waits for the program to end; sets rc to its exit code.
finish() {
  for _ in $(seq 1 300); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "the program did not end"
  wait "$app_pid"
  rc=$?
  app_pid=""
}

visible_windows() {
  timeout 5 xdotool search --onlyvisible --name '^Tonvell$' 2>/dev/null
}

# The first window of the program to show (the main window, or the error box
# of a failed start).
first_window() {
  timeout 60 xdotool search --sync --onlyvisible --name '^Tonvell$' 2>/dev/null | head -1
}

# Waits for a window named like the program other than the main window $1:
# the error box. Prints its id.
error_box() {
  local w
  for _ in $(seq 1 300); do
    for w in $(visible_windows); do
      [ "$w" != "$1" ] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

# The message of error box $1 (the box copies itself with Ctrl+C: caption,
# message and buttons between dashed lines), then dismisses it.
read_box() {
  box_text=""
  for _ in $(seq 1 20); do
    timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null
    timeout 5 xdotool key ctrl+c
    box_text=$("$xhelper" clipboard | sed -n 4p)
    [ -n "$box_text" ] && break
    sleep 0.2
  done
  timeout 5 xdotool key Return
  for _ in $(seq 1 100); do
    visible_windows | grep -qx "$1" || return 0
    sleep 0.1
  done
  fail "the error box did not go away"
}

expect_box() {
  local box
  box=$(error_box "$1") || fail "no error box; expected '$2'"
  read_box "$box"
  [ "$box_text" = "$2" ] || fail "the error box reads '$box_text', expected '$2'"
}

# Places of the controls on the screen: they sit in the client area below
# the menu bar, which is the bottom 201 pixels of the main window.
locate() {
  local X Y WIDTH HEIGHT WINDOW SCREEN
  eval "$(timeout 5 xdotool getwindowgeometry --shell "$1")"
  cx=$X
  cy=$((Y + HEIGHT - 201))
}
click_at() {
  # (no --sync: it waits forever when the pointer is already there)
  timeout 5 xdotool mousemove "$1" "$2" click 1
}
click_key() {
  click_at $((cx + 4 + 25 * $1 + 12)) $((cy + 71 + 100))
}

# Starts the program in $1 and a one-note quiz: from a fresh start its
# question is note 5, so every click on key 5 is a right attempt, recorded
# as "5 = 5 : 1".
launch_and_quiz() {
  start "$1"
  win=$(first_window)
  [ -n "$win" ] || fail "the main window did not show"
  locate "$win"
  click_at $((cx + 8 + 12)) $((cy + 44 + 10))
  timeout 5 xdotool key End BackSpace BackSpace BackSpace
  timeout 5 xdotool type 1
  click_at $((cx + 38 + 17)) $((cy + 44 + 10))
}

# One right attempt; waits until it is judged (the note sounds one second).
attempt() {
  click_key 5
  sleep 1.3
}

# Waits until file $1 holds exactly the bytes printf makes of $2.
expect_file() {
  for _ in $(seq 1 100); do
    printf "$2" | cmp -s - "$1" && return 0
    sleep 0.1
  done
  fail "$1 holds '$(od -c "$1" 2>/dev/null | head -5)', expected '$2'"
}

# Chooses Database > 기록보기 (the menu bar takes the keyboard after Alt).
records_menu() {
  timeout 5 xdotool windowfocus --sync "$win" 2>/dev/null
  timeout 5 xdotool key alt
  sleep 0.3
  timeout 5 xdotool key Right Right Down Return
}

# Opens the records window; sets view to its window.
open_records() {
  records_menu
  view=$(timeout 60 xdotool search --sync --onlyvisible --name '^Database$' 2>/dev/null | head -1)
  [ -n "$view" ]
}

# Looks at the records: the records window must show (what it shows is
# judged by the window's own tests; here, what becomes of the file), then it
# is closed again.
look_at_records() {
  open_records || fail "the records window did not show"
  "$xhelper" close "$view" >/dev/null
  for _ in $(seq 1 100); do
    timeout 5 xdotool search --onlyvisible --name '^Database$' >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "the records window did not close"
}

close_and_expect_exit0() {
  "$xhelper" close "$win" || fail "could not ask the window to close"
  finish
  [ "$rc" = 0 ] || fail "exit code $rc after closing"
}

# A failed start: exactly one window, the error box reading $1, then exit
# code 0 and no window left.
expect_failed_start() {
  local box
  box=$(first_window)
  [ -n "$box" ] || fail "no error box at start-up"
  [ "$(visible_windows | wc -l)" = 1 ] ||
    fail "a window besides the error box is shown: $(for w in $(visible_windows); do timeout 5 xdotool getwindowgeometry "$w"; done)"
  read_box "$box"
  [ "$box_text" = "$1" ] || fail "the error box reads '$box_text', expected '$1'"
  finish
  [ "$rc" = 0 ] || fail "exit code $rc after the start-up error"
}

case "$fault" in
readonly_dir)
  dir=$(newdir)
  chmod 555 "$dir"
  start "$dir"
  expect_failed_start "Cannot create file scale.mp3."
  [ -z "$(ls -A "$dir")" ] || fail "files were left: $(ls -A "$dir")"
  # An earlier run left scale.mp3 there (the player's own): it is written
  # again and the game starts; only the records cannot be made.
  chmod 755 "$dir"
  printf 'old' > "$dir/scale.mp3"
  chown "$player_uid" "$dir/scale.mp3"
  chmod 555 "$dir"
  launch_and_quiz "$dir"
  attempt
  expect_box "$win" "Cannot open file Database.txt."
  attempt
  expect_box "$win" "Cannot open file Database.txt."
  [ -e "$dir/Database.txt" ] && fail "Database.txt was made"
  cmp -s "$dir/scale.mp3" "${TONVELL_SCALE_MP3:-/dev/null}" || fail "scale.mp3 was not written again"
  close_and_expect_exit0
  ;;
scale_dir)
  dir=$(newdir)
  mkdir "$dir/scale.mp3"
  start "$dir"
  expect_failed_start "Cannot create file scale.mp3."
  [ -d "$dir/scale.mp3" ] || fail "the directory scale.mp3 is gone"
  [ "$(ls -A "$dir")" = scale.mp3 ] || fail "files were left: $(ls -A "$dir")"
  ;;
no_sound)
  dir=$(newdir)
  start "$dir" SDL_AUDIODRIVER=nonexistent
  expect_failed_start "Audio target 'nonexistent' not available."
  [ -f "$dir/scale.mp3" ] || fail "scale.mp3 was not written before the sound output was opened"
  ;;
db_readonly)
  dir=$(newdir)
  printf '1 = 1 : 1\r\n' > "$dir/Database.txt"
  chown "$player_uid" "$dir/Database.txt"
  chmod 444 "$dir/Database.txt"
  launch_and_quiz "$dir"
  attempt
  expect_box "$win" "Cannot open file Database.txt."
  expect_file "$dir/Database.txt" '1 = 1 : 1\r\n'
  # The game goes on: once the file may be written again, the next attempt
  # is recorded.
  chmod 644 "$dir/Database.txt"
  attempt
  expect_file "$dir/Database.txt" '1 = 1 : 1\r\n5 = 5 : 1\r\n'
  [ "$(visible_windows | wc -l)" = 1 ] || fail "an error box for a written record"
  close_and_expect_exit0
  ;;
db_dir)
  dir=$(newdir)
  mkdir "$dir/Database.txt"
  launch_and_quiz "$dir"
  attempt
  expect_box "$win" "Cannot open file Database.txt."
  # The records window cannot read it either, and leaves it alone.
  records_menu
  expect_box "$win" "Cannot open file Database.txt."
  timeout 5 xdotool search --onlyvisible --name '^Database$' >/dev/null 2>&1 &&
    fail "the records window showed"
  [ -d "$dir/Database.txt" ] || fail "the directory Database.txt is gone"
  rmdir "$dir/Database.txt"
  attempt
  expect_file "$dir/Database.txt" '5 = 5 : 1\r\n'
  close_and_expect_exit0
  ;;
db_replaced)
  dir=$(newdir)
  launch_and_quiz "$dir"
  attempt
  expect_file "$dir/Database.txt" '5 = 5 : 1\r\n'
  rm "$dir/Database.txt"
  attempt
  expect_file "$dir/Database.txt" '5 = 5 : 1\r\n'
  # Replaced by another file, as a copy from another machine would be.
  printf '7 = 7 : 0\r\n' > "$dir/other"
  chown "$player_uid" "$dir/other"
  mv "$dir/other" "$dir/Database.txt"
  attempt
  expect_file "$dir/Database.txt" '7 = 7 : 0\r\n5 = 5 : 1\r\n'
  look_at_records
  expect_file "$dir/Database.txt" '7 = 7 : 0\r\n5 = 5 : 1\r\n'
  close_and_expect_exit0
  ;;
records_damaged)
  dir=$(newdir)
  launch_and_quiz "$dir"
  for damage in garbage nul long; do
    case $damage in
      garbage) head -c 4096 /dev/urandom > "$dir/Database.txt" ;;
      nul) printf '1 = 1 : 1\r\n2 = 2 : 0\000\r\n3 = 3 : 1\r\n' > "$dir/Database.txt" ;;
      # 10 MB of notes and no "=" or line end: read to the end, then damaged.
      long) yes 1 | tr '\n' ' ' | head -c 10485760 > "$dir/Database.txt" ;;
    esac
    chown "$player_uid" "$dir/Database.txt"
    look_at_records
    [ -e "$dir/Database.txt" ] && fail "$damage: the damaged file was not deleted"
    attempt
    expect_file "$dir/Database.txt" '5 = 5 : 1\r\n'
    look_at_records
    expect_file "$dir/Database.txt" '5 = 5 : 1\r\n'
    rm "$dir/Database.txt"
    echo "ok - $damage"
  done
  close_and_expect_exit0
  ;;
records_ends)
  dir=$(newdir)
  launch_and_quiz "$dir"
  for ends in cr lf lf_unended; do
    case $ends in
      cr) data='1 = 1 : 1\r2 = 2 : 0\r' ;;
      lf) data='1 = 1 : 1\n2 = 2 : 0\n' ;;
      lf_unended) data='1 = 1 : 1\n2 = 2 : 0' ;;
    esac
    printf "$data" > "$dir/Database.txt"
    chown "$player_uid" "$dir/Database.txt"
    attempt
    [ $ends = lf_unended ] && data="$data"'\r\n'
    expect_file "$dir/Database.txt" "$data"'5 = 5 : 1\r\n'
    # All three lines read: the file is kept as it is.
    look_at_records
    expect_file "$dir/Database.txt" "$data"'5 = 5 : 1\r\n'
    echo "ok - $ends"
  done
  close_and_expect_exit0
  ;;
disk_full_limit | disk_full_tmpfs)
  dir=$(newdir)
  size=$(stat -c %s "$TONVELL_SCALE_MP3")
  if [ "$fault" = disk_full_tmpfs ]; then
    # Room for scale.mp3 and two more pages, which the records fill.
    pages=$(((size + 4095) / 4096 + 2))
    mount -t tmpfs -o "size=$((pages * 4096)),mode=755,uid=$player_uid" tonvell-full "$dir" ||
      { echo "SKIP: tmpfs cannot be mounted here"; exit 77; }
    mounted=$dir
    room=8192
  else
    # No file may grow past the size limit; scale.mp3 fits under it.
    blocks=$(((size + 1023) / 1024 + 1))
    start() {
      local d=$1
      shift
      (cd "$d" && trap '' XFSZ && ulimit -f "$blocks" && exec "${as_player[@]}" env "$@" "$tonvell") &
      app_pid=$!
    }
    room=$((blocks * 1024))
  fi
  # Whole records filling the room but five bytes: the next line ("5 = 5 :
  # 1" and CR LF, eleven bytes) is cut short after five.
  records=$((room - 5))
  lines=$(((records - 11) / 31))
  yes '1 2 3 4 5 6 = 1 2 3 4 5 6 : 1' | head -n "$lines" | sed 's/$/\r/' > "$dir/Database.txt"
  # The last line takes exactly what is left (11 to 41 bytes).
  target=$((records - lines * 31 - 2))
  if [ $(((target - 9) % 2)) = 1 ]; then last="11 = 1 : 1"; else last="1 = 1 : 1"; fi
  while [ ${#last} -lt "$target" ]; do last="2 $last"; done
  printf '%s\r\n' "$last" >> "$dir/Database.txt"
  [ "$(stat -c %s "$dir/Database.txt")" = "$records" ] ||
    fail "records of $(stat -c %s "$dir/Database.txt") bytes, wanted $records"
  chown "$player_uid" "$dir/Database.txt"
  before=$(newdir)/Database.txt
  cp "$dir/Database.txt" "$before"
  launch_and_quiz "$dir"
  cmp -s "$dir/scale.mp3" "$TONVELL_SCALE_MP3" || fail "scale.mp3 was not written whole"
  if [ "$fault" = disk_full_tmpfs ]; then
    # Should the disk have kept a little room, it is taken now.
    head -c $((pages * 4096)) /dev/zero > "$dir/filler" 2>/dev/null
  fi
  for n in 1 2; do
    attempt
    expect_box "$win" "Cannot write file Database.txt."
    cmp -s "$dir/Database.txt" "$before" ||
      fail "attempt $n: the records changed (a half line?): ends in '$(tail -c 20 "$dir/Database.txt" | od -c)'"
  done
  close_and_expect_exit0
  ;;
*)
  fail "no such fault"
  ;;
esac
echo "ok - $fault survived"
exit 0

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
#   db_not_regular   "Database.txt" a pipe, or a link to /dev/zero or /dev/urandom
#   db_link          "Database.txt" a link to a history kept elsewhere
#   scale_not_regular "scale.mp3" a pipe, a link to a read-only file elsewhere,
#                    or a read-only file of the player's
#   two_copies       two copies started at the same instant in one folder
#                    (TONVELL_TWO_COPIES_TRIALS trials, 3 unless set)
#   records_damaged  binary garbage, a NUL byte, a 10 MB line without an end,
#                    4 GiB of NUL bytes after a good line
#   records_memory   no memory for the records view
#   records_long     one valid line of 10 MB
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
  for damage in garbage nul long sparse; do
    case $damage in
      garbage) head -c 4096 /dev/urandom > "$dir/Database.txt" ;;
      nul) printf '1 = 1 : 1\r\n2 = 2 : 0\000\r\n3 = 3 : 1\r\n' > "$dir/Database.txt" ;;
      # 10 MB of notes and no "=" or line end: read to the end, then damaged.
      long) yes 1 | tr '\n' ' ' | head -c 10485760 > "$dir/Database.txt" ;;
      # A sparse file: reading stops at the first NUL, so this takes no
      # longer and no more memory than the good line before it.
      sparse)
        printf '1 = 1 : 1\r\n' > "$dir/Database.txt"
        truncate -s 4G "$dir/Database.txt" || { echo "no sparse file here"; continue; }
        ;;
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
db_not_regular)
  dir=$(newdir)
  launch_and_quiz "$dir"
  for kind in fifo zero urandom; do
    case $kind in
      fifo) mkfifo "$dir/Database.txt" ;;
      zero) ln -s /dev/zero "$dir/Database.txt" ;;
      urandom) ln -s /dev/urandom "$dir/Database.txt" ;;
    esac
    before=$(stat -c '%F %N' "$dir/Database.txt")
    # The records window refuses it at once and does not show.
    records_menu
    expect_box "$win" "Cannot open file Database.txt."
    timeout 5 xdotool search --onlyvisible --name '^Database$' >/dev/null 2>&1 &&
      fail "$kind: the records window showed"
    # An attempt is judged, then the records cannot be written; the game
    # goes on.
    attempt
    expect_box "$win" "Cannot open file Database.txt."
    attempt
    expect_box "$win" "Cannot open file Database.txt."
    [ "$(stat -c '%F %N' "$dir/Database.txt")" = "$before" ] || fail "$kind: Database.txt was changed"
    rm "$dir/Database.txt"
    attempt
    expect_file "$dir/Database.txt" '5 = 5 : 1\r\n'
    rm "$dir/Database.txt"
    echo "ok - $kind"
  done
  close_and_expect_exit0
  ;;
db_link)
  dir=$(newdir)
  elsewhere=$(newdir)
  printf '7 = 7 : 0\r\n' > "$elsewhere/history.txt"
  chown "$player_uid" "$elsewhere/history.txt"
  ln -s "$elsewhere/history.txt" "$dir/Database.txt"
  launch_and_quiz "$dir"
  attempt
  expect_file "$elsewhere/history.txt" '7 = 7 : 0\r\n5 = 5 : 1\r\n'
  look_at_records
  expect_file "$elsewhere/history.txt" '7 = 7 : 0\r\n5 = 5 : 1\r\n'
  [ -L "$dir/Database.txt" ] || fail "the link was replaced"
  close_and_expect_exit0
  ;;
scale_not_regular)
  elsewhere=$(newdir)
  printf 'mine' > "$elsewhere/tune.mp3"
  chown "$player_uid" "$elsewhere/tune.mp3"
  chmod 444 "$elsewhere/tune.mp3"
  for kind in fifo link; do
    dir=$(newdir)
    case $kind in
      fifo) mkfifo "$dir/scale.mp3" ;;
      link) ln -s "$elsewhere/tune.mp3" "$dir/scale.mp3" ;;
    esac
    chown -h "$player_uid" "$dir/scale.mp3"
    # Replaced by the recording; the game starts.
    launch_and_quiz "$dir"
    [ -f "$dir/scale.mp3" ] && [ ! -L "$dir/scale.mp3" ] || fail "$kind: scale.mp3 is not a file of its own"
    cmp -s "$dir/scale.mp3" "$TONVELL_SCALE_MP3" || fail "$kind: scale.mp3 is not the recording"
    [ "$(ls -A "$dir")" = scale.mp3 ] || fail "$kind: files were left: $(ls -A "$dir")"
    close_and_expect_exit0
    echo "ok - $kind"
  done
  [ "$(cat "$elsewhere/tune.mp3")" = mine ] || fail "the file the link led to was written"
  [ "$(stat -c %a "$elsewhere/tune.mp3")" = 444 ] || fail "the file the link led to was made writable"
  # A scale.mp3 the player made read-only: the start fails, the file stays.
  dir=$(newdir)
  printf 'old' > "$dir/scale.mp3"
  chown "$player_uid" "$dir/scale.mp3"
  chmod 444 "$dir/scale.mp3"
  start "$dir"
  expect_failed_start "Cannot create file scale.mp3."
  [ "$(cat "$dir/scale.mp3")" = old ] && [ "$(stat -c %a "$dir/scale.mp3")" = 444 ] ||
    fail "the read-only scale.mp3 was changed"
  [ "$(ls -A "$dir")" = scale.mp3 ] || fail "files were left: $(ls -A "$dir")"
  echo "ok - read-only"
  ;;
two_copies)
  # Both copies show their window and sound the whole scale, heard through
  # SDL's disk output, one file for each.
  trials=${TONVELL_TWO_COPIES_TRIALS:-3}
  failed=0
  for trial in $(seq 1 "$trials"); do
    dir=$(newdir)
    out=$(newdir)
    pids=()
    for copy in 1 2; do
      (cd "$dir" && exec "${as_player[@]}" env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/$copy.raw" "$tonvell") &
      pids+=($!)
    done
    problem=""
    for copy in 1 2; do
      pid=${pids[$((copy - 1))]}
      w=$(timeout 60 xdotool search --all --sync --onlyvisible --pid "$pid" --name '^Tonvell$' 2>/dev/null | head -1)
      if [ -z "$w" ]; then problem="$problem copy $copy showed no window;"; continue; fi
      sleep 1
      n=$(timeout 5 xdotool search --all --onlyvisible --pid "$pid" --name '^Tonvell$' 2>/dev/null | wc -l)
      [ "$n" = 1 ] || { problem="$problem copy $copy shows $n windows (an error box?);"; continue; }
      # Edit > 전체듣기
      timeout 5 xdotool windowfocus --sync "$w" 2>/dev/null
      timeout 5 xdotool key alt
      sleep 0.3
      timeout 5 xdotool key Right Down Down Down Return
    done
    sleep 3
    for copy in 1 2; do
      loud=$(od -An -v -td2 -w2 "$out/$copy.raw" 2>/dev/null | awk '$1 > 3000 || $1 < -3000 {n++} END {print n+0}')
      [ "$loud" -gt 1000 ] || problem="$problem copy $copy sounded nothing ($loud loud samples);"
    done
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
    if [ -n "$problem" ]; then
      failed=$((failed + 1))
      echo "trial $trial:$problem"
    fi
    rm -rf "$out"
  done
  echo "two copies: $failed of $trials trials failed"
  [ "$failed" = 0 ] || fail "$failed of $trials trials failed"
  ;;
records_memory)
  command -v prlimit >/dev/null || { echo "SKIP: prlimit is not installed"; exit 77; }
  # AddressSanitizer's allocator ends the program when memory runs out,
  # where the ordinary one reports it.
  if grep -qa __asan_init "$tonvell"; then
    echo "SKIP: built with AddressSanitizer, which ends the program when memory runs out"
    exit 77
  fi
  dir=$(newdir)
  # 49 MB of valid history; its view takes several times that, far more
  # than the room left below (even with the memory the allocator holds in
  # reserve for its threads).
  yes '1 2 3 4 5 6 7 = 1 2 3 4 5 6 7 : 1' | head -n 1400000 | sed 's/$/\r/' > "$dir/Database.txt"
  chown "$player_uid" "$dir/Database.txt"
  before=$(newdir)/Database.txt
  cp "$dir/Database.txt" "$before"
  # How big the program is once it runs, measured on a first run ...
  launch_and_quiz "$dir"
  sleep 1
  size=$(( $(awk '{print $1}' /proc/"$app_pid"/statm) * $(getconf PAGESIZE) ))
  close_and_expect_exit0
  # ... then a second run that may grow only 24 MB past that.
  limit=$((size + 24 * 1024 * 1024))
  start() {
    local d=$1
    shift
    (cd "$d" && exec prlimit --as="$limit" "${as_player[@]}" env "$@" "$tonvell") &
    app_pid=$!
  }
  launch_and_quiz "$dir"
  records_menu
  expect_box "$win" "Text exceeds memo capacity."
  timeout 5 xdotool search --onlyvisible --name '^Database$' >/dev/null 2>&1 &&
    fail "the records window showed"
  cmp -s "$dir/Database.txt" "$before" || fail "the records file was changed"
  # The game goes on: an attempt is still recorded.
  attempt
  printf '5 = 5 : 1\r\n' >> "$before"
  for _ in $(seq 1 100); do cmp -s "$dir/Database.txt" "$before" && break; sleep 0.1; done
  cmp -s "$dir/Database.txt" "$before" || fail "the attempt was not recorded after the history"
  close_and_expect_exit0
  ;;
records_long)
  dir=$(newdir)
  # One valid line of 10 MB: 2,621,440 questions and as many answers.
  half=$(newdir)/half
  yes 1 | head -n 2621440 | tr '\n' ' ' > "$half"
  { cat "$half"; printf '= '; cat "$half"; printf ': 1\r\n'; } > "$dir/Database.txt"
  chown "$player_uid" "$dir/Database.txt"
  launch_and_quiz "$dir"
  open_records || fail "the records window did not show"
  # With the focus in the view the caret blinks, and nothing more is done:
  # the program stays all but idle (generous: a second of CPU in three).
  timeout 5 xdotool windowfocus --sync "$view" 2>/dev/null
  ticks() { awk '{print $14 + $15}' /proc/"$app_pid"/stat; }
  t0=$(ticks)
  sleep 3
  busy=$(( ($(ticks) - t0) * 1000 / $(getconf CLK_TCK) ))
  [ "$busy" -lt 1000 ] || fail "busy for $busy ms of 3 s with the view in focus"
  echo "busy $busy ms of 3 s"
  "$xhelper" close "$view" >/dev/null
  # The game goes on, and the next attempt is recorded after the long line.
  attempt
  for _ in $(seq 1 100); do
    tail -c 11 "$dir/Database.txt" | cmp -s - <(printf '5 = 5 : 1\r\n') && break
    sleep 0.1
  done
  tail -c 11 "$dir/Database.txt" | cmp -s - <(printf '5 = 5 : 1\r\n') || fail "the next attempt was not recorded"
  [ "$(stat -c %s "$dir/Database.txt")" = $((2 * 2621440 * 2 + 7 + 11)) ] || fail "the records file changed"
  close_and_expect_exit0
  ;;
*)
  fail "no such fault"
  ;;
esac
echo "ok - $fault survived"
exit 0

#!/usr/bin/env bash
# Faults from outside, played against the real program under Xvfb: what the
# player sees (the error box's text), the exit code and what is left in the
# directory. One fault per run:
#   readonly_dir     start in a read-only directory, empty, with an earlier
#                    run's scale.mp3, and with a scale.mp3 that is another name
#                    (a hard link) of a file of the player's elsewhere
#   scale_dir        "scale.mp3" is a directory
#   no_sound         no sound output can be opened
#   db_readonly      "Database.txt" is read-only
#   db_dir           "Database.txt" is a directory
#   db_replaced      "Database.txt" deleted, then replaced, between attempts
#   db_not_regular   "Database.txt" a pipe, or a link to /dev/zero or /dev/urandom
#   db_link          "Database.txt" a link to a history kept elsewhere, and
#                    a link to nothing (absolute and relative)
#   scale_not_regular "scale.mp3" a pipe, a link to a read-only file elsewhere,
#                    or a read-only file of the player's
#   two_copies       two copies started at the same instant in one folder
#                    (TONVELL_TWO_COPIES_TRIALS trials, 3 unless set)
#   two_copies_reset two copies on a damaged history: one resets it and
#                    plays while the other is stopped in its read of it
#   records_damaged  binary garbage, a NUL byte, a 10 MB line without an end,
#                    a byte-order mark, 4 GiB of NUL bytes after a good line:
#                    each kept aside under a name of its own
#   scale_leftovers  new files of scale.mp3 left by earlier runs killed before
#                    renaming them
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

. "$(dirname "$0")/driver.sh"
fail_tag=$fault
need Xvfb xdotool setpriv

# A full disk is a small tmpfs of our own, mounted where only this run sees
# it: the run goes on in a mount namespace of its own.
if [ "$fault" = disk_full_tmpfs ] && [ -z "${TONVELL_FAULTS_NS:-}" ]; then
  if unshare -m --propagation private true 2>/dev/null; then
    TONVELL_FAULTS_NS=1 exec unshare -m --propagation private "$0" "$@"
  fi
  echo "SKIP: no mount namespace may be made here (disk_full_limit covers the full disk)"
  exit 77
fi

start_display
without_session_bus
player_nobody

# Starts the program in $1 and a one-note quiz: from a fresh start its
# question is note 5, so every click on key 5 is a right attempt, recorded
# as "5 = 5 : 1".
launch_and_quiz() {
  launch "$1" 60
  start_quiz 1
}

# One right attempt; waits until it is judged (the note sounds one second).
attempt() {
  click_key 5
  sleep 1.3
}

# Looks at the records: the records window must show (what it shows is
# judged by the window's own tests; here, what becomes of the file), then it
# is closed again.
look_at_records() {
  open_records 60 || fail "the records window did not show"
  "$xhelper" close "$view" >/dev/null
  for _ in $(seq 1 100); do
    records_shown || return 0
    sleep 0.1
  done
  fail "the records window did not close"
}

records_shown() {
  timeout 5 xdotool search --onlyvisible --name '^Database$' >/dev/null 2>&1
}

case "$fault" in
readonly_dir)
  newdir dir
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
  # scale.mp3 another name (a hard link) of a file of the player's
  # elsewhere: writing it in place would change that file too, so the start
  # fails instead, and both stay as they were.
  newdir elsewhere
  printf 'mine' > "$elsewhere/tune.mp3"
  chown "$player_uid" "$elsewhere/tune.mp3"
  chmod 755 "$dir"
  rm "$dir/scale.mp3"
  ln "$elsewhere/tune.mp3" "$dir/scale.mp3"
  chmod 555 "$dir"
  start "$dir"
  expect_failed_start "Cannot create file scale.mp3."
  [ "$(cat "$elsewhere/tune.mp3")" = mine ] || fail "the file elsewhere was written through the hard link"
  [ "$(ls -A "$dir")" = scale.mp3 ] || fail "files were left: $(ls -A "$dir")"
  ;;
scale_dir)
  newdir dir
  mkdir "$dir/scale.mp3"
  start "$dir"
  expect_failed_start "Cannot create file scale.mp3."
  [ -d "$dir/scale.mp3" ] || fail "the directory scale.mp3 is gone"
  [ "$(ls -A "$dir")" = scale.mp3 ] || fail "files were left: $(ls -A "$dir")"
  ;;
no_sound)
  newdir dir
  start "$dir" SDL_AUDIODRIVER=nonexistent
  expect_failed_start "소리를 낼 출력 장치를 찾지 못했습니다."
  # The sound system's own words beneath.
  grep -qxF "Audio target 'nonexistent' not available." <<<"$box_copy" ||
    fail "the box does not give the sound system's text: $box_copy"
  [ -f "$dir/scale.mp3" ] || fail "scale.mp3 was not written before the sound output was opened"
  ;;
db_readonly)
  newdir dir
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
  newdir dir
  mkdir "$dir/Database.txt"
  launch_and_quiz "$dir"
  attempt
  expect_box "$win" "Cannot open file Database.txt."
  # The records window cannot read it either, and leaves it alone.
  choose "$win" "$MENU_RECORDS"
  expect_box "$win" "Cannot open file Database.txt."
  records_shown &&
    fail "the records window showed"
  [ -d "$dir/Database.txt" ] || fail "the directory Database.txt is gone"
  rmdir "$dir/Database.txt"
  attempt
  expect_file "$dir/Database.txt" '5 = 5 : 1\r\n'
  close_and_expect_exit0
  ;;
db_replaced)
  newdir dir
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
  newdir dir
  newdir scratch
  launch_and_quiz "$dir"
  kept=0
  for damage in garbage nul long bom sparse; do
    case $damage in
      garbage) head -c 4096 /dev/urandom > "$dir/Database.txt" ;;
      nul) printf '1 = 1 : 1\r\n2 = 2 : 0\000\r\n3 = 3 : 1\r\n' > "$dir/Database.txt" ;;
      # 10 MB of notes and no "=" or line end: read to the end, then damaged.
      long) yes 1 | tr '\n' ' ' | head -c 10485760 > "$dir/Database.txt" ;;
      # A byte-order mark, as Notepad adds one.
      bom) printf '\357\273\2771 = 1 : 1\r\n' > "$dir/Database.txt" ;;
      # A sparse file: reading stops at the first NUL, so this takes no
      # longer and no more memory than the good line before it.
      sparse)
        printf '1 = 1 : 1\r\n' > "$dir/Database.txt"
        truncate -s 4G "$dir/Database.txt" || { echo "no sparse file here"; continue; }
        ;;
    esac
    chown "$player_uid" "$dir/Database.txt"
    # Reset, and kept aside whole: Database.txt.damaged, then -2, -3, ...
    kept=$((kept + 1))
    aside=$dir/Database.txt.damaged
    [ "$kept" -gt 1 ] && aside=$aside-$kept
    size=$(stat -c %s "$dir/Database.txt")
    [ "$damage" = sparse ] || cp "$dir/Database.txt" "$scratch/before"
    look_at_records
    [ -e "$dir/Database.txt" ] && fail "$damage: the damaged file was not reset"
    [ "$(stat -c %s "$aside" 2>/dev/null)" = "$size" ] || fail "$damage: not kept aside as $aside"
    [ "$damage" = sparse ] || cmp -s "$aside" "$scratch/before" || fail "$damage: $aside is not what was there"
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
  newdir dir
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
  newdir dir
  size=$(stat -c %s "$TONVELL_SCALE_MP3")
  if [ "$fault" = disk_full_tmpfs ]; then
    # Room for scale.mp3 and two more pages, which the records fill.
    pages=$(((size + 4095) / 4096 + 2))
    mount -t tmpfs -o "size=$((pages * 4096)),mode=755,uid=$player_uid" tonvell-full "$dir" ||
      { echo "SKIP: tmpfs cannot be mounted here"; exit 77; }
    at_exit umount "$dir"
    room=8192
  else
    # No file may grow past the size limit; scale.mp3 fits under it.
    file_blocks=$(((size + 1023) / 1024 + 1))
    room=$((file_blocks * 1024))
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
  newdir kept
  before=$kept/Database.txt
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
scale_leftovers)
  # New files of scale.mp3 that earlier runs left when killed between
  # writing and renaming them (scale.mp3.new-<pid>-<n>): the next start
  # removes those whose writer is gone; one whose writer runs stays.
  newdir dir
  sleep 600 &
  live=$!
  at_exit kill "$live"
  (exit 0) &
  gone=$!
  wait "$gone"
  for f in "scale.mp3.new-$gone-0" "scale.mp3.new-$gone-1" "scale.mp3.new-$live-0"; do
    head -c 4096 "$TONVELL_SCALE_MP3" > "$dir/$f"
    chown "$player_uid" "$dir/$f"
  done
  launch_and_quiz "$dir"
  left=$(ls -A "$dir" | sort | tr '\n' ' ')
  [ "$left" = "scale.mp3 scale.mp3.new-$live-0 " ] || fail "left in the folder: $left"
  cmp -s "$dir/scale.mp3" "$TONVELL_SCALE_MP3" || fail "scale.mp3 is not the recording"
  close_and_expect_exit0
  ;;
db_not_regular)
  newdir dir
  launch_and_quiz "$dir"
  for kind in fifo zero urandom; do
    case $kind in
      fifo) mkfifo "$dir/Database.txt" ;;
      zero) ln -s /dev/zero "$dir/Database.txt" ;;
      urandom) ln -s /dev/urandom "$dir/Database.txt" ;;
    esac
    before=$(stat -c '%F %N' "$dir/Database.txt")
    # The records window refuses it at once and does not show.
    choose "$win" "$MENU_RECORDS"
    expect_box "$win" "Cannot open file Database.txt."
    records_shown &&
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
  newdir dir
  newdir elsewhere
  printf '7 = 7 : 0\r\n' > "$elsewhere/history.txt"
  chown "$player_uid" "$elsewhere/history.txt"
  ln -s "$elsewhere/history.txt" "$dir/Database.txt"
  launch_and_quiz "$dir"
  attempt
  expect_file "$elsewhere/history.txt" '7 = 7 : 0\r\n5 = 5 : 1\r\n'
  look_at_records
  expect_file "$elsewhere/history.txt" '7 = 7 : 0\r\n5 = 5 : 1\r\n'
  [ -L "$dir/Database.txt" ] || fail "the link was replaced"
  # A link to nothing, absolute or relative: the attempt is judged, the
  # records cannot be written, and nothing is made where the link leads.
  for target in "$elsewhere/gone.txt" "../$(basename "$elsewhere")/gone.txt"; do
    rm "$dir/Database.txt"
    ln -s "$target" "$dir/Database.txt"
    attempt
    expect_box "$win" "Cannot open file Database.txt."
    [ -e "$elsewhere/gone.txt" ] && fail "a file was made through the link to $target"
    [ "$(readlink "$dir/Database.txt")" = "$target" ] || fail "the link to $target was changed"
    echo "ok - a link to nothing: $target"
  done
  close_and_expect_exit0
  ;;
scale_not_regular)
  newdir elsewhere
  printf 'mine' > "$elsewhere/tune.mp3"
  chown "$player_uid" "$elsewhere/tune.mp3"
  chmod 444 "$elsewhere/tune.mp3"
  for kind in fifo link; do
    newdir dir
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
  newdir dir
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
    newdir dir
    newdir out
    pids=()
    for copy in 1 2; do
      start "$dir" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/$copy.raw"
      pids+=("$app_pid")
    done
    problem=""
    for copy in 1 2; do
      pid=${pids[$((copy - 1))]}
      w=$(timeout 60 xdotool search --all --sync --onlyvisible --pid "$pid" --name '^Tonvell$' 2>/dev/null | head -1)
      if [ -z "$w" ]; then problem="$problem copy $copy showed no window;"; continue; fi
      sleep 1
      n=$(timeout 5 xdotool search --all --onlyvisible --pid "$pid" --name '^Tonvell$' 2>/dev/null | wc -l)
      [ "$n" = 1 ] || { problem="$problem copy $copy shows $n windows (an error box?);"; continue; }
      choose "$w" "$MENU_PLAY_ALL"
    done
    sleep 3
    for copy in 1 2; do
      loud=$(od -An -v -td2 -w2 "$out/$copy.raw" 2>/dev/null | awk '$1 > 3000 || $1 < -3000 {n++} END {print n+0}')
      [ "$loud" -gt 1000 ] || problem="$problem copy $copy sounded nothing ($loud loud samples);"
    done
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
    app_pid=""
    if [ -n "$problem" ]; then
      failed=$((failed + 1))
      echo "trial $trial:$problem"
    fi
    rm -rf "$out"
  done
  echo "two copies: $failed of $trials trials failed"
  [ "$failed" = 0 ] || fail "$failed of $trials trials failed"
  ;;
two_copies_reset)
  # Two copies on one folder whose history is damaged at its last line (a
  # blank line, as an editor leaves one) after 35 MB of good lines, so that
  # reading it takes a while. A opens the records, B opens them too and is
  # stopped in the middle of its read; A resets the file and plays one
  # attempt, a new history; then B goes on, finds damage in the file it read
  # and must leave A's new history alone: only the file it read, now kept
  # aside by A, was damaged.
  newdir dir
  newdir scratch
  db=$dir/Database.txt
  yes '1 2 3 4 5 6 7 = 1 2 3 4 5 6 7 : 1' | head -n 1000000 | sed 's/$/\r/' > "$db"
  printf '\r\n' >> "$db"
  chown "$player_uid" "$db"
  cp "$db" "$scratch/before"
  size=$(stat -c %s "$db")
  # A copy started in the folder, up to its main window: sets pid_$1 and
  # win_$1. (A stopped copy is let go before it is ended.)
  start_copy() {
    local w
    start "$dir"
    at_exit kill "$app_pid"
    at_exit kill -CONT "$app_pid"
    w=$(timeout 60 xdotool search --all --sync --onlyvisible --pid "$app_pid" --name '^Tonvell$' 2>/dev/null | head -1)
    [ -n "$w" ] || fail "copy $1 showed no window"
    printf -v "pid_$1" %s "$app_pid"
    printf -v "win_$1" %s "$w"
  }
  # B started first, so A's window, shown later, lies above it.
  start_copy b
  start_copy a

  # Stops process $1 as soon as it has the records file open (waited for up
  # to 60 s) and sets opened to where it is in the file then.
  stop_in_read() {
    local f end=$((SECONDS + 60)) key value
    opened=-1
    while [ "$SECONDS" -lt "$end" ]; do
      for f in /proc/"$1"/fd/*; do
        [[ $f -ef $db ]] || continue
        kill -STOP "$1"
        while read -r key value; do
          [ "$key" = pos: ] && opened=$value
        done < /proc/"$1"/fdinfo/"${f##*/}"
        [ "$opened" -ge 0 ] && [ "$opened" -lt "$size" ] || fail "process $1 had read the whole file before it was stopped"
        echo "process $1 stopped at byte $opened of $size"
        return 0
      done
      sleep 0.01
    done
    fail "process $1 did not open the records file"
  }

  # A's read is held too until B has the file open: then both read the
  # damaged file, whatever the machine's speed.
  choose "$win_a" "$MENU_RECORDS"
  stop_in_read "$pid_a"
  choose "$win_b" "$MENU_RECORDS"
  stop_in_read "$pid_b"
  kill -CONT "$pid_a"
  view_a=$(timeout 60 xdotool search --all --sync --onlyvisible --pid "$pid_a" --name '^Database$' 2>/dev/null | head -1)
  [ -n "$view_a" ] || fail "A's records window did not show"
  [ -e "$db" ] && fail "A did not reset the damaged history"
  cmp -s "$dir/Database.txt.damaged" "$scratch/before" || fail "A did not keep the damaged history aside whole"
  "$xhelper" close "$view_a" >/dev/null

  # A plays one right attempt: a new history.
  win=$win_a
  app_pid=$pid_a
  timeout 5 xdotool windowraise "$win_a"
  locate "$win_a"
  start_quiz 1
  attempt
  expect_file "$db" '5 = 5 : 1\r\n'

  # B goes on: the rest of its read, then its records window.
  kill -CONT "$pid_b"
  view_b=$(timeout 60 xdotool search --all --sync --onlyvisible --pid "$pid_b" --name '^Database$' 2>/dev/null | head -1)
  [ -n "$view_b" ] || fail "B's records window did not show"
  left=$(ls -A "$dir" | sort | tr '\n' ' ')
  [ "$left" = "Database.txt Database.txt.damaged scale.mp3 " ] || fail "left in the folder: $left"
  expect_file "$db" '5 = 5 : 1\r\n'
  cmp -s "$dir/Database.txt.damaged" "$scratch/before" || fail "the damaged history kept aside changed"
  "$xhelper" close "$view_b" >/dev/null

  # Both end as they should, and A's history takes B's next attempt.
  close_and_expect_exit0
  win=$win_b
  app_pid=$pid_b
  locate "$win_b"
  start_quiz 1
  attempt
  expect_file "$db" '5 = 5 : 1\r\n5 = 5 : 1\r\n'
  close_and_expect_exit0
  ;;
records_memory)
  command -v prlimit >/dev/null || { echo "SKIP: prlimit is not installed"; exit 77; }
  # AddressSanitizer's allocator ends the program when memory runs out,
  # where the ordinary one reports it.
  if grep -qa __asan_init "$tonvell"; then
    echo "SKIP: built with AddressSanitizer, which ends the program when memory runs out"
    exit 77
  fi
  newdir dir
  # 49 MB of valid history; its view takes several times that, far more
  # than the room left below (even with the memory the allocator holds in
  # reserve for its threads).
  yes '1 2 3 4 5 6 7 = 1 2 3 4 5 6 7 : 1' | head -n 1400000 | sed 's/$/\r/' > "$dir/Database.txt"
  chown "$player_uid" "$dir/Database.txt"
  newdir kept
  before=$kept/Database.txt
  cp "$dir/Database.txt" "$before"
  # How big the program is once it runs, measured on a first run ...
  launch_and_quiz "$dir"
  sleep 1
  size=$(( $(awk '{print $1}' /proc/"$app_pid"/statm) * $(getconf PAGESIZE) ))
  close_and_expect_exit0
  # ... then a second run that may grow only 24 MB past that.
  run_with=(prlimit --as=$((size + 24 * 1024 * 1024)))
  launch_and_quiz "$dir"
  choose "$win" "$MENU_RECORDS"
  expect_box "$win" "Text exceeds memo capacity."
  records_shown &&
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
  newdir dir
  # One valid line of 10 MB: 2,621,440 questions and as many answers.
  newdir scratch
  half=$scratch/half
  yes 1 | head -n 2621440 | tr '\n' ' ' > "$half"
  { cat "$half"; printf '= '; cat "$half"; printf ': 1\r\n'; } > "$dir/Database.txt"
  chown "$player_uid" "$dir/Database.txt"
  launch_and_quiz "$dir"
  open_records 60 || fail "the records window did not show"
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

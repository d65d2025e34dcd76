# Sourced by the scripts that play the real program under Xvfb: the system
# tests, the benchmarks that start the program and the screenshot scripts.
# The script sets `tonvell` (the program to start) and, to read boxes,
# `xhelper` (tonvell_xhelper). Sourcing sets a cleanup on exit that stops the
# program and the display and removes the directories made by newdir.
#
#   need TOOL...               SKIP (exit code 77) unless every tool is there;
#                              a failure when TONVELL_NO_SKIP is set (test.sh)
#   fail MESSAGE               FAIL: MESSAGE (tagged with $fail_tag), exit 1
#   at_exit COMMAND ARG...     one more thing to undo on exit, before the
#                              display stops and the directories go
#   start_display              a display of our own, and the environment the
#                              program is played in
#   without_session_bus        no D-Bus session bus for the program
#   need_accessibility, start_accessibility DIR
#                              a private session and accessibility bus
#   player_nobody              when run as root, the program runs as nobody
#   newdir NAME                sets NAME to a fresh directory, the player's,
#                              removed on exit
#   start DIR [VAR=VALUE...]   the program started in DIR; sets app_pid
#   launch [DIR] [SECONDS]     started, up to its main window; sets win
#   finish [SECONDS]           waits for the program's end; sets rc
#   close_and_expect_exit0 [SECONDS]  main window $win closed: exit code 0
#   window_named NAME [SECONDS], main_window [SECONDS], visible_windows
#   window_geometry WIN PREFIX sets PREFIX{X,Y,WIDTH,HEIGHT}
#   locate WIN                 where the main window's controls are
#   click_at X Y, key_x K, key_y [ROW], click_key K, start_quiz COUNT
#   choose WIN MENU_ITEM       a menu item chosen from the keyboard
#   click_logo ABOUT           the logo of About window ABOUT clicked
#   open_records [SECONDS]     Database > 기록보기; sets view
#   open_stats [SECONDS]       Database > 통계; sets stats
#   error_box WIN [SECONDS]    a box of the program besides window WIN
#   read_box BOX               its text copied with Ctrl+C, then dismissed
#   expect_box WIN TEXT        an error box that reads TEXT
#   expect_failed_start TEXT   a start that fails with an error box of TEXT
#   expect_file FILE BYTES [SECONDS]
#
# start_xvfb (xvfb.sh) stays the way to a display for scripts that need
# nothing else.

. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

# --- the main window's geometry ------------------------------------------------
# The controls sit in the group box that fills the client area below the menu
# bar: the bottom 201 pixels of the window. Places are within that box.
GROUP_HEIGHT=201
KEYBOARD_LEFT=4     # the keyboard picture
KEYBOARD_TOP=71
KEY_WIDTH=25        # each key a column of 25 pixels, key 0 on the left
KEY_ROW=100         # a row of the picture every key answers at
COUNT_LEFT=8        # the count field
COUNT_TOP=44
COUNT_WIDTH=25
COUNT_HEIGHT=21
START_LEFT=38       # 시작
START_TOP=44
START_WIDTH=35
START_HEIGHT=21
# The About window's logo, in its group box at the window's corner; a click
# on it shows the maker's note.
LOGO_LEFT=8
LOGO_TOP=16
LOGO_WIDTH=153
LOGO_HEIGHT=83

# Menu items, chosen from the keyboard: Alt takes the menu bar to File, Right
# moves along it, Down opens a menu on its first item.
MENU_TWO_OCTAVES="Right Down Down Return"     # Edit > 이계
MENU_PLAY_ALL="Right Down Down Down Return"   # Edit > 전체듣기
MENU_RECORDS="Right Right Down Return"        # Database > 기록보기
MENU_STATS="Right Right Down Down Return"     # Database > 통계
MENU_ABOUT="Right Right Right Down Return"    # Help > Tonvell?

# --- running a script -------------------------------------------------------------
need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || skip_missing "$tool"
  done
}
# SKIP for something that is not installed; under test.sh, which installs
# everything the tests need, a FAIL.
skip_missing() {
  if [ -n "${TONVELL_NO_SKIP:-}" ]; then
    echo "FAIL: $1 is not installed (tools/install-deps.sh --all installs it)"
    exit 1
  fi
  echo "SKIP: $1 is not installed"
  exit 77
}

# Says what failed and whether the program still ran; with TONVELL_FAIL_SHOT
# set, the screen is saved there for a look afterwards.
fail() {
  echo "FAIL${fail_tag:+ [$fail_tag]}: $*"
  if [ -n "$app_pid" ]; then
    if kill -0 "$app_pid" 2>/dev/null; then
      echo "  (the program is still running)"
    else
      echo "  (the program has ended)"
    fi
  fi
  if [ -n "${TONVELL_FAIL_SHOT:-}" ]; then
    import -window root "$TONVELL_FAIL_SHOT"
  fi
  exit 1
}

app_pid=""
xvfb_pid=""
dirs=()
undo=()
at_exit() {
  local command
  printf -v command '%q ' "$@"
  undo+=("$command")
}
driver_cleanup() {
  local i d
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  for ((i = ${#undo[@]} - 1; i >= 0; i--)); do eval "${undo[i]}" 2>/dev/null; done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  for d in "${dirs[@]}"; do
    chmod -R u+w "$d" 2>/dev/null
    rm -rf "$d"
  done
  return 0
}
trap driver_cleanup EXIT

# A display of our own; the program's sound goes nowhere, and Qt takes X
# even where a Wayland session is around.
start_display() {
  if ! start_xvfb; then
    fail "no display could be started"
    return 1
  fi
  export SDL_AUDIODRIVER=dummy
  export QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY
}

# A screen reader's view of the program: SKIP unless at-spi2-core, D-Bus
# and pyatspi are there (need_accessibility); then a private session bus
# with the accessibility bus on it, its files in directory $1, for the
# program started afterwards with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# (start_accessibility).
need_accessibility() {
  local f
  a11y_launcher=""
  for f in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [ -x "$f" ] && { a11y_launcher=$f; break; }
  done
  [ -n "$a11y_launcher" ] || skip_missing at-spi2-core
  need dbus-daemon dbus-send
  /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip_missing python3-pyatspi
}
start_accessibility() {
  local address dbus_pid
  export HOME=$1 XDG_RUNTIME_DIR=$1
  { read -r address; read -r dbus_pid; } < <(dbus-daemon --session --fork --nopidfile \
    --print-address=1 --print-pid=1 2>/dev/null)
  [ -n "$address" ] && [ -n "$dbus_pid" ] || fail "no session bus could be started"
  at_exit kill "$dbus_pid"
  export DBUS_SESSION_BUS_ADDRESS=$address
  "$a11y_launcher" --launch-immediately >/dev/null 2>&1 &
  at_exit kill $!
  for _ in $(seq 1 100); do
    dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress \
      2>/dev/null | grep -q 'unix:' && break
    sleep 0.1
  done
}

# No session bus: without one, D-Bus would fork a helper to start one from
# inside the program (its accessibility and SDL both ask), and a child forked
# from a threaded program under AddressSanitizer can hang before it runs.
without_session_bus() {
  export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tonvell-tests-no-session-bus
}

# The player: whoever runs the script, or nobody (player_nobody). Root may
# write to any file, so where permissions are the fault the program runs as
# the unprivileged user nobody, with a home of its own.
player_uid=$(id -u)
as_player=()
player_nobody() {
  local home
  if [ "$player_uid" = 0 ]; then
    player_uid=65534
    newdir home
    as_player=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$home")
  fi
}

# Sets variable $1 to a new directory of the player's. (Not printed: a
# directory made in a $(...) subshell would be left behind on exit.)
newdir() {
  local newdir_made
  newdir_made=$(mktemp -d)
  dirs+=("$newdir_made")
  chown "$player_uid" "$newdir_made"
  printf -v "$1" %s "$newdir_made"
}

# --- the program ------------------------------------------------------------------
# Starts the program in directory $1, with the environment settings that
# follow, and sets app_pid. It runs under the commands in run_with (such as
# prlimit), and with file_blocks set no file it writes may grow past that many
# KiB; it ignores SIGXFSZ, so a file grown to the limit is an error to
# report, not the end.
run_with=()
file_blocks=""
start() {
  local dir=$1 program=$tonvell
  shift
  # A relative path is the script's, not the program's folder's.
  if [[ $program == */* && $program != /* ]]; then program=$PWD/$program; fi
  (
    cd "$dir" || exit 127
    trap '' XFSZ
    if [ -n "$file_blocks" ]; then ulimit -f "$file_blocks" || exit 127; fi
    exec "${run_with[@]}" "${as_player[@]}" env "$@" "$program"
  ) &
  app_pid=$!
}

# Starts the program in directory $1 (a new one, set in work, when none is
# given) and waits up to $2 seconds (20 unless given) for its main window:
# sets win and the places of its controls (locate).
launch() {
  local dir=${1:-}
  if [ -z "$dir" ]; then
    newdir work
    dir=$work
  fi
  start "$dir"
  win=$(main_window "${2:-20}")
  [ -n "$win" ] || fail "the main window did not show"
  locate "$win"
}

# Waits for the program to end ($1 seconds at most, 30 unless given); sets
# rc to its exit code.
finish() {
  local i
  for ((i = 0; i < ${1:-30} * 10; i++)); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "the program did not end"
  rc=0
  wait "$app_pid" || rc=$?
  app_pid=""
}

# Asks main window $win to close, as its close box does; the program must
# end with exit code 0 (within $1 seconds, 30 unless given).
close_and_expect_exit0() {
  "$xhelper" close "$win" || fail "could not ask the window to close"
  finish "${1:-30}"
  [ "$rc" = 0 ] || fail "exit code $rc after closing"
}

# --- windows ----------------------------------------------------------------------
# The first visible window titled $1, waited for up to $2 seconds (20 unless
# given); nothing when none shows.
# (Asked again until then: a search that meets a window being destroyed
# ends with an X error, and Wine makes and drops popups as menus close.)
window_named() {
  local end=$((SECONDS + ${2:-20})) found
  while :; do
    found=$(timeout 5 xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    if [ -n "$found" ]; then
      echo "$found"
      return 0
    fi
    [ "$SECONDS" -lt "$end" ] || return 0
    sleep 0.1
  done
}

# The first window of the program to show: the main window, or the error box
# of a failed start.
main_window() {
  window_named Tonvell "${1:-20}"
}

visible_windows() {
  timeout 5 xdotool search --onlyvisible --name '^Tonvell$' 2>/dev/null
}

# Sets ${2}X, ${2}Y, ${2}WIDTH and ${2}HEIGHT to window $1's place and size.
window_geometry() {
  eval "$(timeout 5 xdotool getwindowgeometry --shell "$1" | sed "s/^/$2/")"
}

# Where the controls of main window $1 are on the screen: sets win_X, win_Y,
# win_WIDTH, win_HEIGHT; cx, cy (the group box's corner); count_x, count_y
# and start_x, start_y (the middles of the count field and of 시작).
locate() {
  window_geometry "$1" win_
  cx=$win_X
  cy=$((win_Y + win_HEIGHT - GROUP_HEIGHT))
  count_x=$((cx + COUNT_LEFT + COUNT_WIDTH / 2))
  count_y=$((cy + COUNT_TOP + COUNT_HEIGHT / 2))
  start_x=$((cx + START_LEFT + START_WIDTH / 2))
  start_y=$((cy + START_TOP + START_HEIGHT / 2))
}

# (No --sync on the move: it waits forever when the pointer is already there.)
click_at() {
  timeout 5 xdotool mousemove "$1" "$2" click 1
}

# Key $1's middle across; row $1 of the keyboard picture (KEY_ROW unless
# given) down.
key_x() {
  echo $((cx + KEYBOARD_LEFT + KEY_WIDTH * $1 + KEY_WIDTH / 2))
}
key_y() {
  echo $((cy + KEYBOARD_TOP + ${1:-$KEY_ROW}))
}
click_key() {
  click_at "$(key_x "$1")" "$(key_y)"
}

# Types count $1 into the field (an empty one leaves it empty) and presses 시작.
start_quiz() {
  click_at "$count_x" "$count_y"
  timeout 5 xdotool key End BackSpace BackSpace BackSpace
  if [ -n "$1" ]; then timeout 5 xdotool type "$1"; fi
  click_at "$start_x" "$start_y"
}

# Chooses menu item $2 (MENU_...) of window $1 from the keyboard.
choose() {
  timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null || true
  timeout 5 xdotool key alt
  sleep 0.3
  # shellcheck disable=SC2086
  timeout 5 xdotool key $2
}

click_logo() {
  local logo_X logo_Y
  window_geometry "$1" logo_
  click_at $((logo_X + LOGO_LEFT + LOGO_WIDTH / 2)) $((logo_Y + LOGO_TOP + LOGO_HEIGHT / 2))
}

# Opens the records window of main window $win and sets view to it (waited
# for up to $1 seconds, 20 unless given); fails to return when none shows.
open_records() {
  choose "$win" "$MENU_RECORDS"
  view=$(window_named Database "${1:-20}")
  [ -n "$view" ]
}

# Opens the statistics window of main window $win and sets stats to it
# (waited for up to $1 seconds, 20 unless given); fails to return when none
# shows.
open_stats() {
  choose "$win" "$MENU_STATS"
  stats=$(window_named 통계 "${1:-20}")
  [ -n "$stats" ]
}

# Waits up to $2 seconds (10 unless given) for a window named like the
# program other than window $1: a box. Prints its id.
error_box() {
  local i w
  for ((i = 0; i < ${2:-10} * 10; i++)); do
    for w in $(visible_windows); do
      if [ "$w" != "$1" ]; then
        echo "$w"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

# Reads box $1 (it copies itself with Ctrl+C: caption, message and buttons
# between dashed lines) into box_copy, and its message's first line into
# box_text; then dismisses it and waits until it has gone.
read_box() {
  local i
  box_copy=""
  box_text=""
  for ((i = 0; i < 20; i++)); do
    timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null || true
    timeout 5 xdotool key ctrl+c
    box_copy=$("$xhelper" clipboard)
    box_text=$(sed -n 4p <<<"$box_copy")
    [ -n "$box_text" ] && break
    sleep 0.2
  done
  timeout 5 xdotool key Return
  for ((i = 0; i < 100; i++)); do
    visible_windows | grep -qx "$1" || return 0
    sleep 0.1
  done
  fail "the box did not go away"
}

# An error box besides main window $1 that reads $2 (waited for 30 seconds).
expect_box() {
  local box
  box=$(error_box "$1" 30) || fail "no error box; expected '$2'"
  read_box "$box"
  [ "$box_text" = "$2" ] || fail "the error box reads '$box_text', expected '$2'"
}

# A failed start: exactly one window, the error box reading $1, then exit
# code 0 and no window left.
expect_failed_start() {
  local box
  box=$(main_window 60)
  [ -n "$box" ] || fail "no error box at start-up"
  [ "$(visible_windows | wc -l)" = 1 ] ||
    fail "a window besides the error box is shown: $(for w in $(visible_windows); do timeout 5 xdotool getwindowgeometry "$w"; done)"
  read_box "$box"
  [ "$box_text" = "$1" ] || fail "the error box reads '$box_text', expected '$1'"
  finish
  [ "$rc" = 0 ] || fail "exit code $rc after the start-up error"
}

# Waits up to $3 seconds (10 unless given) until file $1 holds exactly the
# bytes printf makes of $2.
expect_file() {
  local i
  for ((i = 0; i < ${3:-10} * 10; i++)); do
    printf "$2" | cmp -s - "$1" && return 0
    sleep 0.1
  done
  fail "$1 holds '$(od -c "$1" 2>/dev/null | head -5)', expected '$2'"
}

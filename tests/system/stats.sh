#!/usr/bin/env bash
# The statistics window of the real program under Xvfb, played with xdotool
# and read back through the accessibility tree (readstats.py):
#  1. the first quiz after a launch (5 4 2) answered right, then with the
#     last key wrong (5 4 0); Database -> 통계 shows their figures (totals,
#     per-note rows, the confusion grid, the chart); it carries the program's
#     icon and no taskbar entry of its own; the records file is untouched,
#     byte for byte and in its time of change;
#  2. a damaged line appended by hand: 통계 again counts up to it, says so,
#     and leaves the file as it is (기록보기 alone resets it);
#  3. its close box only hides it; closing the main window ends the program
#     with exit code 0.
# Usage: stats.sh TONVELL XHELPER
set -u
tonvell=$1
xhelper=$2
here=$(cd "$(dirname "$0")" && pwd)

. "$here/driver.sh"
need_accessibility
need Xvfb xdotool xprop

newdir work
start_display
start_accessibility "$work"
start "$work" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
win=$(main_window)
[ -n "$win" ] || fail "the main window did not show"
locate "$win"

# Reads the window until it says $1 (the window is rebuilt as it shows), for
# up to ten seconds.
expect_stats() {
  local i got=""
  for ((i = 0; i < 10; i++)); do
    got=$(timeout 60 /usr/bin/python3 "$here/readstats.py")
    [ "$got" = "$1" ] && return 0
    sleep 1
  done
  fail "the statistics window reads:
$got
expected:
$1"
}

# --- 1. two attempts, then 통계 ------------------------------------------------
start_quiz 3
for k in 5 4 2 5 4 0; do click_key "$k"; done
records=$work/Database.txt
expect_file "$records" '5 4 2 = 5 4 2 : 1\r\n5 4 2 = 5 4 0 : 0\r\n' 20
cp -p "$records" "$work/before"
changed=$(stat -c %Y.%y "$records")

open_stats || fail "the statistics window did not show"
timeout 5 xprop -id "$stats" _NET_WM_STATE | grep -q '_NET_WM_STATE_SKIP_TASKBAR' ||
  fail "the statistics window asks for a taskbar entry of its own"
[ "$(timeout 5 xprop -id "$stats" _NET_WM_ICON)" = "$(timeout 5 xprop -id "$win" _NET_WM_ICON)" ] ||
  fail "the statistics window shows another icon than the main window"

expect_stats "label: 범위:
label: 시도 2번
label: 성공 1번
label: 성공률 50.0%
label: 들려준 음 6개
label: 제자리에서 맞힌 음 5개 (83.3%)
label: 성공률 추이 (1번씩 묶음)
note: 2 1옥미 | 2 | 1 | 50.0% | 0 1옥도 (1번)
note: 4 1옥솔 | 2 | 2 | 100.0% | 없음
note: 5 1옥라 | 2 | 2 | 100.0% | 없음
cell: 들려준 음 2 1옥미, 누른 음 0 1옥도, 1번 (50.0%)
cell: 들려준 음 2 1옥미, 누른 음 2 1옥미, 1번 (50.0%)
cell: 들려준 음 4 1옥솔, 누른 음 4 1옥솔, 2번 (100.0%)
cell: 들려준 음 5 1옥라, 누른 음 5 1옥라, 2번 (100.0%)
chart: 1–1번째 100.0%, 2–2번째 0.0%"
cmp -s "$records" "$work/before" || fail "the records file changed: $(od -c "$records" | head -5)"
[ "$(stat -c %Y.%y "$records")" = "$changed" ] || fail "the records file was written to"
echo "ok 1 - two attempts read back from 통계; one icon, no taskbar entry; the file untouched"

# --- 2. a damaged line ----------------------------------------------------------
printf '5 4 2 = 5 4 2 : 1 x\r\n2 = 2 : 1\r\n' >>"$records"
cp -p "$records" "$work/before"
open_stats || fail "the statistics window did not show again"
expect_stats "label: 범위:
label: 기록 파일의 3번째 줄이 손상되어 그 뒤는 읽지 못했습니다. 그 앞의 2번까지 센 통계입니다. 손상된 기록 파일은 기록보기를 열면 정리됩니다.
label: 시도 2번
label: 성공 1번
label: 성공률 50.0%
label: 들려준 음 6개
label: 제자리에서 맞힌 음 5개 (83.3%)
label: 성공률 추이 (1번씩 묶음)
note: 2 1옥미 | 2 | 1 | 50.0% | 0 1옥도 (1번)
note: 4 1옥솔 | 2 | 2 | 100.0% | 없음
note: 5 1옥라 | 2 | 2 | 100.0% | 없음
cell: 들려준 음 2 1옥미, 누른 음 0 1옥도, 1번 (50.0%)
cell: 들려준 음 2 1옥미, 누른 음 2 1옥미, 1번 (50.0%)
cell: 들려준 음 4 1옥솔, 누른 음 4 1옥솔, 2번 (100.0%)
cell: 들려준 음 5 1옥라, 누른 음 5 1옥라, 2번 (100.0%)
chart: 1–1번째 100.0%, 2–2번째 0.0%"
cmp -s "$records" "$work/before" || fail "the damaged records file changed: $(od -c "$records" | head -5)"
echo "ok 2 - a damaged line: counted up to it, said so, the file kept as it is"

# --- 3. closing ------------------------------------------------------------------
"$xhelper" close "$stats" || fail "could not ask the statistics window to close"
for _ in $(seq 1 50); do
  timeout 5 xdotool search --onlyvisible --name '^통계$' >/dev/null 2>&1 || break
  sleep 0.1
done
timeout 5 xdotool search --onlyvisible --name '^통계$' >/dev/null 2>&1 &&
  fail "the statistics window is still shown after its close box"
kill -0 "$app_pid" 2>/dev/null || fail "closing the statistics window ended the program"
close_and_expect_exit0 10
echo "ok 3 - the statistics window's close box hides it; the program ends with exit code 0"
exit 0

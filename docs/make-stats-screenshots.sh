#!/usr/bin/env bash
# Takes the screenshots in docs/ of the statistics window under Xvfb, on a
# made-up history of 300 attempts (the same every time): a player who gets
# better, in one octave first and then in two, who takes the top 도 of two
# octaves (slot 15, which no key answers) for the keys below it.
# Usage: docs/make-stats-screenshots.sh [build/ui/Tonvell]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tonvell=$(realpath "${1:-$here/../build/ui/Tonvell}")

. "$here/../tests/system/driver.sh"
need Xvfb xdotool import python3
start_display

newdir work
python3 - "$work/Database.txt" <<'PY'
import random
import sys

r = random.Random(7)
lines = []
for i in range(300):
    two = i > 150
    questions = [r.randrange(16 if two else 8) for _ in range(r.randint(2, 5))]
    right = 0.45 + 0.4 * i / 300
    answers = []
    for q in questions:
        if q == 15:
            a = 14 if r.random() < 0.7 else 13
        elif r.random() < right:
            a = q
        else:
            a = max(0, min(14, q + r.choice([-1, 1, -2, 2, -1, 1])))
        answers.append(a)
    verdict = 1 if questions == answers else 0
    lines.append(f"{' '.join(map(str, questions))} = {' '.join(map(str, answers))} : {verdict}\r\n")
with open(sys.argv[1], "w", newline="") as f:
    f.write("".join(lines))
PY

launch "$work"
open_stats
sleep 0.8
import -window "$stats" "$here/stats-window.png"
echo "$here/stats-window.png"

# The tab 헷갈린 음, then the last 100 attempts.
window_geometry "$stats" st_
click_at $((st_X + 125)) $((st_Y + 65))
sleep 0.5
click_at $((st_X + 150)) $((st_Y + 17))
sleep 0.5
import -window "$stats" "$here/stats-grid.png"
echo "$here/stats-grid.png"

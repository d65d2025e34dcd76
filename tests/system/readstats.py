"""Reads Tonvell's statistics window as a screen reader does (pyatspi) and
prints what it says, one item a line:

  label: TEXT               every label showing, in the window's order
  note: CELL | CELL | ...   every row of the per-note table
  cell: NAME                every cell of the confusion grid with a count
  chart: DESCRIPTION        the chart's description, block by block

Run by stats.sh, which starts the program with accessibility on.
Usage: readstats.py
"""
import sys
import time

import pyatspi
from atspi_tree import children, descendants, showing

R = pyatspi


def stats_window():
    desktop = R.Registry.getDesktop(0)
    app = next((a for a in children(desktop) if a.name == "Tonvell"), None)
    if app is None:
        return None
    return next((f for f in children(app) if f.name == "통계" and f.getRole() == R.ROLE_FRAME
                 and showing(f)), None)


def table(window, name):
    return next((n for n in descendants(window)
                 if n.getRole() == R.ROLE_TABLE and n.name == name), None)


def cells(node):
    t = node.queryTable()
    for r in range(t.nRows):
        yield [t.getAccessibleAt(r, c).name for c in range(t.nColumns)]


def read():
    window = stats_window()
    if window is None:
        return None
    out = []
    for node in descendants(window):
        if node.getRole() == R.ROLE_LABEL and showing(node) and node.name:
            out.append("label: " + node.name)
    notes = table(window, "음별 정답률")
    grid = table(window, "헷갈린 음")
    if notes is None or grid is None:
        return None
    for row in cells(notes):
        out.append("note: " + " | ".join(row))
    for row in cells(grid):
        for name in row:
            if not name.endswith(" 0번 (0.0%)") and not name.endswith(" 0번"):
                out.append("cell: " + name)
    chart = next((n for n in descendants(window) if n.name == "성공률 추이"), None)
    if chart is not None:
        out.append("chart: " + chart.description)
    return out


deadline = time.monotonic() + 20
lines = None
while lines is None and time.monotonic() < deadline:
    try:
        lines = read()
    except Exception:  # the tree is still being built
        lines = None
    if lines is None:
        time.sleep(0.2)
if lines is None:
    print("the statistics window was not found on the accessibility bus")
    sys.exit(1)
print("\n".join(lines))

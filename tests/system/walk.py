"""Walks Tonvell's accessible tree as a screen reader does (pyatspi).

Run by screenreader.sh, which starts the program with accessibility on, its
notes going to SDL's disk output.
Usage: walk.py WORK_DIR DISK_AUDIO_FILE
"""
import os
import subprocess
import sys
import time

import pyatspi
from atspi_tree import children, descendants, showing
from gi.repository import GLib

work_dir, audio_file = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    print(("ok - " if ok else "FAIL: ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def wait_for(get, timeout=20.0):
    """The first true value of get() within the timeout, else None."""
    end = time.monotonic() + timeout
    while True:
        try:
            value = get()
        except Exception:  # the tree is still being built
            value = None
        if value or time.monotonic() > end:
            return value
        time.sleep(0.1)


def eventually(predicate, timeout=10.0):
    return bool(wait_for(predicate, timeout))


def find(root, name, role, visible=True):
    for node in descendants(root):
        if node.name == name and node.getRole() == role and (not visible or showing(node)):
            return node
    return None


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    return next((a for a in children(desktop) if a.name == "Tonvell"), None)


def frame(app, name):
    return next((f for f in children(app) if f.name == name and f.getRole() == pyatspi.ROLE_FRAME
                 and showing(f)), None)


def do_action(node, wanted):
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    if wanted not in names:
        check(False, f"'{node.name}' offers the action {wanted} (it offers {names})")
        return False
    return actions.doAction(names.index(wanted))


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def sound_bytes():
    """Bytes of the disk output that are not silence."""
    try:
        with open(audio_file, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return 0
    return len(data) - data.count(0)


def pump(seconds):
    """Runs the accessibility events that came in, for `seconds`."""
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


def keys(*names):
    subprocess.run(["timeout", "10", "xdotool", "key", "--delay", "150", *names], check=False)
    pump(0.5)


# What a screen reader hears: the focus coming to a control (its name and
# role), the name of the focused control changing, a label's text changing.
spoken = []


def on_event(event):
    try:
        source = event.source
        name, role = source.name, source.getRoleName()
        if event.type.startswith("object:state-changed:focused"):
            if event.detail1:
                spoken.append(("focus", name, role))
        elif event.type.startswith("object:property-change:accessible-name"):
            if source.getState().contains(pyatspi.STATE_FOCUSED):
                spoken.append(("name", str(event.any_data), role))
        elif event.type.startswith("object:text-changed:insert"):
            spoken.append(("text", str(event.any_data), role))
    except Exception:  # a node that went away meanwhile
        pass


# --- the main window ------------------------------------------------------------------
app = wait_for(application)
if not check(app is not None, "the program is on the accessibility bus as 'Tonvell'"):
    sys.exit(1)
main = wait_for(lambda: frame(app, "Tonvell"))
if not check(main is not None, "its main window is a frame named 'Tonvell'"):
    sys.exit(1)

R = pyatspi
ROLE_NAMES = {R.ROLE_PANEL: "panel", R.ROLE_LABEL: "label", R.ROLE_TEXT: "text",
              R.ROLE_PUSH_BUTTON: "push button", R.ROLE_IMAGE: "image",
              R.ROLE_MENU_BAR: "menu bar"}
expected = [
    ("Tonvell", R.ROLE_PANEL, "the group box"),
    ("노드수", R.ROLE_LABEL, "the count label"),
    ("노드수", R.ROLE_TEXT, "the count field"),
    ("시작", R.ROLE_PUSH_BUTTON, "the start button"),
    ("다시듣기", R.ROLE_PUSH_BUTTON, "the listen-again button"),
    ("결과: 성공", R.ROLE_LABEL, "the result label"),
    ("건반", R.ROLE_IMAGE, "the keyboard picture"),
    ("메뉴", R.ROLE_MENU_BAR, "the menu bar"),
]
found = {}
for name, role, what in expected:
    node = find(main, name, role)
    found[what] = node
    check(node is not None, f"{what}: '{name}' ({ROLE_NAMES[role]})")

menus = {
    "File": ["닫기"],
    # (음색 and, below it, its voices)
    "Edit": ["일계", "이계", "전체듣기", "음색", "피아노", "바이올린", "플루트", "목소리", "순음", "섞어서"],
    "Database": ["기록보기", "통계"],
    "Help": ["Tonvell?"],
}
bar = found["the menu bar"]
if bar is not None:
    for title, items in menus.items():
        menu = next((m for m in children(bar) if m.name == title and m.getRole() == R.ROLE_MENU_ITEM), None)
        if check(menu is not None, f"the menu '{title}'"):
            names = [n.name for n in descendants(menu) if n.getRole() == R.ROLE_MENU_ITEM]
            check(names == items, f"the menu '{title}' holds {items} (found {names})")

# Nothing a user reaches is nameless: every showing node that takes focus or
# offers an action has a name.
for node in descendants(main):
    state = node.getState()
    if not state.contains(R.STATE_SHOWING):
        continue
    reachable = state.contains(R.STATE_FOCUSABLE)
    try:
        reachable = reachable or node.queryAction().nActions > 0
    except NotImplementedError:
        pass
    if reachable and not node.name:
        check(False, f"a nameless {node.getRoleName()} that can be reached")

field = found["the count field"]
if field is not None:
    check(text_of(field) == "1", f"the count field reads '{text_of(field)}'")

# --- 시작 pressed through its action: a quiz of one note ----------------------------------
start = found["the start button"]
before = sound_bytes()
check(before == 0, f"no note sounded before 시작 ({before} bytes of sound)")
if start is not None:
    do_action(start, "Press")
    heard = wait_for(lambda: sound_bytes() > 20000, timeout=15)
    check(bool(heard), f"pressing 시작 sounds the question's note ({sound_bytes()} bytes of sound)")

# --- the result label ------------------------------------------------------------------
label = found["the result label"]
if label is not None:
    # A label is read by its name, which carries the verdict.
    check(label.name == "결과: 성공", f"the result label reads '{label.name}' before any verdict")
    keyboard = found["the keyboard picture"] or find(main, "건반", R.ROLE_FILLER)
    # The first question after a start is note 5; key 0 answers it wrongly.
    box = keyboard.queryComponent().getExtents(R.DESKTOP_COORDS)
    subprocess.run(["timeout", "5", "xdotool", "mousemove", "--sync", str(box.x + 12),
                    str(box.y + 100), "click", "1"], check=False)
    records = os.path.join(work_dir, "Database.txt")
    wait_for(lambda: os.path.exists(records) and os.path.getsize(records) > 0, timeout=15)
    with open(records, "rb") as f:
        line = f.read()
    check(line == b"5 = 0 : 0\r\n", f"the wrong answer is recorded ({line!r})")
    check(eventually(lambda: label.name == "결과: 실패"), f"the result label then reads '{label.name}'")

# --- a quiz of three played with keys only ----------------------------------------------
# The count field has the focus. The next three questions are 4 2 0 (the
# quiz above asked 5). The pointer rests on key 0, where the hand is.
for kind in ("object:state-changed:focused", "object:property-change:accessible-name",
             "object:text-changed:insert"):
    pyatspi.Registry.registerEventListener(on_event, kind)
window = subprocess.run(["timeout", "5", "xdotool", "search", "--onlyvisible", "--name", "^Tonvell$"],
                        capture_output=True, text=True).stdout.split()
if check(bool(window), "the main window is found by its title"):
    subprocess.run(["timeout", "5", "xdotool", "windowfocus", "--sync", window[0]], check=False)
    pump(0.5)
    spoken.clear()
    keys("End", "BackSpace", "3", "Tab", "Return")
    pump(3.5)
    keys("Tab", "Tab")
    print("# a screen reader would say:", flush=True)
    for kind, text, role in spoken:
        print(f"#   {kind}: {text} ({role})", flush=True)
    said = [text for kind, text, role in spoken if kind == "focus"]
    check(said[-1:] == ["1옥도 건반"],
          f"the focus reaches the picture, read with the key under the hand ({said})")
    # One key at a time: the picture's name is read back after each move.
    steps = [("Right", "1옥레"), ("Right", "1옥미"), ("Right", "1옥파"), ("Right", "1옥솔"),
             ("space", None), ("Left", "1옥파"), ("Left", "1옥미"), ("Return", None),
             ("a", "1옥도")]
    for key, where in steps:
        before = len(spoken)
        keys(key)
        if where:
            check(eventually(lambda: any(k == "name" for k, _, _ in spoken[before:])),
                  f"{key}: a name change is sent")
            check(eventually(lambda: keyboard.name == f"{where} 건반"),
                  f"{key}: the picture reads '{keyboard.name}'")
            print(f"#   [{key}] {keyboard.name}", flush=True)
        else:
            print(f"#   [{key}] (the key under the hand is answered and sounds)", flush=True)
    two_lines = b"5 = 0 : 0\r\n4 2 0 = 4 2 0 : 1\r\n"
    wait_for(lambda: open(records, "rb").read() == two_lines, timeout=15)
    with open(records, "rb") as f:
        lines = f.read()
    check(lines == two_lines, f"the keys' answers are recorded ({lines!r})")
    pump(1)
    for kind, text, role in spoken:
        if kind == "text":
            print(f"#   text change: {text} ({role})", flush=True)
    check(label.queryText().getText(0, -1) == "성공", "the result label's text reads 성공")
    check(("text", "성공", "label") in spoken, "the verdict 성공 is announced as a text change")
    check(sound_bytes() > 3 * 20000, f"the answers sound ({sound_bytes()} bytes of sound)")

# --- the records window --------------------------------------------------------------------
view_item = find(bar, "기록보기", R.ROLE_MENU_ITEM, visible=False) if bar is not None else None
if check(view_item is not None, "Database > 기록보기 is reachable"):
    do_action(view_item, "Press")
    records_window = wait_for(lambda: frame(app, "Database"))
    if check(records_window is not None, "기록보기 shows the records window 'Database'"):
        view = find(records_window, "기록", R.ROLE_TEXT)
        check(find(records_window, "닫기", R.ROLE_PUSH_BUTTON) is not None, "its button '닫기'")
        if check(view is not None, "its text view '기록'"):
            state = view.getState()
            check(state.contains(R.STATE_MULTI_LINE) and state.contains(R.STATE_EDITABLE),
                  "the view is multi-line editable text")
            text = view.queryText()
            expected_line = "1옥라 = 1옥도 : 실패"
            expected_text = expected_line + "\n1옥솔 1옥미 1옥도 = 1옥솔 1옥미 1옥도 : 성공"
            check(text_of(view) == expected_text, f"the view reads '{text_of(view)}'")
            check(text.characterCount == len(expected_text), f"its length is {text.characterCount}")
            text.setCaretOffset(4)
            check(eventually(lambda: view.queryText().caretOffset == 4),
                  f"the caret moves to 4 (at {view.queryText().caretOffset})")
            line = text.getTextAtOffset(6, R.TEXT_BOUNDARY_LINE_START)
            check(line[0].rstrip("\n") == expected_line, f"the line at offset 6 is '{line[0]}'")
            text.addSelection(0, 3)
            sel = eventually(lambda: view.queryText().getNSelections() == 1 and
                             tuple(view.queryText().getSelection(0)) == (0, 3))
            check(sel, f"a selection 0..3 is made ({[tuple(text.getSelection(i)) for i in range(text.getNSelections())]})")
            check(text.getText(0, 3) == "1옥라", f"the selection holds '{text.getText(0, 3)}'")
            text.removeSelection(0)
            check(eventually(lambda: view.queryText().getNSelections() == 0), "the selection is removed")

# --- the About window ------------------------------------------------------------------------
about_item = find(bar, "Tonvell?", R.ROLE_MENU_ITEM, visible=False) if bar is not None else None
if check(about_item is not None, "Help > Tonvell? is reachable"):
    do_action(about_item, "Press")
    about = wait_for(lambda: frame(app, "Maker"))
    if check(about is not None, "Tonvell? shows the About window 'Maker'"):
        check(find(about, "Tonvell 로고", R.ROLE_IMAGE) is not None, "its logo 'Tonvell 로고' (image)")

print(f"{len(failures)} failed", flush=True)
sys.exit(1 if failures else 0)

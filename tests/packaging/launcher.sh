#!/usr/bin/env bash
# The launcher the desktop menu starts, with a stand-in program beside it
# that notes the folder it runs in and its arguments.
# Usage: launcher.sh LAUNCHER
set -u
launcher=$1
failed=0
fail() { echo "FAIL: $*"; failed=1; }

scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
bin="$scratch/games dir"
mkdir -p "$bin"
cp "$launcher" "$bin/tonvell-launcher"
cat > "$bin/Tonvell" <<'STUB'
#!/bin/sh
pwd > "$NOTE"
for a in "$@"; do echo "arg:$a" >> "$NOTE"; done
STUB
chmod +x "$bin/Tonvell" "$bin/tonvell-launcher"
home="$scratch/home"
mkdir -p "$home"
note="$scratch/note"

# run NAME EXPECTED_FOLDER [VAR=VALUE ...]: the launcher started with that
# environment (XDG_DATA_HOME unset unless given) from another folder, by a
# relative path; the program must run in EXPECTED_FOLDER.
run() {
  local name=$1 want=$2
  shift 2
  rm -f "$note"
  (cd "$scratch" && env -u XDG_DATA_HOME HOME="$home" NOTE="$note" "$@" \
     "./games dir/tonvell-launcher" "one arg" two) >"$scratch/out" 2>&1
  local rc=$?
  if [ $rc -ne 0 ]; then fail "$name: exit $rc: $(cat "$scratch/out")"; return; fi
  local got
  got=$(head -1 "$note" 2>/dev/null)
  [ "$got" = "$want" ] || fail "$name: the program ran in '$got', not '$want'"
  [ "$(tail -n +2 "$note")" = "$(printf 'arg:one arg\narg:two')" ] ||
    fail "$name: arguments not passed on: $(tail -n +2 "$note" | tr '\n' '|')"
  [ -d "$want" ] || fail "$name: $want was not made"
  echo "ok - $name"
}

run "XDG_DATA_HOME unset" "$home/.local/share/Tonvell"
[ "$(stat -c %a "$home/.local/share/Tonvell")" = 700 ] ||
  fail "the new data folder is not the user's own (mode $(stat -c %a "$home/.local/share/Tonvell"))"
run "XDG_DATA_HOME empty" "$home/.local/share/Tonvell" XDG_DATA_HOME=
run "XDG_DATA_HOME relative (ignored)" "$home/.local/share/Tonvell" XDG_DATA_HOME=data
run "XDG_DATA_HOME with a space" "$scratch/my data/Tonvell" XDG_DATA_HOME="$scratch/my data"

# An existing folder and the records in it are left as they are.
printf '5 = 5 : 1\r\n' > "$scratch/my data/Tonvell/Database.txt"
run "existing folder" "$scratch/my data/Tonvell" XDG_DATA_HOME="$scratch/my data"
printf '5 = 5 : 1\r\n' | cmp -s - "$scratch/my data/Tonvell/Database.txt" ||
  fail "the records in an existing folder were touched"

# Started by name through PATH, as the desktop entry does.
rm -f "$note"
(cd / && env HOME="$home" NOTE="$note" XDG_DATA_HOME="$scratch/xdg" PATH="$bin:$PATH" \
   tonvell-launcher) >"$scratch/out" 2>&1 || fail "through PATH: $(cat "$scratch/out")"
[ "$(head -1 "$note" 2>/dev/null)" = "$scratch/xdg/Tonvell" ] &&
  echo "ok - started by name through PATH" || fail "through PATH: ran in '$(head -1 "$note" 2>/dev/null)'"

# A folder that cannot be made: a message, a failing exit, no program.
touch "$scratch/blocked"
rm -f "$note"
(env HOME="$home" NOTE="$note" XDG_DATA_HOME="$scratch/blocked" "$bin/tonvell-launcher") \
  >"$scratch/out" 2>&1
rc=$?
if [ $rc -ne 0 ] && [ ! -e "$note" ] && grep -q "$scratch/blocked/Tonvell" "$scratch/out"; then
  echo "ok - a folder that cannot be made is reported"
else
  fail "a folder that cannot be made: exit $rc, program ran: $([ -e "$note" ] && echo yes || echo no), said: $(cat "$scratch/out")"
fi

exit $failed

#!/usr/bin/env bash
# Runs the real Player on an Xvfb server of its own:
#  1. with a glyph table and a roster it maps one 418 x 385 window, borderless, of the utility
#     type that task bars leave out, centred on the screen; a click on the exit label ends it
#     with status 0 and leaves players.txt as it was;
#  2. with no glyph table it shows only the box "错误"; answering it ends the program with a
#     failure status, and no players.txt is made;
#  3. under a file size limit (RLIMIT_FSIZE) smaller than the new roster, an add is not the end
#     of the program (SIGXFSZ): it shows the box "错误", players.txt stays as it was and no
#     players.txt.XXXXXXXX.tmp is left beside it.
# A screenshot of the first case is left in the working directory (player-xvfb.png).
# Usage: real_program_under_xvfb.sh PLAYER GTC_DAT
set -euo pipefail

player_exe=$1
glyph_file=$2
work=$(mktemp -d /tmp/player-xvfb-XXXXXX)
xvfb_pid=""
player_pid=""
cleanup() {
  [ -n "$player_pid" ] && kill "$player_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A free display, chosen by the server itself.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb

# Starts Player from folder $1, through the command and arguments that follow if any, and sets
# player_pid.
start_player() {
  local folder=$1
  shift
  cp "$player_exe" "$folder/Player"
  (cd / && exec "$@" "$folder/Player") &
  player_pid=$!
}
# Waits up to 10 s for process $player_pid to end; sets status.
wait_for_end() {
  for _ in $(seq 100); do
    kill -0 "$player_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$player_pid" 2>/dev/null && fail "Player did not end"
  status=0
  wait "$player_pid" || status=$?
  player_pid=""
}
# The id of the one mapped window called $1, within 10 s.
window_named() {
  timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" | head -n1
}

# --- 1. a normal start, and exit ------------------------------------------------------------
mkdir "$work/ok"
cp "$glyph_file" "$work/ok/gtc.dat"
printf 'Alice\r\nBob\r\nPlayer1\r\n' >"$work/ok/players.txt"
start_player "$work/ok"
wid=$(window_named Player) || fail "no window called Player was mapped"

info=$(xwininfo -id "$wid")
width=$(awk '/^ *Width:/ {print $2}' <<<"$info")
height=$(awk '/^ *Height:/ {print $2}' <<<"$info")
left=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
top=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
[ "$width" = 418 ] && [ "$height" = 385 ] || fail "window is ${width}x${height}, not 418x385"
[ "$left" = $(((1024 - 418) / 2)) ] && [ "$top" = $(((768 - 385) / 2)) ] ||
  fail "window at $left,$top is not centred"

props=$(xprop -id "$wid" _NET_WM_WINDOW_TYPE _MOTIF_WM_HINTS)
grep -q '_NET_WM_WINDOW_TYPE_UTILITY' <<<"$props" || fail "not a utility window: $props"
# Motif hints: flags, functions, decorations; decorations 0 is no frame.
grep -Eq '_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = 0x[0-9a-f]*2, 0x[0-9a-f]+, 0x0' <<<"$props" ||
  fail "window asks for decorations: $props"

import -window root "player-xvfb.png" 2>/dev/null || echo "note: no screenshot taken" >&2

# Over the delete label long enough for its tool tip, then a click on the exit label (left 334,
# top 336, 67 x 20).
xdotool mousemove --sync $((left + 228 + 30)) $((top + 336 + 10))
xdotool mousemove --sync $((left + 228 + 33)) $((top + 336 + 10))
sleep 1.5
xdotool mousemove --sync $((left + 334 + 33)) $((top + 336 + 10)) click 1
wait_for_end
[ "$status" = 0 ] || fail "Player ended with status $status after exit"
[ "$(od -An -c "$work/ok/players.txt" | tr -s ' ')" = "$(printf 'Alice\r\nBob\r\nPlayer1\r\n' |
  od -An -c | tr -s ' ')" ] || fail "players.txt changed"

# --- 2. no glyph table ----------------------------------------------------------------------
mkdir "$work/bad"
start_player "$work/bad"
box=$(window_named 错误) || fail "no box called 错误"
if xdotool search --onlyvisible --name '^Player$' >/dev/null 2>&1; then
  fail "the window was shown although the glyph table is missing"
fi
xdotool windowfocus --sync "$box" key Return
wait_for_end
[ "$status" != 0 ] || fail "Player ended with status 0 without a glyph table"
[ ! -e "$work/bad/players.txt" ] || fail "players.txt was made without a glyph table"

# --- 3. a write past the file size limit ---------------------------------------------------
mkdir "$work/limit"
cp "$glyph_file" "$work/limit/gtc.dat"
printf 'Alice\r\nBob\r\n' >"$work/limit/players.txt"
start_player "$work/limit" prlimit --fsize=16
wid=$(window_named Player) || fail "no window called Player was mapped under the size limit"
info=$(xwininfo -id "$wid")
left=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
top=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
# Into Text1 (left 17, top 288, 383 x 25), then a click on the add label (left 17, top 336).
xdotool mousemove --sync $((left + 17 + 100)) $((top + 288 + 12)) click 1
xdotool key ctrl+a BackSpace
xdotool type --delay 20 Carolina
xdotool mousemove --sync $((left + 17 + 33)) $((top + 336 + 10)) click 1
box=$(window_named 错误) || fail "no box called 错误 after a write past the size limit"
kill -0 "$player_pid" 2>/dev/null || fail "Player ended at a write past the size limit"
[ "$(od -An -c "$work/limit/players.txt" | tr -s ' ')" = "$(printf 'Alice\r\nBob\r\n' |
  od -An -c | tr -s ' ')" ] || fail "players.txt changed under the size limit"
left_over=$(cd "$work/limit" && ls -A | grep -v -x -e Player -e gtc.dat -e players.txt || true)
[ -z "$left_over" ] || fail "left beside players.txt: $left_over"
xdotool windowfocus --sync "$box" key Return
xdotool mousemove --sync $((left + 334 + 33)) $((top + 336 + 10)) click 1
wait_for_end
[ "$status" = 0 ] || fail "Player ended with status $status after exit under the size limit"

echo "PASS"

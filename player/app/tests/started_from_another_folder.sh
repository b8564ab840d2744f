#!/usr/bin/env bash
# The real Player, in a folder whose name is not UTF-8 (玩家 in code page 936, as an archive made
# on Chinese Windows unpacks), started from another current directory: it finds its glyph table
# and makes players.txt beside itself, and nothing in the current directory.
# Usage: started_from_another_folder.sh PLAYER GTC_DAT
set -euo pipefail

player_exe=$1
glyph_file=$2
work=$(mktemp -d /tmp/player-folder-XXXXXX)
player_pid=""
cleanup() {
  [ -n "$player_pid" ] && kill "$player_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

folder="$work/$(printf '\xcd\xe6\xbc\xd2')"
mkdir "$folder" "$work/elsewhere"
cp "$player_exe" "$folder/Player"
cp "$glyph_file" "$folder/gtc.dat"
cp "$glyph_file" "$work/elsewhere/gtc.dat"  # a table in the current directory must not be taken

(cd "$work/elsewhere" && QT_QPA_PLATFORM=offscreen exec "$folder/Player") &
player_pid=$!
for _ in $(seq 100); do
  [ -e "$folder/players.txt" ] && break
  kill -0 "$player_pid" 2>/dev/null || fail "Player ended before it made players.txt"
  sleep 0.1
done
[ -e "$folder/players.txt" ] || fail "no players.txt beside Player within 10 s"
[ -e "$work/elsewhere/players.txt" ] && fail "players.txt was made in the current directory"
kill -0 "$player_pid" 2>/dev/null || fail "Player did not stay open"
echo "players.txt made beside Player in a folder named in code page 936"

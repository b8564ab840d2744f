#!/usr/bin/env bash
# Runs the real Player.exe under wine on an X server of its own, in a fixture folder laid out like
# the game's (a Chinese folder name), driven by player_driver.exe through a script of steps.
#
# Usage: run_under_wine.sh WINE PREFIX WORK PLAYER DRIVER GLYPHS ROSTER STEPS [OPTION...]
#   WINE    the wine program; PREFIX the wine prefix of these tests (made when missing)
#   WORK    this case's folder, made afresh
#   GLYPHS  "missing", or FILE, or FILE:SIZE (cut or padded with zeros to SIZE bytes): gtc.dat
#   ROSTER  "missing", or "hex:BYTES" (two hex digits a byte, spaces between), the bytes of the
#           players.txt put beside Player
#   STEPS   the driver's script; "player PATH" is put in front of it
# Options:
#   --read-only    the fixture folder cannot be written (as root, the case runs as nobody)
#   --link         players.txt is a symbolic link to a roster in another folder; afterwards the
#                  link must still be one, to the same file, with nothing left beside that file
#   --dpi N        the screen has N pixels an inch (in a wine prefix of its own, PREFIX-dpiN)
#   --shot NAME=PNG      the script's "marker NAME" step makes a screenshot of the screen into
#                        PNG (the option may be repeated, one marker each, in the script's order)
#   --pixel X,Y=R,G,B    the first screenshot has this colour at X,Y of the window (418 x 385,
#   --other X,Y=R,G,B    centred on the 1024 x 768 screen); --other: any colour but this one
set -euo pipefail

fail() {
  echo "run_under_wine: $*" >&2
  exit 1
}

# --- the session: X server, wine, driver (run as the user the case needs) ------------------
if [ "${1:-}" = --session ]; then
  shift
  wine=$1 prefix=$2 work=$3 driver=$4 dpi=$5
  shift 5
  export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
  xvfb_pid=""
  cleanup() {
    # Every wine process of this prefix is one this case started; the next case must find no
    # server of this one left, whose session belonged to this display.
    "${wine}server" -k 2>/dev/null || true
    "${wine}server" -w 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  }
  trap cleanup EXIT
  # A free display, chosen by the server itself: other programs use Xvfb at the same time.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  while [ ! -s "$work/display" ] && kill -0 "$xvfb_pid" 2>/dev/null; do sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n1 "$work/display")"
  "${wine}server" -w 2>/dev/null || true
  # No persistence: the server ends with the case's last program.
  "${wine}server" -p0
  bash "$(dirname "$0")/../player_wine_prefix.sh" "$wine" "$prefix" "$work/prefix.log" ||
    fail "the wine prefix is not ready"
  if [ "$dpi" != 96 ]; then
    for key in 'HKCU\Control Panel\Desktop' 'HKCC\Software\Fonts'; do
      "$wine" reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >"$work/reg.log" 2>&1 ||
        fail "wine cannot set its resolution: $(tail -n5 "$work/reg.log")"
    done
  fi
  "$wine" "$driver" "Z:${work//\//\\}\\steps.txt" &
  driver_pid=$!
  for named in "$@"; do
    name=${named%%=*}
    while [ ! -e "$work/$name" ] && kill -0 "$driver_pid" 2>/dev/null; do sleep 0.1; done
    [ -e "$work/$name" ] || break
    # The driver has had every window painted; what wine painted reaches the X server a little
    # later. The screen is taken once two pictures in a row are the same.
    shot=${named#*=} last="" tries=0
    while :; do
      import -display "$DISPLAY" -window root "$shot"
      now=$(identify -format '%#' "$shot")
      [ "$now" = "$last" ] && break
      last=$now tries=$((tries + 1))
      # Only a guard: nothing on these screens blinks or moves.
      [ "$tries" -lt 100 ] || fail "the screen keeps changing: $shot"
    done
    touch "$work/$name.done"
  done
  status=0
  wait "$driver_pid" || status=$?
  exit "$status"
fi

# --- the case: fixture folder and script ---------------------------------------------------
[ $# -ge 8 ] || fail "usage: run_under_wine.sh WINE PREFIX WORK PLAYER DRIVER GLYPHS ROSTER STEPS [OPTION...]"
wine=$1 prefix=$2 work=$3 player=$4 driver=$5 glyphs=$6 roster=$7 steps=$8
shift 8
read_only=0
link=0
dpi=96
shots=()
pixels=()
while [ $# -gt 0 ]; do
  case $1 in
    --read-only) read_only=1 ;;
    --link) link=1 ;;
    --dpi)
      dpi=$2
      shift
      ;;
    --shot)
      case $2 in *=*) ;; *) fail "--shot needs NAME=PNG" ;; esac
      shots+=("$2")
      shift
      ;;
    --pixel | --other)
      pixels+=("$1" "$2")
      shift
      ;;
    *) fail "unknown option $1" ;;
  esac
  shift
done
command -v Xvfb >/dev/null || fail "Xvfb is missing: install xvfb (scripts/install-deps)"
[ ${#shots[@]} = 0 ] || command -v import >/dev/null ||
  fail "import is missing: install imagemagick (scripts/install-deps)"

if [ -d "$work" ]; then chmod -R u+w "$work"; fi
rm -rf "$work"
folder="$work/游戏 文件夹"
mkdir -p "$folder"
cp "$player" "$folder/Player.exe"
case $glyphs in
  missing) ;;
  *:*)
    head -c "${glyphs##*:}" "${glyphs%:*}" >"$folder/gtc.dat"
    truncate -s "${glyphs##*:}" "$folder/gtc.dat"
    ;;
  *) cp "$glyphs" "$folder/gtc.dat" ;;
esac
if [ "$roster" != missing ]; then
  for byte in ${roster#hex:}; do printf "\\x$byte"; done >"$work/initial-players.txt"
  if [ "$link" = 1 ]; then
    # Wine shows a Unix link through drive Z: as the file it names, not as a link.
    mkdir -p "$work/linked"
    cp "$work/initial-players.txt" "$work/linked/roster.txt"
    ln -s "$work/linked/roster.txt" "$folder/players.txt"
  else
    cp "$work/initial-players.txt" "$folder/players.txt"
  fi
fi
{
  echo "player Z:${folder//\//\\}\\Player.exe"
  cat "$steps"
} >"$work/steps.txt"

# The wine server starts in the prefix: on a fresh build it must exist, empty, before wineboot
# fills it.
[ "$dpi" = 96 ] || prefix="$prefix-dpi$dpi"
mkdir -p "$prefix"
session=(bash "$0" --session "$wine" "$prefix" "$work" "$driver" "$dpi" "${shots[@]}")
if [ "$read_only" = 1 ]; then
  chmod a-w "$folder"
  if [ "$(id -u)" = 0 ]; then
    # Root writes anywhere: the case runs as an unprivileged user, in a prefix of its own.
    prefix="$prefix-nobody"
    mkdir -p "$prefix" "$work/home"
    chown nobody "$prefix" "$work/home" "$work"
    session=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$work/home"
      bash "$0" --session "$wine" "$prefix" "$work" "$driver" "$dpi" "${shots[@]}")
  fi
fi
status=0
for named in "${shots[@]}"; do rm -f "${named#*=}"; done
"${session[@]}" || status=$?
[ "$read_only" = 1 ] && chmod u+w "$folder"
[ "$status" = 0 ] || exit "$status"

if [ "$link" = 1 ]; then
  [ -L "$folder/players.txt" ] || fail "players.txt is no longer a link"
  [ "$(readlink "$folder/players.txt")" = "$work/linked/roster.txt" ] ||
    fail "players.txt links to $(readlink "$folder/players.txt")"
  left=$(ls -A "$work/linked")
  [ "$left" = roster.txt ] || fail "beside the link's target lies: $left"
fi

[ ${#pixels[@]} = 0 ] || shot=${shots[0]#*=}
set -- "${pixels[@]}"
while [ $# -gt 0 ]; do
  kind=$1 spec=$2
  shift 2
  x=${spec%%,*} rest=${spec#*,}
  y=${rest%%=*} want="srgb(${spec#*=})"
  got=$(convert "$shot" -format "%[pixel:p{$((x + (1024 - 418) / 2)),$((y + (768 - 385) / 2))}]" info:)
  if [ "$kind" = --pixel ] && [ "$got" != "$want" ]; then
    fail "the window is $got at $x,$y, not $want"
  elif [ "$kind" = --other ] && [ "$got" = "$want" ]; then
    fail "the window is $got at $x,$y"
  fi
done

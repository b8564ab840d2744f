#!/usr/bin/env bash
# Makes a wine prefix fit for Player.exe, or finds it so: the system's dialog font takes its
# Chinese characters from the CJK font, as on a Chinese system, so that the message boxes are
# legible; and wine draws the frames and title bars itself, so that a box shows its title with no
# window manager (Xvfb) or with one. Used by the tests and by scripts/try-player.
# Usage: player_wine_prefix.sh WINE PREFIX LOG   (WINE the wine program, LOG a file for errors)
set -euo pipefail
wine=$1 prefix=$2 log=$3
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
fail() {
  echo "$*: $(tail -n5 "$log")" >&2
  exit 1
}
# The registry reaches its files only when the wine server ends.
settle() { "${wine}server" -w 2>/dev/null || true; }
if [ ! -e "$prefix/system.reg" ]; then
  "$wine" wineboot.exe --init >"$log" 2>&1 || fail "wine cannot make its prefix $prefix"
  settle
fi
if ! grep -q '^"Tahoma"=str(7):"wqy-zenhei.ttc,WenQuanYi Zen Hei' "$prefix/system.reg"; then
  "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
    /v Tahoma /t REG_MULTI_SZ /d 'wqy-zenhei.ttc,WenQuanYi Zen Hei' /f >"$log" 2>&1 ||
    fail "wine cannot set its font link"
  settle
fi
if ! grep -q '^"Managed"="N"' "$prefix/user.reg"; then
  "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >"$log" 2>&1 ||
    fail "wine cannot leave out the window manager"
  settle
fi

#!/usr/bin/env bash
# Runs Qt tests of a test binary on a real X server with a window manager (Xvfb at 1366x768 and
# openbox) instead of Qt's offscreen platform: what only a window manager does (stacking of
# transient windows, frames drawn around windows, input to a dialog over a window) is seen there.
#
#   bajo_x11.sh BINARY GTEST_FILTER
set -u
binario=$(realpath "${1:?usage: bajo_x11.sh BINARY GTEST_FILTER}")
filtro=${2:?usage: bajo_x11.sh BINARY GTEST_FILTER}
for t in Xvfb openbox; do
  command -v "$t" >/dev/null 2>&1 || { echo "SKIP: falta $t (scripts/install-deps lo instala)"; exit 77; }
done

trabajo=$(mktemp -d)
# Xvfb picks a free display itself and writes its number: test runs side by side never meet.
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$trabajo/pantalla" >/dev/null 2>&1 &
xpid=$!
wpid=
terminar() {
  [ -n "$wpid" ] && kill "$wpid" 2>/dev/null
  kill "$xpid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$trabajo"
}
trap terminar EXIT
d=
for _ in $(seq 600); do
  d=$(cat "$trabajo/pantalla" 2>/dev/null)
  [ -n "$d" ] && break
  sleep 0.1
done
[ -n "$d" ] || { echo "FALLA: Xvfb no arrancó en 60 s"; exit 1; }
export DISPLAY=:$d
export QT_QPA_PLATFORM=xcb
openbox >/dev/null 2>&1 &
wpid=$!
# The window manager has taken the screen once it names itself on the root window; a loaded
# machine may take a while to start it, and without it the frames the tests look for never come.
wm=
for _ in $(seq 600); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && { wm=1; break; }
  sleep 0.1
done
[ -n "$wm" ] || { echo "FALLA: openbox no tomó la pantalla en 60 s"; exit 1; }
"$binario" --gtest_filter="$filtro"

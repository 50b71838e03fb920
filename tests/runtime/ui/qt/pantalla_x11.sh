# Sourced by the scripts that run tests on Xvfb with openbox.
#
#   pantalla_x11 FOLDER     starts Xvfb and openbox, exports DISPLAY once the window manager has
#                           taken the screen; returns 1, saying what it awaited, when that does
#                           not come
#   terminar_pantalla       ends both
#
# Each wait is bounded by the clock (a minute), not by a count of rounds: a loaded machine
# stretches every round, and a bound of rounds outlasted the test's own time limit, which then
# ended the run without a word.
xpid=
wpid=

# One start of both; on failure `motivo` says what did not come.
intento_pantalla() {
  local carpeta=$1 d= hasta
  motivo=
  # Xvfb picks a free display itself and writes its number: test runs side by side never meet.
  rm -f "$carpeta/pantalla"
  Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$carpeta/pantalla" \
    >"$carpeta/xvfb.log" 2>&1 &
  xpid=$!
  hasta=$((SECONDS + 60))
  until d=$(cat "$carpeta/pantalla" 2>/dev/null) && [ -n "$d" ]; do
    kill -0 "$xpid" 2>/dev/null || { motivo="Xvfb terminó sin dar una pantalla: $(tail -3 "$carpeta/xvfb.log")"; return 1; }
    [ $SECONDS -lt $hasta ] || { motivo="Xvfb no dio una pantalla en 60 s"; return 1; }
    sleep 0.1
  done
  export DISPLAY=:$d
  openbox >"$carpeta/openbox.log" 2>&1 &
  wpid=$!
  # The window manager has taken the screen once it names itself on the root window; without it
  # the frames and activations the tests look for never come.
  hasta=$((SECONDS + 60))
  until timeout 10 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    kill -0 "$wpid" 2>/dev/null || { motivo="openbox terminó sin tomar la pantalla $DISPLAY: $(tail -3 "$carpeta/openbox.log")"; return 1; }
    [ $SECONDS -lt $hasta ] || { motivo="openbox no tomó la pantalla $DISPLAY en 60 s"; return 1; }
    sleep 0.1
  done
}

# Xvfb started beside others sometimes names a display that no client can open (openbox:
# "Failed to open the display"), seen about once in a hundred starts on a busy machine: such a
# start is ended and made again, up to three times.
pantalla_x11() {
  local vez
  for vez in 1 2 3; do
    intento_pantalla "$1" && return 0
    echo "pantalla X, intento $vez: $motivo" >&2
    terminar_pantalla
    wait $xpid $wpid 2>/dev/null
    xpid= wpid=
  done
  echo "FALLA: no se pudo preparar la pantalla X: $motivo"
  return 1
}

terminar_pantalla() {
  [ -n "$wpid" ] && kill "$wpid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
}

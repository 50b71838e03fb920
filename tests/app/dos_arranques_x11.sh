#!/usr/bin/env bash
# The real program on a real X server with a window manager, started and closed three times on one
# data folder: the frame is given a size and place by the window manager once and closed with the
# window manager's close key. The INI keeps them in dialog units, so the next start may stand a
# pixel off what was given (not every pixel count is a whole number of units); from then on every
# start finds exactly the same geometry.
#
#   dos_arranques_x11.sh PROGRAM
set -u
program=$(realpath "${1:?usage: dos_arranques_x11.sh PROGRAM}")
for t in Xvfb openbox xdotool xwininfo; do
  command -v "$t" >/dev/null 2>&1 || { echo "SKIP: falta $t (scripts/install-deps lo instala)"; exit 77; }
done

datos=$(mktemp -d)
. "$(dirname "${BASH_SOURCE[0]}")/../runtime/ui/qt/pantalla_x11.sh"
ppid=
terminar() {
  [ -n "$ppid" ] && kill -9 "$ppid" 2>/dev/null
  terminar_pantalla
  wait 2>/dev/null
  rm -rf "$datos"
}
trap terminar EXIT
pantalla_x11 "$datos" || exit 1
# The program draws on that server, whatever platform the caller named for its own Qt tests.
unset QT_QPA_PLATFORM

# A run that is not the first, so that no first-run message stands over the frame.
printf '[Usuario]\r\nUsuario=ACME SA\r\n' >"$datos/plovix.ini"

falla() {
  echo "FALLA: $*"
  echo "--- MERIX.INI"
  cat "$datos/MERIX.INI" 2>/dev/null
  exit 1
}

# Starts the program and waits for its frame to stand still; "x y width height" in $hallada.
abrir() {
  (cd "$datos" && exec "$program") >"$datos/programa.log" 2>&1 &
  ppid=$!
  marco=
  local hasta=$((SECONDS + 60))
  until marco=$(xdotool search --onlyvisible --pid "$ppid" --name 'KV Libros de IVA' 2>/dev/null | head -1)
    [ -n "$marco" ] || [ $SECONDS -ge $hasta ]; do
    sleep 0.1
  done
  [ -n "$marco" ] || { cat "$datos/programa.log"; falla "el marco no apareció en $DISPLAY"; }
  # Still when four readings in a row agree: the user's font arrives after the frame opens.
  antes=
  iguales=0
  for _ in $(seq 150); do
    ahora=$(geometria "$marco")
    if [ "$ahora" = "$antes" ]; then iguales=$((iguales + 1)); else iguales=0; fi
    [ $iguales -ge 3 ] && break
    antes=$ahora
    sleep 0.4
  done
  hallada=$ahora
}

geometria() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                           /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

# The window manager's close key; said again while the program stands (a loaded machine may take
# the first one before the frame has the focus).
cerrar() {
  for _ in 1 2 3; do
    xdotool windowactivate --sync "$marco" >/dev/null 2>&1
    xdotool key --clearmodifiers alt+F4
    for _ in $(seq 100); do kill -0 "$ppid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$ppid" 2>/dev/null || break
  done
  kill -0 "$ppid" 2>/dev/null && falla "el programa no terminó al cerrar el marco"
  wait "$ppid"
  ppid=
}

abrir
xdotool windowsize --sync "$marco" 1000 600
xdotool windowmove --sync "$marco" 150 90
hasta=$((SECONDS + 60))
until dada=$(geometria "$marco"); [ "${dada#* * }" = "1000 600" ] || [ $SECONDS -ge $hasta ]; do
  sleep 0.1
done
case "$dada" in *" 1000 600") ;; *) falla "el gestor de ventanas no dio el tamaño pedido: $dada" ;; esac
cerrar

abrir
cerrar
read -r x0 y0 w0 h0 <<<"$dada"
read -r x y w h <<<"$hallada"
for par in "$x $x0" "$y $y0" "$w $w0" "$h $h0"; do
  set -- $par
  [ $(($1 - $2)) -le 1 ] && [ $(($2 - $1)) -le 1 ] || falla "arranque 2: $hallada, se dio $dada"
done
segunda=$hallada
for vez in 3 4; do
  abrir
  cerrar
  [ "$hallada" = "$segunda" ] || falla "arranque $vez: $hallada, se esperaba $segunda"
done
echo "Dado $dada, el marco vuelve a $segunda en cada arranque"

#!/usr/bin/env bash
# The program started where no desktop can be reached: no display named at all, an X display
# that does not answer, a Wayland socket without a compositor. Each ends at once with status 2 and
# one Spanish line on standard error, never with Qt's abort.
set -u
merix=$1
datos=$(mktemp -d)
trap 'rm -rf "$datos"' EXIT
fallos=0
caso() {  # name, then the environment
  local nombre=$1; shift
  local salida estado
  salida=$(cd "$datos" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    XDG_RUNTIME_DIR="$datos" XDG_CONFIG_HOME="$datos/config" XDG_DATA_HOME="$datos/data" \
    "$@" timeout 60 "$merix" 2>&1 >/dev/null)
  estado=$?
  if [ "$estado" != 2 ] || ! grep -q "^MERIX necesita un escritorio gráfico" <<<"$salida" ||
     [ "$(wc -l <<<"$salida")" != 1 ]; then
    echo "FALLA $nombre: estado $estado, salida:"; echo "$salida"; fallos=1
  else
    echo "bien $nombre: $salida"
  fi
}
caso "sin pantalla"
caso "X que no responde" DISPLAY=:777
caso "Wayland sin compositor" WAYLAND_DISPLAY=wayland-nada QT_QPA_PLATFORM=wayland
exit $fallos

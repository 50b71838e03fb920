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
. "$(dirname "${BASH_SOURCE[0]}")/pantalla_x11.sh"
terminar() {
  terminar_pantalla
  wait 2>/dev/null
  rm -rf "$trabajo"
}
trap terminar EXIT
pantalla_x11 "$trabajo" || exit 1
export QT_QPA_PLATFORM=xcb
"$binario" --gtest_filter="$filtro"

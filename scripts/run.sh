#!/usr/bin/env bash
# Builds Tarvolo (the program and its tools, no tests), installs it into
# ./install (a portable program folder), creates the empty main database
# when it is missing and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --install build --prefix "$PWD/install" >/dev/null
install/tarvolo-initdb
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Tarvolo ist in install/ bereit, braucht zum Start aber einen Bildschirm (grafische Sitzung," >&2
  echo "über SSH mit ssh -X, ohne Bildschirm: xvfb-run install/tarvolo)." >&2
  exit 1
fi
exec install/tarvolo

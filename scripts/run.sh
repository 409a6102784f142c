#!/usr/bin/env bash
# Builds Tarvolo, installs it into ./install (a portable program folder),
# creates the empty main database when it is missing and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --install build --prefix "$PWD/install" >/dev/null
install/tarvolo-initdb
exec install/tarvolo

#!/usr/bin/env bash
# Installs the Debian packages Tarvolo needs (only what is missing), then
# configures and builds it in build/.
#   scripts/setup.sh          the program and its tools (scripts/run.sh, scripts/demo.sh)
#   scripts/setup.sh --tests  also what the tests need, and every test program (scripts/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

tests=0
[ "${1:-}" = "--tests" ] && tests=1

# building and running the program (sqlite3 is the demo's)
packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6sql6-sqlite libqt6sql6-psql libpq-dev libsqlite3-dev
  qt6-serialport-dev libquazip1-qt6-dev qt6-translations-l10n fonts-dejavu-core sqlite3
)
# readers of what the program writes, a database server, a screen without a display,
# the Debian package's checker
if [ $tests = 1 ]; then
  packages+=(postgresql mdbtools python3-openpyxl poppler-utils xvfb xauth dpkg-dev lintian)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ $tests = 0 ]; then
  # the program, its helper programs and the templates of DATA/
  cmake --build build --target tarvolo tarvolo-start tarvolo-initdb cs1504-emu tarvolo-shopsim \
    tarvolo_mdb_template tarvolo_xltx_template
  exit 0
fi
cmake --build build

# A second reader of Access files for the tests, not written by us; optional:
# the tests check with mdbtools alone when npm is missing.
if command -v npm >/dev/null 2>&1 && [ ! -d build/node/node_modules/mdb-reader ]; then
  npm install --prefix build/node --no-audit --no-fund mdb-reader >/dev/null 2>&1 \
    || echo "mdb-reader konnte nicht installiert werden; Tests lesen Access-Dateien nur mit mdbtools" >&2
fi

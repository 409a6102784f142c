#!/usr/bin/env bash
# Installs what the tests need, builds Tarvolo with every test program and
# runs all tests through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
cd build
ctest --output-on-failure --timeout 300 -j2

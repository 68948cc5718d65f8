#!/usr/bin/env bash
# Installs what is missing, builds Tolvane with warnings as errors and runs
# every test (see run-tests.sh for who runs which).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_WERROR=ON
cmake --build build --parallel "$(nproc)"
exec scripts/run-tests.sh build

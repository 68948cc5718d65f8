#!/usr/bin/env bash
# Installs what is missing, builds Tolvane and packs it into a Debian package;
# prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)" --target tolvane tolvane-convert tolvane-site aupdate
rm -f build/package/tolvane_*.deb
cpack -G DEB --config build/CPackConfig.cmake -B build/package
realpath build/package/tolvane_*.deb

#!/usr/bin/env bash
# Installs what is missing, builds Stallkeeper and starts it from the build folder.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
exec build/Stallkeeper

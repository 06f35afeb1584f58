#!/usr/bin/env bash
# Installs what is missing, builds Stallkeeper (warnings as errors) and runs the whole test
# suite. CI runs this.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSK_WERROR=ON
cmake --build build
ctest --test-dir build --output-on-failure -j2

#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh -DZEL_WERROR=ON
# The Release build (-O3) is the one users and packagers make, and GCC 12 warns there where it does
# not at -O2 (its -Wrestrict misfires on a one-character string literal put before or assigned
# to a std::string, GCC bug 105329: write the character, '/' rather than "/"). Built beside, not
# tested again.
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEL_WERROR=ON >/dev/null
cmake --build build-release -j"$(nproc)"
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 900

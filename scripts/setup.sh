#!/usr/bin/env bash
# Installs what the build and the tests need (Debian 12) and builds into build/; arguments go to
# CMake (for example -DZEL_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake ninja-build pkg-config libncurses-dev zlib1g-dev
          libgtest-dev libgmock-dev clang unzip tmux faketime
          python3-pytest python3-pexpect python3-pyte python3-dbf python3-aiosmtpd
          dovecot-pop3d
          g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build -j"$(nproc)"

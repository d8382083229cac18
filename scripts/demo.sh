#!/usr/bin/env bash
# Sets up, builds, lays out a demo installation in demo/ and starts the program there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
rm -rf demo
mkdir -p demo/data
cp build/export/zel demo/zel
cat > demo/zel.ini <<INI
[EXPORT]
DATEN=$(pwd | sed 's|/|\\|g')\\demo\\data
DATUM=
[FIRMA]
NAME=Demo Handel GmbH
[EMAIL]
SMTP=
USER=
CODE=
FROM=
MAIL=
COPY=
TEST=
TYPE=3
INI
if [ -x build/tools/zeldemo ]; then
  build/tools/zeldemo --root demo/data
fi
cd demo
exec ./zel

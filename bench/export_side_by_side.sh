#!/bin/bash
# Runs two builds of bench_export_run alternately on the same kept data root and prints their
# figures one under the other, then checks that both wrote the same bytes: the three text files,
# the work table and its index byte for byte, the archive's entries by content.
#
#   bench/export_side_by_side.sh BASE_BENCH NEW_BENCH [ROUNDS] [-- BENCH_ARGUMENTS]
#
# BASE_BENCH and NEW_BENCH are bench_export_run executables (say, of a build of the older commit
# and of this tree); ROUNDS (default 3) is the number of runs of each; the bench arguments default
# to "large" (the largest size only). The data roots lie in TMPDIR and are kept between runs.
set -euo pipefail

if [[ $# -lt 2 ]]; then
  sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
base=$(realpath "$1")
new=$(realpath "$2")
shift 2
rounds=3
if [[ $# -gt 0 && $1 != "--" ]]; then
  rounds=$1
  shift
fi
[[ ${1:-} == "--" ]] && shift
args=("$@")
[[ ${#args[@]} -eq 0 ]] && args=(large)

tmp=${TMPDIR:-/tmp}
out=$(mktemp -d "$tmp/zel-side-by-side.XXXXXX")
trap 'rm -rf "$out"' EXIT

# The folder the export wrote into: the kept data root of the size measured last.
latest_prog() {
  ls -td "$tmp"/zel-bench-*/prog 2>/dev/null | head -1
}

run() {
  local label=$1 bench=$2 round=$3
  "$bench" keep "${args[@]}" >"$out/$label.$round.txt"
  local prog
  prog=$(latest_prog)
  rm -rf "$out/$label.files"
  mkdir -p "$out/$label.files"
  cp "$prog"/zel_um.txt "$prog"/zel_wg.txt "$prog"/zel_info.txt "$prog"/zel_um.dbf "$prog"/zel_um.ntx \
    "$out/$label.files/"
  cp "$(ls -t "$prog"/*.zip | head -1)" "$out/$label.files/archive.zip"
}

for ((round = 1; round <= rounds; ++round)); do
  run base "$base" "$round"
  run new "$new" "$round"
done

for label in base new; do
  echo "== $label"
  for ((round = 1; round <= rounds; ++round)); do
    awk '/^ *headers positions/ {getline; print; exit}' "$out/$label.$round.txt"
  done
  for ((round = 1; round <= rounds; ++round)); do
    awk '/^ *headers \| calls/ {getline; print; exit}' "$out/$label.$round.txt"
  done
done
echo "(headers positions documents counted articles | read | wall pass user system cpu |" \
  "deflate calls us/call own own-us/c)"
echo "(headers | calls/c locks reads writes sizes other | opens lookups listings calls |" \
  "seeks/c sys-us/c | anon-MiB VmHWM-MiB)"

same=yes
for f in zel_um.txt zel_wg.txt zel_info.txt zel_um.dbf zel_um.ntx; do
  # The work table's header carries the day of its last update, which both runs share.
  cmp -s "$out/base.files/$f" "$out/new.files/$f" || { echo "differs: $f"; same=no; }
done
/usr/bin/python3 - "$out/base.files/archive.zip" "$out/new.files/archive.zip" <<'EOF' || same=no
import sys, zipfile
a, b = (zipfile.ZipFile(p) for p in sys.argv[1:3])
names = [i.filename for i in a.infolist()]
if names != [i.filename for i in b.infolist()]:
    sys.exit("differs: archive entry names")
for n in names:
    if a.read(n) != b.read(n):
        sys.exit("differs: archive entry " + n)
EOF
echo "same bytes out: $same"
[[ $same == yes ]]

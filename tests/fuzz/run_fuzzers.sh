#!/usr/bin/env bash
# Builds the fuzzers with clang in a build folder of their own and runs each for a bounded time
# on a copy of the small corpus kept in the repository.
#   run_fuzzers.sh <tests/fuzz folder> <build folder> <seconds per fuzzer>
set -euo pipefail
source_dir=$1
build_dir=$2
seconds=$3
compiler=""
for c in clang++-14 clang++; do
  if command -v "$c" >/dev/null 2>&1; then compiler=$(command -v "$c"); break; fi
done
if [ -z "$compiler" ]; then
  echo "no clang++ found: fuzzers not run"
  exit 77
fi
# A compiler without libFuzzer and the sanitizers cannot run them: say so and skip.
mkdir -p "$build_dir"
probe="$build_dir/probe.cpp"
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' > "$probe"
if ! "$compiler" -fsanitize=fuzzer,address,undefined "$probe" -o "$build_dir/probe" 2>/dev/null; then
  echo "$compiler cannot build libFuzzer programs: fuzzers not run"
  exit 77
fi
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
cmake -S "$source_dir" -B "$build_dir" "${generator[@]}" -DCMAKE_CXX_COMPILER="$compiler" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j"$(nproc)" >/dev/null
for fuzzer in "$build_dir"/*_fuzz; do
  name=$(basename "$fuzzer" _fuzz)
  corpus="$build_dir/corpus-$name"
  mkdir -p "$corpus"
  seeds="$source_dir/corpus/${name%%_*}"
  echo "== $name for ${seconds}s"
  "$fuzzer" -artifact_prefix="$build_dir/" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 \
            "$corpus" "$seeds" 2>&1 | tail -n 12
  status=${PIPESTATUS[0]}
  if [ "$status" -ne 0 ]; then
    echo "$name failed with status $status"
    exit 1
  fi
done

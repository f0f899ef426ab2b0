#!/usr/bin/env bash
# Builds everything twice (a plain build, and one under AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test of both.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

jobs=$(nproc)
for variant in "build RelWithDebInfo OFF" "build-sanitize Debug ON"; do
  read -r dir type sanitize <<<"$variant"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DZQ_SANITIZE="$sanitize"
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
done

# A bounded fuzzing run of the archive reading and extraction; any finding
# fails the run. The crash input, if any, is left in build-fuzz/.
fuzz_seconds=${ZQ_FUZZ_SECONDS:-90}
cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZQ_TESTS=OFF -DZQ_FUZZ=ON
cmake --build build-fuzz -j"$jobs" --target archive_fuzzer
mkdir -p build-fuzz/corpus
build-fuzz/fuzz/archive_fuzzer -max_total_time="$fuzz_seconds" -max_len=4096 \
  -artifact_prefix=build-fuzz/ -print_final_stats=1 build-fuzz/corpus fuzz/corpus 2>&1 |
  grep -E "^(#[0-9]+.*DONE|stat::number_of_executed_units|Done|==|SUMMARY)" || true
test "${PIPESTATUS[0]}" -eq 0

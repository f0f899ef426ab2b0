#!/usr/bin/env bash
# Builds everything and runs every test:
#   - the Windows program, cross-built with MinGW-w64, its tests run under Wine;
#   - the Linux program and its tests (which also drive the Windows program
#     under Wine);
#   - both again under AddressSanitizer and UndefinedBehaviorSanitizer;
#   - a bounded fuzzing run of the archive reading and extraction.
# Where MinGW-w64 or Wine cannot be had, their tests are reported as skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
ZQ_SETUP_TESTS=1 source scripts/setup.sh

jobs=$(nproc)
export WINEDEBUG=-all
export WINEPREFIX=${WINEPREFIX:-$PWD/build-windows/wineprefix}

windows_program=""
if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
  cmake --build build-windows -j"$jobs"
  windows_program=$PWD/build-windows/staging/zelQuorlamPatch.exe
  if command -v wine >/dev/null; then
    # Wine now and then hangs as two of its processes start at once: a test
    # that hangs is stopped and, like any that fails, tried again.
    ctest --test-dir build-windows --output-on-failure -j"$jobs" --timeout 300 --repeat until-pass:3
  else
    echo "Wine is not installed: the Windows tests are skipped."
  fi
else
  echo "MinGW-w64 is not installed: the Windows program is not built and its tests are skipped."
fi

for variant in "build RelWithDebInfo OFF $windows_program" "build-sanitize Debug ON $windows_program"; do
  read -r dir type sanitize windows <<<"$variant"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DZQ_SANITIZE="$sanitize" \
        -DZQ_WINDOWS_PROGRAM="${windows:-}"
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
fuzz_status=0
build-fuzz/fuzz/archive_fuzzer -max_total_time="$fuzz_seconds" -max_len=4096 \
  -artifact_prefix=build-fuzz/ -print_final_stats=1 build-fuzz/corpus fuzz/corpus \
  >build-fuzz/fuzz.log 2>&1 || fuzz_status=$?
grep -E "^(#[0-9]+.*DONE|stat::number_of_executed_units|Done|==|SUMMARY)" build-fuzz/fuzz.log || true
if [ "$fuzz_status" -ne 0 ]; then
  echo "The fuzzer found a fault (exit $fuzz_status): see build-fuzz/fuzz.log and the crash input in build-fuzz/." >&2
  exit "$fuzz_status"
fi

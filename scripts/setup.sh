# Installs what building and testing need, when it is missing (as root, from
# Debian's packages). Sourced by the other scripts.
zq_missing=()
command -v cmake >/dev/null || zq_missing+=(cmake)
command -v g++ >/dev/null || zq_missing+=(g++)
command -v make >/dev/null || zq_missing+=(make)
command -v clang++ >/dev/null || zq_missing+=(clang)
[ -e /usr/include/gtest/gtest.h ] || zq_missing+=(libgtest-dev)
if ((${#zq_missing[@]})); then
  if [ "$(id -u)" = 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${zq_missing[@]}"
  else
    echo "Please install: ${zq_missing[*]}" >&2
    exit 1
  fi
fi
# libFuzzer's run time, for the fuzzing run.
if [ "$(id -u)" = 0 ] && ! echo 'int LLVMFuzzerTestOneInput(const char*,long){return 0;}' |
     clang -x c -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libclang-rt-14-dev ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libclang-rt-dev
fi

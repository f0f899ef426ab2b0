#!/usr/bin/env bash
# Times whole patch runs side by side with the same job done by cp, dd and
# tar (bench/peer.sh), for each file set in three situations, and reports
# medians, the ratio of medians, peak memory, and what a player downloads:
# the patcher beside the archives players know, for the same files. The
# patcher puts everything on disk before it reports; the peer is timed
# both as it is ("peer") and followed by `sync -f .` ("durable tar"), which
# does the same. The situations:
#   fresh   the game without the patch's files;
#   update  every name already holds an older file of the same size that
#           differs in its middle, as the game's own files would;
#   rerun   the patch applied once already.
#
# For each set, the report's lines:
#   SET: the plain archive's bytes and files, the bytes the patcher carries
#        it in (compressed, unless built with PATCH_COMPRESSION=none), the
#        build's time and the executable's size without its payloads;
#   download: the patcher as built, with its payloads, then the same files
#        as `tar` + `xz -9 -T1` (one thread: with threads, xz cuts the
#        stream into blocks, and its size changes), `tar` + `zstd -19 -T0` and
#        `7z a -mx=9` (left out, saying so, where neither 7z nor 7za is
#        installed and Debian's p7zip-full cannot be), each in bytes and
#        as the ratio patcher / that archive;
#   fresh, update, rerun: patcher, peer and durable tar, in seconds, and
#        the ratios patcher / peer and patcher / durable tar;
#   peak RSS: the patcher's in each situation and the peer's largest
#        process, then a line of its own if the patcher passes 16 MiB.
#
# The file sets:
#   standin  the project's stand-in files (payload/standin/files.txt);
#   small    20,000 files of 4 KiB, in one folder and spread over 100;
#   large    10 files of 20 MiB of random bytes;
#   mixed    (opt-in) 214 MB in 3,529 files, as a game patch has them:
#            media-like random streams (a third of the bytes), textures,
#            levels of repeated records, scripts, configs and dialogue, and
#            thousands of small files several folders down; written by
#            bench/mixed.cpp from a fixed seed, the same bytes every time.
#
#   bash bench/run.sh            # BENCH_RUNS=N sets the runs per command,
#                                # BENCH_SETS="standin large" the file sets
#                                # (standin small large unless given)
#   BENCH_BASELINE=REV bash bench/run.sh
#                                # also times the patcher of git revision REV,
#                                # built with the same archive, in the same
#                                # alternating runs, and gives its ratio
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
for tool in bc /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq bc time
  fi
done
# The third archive players know, where it can be had: without it, the
# download line says it is left out.
sevenzip=$(command -v 7z || command -v 7za || true)
if [ -z "$sevenzip" ] && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
  { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq p7zip-full; } >/dev/null 2>&1 || true
  sevenzip=$(command -v 7z || command -v 7za || true)
fi

root=$(pwd)
work=${BENCH_DIR:-$root/build-bench}
runs=${BENCH_RUNS:-10}
block=$root/payload/correction.txt
# The machine may be shared: builds take eight cores at the most.
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
mkdir -p "$work"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target zq-standin zq-pack >/dev/null
g++ -O2 -std=c++17 -o "$work/zq-mixed" bench/mixed.cpp

# The stand-in file sets, as "size<TAB>name" lists; the mixed set is
# written by its own generator.
make_lists() {
  cp payload/standin/files.txt "$work/standin.txt"
  {
    for i in $(seq 1 10000); do printf '4096\tquorlam\\many\\file%05d.dat\n' "$i"; done
    for i in $(seq 1 10000); do printf '4096\tquorlam\\spread\\d%03d\\file%05d.dat\n' $((i % 100)) "$i"; done
  } >"$work/small.txt"
  for i in $(seq 1 10); do printf '20971520\tquorlam\\large\\file%02d.dat\n' "$i"; done >"$work/large.txt"
}
make_lists

# A game installation before the patch: a 10 MB map of non-zero bytes.
template=$work/template
rm -rf "$template"
mkdir -p "$template/Quorlam/maps"
head -c 10485760 /dev/zero | tr '\0' 'M' >"$template/Quorlam/maps/sp_dax_3.bsp"

# The baseline's sources, as git holds them at that revision.
baseline_src=""
if [ -n "${BENCH_BASELINE:-}" ]; then
  baseline_src=$work/baseline-src
  rm -rf "$baseline_src" && mkdir -p "$baseline_src"
  git archive "$BENCH_BASELINE" | tar -x -C "$baseline_src"
fi

# The median time of command number $2 (from 1) in the times file $1.
median() { awk -v c="$2" '$1 == c { print $2 }' "$1" | sort -g | awk '{ t[NR] = $1 } END { print (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'; }

# Times each command once a round, in turn, each after its own preparing
# command, for the rounds asked (one more first, not counted): so each
# command meets the machine as the others do, whatever it does meanwhile.
# Writes "command-number seconds" lines to $1.
alternate() {
  local out=$1 prepare=$2
  shift 2
  : >"$out"
  for round in $(seq 0 "$runs"); do
    local i=0
    for command in "$@"; do
      i=$((i + 1))
      bash -c "$prepare"
      local start end
      start=$(date +%s%N)
      bash -c "$command"
      end=$(date +%s%N)
      [ "$round" = 0 ] || echo "$i $(echo "($end - $start) / 1000000000" | bc -l)" >>"$out"
    done
  done
}

report=$work/report.txt
: >"$report"
for set in ${BENCH_SETS:-standin small large}; do
  dir=$work/$set
  rm -rf "$dir"
  case $set in
    mixed) "$work/zq-mixed" "$dir" >/dev/null ;;
    *) build/tools/zq-standin "$work/$set.txt" "$dir" >/dev/null ;;
  esac
  file_count=$(grep -vc '^#' "$dir/manifest.txt")
  build/tools/zq-pack pack "$dir/manifest.txt" "$dir/archive.bin"
  # The same files for tar, under the installation's own spelling.
  mv "$dir/files/quorlam" "$dir/files/Quorlam"
  tar -C "$dir/files" -cf "$dir/archive.tar" .

  start=$(date +%s.%N)
  cmake -S . -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DZQ_TESTS=OFF \
        -DPATCH_ARCHIVE="$dir/archive.bin" >/dev/null
  cmake --build "$dir/build" -j"$jobs" --target zelQuorlamPatch >/dev/null
  build_s=$(echo "$(date +%s.%N) - $start" | bc)
  # The patcher as linked, before the hand-out step copies it out with its
  # take-back program.
  prog=$dir/build/staging/zelQuorlamPatch
  if [ -n "$baseline_src" ]; then
    cmake -S "$baseline_src" -B "$dir/build-baseline" -DCMAKE_BUILD_TYPE=Release -DZQ_TESTS=OFF \
          -DPATCH_ARCHIVE="$dir/archive.bin" >/dev/null
    cmake --build "$dir/build-baseline" -j"$jobs" --target zelQuorlamPatch >/dev/null
    # Older revisions link the patcher into the build folder itself.
    base_prog=$dir/build-baseline/staging/zelQuorlamPatch
    [ -e "$base_prog" ] || base_prog=$dir/build-baseline/zelQuorlamPatch
  fi
  # The file set as the patcher carries it: compressed beside the program,
  # unless the build was asked to carry the plain archive.
  carried=$dir/build/zelQuorlamPatch.packed
  [ -e "$carried" ] || carried=$dir/archive.bin
  carried_bytes=$(stat -c %s "$carried")
  prog_bytes=$(stat -c %s "$prog")
  payload_bytes=$(( $(stat -c %s "$block") + carried_bytes + $(stat -c %s "$dir/build/payload/messages.utf16") ))
  code_bytes=$(( prog_bytes - payload_bytes ))

  # What a player would download instead, for the same files.
  # xz takes one core and longest: the others run meanwhile.
  xz -9 -T1 -c "$dir/archive.tar" | wc -c >"$dir/xz.bytes" &
  xz_job=$!
  zstd_bytes=$(zstd -19 -T0 -q -c "$dir/archive.tar" | wc -c)
  sevenzip_bytes=""
  if [ -n "$sevenzip" ]; then
    rm -f "$dir/archive.7z"
    (cd "$dir/files" && "$sevenzip" a -mx=9 -bd "$dir/archive.7z" . >/dev/null)
    sevenzip_bytes=$(stat -c %s "$dir/archive.7z")
    rm -f "$dir/archive.7z"
  fi
  wait "$xz_job"
  xz_bytes=$(cat "$dir/xz.bytes")

  # The installation after a first patch, for the rerun timings; the
  # baseline's after its own first patch (its record may be of another form).
  rm -rf "$dir/after" && cp -a "$template" "$dir/after"
  (cd "$dir/after" && printf oo | "$prog" >/dev/null)
  if [ -n "$baseline_src" ]; then
    rm -rf "$dir/after-baseline" && cp -a "$template" "$dir/after-baseline"
    (cd "$dir/after-baseline" && printf oo | "$base_prog" >/dev/null)
  fi
  # The game's own older files at every name: same size, middle byte changed.
  rm -rf "$dir/older" && cp -a "$template" "$dir/older"
  tar -C "$dir/older" -xf "$dir/archive.tar"
  python3 - "$dir/older/Quorlam" <<'PY'
import os, sys
for root, _, names in os.walk(sys.argv[1]):
    for name in names:
        path = os.path.join(root, name)
        if name == "sp_dax_3.bsp":
            continue
        with open(path, "r+b") as f:
            size = os.fstat(f.fileno()).st_size
            if size:
                f.seek(size // 2)
                b = f.read(1)
                f.seek(size // 2)
                f.write(bytes([b[0] ^ 0x20]))
PY

  inst=$dir/inst
  fresh="rm -rf $inst && cp -a $template $inst && sync -f $inst"
  update="rm -rf $inst && cp -a $dir/older $inst && sync -f $inst"
  rerun="rm -rf $inst && cp -a $dir/after $inst && sync -f $inst"
  for run in fresh update rerun; do
    prepare=${!run}
    mode=second
    [ "$run" = fresh ] && mode=fresh
    baseline_command=()
    base_inst=$inst
    if [ -n "$baseline_src" ] && [ "$run" = rerun ]; then
      base_inst=$inst-baseline
      prepare="$prepare && rm -rf $base_inst && cp -a $dir/after-baseline $base_inst && sync -f $base_inst"
    fi
    [ -z "$baseline_src" ] || baseline_command=("cd $base_inst && printf oo | $base_prog >/dev/null")
    alternate "$dir/$run.times" "$prepare" \
      "cd $inst && printf oo | $prog >/dev/null" \
      "cd $inst && bash $root/bench/peer.sh $block $dir/archive.tar $mode" \
      "cd $inst && bash $root/bench/peer.sh $block $dir/archive.tar $mode && sync -f ." \
      "${baseline_command[@]}"
  done

  bash -c "$fresh"
  rss_prog=$(cd "$inst" && printf oo | /usr/bin/time -f %M "$prog" 2>&1 >/dev/null | tail -1)
  bash -c "$update"
  rss_update=$(cd "$inst" && printf oo | /usr/bin/time -f %M "$prog" 2>&1 >/dev/null | tail -1)
  bash -c "$rerun"
  rss_rerun=$(cd "$inst" && printf oo | /usr/bin/time -f %M "$prog" 2>&1 >/dev/null | tail -1)
  bash -c "$fresh"
  rss_peer=$(cd "$inst" && /usr/bin/time -f %M bash "$root/bench/peer.sh" "$block" "$dir/archive.tar" fresh 2>&1 | tail -1)
  rm -rf "$inst"

  {
    printf '%s: %s bytes of archive in %d files, carried as %d bytes, build %.1f s, executable without payloads %d bytes\n' \
      "$set" "$(stat -c %s "$dir/archive.bin")" "$file_count" "$carried_bytes" "$build_s" "$code_bytes"
    printf '  download: patcher %d bytes; tar + xz -9 -T1 %d bytes (patcher / xz %.3f); tar + zstd -19 -T0 %d bytes (patcher / zstd %.3f); ' \
      "$prog_bytes" "$xz_bytes" "$(echo "$prog_bytes / $xz_bytes" | bc -l)" \
      "$zstd_bytes" "$(echo "$prog_bytes / $zstd_bytes" | bc -l)"
    if [ -n "$sevenzip_bytes" ]; then
      printf '7z a -mx=9 %d bytes (patcher / 7z %.3f)\n' "$sevenzip_bytes" "$(echo "$prog_bytes / $sevenzip_bytes" | bc -l)"
    else
      printf '7z a -mx=9 left out: neither 7z nor 7za is installed, and p7zip-full could not be\n'
    fi
    for run in fresh update rerun; do
      p=$(median "$dir/$run.times" 1); q=$(median "$dir/$run.times" 2); f=$(median "$dir/$run.times" 3)
      printf '  %-6s patcher %.4f s; peer %.4f s (ratio %.2f); durable tar %.4f s (ratio %.2f)' \
        "$run:" "$p" "$q" "$(echo "$p / $q" | bc -l)" "$f" "$(echo "$p / $f" | bc -l)"
      if [ -n "$baseline_src" ]; then
        b=$(median "$dir/$run.times" 4)
        printf '; %s %.4f s (ratio %.2f)' "$BENCH_BASELINE" "$b" "$(echo "$p / $b" | bc -l)"
      fi
      printf '\n'
    done
    printf '  peak RSS: patcher %s KiB fresh, %s KiB update, %s KiB rerun; peer (largest process) %s KiB\n' \
      "$rss_prog" "$rss_update" "$rss_rerun" "$rss_peer"
    over=""
    [ "$rss_prog" -le 16384 ] || over="$over, fresh $rss_prog KiB"
    [ "$rss_update" -le 16384 ] || over="$over, update $rss_update KiB"
    [ "$rss_rerun" -le 16384 ] || over="$over, rerun $rss_rerun KiB"
    [ -z "$over" ] || printf '  PEAK RSS OVER 16 MiB (16384 KiB): patcher%s\n' "${over#,}"
  } | tee -a "$report"
done
echo "Report: $report"

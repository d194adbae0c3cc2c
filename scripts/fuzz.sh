#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer)
# in build-fuzz/ and runs each for SECONDS (default 60) on its corpus, at most four at once,
# the script targets with fuzz/script.dict. New inputs are kept in build-fuzz/corpus/<surface>;
# findings go to build-fuzz/findings/<surface>/ and make the script fail.
#   scripts/fuzz.sh [SECONDS]   build and run
#   scripts/fuzz.sh --seeds     write the tests' fixtures into fuzz/corpus/ again (the other
#                               inputs there, minimised from campaigns, stay)
#   scripts/fuzz.sh --merge [DIR]  minimise fuzz/corpus/<surface> together with the inputs a
#                               run found in DIR/<surface> (default build-fuzz/corpus): only
#                               inputs that add coverage stay (libFuzzer's -merge=1)
#   scripts/fuzz.sh --options SURFACE  print the libFuzzer options a run of SURFACE takes
set -euo pipefail
cd "$(dirname "$0")/.."

# Each surface's options: its dictionary, and an input length that holds every structure
# the reader knows while keeping each run short (a line-by-line reader needs a few lines, a
# font library two fonts, star.lib its image, a container a block that fills the streaming
# data area). The script compiler's limits (a hundred labels, nesting of 200 brackets) are all
# reached within 1 KiB of source, and its time grows with every byte.
# Every target keeps only the hundred rarest features for libFuzzer's entropic
# schedule: by default every feature seen fewer than 256 times counts as rare, which after
# loading a minimised corpus is nearly all of its thousands, and each run then searches that
# list once per feature it touches (up to half the time of a run, and more the longer no new
# feature turns up).
rare=-entropic_feature_frequency_threshold=0
options_of() {
  case $1 in
    script) echo -dict=fuzz/script.dict -max_len=2048 $rare ;;
    basic) echo -dict=fuzz/script.dict -max_len=1024 $rare ;;
    chunk | psf) echo $rare ;;
    png) echo -dict=fuzz/png.dict $rare ;;
    manifest) echo -max_len=256 $rare ;;
    replay) echo -max_len=2048 $rare ;;
    font) echo -max_len=8400 $rare ;;
    star) echo -max_len=2817 $rare ;;
    container) echo -max_len=70000 $rare ;;
    picture | map) echo $rare ;;
  esac
}

if [ "${1:-}" = "--options" ]; then
  options_of "$2"
  exit 0
fi

if [ "${1:-}" = "--seeds" ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j4 --target zev_tests
  ZEVP_WRITE_CORPUS="$PWD/fuzz/corpus" build/tests/zev_tests --gtest_filter='FuzzCorpus.*'
  exit 0
fi

dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -DZEVP_FUZZ=ON -DZEVP_TESTS=OFF -DZEVP_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j4 --target fuzz_targets

if [ "${1:-}" = "--merge" ]; then
  found=${2:-$dir/corpus}
  for surface in $(ls fuzz/corpus); do
    merged=$(mktemp -d)
    inputs=("fuzz/corpus/$surface")
    [ -d "$found/$surface" ] && inputs+=("$found/$surface")
    "$dir/fuzz/fuzz_$surface" -merge=1 -timeout=20 -rss_limit_mb=2048 "$merged" "${inputs[@]}" \
      >"$dir/merge_$surface.log" 2>&1
    rm -rf "fuzz/corpus/$surface"
    mv "$merged" "fuzz/corpus/$surface"
    chmod 755 "fuzz/corpus/$surface"
    echo "fuzz_$surface: $(ls "fuzz/corpus/$surface" | wc -l) inputs, $(du -sh "fuzz/corpus/$surface" | cut -f1)"
  done
  exit 0
fi

seconds=${1:-60}

run_one() {
  local surface=$1 seconds=$2 dir=$3
  mkdir -p "$dir/corpus/$surface" "$dir/findings/$surface"
  local options
  read -ra options <<<"$(options_of "$surface")"
  # The first folder takes new inputs; the committed corpus is only read. The player's own
  # error lines on stderr go nowhere (gigabytes in a long run); libFuzzer's lines and the
  # sanitizers' reports still reach the log.
  if "$dir/fuzz/fuzz_$surface" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -close_fd_mask=2 -artifact_prefix="$dir/findings/$surface/" -print_final_stats=1 \
      "${options[@]}" "$dir/corpus/$surface" "fuzz/corpus/$surface" >"$dir/fuzz_$surface.log" 2>&1; then
    echo "fuzz_$surface: $(grep -E '^stat::number_of_executed_units' "$dir/fuzz_$surface.log" |
      awk '{print $2}') runs, $(grep -oE 'cov: [0-9]+' "$dir/fuzz_$surface.log" | tail -1)"
  else
    echo "fuzz_$surface: FAILED, see $dir/fuzz_$surface.log"
    return 1
  fi
}
export rare
export -f run_one options_of

surfaces=$(ls fuzz/corpus)
printf '%s\n' $surfaces | xargs -P 4 -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$dir"

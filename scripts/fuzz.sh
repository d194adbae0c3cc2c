#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer)
# in build-fuzz/ and runs each for SECONDS (default 60) on its corpus, at most four at once,
# the script targets with fuzz/script.dict. New inputs are kept in build-fuzz/corpus/<surface>;
# findings go to build-fuzz/findings/<surface>/ and make the script fail.
#   scripts/fuzz.sh [SECONDS]   build and run
#   scripts/fuzz.sh --seeds     write the tests' fixtures into fuzz/corpus/ again (the other
#                               inputs there, minimised from campaigns, stay)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--seeds" ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j4 --target zev_tests
  ZEVP_WRITE_CORPUS="$PWD/fuzz/corpus" build/tests/zev_tests --gtest_filter='FuzzCorpus.*'
  exit 0
fi

seconds=${1:-60}
dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -DZEVP_FUZZ=ON -DZEVP_TESTS=OFF -DZEVP_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j4 --target fuzz_targets

run_one() {
  local surface=$1 seconds=$2 dir=$3
  mkdir -p "$dir/corpus/$surface" "$dir/findings/$surface"
  local options=()
  case $surface in
    script | basic) options+=(-dict=fuzz/script.dict) ;;
  esac
  # The first folder takes new inputs; the committed corpus is only read.
  if "$dir/fuzz/fuzz_$surface" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -artifact_prefix="$dir/findings/$surface/" -print_final_stats=1 "${options[@]}" \
      "$dir/corpus/$surface" "fuzz/corpus/$surface" >"$dir/fuzz_$surface.log" 2>&1; then
    echo "fuzz_$surface: $(grep -E '^stat::number_of_executed_units' "$dir/fuzz_$surface.log" |
      awk '{print $2}') runs, $(grep -oE 'cov: [0-9]+' "$dir/fuzz_$surface.log" | tail -1)"
  else
    echo "fuzz_$surface: FAILED, see $dir/fuzz_$surface.log"
    return 1
  fi
}
export -f run_one

surfaces=$(ls fuzz/corpus)
printf '%s\n' $surfaces | xargs -P 4 -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$dir"

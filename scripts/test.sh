#!/usr/bin/env bash
# Installs what Kestrel needs and runs every test: a normal build, a build
# under AddressSanitizer and UndefinedBehaviorSanitizer, and a short fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT

# Runs ctest in a build tree and keeps its closing counts for the summary.
run_ctest() {
  (cd "$1" && shift && ctest --output-on-failure -j"$jobs" "$@") | tee -a "$summary"
  return "${PIPESTATUS[0]}"
}

echo "== tests"
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_TESTS=ON -DKESTREL_BENCH=ON
run_ctest build

echo "== tests under ASan and UBSan"
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DKESTREL_SANITIZE=ON -DKESTREL_TESTS=ON -DKESTREL_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 run_ctest build-asan

if command -v clang++ >/dev/null 2>&1 && ls fuzz/*_fuzz.cpp >/dev/null 2>&1; then
  echo "== fuzzing"
  scripts/build.sh build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKESTREL_FUZZ=ON -DKESTREL_SANITIZE=ON -DKESTREL_TESTS=OFF -DKESTREL_BENCH=OFF -DKESTREL_WINDOW=OFF
  for target in build-fuzz/*_fuzz; do
    name=$(basename "$target" _fuzz)
    work=$(mktemp -d)
    cp -r "fuzz/corpus/$name/." "$work/"
    # Inputs past two of the stream reader's 64512-byte blocks.
    "$target" -max_total_time="${KESTREL_FUZZ_SECONDS:-30}" -max_len=140000 -print_final_stats=1 "$work" 2>&1 |
      tail -n 5
    rm -rf "$work"
  done
fi

# One closing line for both runs: "N passed, N failed".
awk '/tests passed, [0-9]+ tests failed out of/ { total += $NF; failed += $4 }
     END { printf "tests: %d passed, %d failed\n", total - failed, failed }' "$summary"

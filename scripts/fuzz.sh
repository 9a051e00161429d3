#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer in build-fuzz/ and runs
# each for a bounded time (FUZZ_SECONDS, default 60 in all), seeded with
# the reply files in tests/fuzz/corpus/<target>/. Fails on any crash, hang,
# leak or sanitizer report. New inputs go to a scratch corpus, never into
# the repository.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
targets=(reply_walk_fuzz reply_parts_fuzz)
cxx=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$cxx" ]; then
  echo "fuzz: clang++ is not installed" >&2
  exit 1
fi

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$cxx" -DOSTREL_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]}"

per_target=$(( seconds / ${#targets[@]} ))
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
artifacts=$PWD/build-fuzz/artifacts
mkdir -p "$artifacts"
for t in "${targets[@]}"; do
  seeds=tests/fuzz/corpus/${t%_fuzz}
  mkdir -p "$scratch/$t"
  echo "=== fuzz: $t for ${per_target}s"
  if ! build-fuzz/tests/fuzz/$t -max_total_time="$per_target" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$artifacts/$t-" "$scratch/$t" "$seeds" \
       >"$scratch/$t.log" 2>&1; then
    tail -n 60 "$scratch/$t.log"
    echo "=== fuzz: $t failed; the input is in $artifacts" >&2
    exit 1
  fi
  grep -E "^stat::(number_of_executed_units|new_units_added)" "$scratch/$t.log" || true
done
echo "=== fuzz: no findings"

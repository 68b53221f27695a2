#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while (default 60 seconds).
# Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCORVANE_FUZZ=ON -DCORVANE_BUILD_UI=OFF >/dev/null
mapfile -t targets < <(sed -n 's/^ *add_executable(\([a-z_]*_fuzz\).*/\1/p' tests/fuzz/CMakeLists.txt)
cmake --build build-fuzz -j2 --target "${targets[@]}"
for t in "${targets[@]}"; do
    mkdir -p "build-fuzz/corpus/$t"
    echo "== $t"
    "build-fuzz/bin/$t" -max_total_time="$seconds" "build-fuzz/corpus/$t"
done

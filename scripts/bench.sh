#!/bin/sh
# Builds the benchmarks in their own optimised build folder and runs the report generation
# benchmark. Arguments go to the benchmark: --rows N, --exports DIR, --min-pages-per-second P.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
cmake -S "$root" -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
      -DVELMORA_BUILD_BENCH=ON -DVELMORA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target velmora_bench_report velmora_preview_demo
QT_QPA_PLATFORM=offscreen exec "$build/bench/velmora_bench_report" "$@"

#!/bin/sh
# Builds the benchmarks in their own optimised build folder and runs them: report generation
# (arguments go to it: --rows N, --exports DIR, --min-pages-per-second P), then dataset loading on
# a 100,000-line demo inventory, the inventory by operating unit on such a file (layout and PDF
# speed, memory with the report in its preview), a depreciation run on it beside raw SQLite, and
# the template designer on a 10,000-memo template; the ways of writing the PDF compared; last the
# first screen of the batch window and the code search beside raw SQLite; last the working day's
# operations on a 100,000-line inventory on a throwaway PostgreSQL cluster, each beside the same
# statements through libpq.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
cmake -S "$root" -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
      -DVELMORA_BUILD_BENCH=ON -DVELMORA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target velmora_bench_report velmora_preview_demo velmora_bench_dataset \
      velmora_bench_inventory velmora_bench_depreciation velmora_bench_designer velmora_bench_pdf_fonts \
      velmora_bench_stocktake velmora_bench_grid velmora-demo velmora_bench_server
QT_QPA_PLATFORM=offscreen "$build/bench/velmora_bench_report" "$@"
QT_QPA_PLATFORM=offscreen "$build/bench/velmora_bench_dataset" --lines 100000
QT_QPA_PLATFORM=offscreen "$build/bench/velmora_bench_inventory" --lines 100000
QT_QPA_PLATFORM=offscreen "$build/bench/velmora_bench_depreciation" --lines 100000 --runs 10
QT_QPA_PLATFORM=offscreen "$build/bench/velmora_bench_designer" --memos 10000
QT_QPA_PLATFORM=offscreen "$build/bench/velmora_bench_pdf_fonts" --rows 100000
QT_QPA_PLATFORM=offscreen "$build/bench/velmora_bench_stocktake" --lines 100000
# The grids' first screen on a 100,000-line demo inventory, made once beside the build.
demo="$build/grid-100k.edx"
[ -f "$demo" ] || "$build/tools/velmora-demo" "$demo" --lines 100000 >/dev/null
QT_QPA_PLATFORM=offscreen "$build/bench/velmora_bench_grid" --file "$demo" --runs 7 --all
QT_QPA_PLATFORM=offscreen bash "$root/scripts/pg-cluster.sh" "$build/bench/velmora_bench_server" --lines 100000

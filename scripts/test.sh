#!/usr/bin/env bash
# Installs what is missing, builds Velmora with its tests and runs them all (offscreen), those that
# touch the database on SQLite and again on a throwaway PostgreSQL cluster (scripts/pg-cluster.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BUILD_TESTS=ON >/dev/null
cmake --build build-tests -j"$(nproc)"
cd build-tests
QT_QPA_PLATFORM=offscreen bash "$root/scripts/pg-cluster.sh" ctest --output-on-failure -j"$(nproc)" --timeout 300

#!/usr/bin/env bash
# Installs what is missing, builds Velmora, makes the demo database if there is none and starts the
# program in its folder, so "Abrir base de datos" opens there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BUILD_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target velmora velmora-demo velmora-screenshot velmora-designer
mkdir -p demo
if [[ ! -f demo/velmora-demo.edx ]]; then
  build/tools/velmora-demo demo/velmora-demo.edx --lines 600
fi
echo "Base de datos de demostración: $root/demo/velmora-demo.edx (contraseña: velmora)"
cd demo
exec "$root/build/app/velmora" "$@"

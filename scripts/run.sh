#!/usr/bin/env bash
# Builds Tessellor and starts it, with any arguments passed on.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTESSELLOR_BENCH=OFF
cmake --build "$build"
if [ -x "$build/app/tessellor" ]; then
  exec "$build/app/tessellor" "$@"
elif [ -x "$build/view/tessellor" ]; then
  exec "$build/view/tessellor" "$@"
else
  exec "$build/cli/tessellor-cli" --version
fi

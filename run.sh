#!/usr/bin/env bash
# Installs what is missing, builds the game (Release) and starts it with the arguments given.
set -euo pipefail
cd "$(dirname "$0")"

scripts/ensure-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUINDORA_TESTS=OFF -DQUINDORA_BENCH=OFF >/dev/null
cmake --build build-release -j "$(nproc)" --target quindora
exec build-release/quindora "$@"

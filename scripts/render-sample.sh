#!/usr/bin/env bash
# Sets up, builds and renders the sample report from the repository's sample data to out/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"
if [ -x build/tools/kwrender/kwrender ]; then
  mkdir -p out
  build/tools/kwrender/kwrender samples/customers.rpt out/customers.pdf
  echo "wrote out/customers.pdf"
else
  ctest --test-dir build -j "$(nproc)" --output-on-failure --timeout 300
fi

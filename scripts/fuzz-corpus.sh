#!/usr/bin/env bash
# Writes the fuzz targets' seed corpora (fuzz/corpus/<target>) again from nothing, with our own
# writers. Usage: scripts/fuzz-corpus.sh [fuzz build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-fuzz}
cmake -S . -B "$dir" -G Ninja -DKW_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$dir" --target make_fuzz_corpus
rm -rf fuzz/corpus
ASAN_OPTIONS=detect_leaks=0 "$dir/fuzz/make_fuzz_corpus" fuzz/corpus
du -sh fuzz/corpus

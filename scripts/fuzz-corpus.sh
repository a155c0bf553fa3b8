#!/usr/bin/env bash
# Writes the fuzz targets' seed corpora (fuzz/corpus/<target>) again from nothing, with our own
# writers. Usage: scripts/fuzz-corpus.sh [fuzz build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-fuzz}
cmake -S . -B "$dir" -G Ninja -DKW_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$dir" --target make_fuzz_corpus
# Each folder the writer makes replaces the committed one; folders of seeds made elsewhere (the
# image decoders' own seed maker) are left as they are.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ASAN_OPTIONS=detect_leaks=0 "$dir/fuzz/make_fuzz_corpus" "$tmp"
mkdir -p fuzz/corpus
for seeds in "$tmp"/*/; do
  name=$(basename "$seeds")
  rm -rf "fuzz/corpus/$name"
  cp -r "$seeds" "fuzz/corpus/$name"
done
du -sh fuzz/corpus

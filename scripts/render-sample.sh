#!/usr/bin/env bash
# Sets up, builds, writes the sample reports with their generated data, and renders every sample
# to out/*.pdf through the kwreport command; prints each file with its page count. Any failure
# stops the script with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target kwreport_cmd kwsamples
samples=out/samples
rm -rf "$samples"
mkdir -p out "$samples"
build/tools/samples/kwsamples "$samples" >/dev/null
status=0
for report in "$samples"/*.rpt; do
  name=$(basename "$report" .rpt)
  pdf=out/$name.pdf
  if ! build/tools/kwreport/kwreport export "$report" --out "$pdf" --quiet; then
    echo "FAILED: $report" >&2
    status=1
    continue
  fi
  pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
  printf '%-24s %4s pages\n' "$pdf" "$pages"
done
exit $status

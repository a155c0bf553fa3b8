#!/usr/bin/env bash
# The grouped list of 100,000 records exported to PDF by the engine and drawn by ReportLab's
# plain canvas (two passes for "Page N of M"), run side by side, median of 5: prints both
# times, their ratio and each side's peak memory.
#
# usage: bench/report_vs_reportlab.sh [build-dir] [runs]
# The engine side is the library benchmark report_bench (BM_ExportPdf/100000): it writes the
# DBF and the report file untimed and times the export alone. The machine should be quiet.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-5}
records=100000

"$here/../scripts/setup.sh"
bench=$build/bench/engine/report_bench
[ -x "$bench" ] || { echo "build report_bench first (cmake --build $build --target report_bench)" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
engine=() engineMem=() lab=() labMem=()
for ((i = 0; i < runs; ++i)); do
  /usr/bin/time -f "%M" -o "$out/mem" "$bench" --benchmark_filter="^BM_ExportPdf/$records/" \
    --benchmark_repetitions=1 --benchmark_format=json --benchmark_out="$out/e.json" >/dev/null
  engine+=("$(/usr/bin/python3 -c 'import json,sys; b=[x for x in json.load(open(sys.argv[1]))["benchmarks"] if x.get("run_type")=="iteration"]; print(b[0]["real_time"]/1000.0)' "$out/e.json")")
  engineMem+=("$(cat "$out/mem")")
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$out/mem" /usr/bin/python3 "$here/reportlab_canvas.py" "$records" "$out/rl.pdf" >/dev/null
  lab+=("$(echo "$(date +%s.%N) - $start" | bc -l)")
  labMem+=("$(cat "$out/mem")")
done

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
e=$(median "${engine[@]}") l=$(median "${lab[@]}")
em=$(median "${engineMem[@]}") lm=$(median "${labMem[@]}")
printf 'engine export:     %6.2f s  peak %6.1f MiB\n' "$e" "$(echo "$em / 1024" | bc -l)"
printf 'ReportLab canvas:  %6.2f s  peak %6.1f MiB\n' "$l" "$(echo "$lm / 1024" | bc -l)"
printf 'ratio engine/ReportLab: %.3f\n' "$(echo "$e / $l" | bc -l)"

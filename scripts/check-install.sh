#!/usr/bin/env bash
# Installs a built tree into a private prefix and builds a tiny external host against the
# installed package twice (CMake package, pkg-config), then runs it on a sample report.
# Usage: scripts/check-install.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
cmake -S tests/install/cmake-host -B "$work/host-cmake" -G Ninja \
  -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/host-cmake" >/dev/null
PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" \
  c++ tests/install/host.cpp -o "$work/host-pc" $(PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" \
  pkg-config --cflags --libs kwreport)
"$build/tools/samples/kwsamples" "$work/samples" >/dev/null
for host in "$work/host-cmake/host" "$work/host-pc"; do
  (cd "$work" && LD_LIBRARY_PATH="$work/prefix/lib" KW_HEADLESS=1 \
    "$host" "$work/samples/grouped.rpt" "$work/out.pdf")
  pdfinfo "$work/out.pdf" >/dev/null
  rm -f "$work/out.pdf"
done
echo "installed package: headers, libkwreport.so, language module, CMake package, pkg-config: ok"

#!/usr/bin/env bash
# Installs a built tree (stripped) into a private prefix and builds a tiny external host against
# the installed package twice (CMake package asking for version 1.0, pkg-config), then runs each
# on a sample report without LD_LIBRARY_PATH: the library is found through the host's run path,
# the language module beside the library. Also runs the installed kwreport command.
# Usage: scripts/check-install.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" --strip >/dev/null
prefix=$work/prefix
fail() { echo "check-install: $*" >&2; exit 1; }
[ -L "$prefix/lib/libkwreport.so" ] || fail "libkwreport.so is not the link to the versioned library"
soname=$(objdump -p "$prefix/lib/libkwreport.so" | awk '$1 == "SONAME" {print $2}')
[ "$soname" = "libkwreport.so.1" ] || fail "SONAME is \"$soname\", not libkwreport.so.1"
[ -f "$prefix/lib/cmake/kwreport/kwreportConfigVersion.cmake" ] || fail "no kwreportConfigVersion.cmake"
if objdump -h "$prefix/lib/libkwreport.so" | grep -q '\.debug_info'; then
  fail "the installed library is not stripped"
fi
objdump -p "$prefix/bin/kwreport" | grep -q 'NEEDED *libkwreport.so.1' ||
  fail "the installed kwreport does not use the shared library"
cmake -S tests/install/cmake-host -B "$work/host-cmake" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/host-cmake" >/dev/null
# A pkg-config host records where the library lies, as a host installed elsewhere would.
c++ tests/install/host.cpp -o "$work/host-pc" $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" \
  pkg-config --cflags --libs kwreport) -Wl,-rpath,"$prefix/lib"
"$build/tools/samples/kwsamples" "$work/samples" >/dev/null
for host in "$work/host-cmake/host" "$work/host-pc"; do
  (cd "$work" && env -u LD_LIBRARY_PATH KW_HEADLESS=1 \
    "$host" "$work/samples/grouped.rpt" "$work/out.pdf") || fail "$host failed"
  pdfinfo "$work/out.pdf" >/dev/null
  rm -f "$work/out.pdf"
done
(cd "$work" && env -u LD_LIBRARY_PATH "$prefix/bin/kwreport" export "$work/samples/grouped.rpt" \
  --out "$work/out.pdf" --quiet) || fail "the installed kwreport failed"
pdfinfo "$work/out.pdf" >/dev/null
echo "installed package: headers, libkwreport.so.1, language module, CMake package 1.0, pkg-config, kwreport: ok"

#!/usr/bin/env bash
# Prints through a real CUPS queue: a private cupsd on a socket of its own with a cups-pdf queue,
# then the end-to-end print test against it. The system's own CUPS (if any) is not touched.
set -euo pipefail
build=${1:-build-ci}
for p in cups printer-driver-cups-pdf; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="${missing:-} $p"
done
if [ -n "${missing:-}" ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
dir=$(mktemp -d /tmp/kwcups.XXXXXX)
mkdir -p "$dir"/{spool,cache,state,tmp,log}
cat > "$dir/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel warn
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat > "$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
CONF
cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" &
pid=$!
# cupsd writes its cache as it stops: wait for it before the folder goes.
trap 'kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true; rm -rf "$dir" || true' EXIT
for _ in $(seq 50); do [ -S "$dir/cups.sock" ] && break; sleep 0.1; done
export CUPS_SERVER=$dir/cups.sock
ppd=$(ls /usr/share/ppd/cups-pdf/*.ppd 2>/dev/null | head -n 1)
lpadmin -p KwPdf -E -v cups-pdf:/ ${ppd:+-P "$ppd"}
export KW_CUPS_TEST_QUEUE=KwPdf KW_CUPS_TEST_OUTPUT_DIR=${HOME:-/root}/PDF
ctest --test-dir "$build" -R CupsEndToEnd --output-on-failure --timeout 120

#!/bin/sh
# make demo: the client side against the bundled test server on loopback. Starts the test server
# (anonymous TLS, a fresh random password, a service going down or up every second), mirrors the
# whole object database once, then shows the live changes for a while, and stops the server.
# usage: demo.sh MIRRORDUMP [SECONDS]
set -eu
dump=$1
seconds=${2:-10}
src=$(cd "$(dirname "$0")/../.." && pwd)
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
work=$(mktemp -d)
peer=
cleanup() {
  [ -n "$peer" ] && kill "$peer" 2>/dev/null && wait "$peer" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
TESTPEER_PASSWORD=$password "$python" -B "$src/tools/testpeer" --port 0 --tls --churn 1 \
  --ready-file "$work/ready" >"$work/server.log" 2>&1 &
peer=$!
i=0
while [ ! -s "$work/ready" ]; do
  i=$((i + 1))
  if [ $i -gt 100 ] || ! kill -0 "$peer" 2>/dev/null; then
    echo "demo: the test server did not start:" >&2
    cat "$work/server.log" >&2
    exit 1
  fi
  sleep 0.1
done
port=$("$python" -c 'import json,sys; print(json.load(open(sys.argv[1]))["port"])' "$work/ready")
export ZORV_ADDRESS=127.0.0.1 ZORV_PORT=$port ZORV_USER=admin ZORV_PASSWORD=$password

echo "== The test server's object database, mirrored over TLS (one line per object)"
"$dump" --tls --once --summary
echo
echo "== Live changes for $seconds seconds: the server takes a service down or up every second,"
echo "== and the mirror applies each notification (~ changed, + added, - removed)"
timeout -s INT "$seconds" "$dump" --tls --summary Device Service 2>/dev/null |
  grep -E '^(~|\+|-) |^    [^ ].*: .* -> ' || true
echo
echo "== Done: logged in, mirrored, followed the changes, stopped the server."

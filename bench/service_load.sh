#!/usr/bin/env bash
# Load on orlinda-service with wrk: greeting batches (GetGreetings for a birthday, a woman,
# "Ты") against a service holding the shipped library, on SQLite or on a throw-away
# PostgreSQL cluster, while a drip client from 127.0.0.2 keeps 64 connections open, each
# sending its request head a byte at a time (and opening a new one whenever the service
# closes one). wrk's 16 connections come from one address: as many as the service lets
# one address hold. Prints wrk's requests a second and latency percentiles.
# Targets on 2 cores: >= 5,000 batches/s on SQLite, >= 3,000/s on PostgreSQL, p99 < 20 ms.
#   bench/service_load.sh [sqlite|postgresql] [BUILD_DIR] [SECONDS]
# DRIP=0 runs it without the drip client (for a figure to compare with).
set -euo pipefail
engine=${1:-sqlite}
build=${2:-build}
seconds=${3:-10}
service="$build/bin/orlinda-service"
data=$(mktemp -d)
store=(--data "$data")
pg=""
cleanup() {
  kill "${drip:-}" 2>/dev/null || true
  kill "${pid:-}" 2>/dev/null || true
  if [ -n "$pg" ]; then $as "$bin/pg_ctl" -D "$pg/data" -m immediate -w stop >/dev/null 2>&1 || true; rm -rf "$pg"; fi
  rm -rf "$data"
}
trap cleanup EXIT
if [ "$engine" = postgresql ]; then
  bin=$(ls -d /usr/lib/postgresql/*/bin | sort | tail -n 1)
  as=""; [ "$(id -u)" -eq 0 ] && as="runuser -u postgres --"
  pg=$(mktemp -d /tmp/orlinda-pg-XXXXXX); [ -n "$as" ] && chown postgres: "$pg"
  pgport=$(( 40000 + RANDOM % 20000 ))
  $as "$bin/initdb" -D "$pg/data" -A trust -U orlinda -E UTF8 --no-locale >/dev/null
  $as "$bin/pg_ctl" -D "$pg/data" -l "$pg/server.log" -w -o "-p $pgport -k $pg -c listen_addresses=127.0.0.1" start >/dev/null
  store+=(--database "postgresql://orlinda@127.0.0.1:$pgport/postgres")
fi
"$service" texts import "$build/share/orlinda/greetings.dat" "${store[@]}" >/dev/null
port=$(( 20000 + RANDOM % 20000 ))
"$service" "${store[@]}" --listen "127.0.0.1:$port" --rate 0 2>/dev/null &
pid=$!
for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done
cat > "$data/post.lua" <<'LUA'
wrk.method = "POST"
wrk.body = "&Action=GetGreetings&Param2=1&Param3=0&Param4=0&Param5=2&Param6=1&Param8=1"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
LUA
cat > "$data/drip.py" <<'PY'
import socket, sys, time
port, seconds = int(sys.argv[1]), float(sys.argv[2])
head = b"POST /greetings.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: " + b"a" * 100000
def connect():
    s = socket.socket()
    s.bind(("127.0.0.2", 0))
    try:
        s.connect(("127.0.0.1", port))
    except OSError:
        pass
    return [s, 0]
held = [connect() for _ in range(64)]
end = time.time() + seconds
while time.time() < end:
    for c in held:
        try:
            if c[0].send(head[c[1]:c[1] + 1]) == 1:
                c[1] += 1
                continue
        except OSError:
            pass
        c[0].close()
        c[:] = connect()
    time.sleep(0.5)
PY
if [ "${DRIP:-1}" != 0 ]; then
  python3 "$data/drip.py" "$port" "$((seconds + 5))" &
  drip=$!
  sleep 2
  echo "orlinda-service on $engine, a drip client holding 64 connections:"
else
  echo "orlinda-service on $engine:"
fi
wrk -t2 -c16 -d"${seconds}s" --latency -s "$data/post.lua" "http://127.0.0.1:$port/greetings.php"

#!/usr/bin/env bash
# Load on orlinda-service with wrk: greeting batches (GetGreetings for a birthday, a woman,
# "Ты") against a service holding the shipped library, on SQLite or on a throw-away
# PostgreSQL cluster. Prints wrk's requests a second and latency percentiles.
# Targets on 2 cores: >= 5,000 batches/s on SQLite, >= 3,000/s on PostgreSQL, p99 < 20 ms.
#   bench/service_load.sh [sqlite|postgresql] [BUILD_DIR] [SECONDS]
set -euo pipefail
engine=${1:-sqlite}
build=${2:-build}
seconds=${3:-10}
service="$build/bin/orlinda-service"
data=$(mktemp -d)
store=(--data "$data")
pg=""
cleanup() {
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
echo "orlinda-service on $engine:"
wrk -t2 -c32 -d"${seconds}s" --latency -s "$data/post.lua" "http://127.0.0.1:$port/greetings.php"

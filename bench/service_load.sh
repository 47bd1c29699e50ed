#!/usr/bin/env bash
# Load on orlinda-service with wrk: greeting batches (GetGreetings for a birthday, a woman,
# "Ты") against a SQLite service holding the shipped library. Prints wrk's requests a
# second and latency percentiles. Target: >= 5,000 batches/s with p99 < 20 ms on 2 cores.
#   bench/service_load.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=${1:-build}
seconds=${2:-10}
service="$build/bin/orlinda-service"
data=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$data"' EXIT
"$service" texts import "$build/share/orlinda/greetings.dat" --data "$data" >/dev/null
port=$(( 20000 + RANDOM % 20000 ))
"$service" --data "$data" --listen "127.0.0.1:$port" --rate 0 2>/dev/null &
pid=$!
for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done
cat > "$data/post.lua" <<'LUA'
wrk.method = "POST"
wrk.body = "&Action=GetGreetings&Param2=1&Param3=0&Param4=0&Param5=2&Param6=1&Param8=1"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
LUA
wrk -t2 -c32 -d"${seconds}s" --latency -s "$data/post.lua" "http://127.0.0.1:$port/greetings.php"

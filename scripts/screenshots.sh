#!/usr/bin/env bash
# Makes the README's pictures of the windows under Xvfb: the demo is started with
# --screenshots, shows the main window on each list and on the help, a notification of a
# reminder and of a holiday, and a message dialog, writes each into docs/screenshots/ and
# ends. Run it again whenever the windows change.
#   scripts/screenshots.sh                 builds in build/ first
#   BUILD_DIR=build-x scripts/screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
out=${OUT_DIR:-docs/screenshots}
if [ -z "${BUILD_DIR:-}" ]; then
  bash scripts/install-deps.sh
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" -j "$(nproc)" --target Orlinda orlinda_calendar orlinda_sounds orlinda_help
fi
mkdir -p "$out"
# A session of its own: no tray, no window manager, the same fonts every time.
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=$(mktemp -d)
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
# The greeting chooser's texts come from the greeting service stand-in on loopback.
service_state=$(mktemp -d)
service_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 tests/servers/greetings_service.py --port "$service_port" --state "$service_state" >/dev/null 2>&1 &
service_pid=$!
trap 'kill $service_pid 2>/dev/null; rm -rf "$XDG_RUNTIME_DIR" "$service_state"' EXIT
export ORLINDA_SERVICE_URL="http://127.0.0.1:$service_port/orlinda/"
sleep 1
xvfb-run -a -s "-screen 0 1280x800x24" \
  timeout 120 "$build/bin/Orlinda" --demo --screenshots "$out"
ls -1 "$out"/*.png

#!/usr/bin/env bash
# Runs an AT-SPI script against the desktop program in an X server and a D-Bus session of
# its own: tests/atspi/run.sh ORLINDA SCRIPT. Skipped (exit 77) where the tools are missing.
set -u
orlinda=$1
script=$2
for tool in xvfb-run dbus-run-session /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null 2>&1 || [ -x "$tool" ] || { echo "skipped: $tool is missing"; exit 77; }
done
/usr/bin/python3 -c "import pyatspi" 2>/dev/null || { echo "skipped: python3-pyatspi is missing"; exit 77; }
export XDG_RUNTIME_DIR=$(mktemp -d)
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
inner='/usr/libexec/at-spi-bus-launcher --launch-immediately & sleep 1; /usr/bin/python3 "$0" "$1"'
exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- bash -c "$inner" "$script" "$orlinda"

#!/usr/bin/env bash
# Starts Dropnest; with no display at all, on a virtual X server so that it can still run.
set -euo pipefail
program=$1
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec 3< <(Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null)
  read -r display <&3
  export DISPLAY=":$display"
  echo "No display found: started a virtual X server on $DISPLAY (Xvfb). Dropnest runs there, unseen."
fi
exec "$program"

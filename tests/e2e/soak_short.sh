#!/usr/bin/env bash
# Three hours of game time headless (about a second of wall time here): play, hint, leave, return.
# Memory must stay flat; under a sanitizer build the run must end without a leak report instead
# (its quarantine keeps freed memory, so the resident size says nothing there).
set -euo pipefail
bin=$1
build=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
extra=()
if [[ -n $build ]] && grep -q '^TQ_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  extra=(--no-memory-check)
fi
python3 "$here/../stress/soak.py" "$bin" --hours 3 --frame-time 0.1 "${extra[@]}"

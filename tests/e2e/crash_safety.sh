#!/usr/bin/env bash
# SIGKILL at random moments while the real binary answers questions; the store must survive each.
# TQ_CRASH_SEED repeats the kill moments, TQ_CRASH_KILLS sets the count (default 120),
# TQ_CRASH_BUDGET the wall-time cap (default 450 s).
set -euo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/../stress/crash_safety.py" "$bin" --work "$work"

#!/usr/bin/env bash
# `make soak`: a day of game time at the real 60 Hz frame step on the release build, then six
# hours on the AddressSanitizer/LeakSanitizer build. Each takes a few minutes at most.
set -euo pipefail
cd "$(dirname "$0")/../.."
python3 tests/stress/soak.py build/titlequiz --hours "${TQ_SOAK_HOURS:-24}" --frame-time 0.0166667
cmake --preset asan >/dev/null
cmake --build --preset asan -j "${JOBS:-$(nproc)}" --target titlequiz
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  python3 tests/stress/soak.py build-asan/titlequiz --hours "${TQ_SOAK_ASAN_HOURS:-6}" --frame-time 0.1 --no-memory-check

#!/usr/bin/env bash
# Every screen in both languages, rendered with its scene dump; every text shown must stand out
# from what is behind it (tests/tools/contrast_check.cpp).
set -euo pipefail
build=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
TQ_SCREENS_OUT="$work" TQ_DUMPS=1 python3 "$here/../../scripts/screenshots" "$build" >/dev/null
"$build/tests/tq_contrast_check" "$work"

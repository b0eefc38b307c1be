#!/usr/bin/env bash
# cmake --install into a scratch prefix, moved elsewhere afterwards: the copy must run from
# wherever it lies, with nothing of the build or the sources.
set -euo pipefail
build=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/staged" >/dev/null
mv "$work/staged" "$work/moved"
bash "$here/../package/check_installed.sh" "$work/moved"

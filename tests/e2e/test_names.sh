#!/usr/bin/env bash
# Every test of the build is named <suite>.<Name>, with a readable case name: `ctest -R` and
# --rerun-failed depend on names that stay the same from build to build. A parameterised case
# without a name generator shows as .../0 or with the parameter's bytes; this catches both.
set -uo pipefail
build=$2
names=$(ctest --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p')
[[ -n $names ]] || { echo "FAIL: ctest lists no tests in $build"; exit 1; }
bad=$(grep -vE '^(platform|game|app|server|e2e)\.[A-Za-z0-9_]+([./][A-Za-z0-9_]+)*$' <<<"$names")
numbered=$(grep -E '/[0-9]+$' <<<"$names")
if [[ -n $bad || -n $numbered ]]; then
  echo "FAIL: test names without a suite prefix, with odd characters or numbered cases:"
  printf '%s\n' "$bad" "$numbered" | grep -v '^$' | sed 's/^/  /'
  exit 1
fi
echo "test names: ok"

#!/usr/bin/env bash
# Installs the .deb on this machine with apt, checks the installed copy from /usr, and removes
# it again. It changes the system, so CI runs it (make test-package), make test does not.
#   tests/package/deb_install.sh build/titlequiz_<version>_<arch>.deb
set -uo pipefail
deb=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
apt=($sudo env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Its dependencies are the runtime libraries, never the headers or the test tools.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libsdl2-2.0 libsdl2-ttf libsdl2-image libsdl2-mixer libcurl4 libsqlite3 libfmt libspdlog libutf8proc; do
  [[ $depends == *"$lib"* ]] || fail "the package does not depend on $lib"
done
if grep -oE '[a-z0-9.+-]+-dev|libgtest|libbenchmark' <<<"$depends"; then fail "the package depends on build-time packages (above)"; fi

"${apt[@]}" install "$deb" >/dev/null || { echo "FAIL: apt-get could not install $deb"; exit 1; }
trap '"${apt[@]}" purge titlequiz >/dev/null' EXIT

[[ $(command -v titlequiz) == /usr/bin/titlequiz ]] || fail "titlequiz is not on the PATH from /usr/bin"
bash "$here/check_installed.sh" /usr || fail "the installed copy"

"${apt[@]}" purge titlequiz >/dev/null || fail "apt-get could not remove the package"
trap - EXIT
[[ ! -e /usr/bin/titlequiz && ! -e /usr/share/titlequiz ]] || fail "removing the package left files behind"

[[ $failures -eq 0 ]] && echo "deb install, play and removal: ok"
[[ $failures -eq 0 ]]

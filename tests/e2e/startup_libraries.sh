#!/usr/bin/env bash
# The way to the menu loads no libcurl: it and its chain of libraries (TLS, LDAP, SSH, IDN) cost
# more to map and link at start-up than the rest of the game's, so the HTTP worker opens it with
# the first request, which a default start never makes. Nor, headless, SDL_mixer and its codecs:
# the game binary does not link it, and only a window's sound device opens it.
set -uo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'wait-for MenuController\nframes 30\nquit\n' > "$work/menu.txt"
if ! LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" "$bin" --headless --data-dir "$work/d" --script "$work/menu.txt" \
  >"$work/out.txt" 2>&1; then
  echo "FAIL: the game did not reach the menu"; cat "$work/out.txt"; exit 1
fi
loaded=$(cat "$work"/ld.* 2>/dev/null | grep -o 'file=[^ ]*' | sort -u)
[[ $loaded == *libSDL2* ]] || { echo "FAIL: the loader's trace (LD_DEBUG) is missing"; exit 1; }
if grep -q libcurl <<<"$loaded"; then
  echo "FAIL: libcurl was loaded on the way to the menu:"; grep libcurl <<<"$loaded"; exit 1
fi
if grep -q libSDL2_mixer <<<"$loaded"; then
  echo "FAIL: SDL_mixer was loaded by a headless game:"; grep libSDL2_mixer <<<"$loaded"; exit 1
fi
if readelf -d "$bin" | grep NEEDED | grep -q -e libcurl -e libSDL2_mixer; then
  echo "FAIL: the game binary links a library it opens at run time:"; readelf -d "$bin" | grep NEEDED; exit 1
fi
echo "no libcurl before the first request, no SDL_mixer headless: ok"

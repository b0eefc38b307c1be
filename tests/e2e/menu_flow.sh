#!/usr/bin/env bash
# The real binary, headless, through the menu: settings and back, a suggestion typed and sent to a
# local recorder (the body must arrive as sent), then Play until the game scene takes over.
set -euo pipefail
bin=$1
work=$(mktemp -d)
server_pid=""
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# A one-endpoint recorder on the loopback; it stops by itself after a minute.
cat > recorder.py <<'PY'
import http.server, sys, threading
class H(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        with open("received.txt", "ab") as f:
            f.write(body + b"\n")
        self.send_response(200); self.end_headers(); self.wfile.write(b"ok")
    def log_message(self, *a): pass
srv = http.server.HTTPServer(("127.0.0.1", 0), H)
open("port.txt", "w").write(str(srv.server_address[1]))
threading.Timer(60, srv.shutdown).start()
srv.serve_forever()
PY
python3 recorder.py & server_pid=$!
for _ in $(seq 100); do [[ -s port.txt ]] && break; sleep 0.05; done
port=$(cat port.txt)

cat > config.json <<JSON
{ "Menu": { "LINK_SUGGEST_TITLE": "http://127.0.0.1:$port/suggest" } }
JSON

form=SuggestScreen/View/Card/Inner/Form
cat > run.txt <<SCRIPT
wait-for MenuController
wait 1
expect MenuController MenuController.state Main
tap SettingsButton/Body
wait 1
expect MenuController MenuController.state Settings
key Escape
wait 0.8
expect MenuController MenuController.state Main
tap SuggestButton/Body
wait 1.2
expect MenuController MenuController.state Suggest
tap $form/SendButton
wait 0.3
tap $form/TitleInput
type $form/TitleInput Тетрадь & Co
tap $form/DescriptionInput
type $form/DescriptionInput a=b
tap $form/SendButton
wait-http
wait 0.6
screenshot sent.png
wait 3
expect MenuController MenuController.state Main
tap PlayButton/Body
wait 5
dump final.json
quit
SCRIPT

status=0
"$bin" --headless --seed 1 --data-dir "$work/data" --config config.json --script run.txt || status=$?
[[ $status -eq 0 ]] || { echo "titlequiz exited with $status"; exit 1; }

expected='titleName=%D0%A2%D0%B5%D1%82%D1%80%D0%B0%D0%B4%D1%8C+%26+Co&titleDescription=a%3Db&titleType=0'
[[ -s received.txt ]] || { echo "the suggestion never arrived"; exit 1; }
got=$(cat received.txt)
[[ $got == "$expected" ]] || { echo "body was: $got"; echo "expected: $expected"; exit 1; }

# A drawn screen compresses far worse than an empty one.
[[ $(stat -c %s sent.png) -gt 20000 ]] || { echo "sent.png looks empty"; exit 1; }
python3 - final.json <<'PY'
import json, sys
scenes = {o.get("scene") for o in json.load(open(sys.argv[1]))["objects"]}
assert "Gameplay" in scenes, f"the game scene did not take over: {scenes}"
PY
echo "menu flow ok"

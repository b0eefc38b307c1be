#!/usr/bin/env bash
# A suggestion in Russian, with its kind of work picked from the list, sent to a recorder on the
# loopback: the form arrives as typed, the thanks show in Russian, and nothing else is stored.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
exec python3 - "$1" "$work" "$(dirname "$0")" <<'PY'
import http.server, sys, threading, urllib.parse
sys.path.insert(0, sys.argv[3])
from playlib import *

received = []
class Recorder(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        received.append((self.path, self.headers.get("Content-Type", ""), body.decode("ascii")))
        self.send_response(200); self.end_headers(); self.wfile.write(b"ok")
    def log_message(self, *a): pass
server = http.server.HTTPServer(("127.0.0.1", 0), Recorder)
threading.Thread(target=server.serve_forever, daemon=True).start()

russian = texts("Russian")
game = Game(sys.argv[1], sys.argv[2], env={"TQ_SYSTEM_LANGUAGE": "Russian"},
            menu={"LINK_SUGGEST_TITLE": f"http://127.0.0.1:{server.server_address[1]}/suggest"})
form = "SuggestScreen/View/Card/Inner/Form"
game_item = "Dropdown List/Panel/Item 2: " + russian["TitleType.GAME"]
game.run(menu_ready() + ["tap SuggestButton/Body", "wait 1.2", f"tap {form}/TypeDropdown", "wait 0.5",
                         f"tap {game_item}", "wait 0.5", f"tap {form}/TitleInput",
                         f"type {form}/TitleInput Сказание о «Ёжике»", f"tap {form}/DescriptionInput",
                         f"type {form}/DescriptionInput Ёж идёт в туман; 100% & всё", f"tap {form}/SendButton",
                         "wait-http", "wait 0.8", "dump sent.json",
                         "wait 3", "dump closed.json"], name="suggest")
server.shutdown()

check(len(received) == 1, f"{len(received)} requests arrived")
path, kind, body = received[0]
check(path == "/suggest" and kind.startswith("application/x-www-form-urlencoded"), f"request {path} {kind}")
fields = urllib.parse.parse_qs(body, keep_blank_values=True, strict_parsing=True)
check(fields == {"titleName": ["Сказание о «Ёжике»"], "titleDescription": ["Ёж идёт в туман; 100% & всё"],
                 "titleType": ["2"]}, f"the form arrived as {fields}")
sent = game.dump("sent.json")
check(sent.get("SuggestScreen/View/Card/Inner", "Animator.parameters.IsSent") is True, "no thanks after sending")
check(sent.text("SuggestScreen/View/Card/Inner/Thanks/Heart") == russian["Suggest.ThanksTitle"], "thanks text")
check(game.dump("closed.json").get("MenuController", "MenuController.state") == "Main", "the form stayed open")
s = game.store()
check(s["LANGUAGE"] == "Russian" and not any(k.startswith("TitleQuiz") for k in s), f"the store holds {sorted(s)}")
print("suggestion ok")
PY

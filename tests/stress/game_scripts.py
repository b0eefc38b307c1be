"""Scripts the stress harnesses play into the game, and the set-up run they share."""
import subprocess
import sys

import store_check

ANSWER = "Gameplay/Answers/Answer{}"
HINTS = ("Gameplay/HintFiftyFifty", "Gameplay/HintRightToMistake", "Gameplay/HintMoreInfo")


def setup_script(freezing):
    """Makes the review once, so that its prompt never covers Play (a script cannot branch around
    it); with freezing, every text shows at once instead of being typed."""
    lines = ["wait-for MenuController", "wait 1"]
    if freezing:
        lines += ["tap SettingsButton/Body", "wait 1", "tap SettingsScreen/View/Card/FreezingRow/Switch", "wait 0.5",
                  "key Escape", "wait 1"]
    lines += ["key R", "wait 1", "tap ReviewScreen/View/Card/ReviewButton", "wait 1", "quit"]
    return "\n".join(lines) + "\n"


def run_setup(binary, data_dir, script_path, freezing, frame_time, env=None):
    with open(script_path, "w") as f:
        f.write(setup_script(freezing))
    r = subprocess.run([binary, "--headless", "--seed", "1", "--data-dir", data_dir,
                        "--frame-time", frame_time, "--script", script_path],
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=300, env=env)
    if r.returncode != 0:
        sys.exit(f"FAIL: the set-up run exited {r.returncode}: {r.stderr.decode(errors='replace')[-2000:]}")
    values = store_check.read_store(data_dir) or {}
    want = {"IS_REWIEW_DONE": 1, "IS_FREEZING": 1 if freezing else 0}
    if any(values.get(k) != v for k, v in want.items()):
        sys.exit(f"FAIL: the set-up run did not store {want}: {values}")

#!/usr/bin/env python3
"""Hours of game time in one headless run: play, hint, leave to the menu and come back, again and
again. The memory of the process must stay flat and the run must end cleanly (under a
LeakSanitizer build a leak makes the exit status non-zero and is printed).

    soak.py BINARY [--hours H] [--frame-time S] [--no-memory-check] [--work DIR]

Memory is read from /proc/PID/status (VmRSS, VmHWM) while the game runs. Flat means: the peak
VmRSS of the last third of the run is within 10 % + 5 MB of the peak of the first third.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_scripts  # noqa: E402
import store_check  # noqa: E402

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")

# One visit of the game screen, in game seconds: each block taps a hint and its confirmation,
# then an answer every 2 s for a minute (a typed question takes about 40 s to appear).
BLOCKS_PER_VISIT = 6
BLOCK_TAPS = 30
IDLE_BEFORE_LEAVING = 90


def visit(n):
    lines = ["wait 2", "tap PlayButton/Body", 'wait-for "Gameplay/Controller" 30']
    for b in range(BLOCKS_PER_VISIT):
        hint = game_scripts.HINTS[(n + b) % 3]
        lines += [f"tap {hint}", "wait 1", "tap Gameplay/HintConfirmation/Accept", "wait 1"]
        for t in range(BLOCK_TAPS):
            lines += ["tap " + game_scripts.ANSWER.format((n + b + t) % 4), "wait 2"]
    # Space moves on to a new question: the taps all land on the topmost answer button, so a
    # question whose top button is switched off (a forgiven or removed answer) is never answered.
    # Then leave once the question has been typed out, as back is ignored while it is prepared;
    # up to two open dialogs take one back press each before the two that leave.
    lines += ["key Space", f"wait {IDLE_BEFORE_LEAVING}"]
    lines += ["dump leaving.json"]
    lines += ["key Escape", "wait 0.3"] * 3 + ["key Escape"]
    lines += ['wait-for "MenuController" 20']
    return lines


VISIT_SECONDS = 2 + 3 + 1 + BLOCKS_PER_VISIT * (2 + BLOCK_TAPS * 2) + IDLE_BEFORE_LEAVING + 1 + 4


def soak_script(hours):
    visits = max(2, round(hours * 3600 / VISIT_SECONDS))
    lines = ["wait-for MenuController"]
    for n in range(visits):
        lines += visit(n)
    lines += ["dump end.json", "quit"]
    return "\n".join(lines) + "\n", visits


def read_status(pid):
    out = {}
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                k, _, v = line.partition(":")
                if k in ("VmRSS", "VmHWM"):
                    out[k] = int(v.split()[0])  # kB
    except OSError:
        pass
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--hours", type=float, default=3.0)
    ap.add_argument("--frame-time", default="0.1")
    ap.add_argument("--no-memory-check", action="store_true",
                    help="report the memory but do not judge it (sanitizer builds keep freed memory in quarantine)")
    ap.add_argument("--work", default=None)
    args = ap.parse_args()
    args.binary = os.path.abspath(args.binary)

    own_work = args.work is None
    work = args.work or tempfile.mkdtemp(prefix="tq-soak-")
    os.makedirs(work, exist_ok=True)
    try:
        return soak(args, work)
    finally:
        if own_work:
            shutil.rmtree(work, ignore_errors=True)


def soak(args, work):
    data_dir = os.path.join(work, "data")
    game_scripts.run_setup(args.binary, data_dir, os.path.join(work, "setup.txt"), False, args.frame_time)
    text, visits = soak_script(args.hours)
    script = os.path.join(work, "soak.txt")
    with open(script, "w") as f:
        f.write(text)
    frames = round(visits * VISIT_SECONDS / float(args.frame_time))
    print(f"soak: {visits} visits of the game screen, about {visits * VISIT_SECONDS / 3600:.1f} h of game time, "
          f"about {frames} frames at {args.frame_time} s", flush=True)

    started = time.monotonic()
    err_path = os.path.join(work, "stderr.txt")
    with open(err_path, "wb") as err:
        proc = subprocess.Popen([args.binary, "--headless", "--seed", "7", "--data-dir", data_dir,
                                 "--frame-time", args.frame_time, "--script", script],
                                cwd=work, stdout=subprocess.DEVNULL, stderr=err)
        samples = []  # (seconds since start, VmRSS kB)
        hwm = 0
        while proc.poll() is None:
            st = read_status(proc.pid)
            if "VmRSS" in st:
                samples.append((time.monotonic() - started, st["VmRSS"]))
                hwm = max(hwm, st.get("VmHWM", 0))
            time.sleep(0.05)
    took = time.monotonic() - started
    with open(err_path, "rb") as f:
        err_text = f.read().decode(errors="replace")
    if proc.returncode != 0:
        tail = "\n".join(l for l in err_text.splitlines() if "lands on" not in l)[-4000:]
        sys.exit(f"FAIL: the soak run exited {proc.returncode} after {took:.1f} s\n{tail}")
    if "LeakSanitizer" in err_text or "AddressSanitizer" in err_text:
        sys.exit("FAIL: the sanitizer reported:\n" + err_text[-4000:])

    # The run must have played: answers stored, and it must have come back to the menu each time.
    prefix, titles = store_check.catalogue(ASSETS)
    progress = store_check.check_progress(store_check.read_store(data_dir) or {}, prefix, titles)
    if not progress or progress["tries"] == 0:
        sys.exit("FAIL: the soak stored no answer")
    with open(os.path.join(data_dir, "titlequiz.log"), errors="replace") as f:
        log = f.read()
    errors = [l for l in log.splitlines() if "[error]" in l]

    if len(samples) < 9:
        sys.exit(f"FAIL: only {len(samples)} memory samples in {took:.1f} s; the run was too short to judge")
    third = len(samples) // 3
    first = max(r for _, r in samples[:third])
    last = max(r for _, r in samples[-third:])
    limit = first * 1.10 + 5 * 1024
    print(f"soak: {took:.1f} s wall, {len(samples)} samples; VmRSS peak first third {first / 1024:.1f} MB, "
          f"last third {last / 1024:.1f} MB (limit {limit / 1024:.1f} MB); VmHWM {hwm / 1024:.1f} MB; "
          f"{progress['tries']} answers ({progress['right']} right), hints left {progress['hints']}; "
          f"{len(errors)} error lines in the log")
    for l in errors[:5]:
        print("  log:", l)
    if not args.no_memory_check and last > limit:
        sys.exit(f"FAIL: memory grew: last third peaked at {last / 1024:.1f} MB, over {limit / 1024:.1f} MB")
    print("soak ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Kills the real game with SIGKILL at random moments while it answers questions, and checks the
stored progress after every kill.

    crash_safety.py BINARY [--kills N] [--seed S] [--work DIR]

TQ_CRASH_SEED and TQ_CRASH_KILLS set the seed and the count from the environment (the options
win); TQ_CRASH_BUDGET caps the wall time (default 450 s; past it the run ends, and passes only
with a hundred kills or more). The seed is printed first: it repeats the kill moments and the game's seeds (what a kill
moment catches still depends on the machine's speed).

After each kill the store must open, every stored list must decode, every title must stand in
exactly one answer list, the per-title lists must have one entry per title, and neither the
total of tries nor the set of titles guessed right may shrink from one kill to the next. When
the whole catalogue has been guessed right the harness starts over on a fresh store.
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_scripts  # noqa: E402
import store_check  # noqa: E402

FRAME_TIME = "0.05"
ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")


def answering_script(taps):
    lines = ["wait-for MenuController", "wait 1", "tap PlayButton/Body", 'wait-for "Gameplay/Controller" 30']
    for i in range(taps):
        lines.append("tap " + game_scripts.ANSWER.format(i % 4))
        lines.append("wait 0.5")
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--kills", type=int, default=int(os.environ.get("TQ_CRASH_KILLS", "120")))
    ap.add_argument("--seed", type=int, default=None)
    ap.add_argument("--work", default=None)
    args = ap.parse_args()
    args.binary = os.path.abspath(args.binary)
    seed = args.seed
    if seed is None:
        seed = int(os.environ["TQ_CRASH_SEED"]) if os.environ.get("TQ_CRASH_SEED") else random.randrange(2**32)
    print(f"crash safety: seed {seed} (TQ_CRASH_SEED={seed} repeats the kill moments), {args.kills} kills", flush=True)
    rng = random.Random(seed)

    prefix, titles = store_check.catalogue(ASSETS)
    own_work = args.work is None
    work = args.work or tempfile.mkdtemp(prefix="tq-crash-")
    os.makedirs(work, exist_ok=True)
    try:
        crash_loop(args, rng, work, prefix, titles)
    finally:
        if own_work:
            shutil.rmtree(work, ignore_errors=True)


def crash_loop(args, rng, work, prefix, titles):
    setup = os.path.join(work, "setup.txt")
    answer = os.path.join(work, "answer.txt")
    with open(answer, "w") as f:
        # Far more game time than any run lives: the script must not run out before the kill.
        f.write(answering_script(20000))

    epoch = 0
    data_dir = None
    prev = None
    # Kills fall uniformly in [0, horizon) wall seconds after the start. The horizon follows the
    # machine: it grows while runs die before answering and shrinks while runs answer so much
    # that the catalogue is used up in a run or two, so that a loaded machine and an idle one
    # both see kills at start-up, among the answers and in the middle of saves.
    horizon = 0.5
    kills = clean_ends = answers_seen = kills_in_game = 0
    started = time.monotonic()

    def new_epoch():
        nonlocal epoch, data_dir, prev
        epoch += 1
        data_dir = os.path.join(work, f"data{epoch}")
        # Freezing shows each text at once: a question takes a few seconds of game time instead
        # of the half minute of typing, so the kills land among many more saves.
        game_scripts.run_setup(args.binary, data_dir, setup, True, FRAME_TIME)
        prev = None

    new_epoch()
    # ctest gives an end-to-end run 600 s; a slow machine stops early, once past a hundred kills.
    budget = float(os.environ.get("TQ_CRASH_BUDGET", "450"))
    while kills < args.kills:
        if time.monotonic() - started > budget:
            print(f"crash safety: the {budget:.0f} s budget ran out after {kills} kills", flush=True)
            if kills < 100:
                sys.exit(f"FAIL: only {kills} kills within {budget:.0f} s")
            break
        delay = rng.uniform(0.0, horizon)
        game_seed = rng.randrange(2**63)
        proc = subprocess.Popen([args.binary, "--headless", "--seed", str(game_seed), "--data-dir", data_dir,
                                 "--frame-time", FRAME_TIME, "--script", answer],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            proc.wait(timeout=delay)
            clean_ends += 1
            if proc.returncode != 0:
                sys.exit(f"FAIL: a run (game seed {game_seed}, store {data_dir}) exited {proc.returncode} by itself; "
                         f"see its titlequiz.log")
        except subprocess.TimeoutExpired:
            proc.send_signal(signal.SIGKILL)
            proc.wait()
            kills += 1
        where = f"after kill {kills} (delay {delay:.3f} s, game seed {game_seed}, store {data_dir})"
        try:
            values = store_check.read_store(data_dir)
            now = store_check.check_progress(values or {}, prefix, titles)
        except store_check.StoreError as e:
            sys.exit(f"FAIL {where}: {e}")
        bad = [n for n in os.listdir(data_dir) if ".bad-" in n]
        if bad:
            sys.exit(f"FAIL {where}: the game moved a broken store aside: {bad}")
        if now is None and prev is not None:
            sys.exit(f"FAIL {where}: the stored progress is gone")
        if prev is not None:
            if now["tries"] < prev["tries"]:
                sys.exit(f"FAIL {where}: tries went down from {prev['tries']} to {now['tries']}")
            lost = prev["right_set"] - now["right_set"]
            if lost:
                sys.exit(f"FAIL {where}: titles guessed right were lost: {sorted(lost)}")
        gained = 0 if now is None else now["tries"] - (prev["tries"] if prev else 0)
        answers_seen += gained
        if gained:
            kills_in_game += 1
        if gained == 0:
            horizon = min(horizon * 1.25, 10.0)
        elif gained > titles // 4:
            horizon = max(horizon * 0.85, 0.05)
        if now is not None:
            prev = now
            if now["right"] == titles:
                print(f"  every title guessed right after kill {kills}: starting over on a fresh store", flush=True)
                new_epoch()

    took = time.monotonic() - started
    print(f"crash safety: {kills} kills, {clean_ends} runs ended by themselves, {answers_seen} answers stored "
          f"across {epoch} store(s), {kills_in_game} runs that answered, horizon {horizon:.2f} s, {took:.1f} s")
    # A run that never reaches the questions proves nothing about saving answers.
    if kills_in_game < kills // 4:
        sys.exit(f"FAIL: only {kills_in_game} of {kills} runs stored an answer before the kill")
    print("crash safety ok")


if __name__ == "__main__":
    main()

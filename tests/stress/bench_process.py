#!/usr/bin/env python3
"""Whole-process measures of the real binary, written as JSON for scripts/bench.

    bench_process.py BINARY --out FILE [--runs N]

- start-up: the steady clock before the exec against the engine's TQ_TRACE_FIRST_FRAME lines (the
  end of the first frame of the splash and of the menu), in a window under Xvfb and headless;
  the median of N runs;
- frame work while the first question is typed in the window (TQ_TRACE_FRAMES): 600 frames of
  the game screen from 3 s after its first frame, median and worst;
- peak memory (ru_maxrss of the process): the window session above, and a whole headless
  playthrough (every title answered right, freezing on so it takes seconds).
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_scripts  # noqa: E402
import store_check  # noqa: E402

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
TYPING_SKIP = 180   # the in-transition of the game screen, frames at 60 Hz
TYPING_FRAMES = 600


def run_traced(cmd, env):
    """Runs cmd; returns (seconds from before the exec to each scene's first frame, frame lines,
    peak RSS in kB, exit status)."""
    t0 = time.monotonic()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    err = proc.stderr.read().decode(errors="replace")
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    first, frames = {}, []
    for line in err.splitlines():
        parts = line.split()
        if line.startswith("trace first-frame ") and len(parts) == 4:
            first.setdefault(parts[2], float(parts[3]) - t0)
        elif line.startswith("trace frame ") and len(parts) == 6:
            frames.append((parts[5], float(parts[3])))
    return first, frames, usage.ru_maxrss, proc.returncode, err


class Xvfb:
    def __init__(self):
        self.proc = None
        self.display = None

    def __enter__(self):
        exe = shutil.which("Xvfb")
        if not exe:
            return self
        for n in range(90, 120):
            if os.path.exists(f"/tmp/.X{n}-lock") or os.path.exists(f"/tmp/.X11-unix/X{n}"):
                continue
            self.proc = subprocess.Popen([exe, f":{n}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(100):
                if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                    self.display = f":{n}"
                    return self
                if self.proc.poll() is not None:
                    break
                time.sleep(0.05)
            self.stop()
        return self

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=10)
        self.proc = None

    def __exit__(self, *exc):
        self.stop()


def write(path, lines):
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return path


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--out", required=True)
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()
    binary = os.path.abspath(args.binary)
    work = tempfile.mkdtemp(prefix="tq-bench-")
    try:
        result = measure(binary, work, args.runs)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    with open(args.out, "w") as f:
        json.dump(result, f, indent=1)


def measure(binary, work, runs):
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", TQ_TRACE_FIRST_FRAME="1")
    env.pop("TQ_TRACE_FRAMES", None)
    result = {}
    menu_script = write(os.path.join(work, "menu.txt"), ['wait-for "MenuController" 10', "quit"])

    def startup(kind, extra_env, headless):
        splash, menu = [], []
        for i in range(runs):
            data = os.path.join(work, f"start-{kind}-{i}")
            cmd = [binary, "--data-dir", data, "--script", menu_script] + (["--headless"] if headless else [])
            first, _, _, status, err = run_traced(cmd, dict(env, **extra_env))
            if status != 0 or "Splash" not in first or "Menu" not in first:
                print(f"bench: start-up run ({kind}) failed with {status}: {err[-500:]}", file=sys.stderr)
                continue
            splash.append(first["Splash"] * 1000)
            menu.append(first["Menu"] * 1000)
        if splash:
            result[f"startup_{kind}_splash_ms"] = statistics.median(splash)
            result[f"startup_{kind}_menu_ms"] = statistics.median(menu)

    startup("headless", {}, True)

    # The same typing without a window: the game's own share of a frame, drawing left out.
    typing_lines = ["wait-for MenuController", "wait 1", "tap PlayButton/Body", 'wait-for "Gameplay/Controller" 30',
                    f"frames {TYPING_SKIP + TYPING_FRAMES + 30}", "quit"]
    script = write(os.path.join(work, "typing.txt"), typing_lines)
    _, frames, _, status, err = run_traced([binary, "--headless", "--data-dir", os.path.join(work, "typing-h"),
                                            "--script", script], dict(env, TQ_TRACE_FRAMES="1"))
    game = [ms for scene, ms in frames if scene == "Gameplay"][TYPING_SKIP:TYPING_SKIP + TYPING_FRAMES]
    if status == 0 and len(game) == TYPING_FRAMES:
        result["typing_headless_frame_median_ms"] = statistics.median(game)
        result["typing_headless_frame_worst_ms"] = max(game)

    with Xvfb() as x:
        if not x.display:
            result["window"] = "skipped: no Xvfb"
        else:
            wenv = {"DISPLAY": x.display}
            startup("window", wenv, False)
            data = os.path.join(work, "typing")
            first, frames, rss, status, err = run_traced(
                [binary, "--data-dir", data, "--script", script], dict(env, TQ_TRACE_FRAMES="1", **wenv))
            game = [ms for scene, ms in frames if scene == "Gameplay"][TYPING_SKIP:TYPING_SKIP + TYPING_FRAMES]
            if status != 0 or len(game) < TYPING_FRAMES:
                result["window"] = f"failed: status {status}, {len(game)} frames"
                print(f"bench: window run failed: {err[-800:]}", file=sys.stderr)
            else:
                result["typing_frame_median_ms"] = statistics.median(game)
                result["typing_frame_p99_ms"] = sorted(game)[int(len(game) * 0.99)]
                result["typing_frame_worst_ms"] = max(game)
                result["typing_frames"] = len(game)
                result["window_session_peak_mb"] = rss / 1024

    # A whole playthrough, headless: every title guessed right.
    data = os.path.join(work, "play")
    game_scripts.run_setup(binary, data, os.path.join(work, "setup.txt"), True, "0.05")
    lines = ["wait-for MenuController", "wait 1", "tap PlayButton/Body", 'wait-for "Gameplay/Controller" 30']
    for i in range(4000):
        lines += ["tap " + game_scripts.ANSWER.format(i % 4), "wait 0.5"]
    lines.append("quit")
    script = write(os.path.join(work, "play.txt"), lines)
    _, _, rss, status, err = run_traced([binary, "--headless", "--seed", "3", "--data-dir", data,
                                         "--frame-time", "0.05", "--script", script], env)
    prefix, titles = store_check.catalogue(ASSETS)
    progress = store_check.check_progress(store_check.read_store(data) or {}, prefix, titles)
    if status == 0 and progress and progress["right"] == titles:
        result["playthrough_headless_peak_mb"] = rss / 1024
        result["playthrough_answers"] = progress["tries"]
    else:
        result["playthrough"] = f"failed: status {status}, progress {progress and progress['right']}"
    return result


if __name__ == "__main__":
    main()

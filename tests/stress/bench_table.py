#!/usr/bin/env python3
"""Turns the results of scripts/bench into one Markdown table, goals beside the numbers.

    bench_table.py RESULTS_DIR
"""
import glob
import json
import os
import platform
import re
import subprocess
import sys


def machine():
    cpu = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    mem = ""
    try:
        with open("/proc/meminfo") as f:
            kb = int(f.readline().split()[1])
            mem = f"{kb / 1024 / 1024:.0f} GiB RAM"
    except (OSError, ValueError, IndexError):
        pass
    load = os.getloadavg()[0]
    return f"{os.cpu_count()} cores ({cpu}), {mem}, {platform.system()} {platform.release()}, load {load:.1f} at the start"


def fmt_time(ns):
    if ns >= 1e6:
        return f"{ns / 1e6:.2f} ms"
    if ns >= 1e3:
        return f"{ns / 1e3:.1f} µs"
    return f"{ns:.0f} ns"


def main():
    results = sys.argv[1]
    rows = []  # (measure, value, goal, verdict)

    def goal(name, value, limit, unit, text=None):
        verdict = "met" if value < limit else "**missed**"
        rows.append((name, f"{value:.1f} {unit}" if unit != "ms" or value >= 1 else f"{value:.3f} ms",
                     text or f"< {limit:g} {unit}", verdict))

    proc = {}
    if os.path.exists(os.path.join(results, "process.json")):
        with open(os.path.join(results, "process.json")) as f:
            proc = json.load(f)
    if "startup_window_splash_ms" in proc:
        goal("start-up to the first splash frame, window (Xvfb)", proc["startup_window_splash_ms"], 150, "ms")
        rows.append(("start-up to the first menu frame, window (Xvfb)", f"{proc['startup_window_menu_ms']:.0f} ms",
                     "(the splash shows 2 s)", ""))
    if "startup_headless_splash_ms" in proc:
        rows.append(("start-up to the first splash frame, headless", f"{proc['startup_headless_splash_ms']:.1f} ms", "", ""))
        rows.append(("start-up to the first menu frame, headless", f"{proc['startup_headless_menu_ms']:.1f} ms",
                     "(2 s of game time at full speed)", ""))
    if "typing_frame_median_ms" in proc:
        goal("frame work while typing, window (Xvfb), median of 600", proc["typing_frame_median_ms"], 2, "ms")
        goal("frame work while typing, window (Xvfb), worst of 600", proc["typing_frame_worst_ms"], 8, "ms")
    elif "window" in proc:
        rows.append(("frame work while typing, window", proc["window"], "< 2 ms median, < 8 ms worst", "not measured"))
    if "typing_headless_frame_median_ms" in proc:
        rows.append(("frame work while typing, headless (no drawing), median / worst",
                     f"{proc['typing_headless_frame_median_ms']:.3f} / {proc['typing_headless_frame_worst_ms']:.3f} ms",
                     "", ""))
    if "window_session_peak_mb" in proc:
        goal("peak memory, window session (menu, first question)", proc["window_session_peak_mb"], 80, "MB")
    if "playthrough_headless_peak_mb" in proc:
        rows.append(("peak memory, whole playthrough headless "
                     f"({proc['playthrough_answers']} answers, every title right)",
                     f"{proc['playthrough_headless_peak_mb']:.1f} MB", "(< 80 MB is the window goal)", ""))

    benches = {}
    for path in sorted(glob.glob(os.path.join(results, "bench_*.json"))):
        try:
            with open(path) as f:
                doc = json.load(f)
        except (OSError, ValueError):
            rows.append((os.path.basename(path), "no result", "", "failed"))
            continue
        suite = os.path.basename(path)[:-5]
        for b in doc.get("benchmarks", []):
            if b.get("run_type") == "aggregate" or b.get("aggregate_name"):
                continue
            ns = b["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
            benches[b["name"]] = ns
            if b["name"] == "BM_SaveData_Commit/1000":
                goal(f"{suite}: SaveData at 1,000 titles with the commit", ns / 1e6, 1, "ms")
            else:
                rows.append((f"{suite}: {b['name']}", fmt_time(ns), "", ""))

    stats = os.path.join(results, "stats.txt")
    if os.path.exists(stats):
        store = None
        with open(stats) as f:
            for line in f:
                if line.startswith("== "):
                    store = line[3:].strip()
                m = re.search(r"POST /answer\s+(\S+)\s+(\d+) clients\s+(\d+) reports\s+(\d+) reports/s", line)
                if m:
                    rows.append((f"statistics service, {store}, POST /answer {m.group(1)}, {m.group(2)} clients",
                                 f"{int(m.group(4)):,} reports/s", "", ""))
                m = re.search(r"GET /statistics\s+(\d+) titles.*median\s+([\d.]+) ms", line)
                if m:
                    rows.append((f"statistics service, {store}, GET /statistics {int(m.group(1)):,} titles",
                                 f"{m.group(2)} ms median", "", ""))

    print(f"Machine: {machine()}")
    print()
    print("| Measure | Value | Goal | |")
    print("|---|---|---|---|")
    for r in rows:
        print("| " + " | ".join(r) + " |")


if __name__ == "__main__":
    main()

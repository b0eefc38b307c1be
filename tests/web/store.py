#!/usr/bin/env python3
"""The browser's copy of settings.db, checked as the desktop crash test checks a store:
    store.py DIR   prints {"values": {...} | null, "progress": {...} | null, "error": "..."}"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "stress"))
import store_check  # noqa: E402

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
out = {"values": None, "progress": None, "error": ""}
try:
    prefix, titles = store_check.catalogue(ASSETS)
    values = store_check.read_store(sys.argv[1])
    out["values"] = values
    progress = store_check.check_progress(values or {}, prefix, titles)
    if progress:
        progress["right_set"] = sorted(progress["right_set"])
        progress["hints"] = list(progress["hints"])
    out["progress"] = progress
except store_check.StoreError as e:
    out["error"] = str(e)
print(json.dumps(out))

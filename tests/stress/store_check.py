"""Reads the game's settings.db and checks the stored progress.

Used by the crash and soak harnesses. The store is copied before it is opened so that our
reader, not the game, would be the one to replay (and then delete) a write-ahead log left by a
killed process: the game must do its own recovery on its next start.
"""
import json
import os
import shutil
import sqlite3
import tempfile

LIST_SUFFIXES = ("NotAnswered", "GuessedRight", "GuessedWrong",
                 "WEB_GUESSED_FIRST", "WEB_GUESSED_SECOND", "WEB_GUESSED_THIRD", "WEB_TRIES")
ANSWER_LISTS = LIST_SUFFIXES[:3]
PER_TITLE_LISTS = LIST_SUFFIXES[3:]
INT_SUFFIXES = ("HintInformationCount", "HintRightToMistakeCount", "HintFiftyFiftyCount", "StreakCount")


class StoreError(Exception):
    pass


def read_store(data_dir):
    """Returns {key: value} of the store, or None when the game has not created it yet."""
    db = os.path.join(data_dir, "settings.db")
    if not os.path.exists(db):
        return None
    with tempfile.TemporaryDirectory() as tmp:
        copy = os.path.join(tmp, "settings.db")
        shutil.copyfile(db, copy)
        if os.path.exists(db + "-wal"):
            shutil.copyfile(db + "-wal", copy + "-wal")
        try:
            con = sqlite3.connect(copy)
            try:
                ok = con.execute("PRAGMA integrity_check").fetchone()[0]
                if ok != "ok":
                    raise StoreError(f"integrity_check says: {ok}")
                tables = {r[0] for r in con.execute("SELECT name FROM sqlite_master WHERE type='table'")}
                if "settings" not in tables:
                    # Killed between creating the file and creating the table: nothing was stored yet.
                    return {}
                return dict(con.execute("SELECT key, value FROM settings"))
            finally:
                con.close()
        except sqlite3.Error as e:
            raise StoreError(f"the store does not open: {e}") from e


def decode_list(key, text):
    if not isinstance(text, str):
        raise StoreError(f"{key} is not a text: {text!r}")
    try:
        doc = json.loads(text)
    except ValueError as e:
        raise StoreError(f"{key} is not JSON ({e}): {text[:80]!r}") from e
    if not isinstance(doc, dict) or list(doc) != ["Items"] or not isinstance(doc["Items"], list):
        raise StoreError(f"{key} is not an object with only \"Items\": {text[:80]!r}")
    items = doc["Items"]
    for v in items:
        if type(v) is not int or not -2**31 <= v < 2**31:
            raise StoreError(f"{key} holds {v!r}, not a 32-bit integer")
    return items


def check_progress(values, prefix, titles):
    """Checks the stored progress; returns a summary dict, or None when no progress is stored.

    Raises StoreError on any broken list or invariant."""
    keys = [prefix + s for s in LIST_SUFFIXES + INT_SUFFIXES]
    present = [k for k in keys if k in values]
    if not present:
        return None
    # Every save writes all eleven keys in one transaction, so a store holds all or none.
    missing = sorted(set(keys) - set(present))
    if missing:
        raise StoreError(f"progress stored in part: missing {missing}")
    lists = {s: decode_list(prefix + s, values[prefix + s]) for s in LIST_SUFFIXES}
    seen = {}
    for s in ANSWER_LISTS:
        for i in lists[s]:
            if not 0 <= i < titles:
                raise StoreError(f"{s} holds {i}, outside 0..{titles - 1}")
            if i in seen:
                raise StoreError(f"title {i} stands in {seen[i]} and in {s}")
            seen[i] = s
    if len(seen) != titles:
        lost = sorted(set(range(titles)) - set(seen))
        raise StoreError(f"titles in no answer list: {lost[:20]}")
    for s in PER_TITLE_LISTS:
        if len(lists[s]) != titles:
            raise StoreError(f"{s} holds {len(lists[s])} entries for {titles} titles")
        if any(v < 0 for v in lists[s]):
            raise StoreError(f"{s} holds a negative count")
    for s in INT_SUFFIXES:
        v = values[prefix + s]
        if type(v) is not int or v < 0:
            raise StoreError(f"{s} is {v!r}, not a count")
    return {
        "right": len(lists["GuessedRight"]),
        "wrong": len(lists["GuessedWrong"]),
        "tries": sum(lists["WEB_TRIES"]),
        "right_set": set(lists["GuessedRight"]),
        "hints": tuple(values[prefix + s] for s in INT_SUFFIXES[:3]),
    }


def catalogue(assets_dir):
    with open(os.path.join(assets_dir, "content", "titles.json"), encoding="utf-8") as f:
        doc = json.load(f)
    return doc["DataName"], len(doc["Titles"])

#!/usr/bin/env python3
"""House style of the quiz catalogue, the part the game's own content check does not judge.

The game's check (titlequiz check-content) covers structure, markup and answer leaks; this one
covers what makes a title pleasant to play: button-sized names, short descriptions with a few
colour fragments from a readable palette, one-sentence hints, Russian texts in Cyrillic, and
enough titles of each kind. Usage: check_titles_text.py [titles.json]; exit status 1 on findings.
"""
import json
import re
import sys
from collections import Counter

TAG = re.compile(r"<#([^>]*)>(.*?)</color>")
ANY_TAG = re.compile(r"<#[^>]*>|</color>")
# An initial ("George R. R. Martin", "Фудзико Ф. Фудзио") ends no sentence.
SENTENCE_END = re.compile(r"(?<![\s.][A-ZА-ЯЁ])[.!?…]+[»”\"')]*(?=\s+[«“\"(]?[A-ZА-ЯЁ0-9<]|\s*$)")
CYRILLIC = re.compile(r"[А-Яа-яЁё]")
KINDS = ("ANIME", "MANGA", "GAME", "WESTERN_ANIME")

MAX_NAME = 28          # what fits on an answer button at the smallest font size
MAX_DESCRIPTION = 420  # readable characters; longer texts scroll on small phones
MIN_PER_KIND = 20
MIN_TITLES = 80


def readable(text):
    return ANY_TAG.sub("", text)


def sentences(text):
    text = readable(text).strip()
    ends = len(SENTENCE_END.findall(text))
    # A description's last sentence has no stop of its own: the game closes it with an ellipsis.
    return ends + (1 if text and not text.endswith((".", "!", "?", "…", "»", "”", '"', "'", ")")) else 0)


def check_title(t, out):
    tid = t.get("id")
    def note(field, msg):
        out.append(f"title {tid} {field}: {msg}")

    for lang in ("en", "ru"):
        name = t.get(f"name_{lang}", "")
        if len(name) > MAX_NAME:
            note(f"name_{lang}", f"{len(name)} characters, more than {MAX_NAME}")

        desc = t.get(f"description_{lang}", "")
        n = len(readable(desc))
        if n > MAX_DESCRIPTION:
            note(f"description_{lang}", f"{n} readable characters, more than {MAX_DESCRIPTION}")
        s = sentences(desc)
        if not 2 <= s <= 5:
            note(f"description_{lang}", f"{s} sentences, want 2 to 5")
        if desc.rstrip().endswith(".") and not desc.rstrip().endswith(".."):
            note(f"description_{lang}", "ends with a full stop; the game adds an ellipsis after every description")
        tags = TAG.findall(desc)
        if not 1 <= len(tags) <= 3:
            note(f"description_{lang}", f"{len(tags)} colour fragments, want 1 to 3")
        for code, fragment in tags:
            if not re.fullmatch(r"[0-9A-F]{6}FF", code):
                note(f"description_{lang}", f"colour {code} is not upper-case hex with alpha FF")
            if fragment != fragment.strip() or not fragment:
                note(f"description_{lang}", f"fragment \"{fragment}\" is empty or has spaces at its ends")

        hint = t.get(f"hint_{lang}", "")
        if sentences(hint) != 1:
            note(f"hint_{lang}", "is not exactly one sentence")
        if not hint.rstrip().endswith((".", "!", "?")):
            note(f"hint_{lang}", "does not end with a full stop")
        if ANY_TAG.search(hint):
            note(f"hint_{lang}", "holds colour markup")

    for field in ("description_ru", "hint_ru"):
        if not CYRILLIC.search(t.get(field, "")):
            note(field, "has no Cyrillic letters")


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "assets/content/titles.json"
    with open(path, encoding="utf-8") as f:
        catalogue = json.load(f)
    titles = catalogue["Titles"]
    out = []
    for t in titles:
        check_title(t, out)
    kinds = Counter(t.get("title_type") for t in titles)
    for kind in KINDS:
        if kinds[kind] < MIN_PER_KIND:
            out.append(f"catalogue: {kinds[kind]} titles of kind {kind}, want at least {MIN_PER_KIND}")
    if len(titles) < MIN_TITLES:
        out.append(f"catalogue: {len(titles)} titles, want at least {MIN_TITLES}")
    for names in ("name_en", "name_ru"):
        seen = Counter(t.get(names, "").casefold() for t in titles)
        for name, count in seen.items():
            if count > 1:
                out.append(f"catalogue: {names} \"{name}\" is used by {count} titles")
    for line in out:
        print(line)
    print(f"{len(titles)} titles ({', '.join(f'{k} {kinds[k]}' for k in KINDS)}), {len(out)} finding(s)")
    return 1 if out else 0


if __name__ == "__main__":
    sys.exit(main())

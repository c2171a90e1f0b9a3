#!/usr/bin/env python3
"""Writes the table of docs/levels.md from the shipped bundle and its templates.

For every entry of a bundle: the template, the mechanics it uses (found in the template, not
written by hand), its cars, the length of its hint routes, and how many cars crash when the
player draws naive straight lines (level_sim's rough model). It also checks the order rules
of the curve: every mechanic first appears alone (or with the mechanics it stands on), and no
car, spot or hint line lies under the play screen's top bar or bottom buttons.

    python3 tools/levels/level_table.py [--bundle 55C] [--check]

Without --check it rewrites the part of docs/levels.md between the table markers; with
--check it only reports and exits 1 when a rule is broken.
"""
import argparse
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import level_sim  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "..", "..", "assets")
DOC = os.path.join(HERE, "..", "..", "docs", "levels.md")
BEGIN, END = "<!-- table begin (tools/levels/level_table.py) -->", "<!-- table end -->"

# In teaching order. A mechanic may first appear with the ones it stands on.
MECHANICS = ["crossing", "timing", "holes", "push", "avoid", "pole", "poles-group", "coins", "keys",
             "auto", "enemy", "bulldozer", "challenge", "bonus"]
IMPLIES = {"timing": {"crossing"}, "bonus": {"coins"}, "bulldozer": {"push", "timing"}, "enemy": {"timing"},
           "auto": {"timing"}}
# A challenge is a harder level offered for coins: it combines what has been taught, and
# brings nothing new with it.
WITH_WHAT_WAS_TAUGHT = {"challenge"}
# Where the play screen's bars sit: a fraction of the board's height on screen, measured on
# the three aspect ratios the game is checked at (see docs/levels.md). Level-local z.
SAFE_Z = (-8.5, 8.0)
# Templates made before the bars were measured; they are reported, not failed (their players'
# progress points at them, and moving their cars would change puzzles already solved).
BEFORE_THE_BARS = {"Level_%03d" % i for i in range(1, 45)}


def load(bundle):
    with open(os.path.join(ASSETS, "LevelBundles", "LevelBundle_%s.json" % bundle)) as f:
        b = json.load(f)
    cache = {}
    entries = []
    for i, entry in enumerate(b["_levelNames"]):
        name = entry.split(".")[0] if not entry.startswith(".") else entry
        if name not in cache:
            with open(os.path.join(ASSETS, b["_levelRootPath"], name + ".json")) as f:
                cache[name] = json.load(f)
        entries.append((i, entry, name, cache[name]))
    return b, entries


def segments_cross(a, b, c, d):
    def orient(p, q, r):
        return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])
    o1, o2, o3, o4 = orient(a, b, c), orient(a, b, d), orient(c, d, a), orient(c, d, b)
    return o1 * o2 < 0 and o3 * o4 < 0


def lines_cross(p, q):
    """The lines intersect or run along each other (one car drives where the other did)."""
    if any(segments_cross(a, b, c, d) for a, b in zip(p, p[1:]) for c, d in zip(q, q[1:])):
        return True
    for s in range(0, int(level_sim.length(p) / 0.5) + 1):
        x, z = level_sim.at(p, s * 0.5)[0]
        if near_line(q, x, z, 0.3):
            return True
    return False


def near_line(pts, x, z, r):
    for a, b in zip(pts, pts[1:]):
        if level_sim._seg_dist(a, b, (x, z), (x, z)) < r:
            return True
    return False


def timed(d, lines):
    """Two moving cars pass the same place less than a few car lengths of travel apart: the
    player has to decide who goes first."""
    moving = [(c, l) for c, l in zip(d["cars"], lines) if l and len(l) > 1]
    for i in range(len(moving)):
        for j in range(i + 1, len(moving)):
            a, b = moving[i][1], moving[j][1]
            la, lb = level_sim.length(a), level_sim.length(b)
            sa = 0.0
            while sa <= la:
                pa, _ = level_sim.at(a, sa)
                sb = 0.0
                while sb <= lb:
                    pb, _ = level_sim.at(b, sb)
                    if math.dist(pa, pb) < 1.5 and abs(sa - sb) < 7.0:
                        return True
                    sb += 0.5
                sa += 0.5
    return False


def mechanics(d, entry):
    m = set()
    lines = level_sim.hint_lines(d)
    player = [l for c, l in zip(d["cars"], lines) if l and not c.get("_auto") and c.get("_bodyColor") != "Bulldozer"]
    if any(lines_cross(player[i], player[j]) for i in range(len(player)) for j in range(i + 1, len(player))):
        m.add("crossing")
    if timed(d, lines):
        m.add("timing")
    full = [g for g in d.get("ground", []) if g.get("scale", [12, 1, 24])[0] >= 12 and g.get("scale", [12, 1, 24])[2] >= 24]
    if not full:
        m.add("holes")
    pushers = [l for c, l in zip(d["cars"], lines) if l and (not c.get("_crashBlock", True)) and c.get("_bodyColor") != "Bulldozer"]
    for b in d.get("blocks", []):
        x, z = b["position"][0], b["position"][2]
        if any(near_line(l, x, z, 1.0) for l in pushers):
            m.add("push")
        else:
            m.add("avoid")
    for p in d.get("poles", []):
        m.add("poles-group" if p.get("_group", -1) >= 0 else "pole")
    for it in d.get("items", []):
        m.add("keys" if it.get("_type") == "Key" else "coins")
    for c in d["cars"]:
        if c.get("_enemy"):
            m.add("enemy")
        elif c.get("_auto"):
            m.add("auto")
        if c.get("_bodyColor") == "Bulldozer":
            m.add("bulldozer")
            m.discard("avoid")
    if ".challenge" in entry:
        m.add("challenge")
    if d.get("_type") == "Bonus":
        m.add("bonus")
        m.discard("timing")
    if "bulldozer" in m:
        # The bulldozer's line pushes the blocks out of the others' way.
        m.add("push")
    return m


def naive_crashes(d):
    lines, cut = level_sim.naive_lines(d)
    movers, _ = level_sim.simulate(d, lines)
    crashes = sum(1 for m in movers if m.player and not m.bulldozer and m.crashed is not None)
    return crashes, sum(cut)


def outside_safe_band(d):
    lo, hi = SAFE_Z
    bad = []
    for i, c in enumerate(d["cars"]):
        if c.get("_enemy"):
            continue
        h = level_sim.heading_of(c.get("rotationY", 0))
        for s in (-1.1, 1.1):
            z = c["position"][2] + h[1] * s
            if z < lo or z > hi:
                bad.append("car %d" % i)
                break
    for i, g in enumerate(d.get("goals", [])):
        if g["position"][2] - 1.5 < lo or g["position"][2] + 1.5 > hi:
            bad.append("goal %d" % i)
    for i, hl in enumerate(d.get("_hintLines", [])):
        if any(p[1] < lo or p[1] > hi for p in hl["points"]):
            bad.append("hint %d" % i)
    return bad


def difficulty(d, mech, crashes, hint_len):
    """A number to see the curve by: cars, mechanics, how much a straight guess fails, and how
    far the lines go. Not used by the game."""
    cars = sum(1 for c in d["cars"] if not c.get("_auto") and c.get("_bodyColor") != "Bulldozer")
    hard = len(mech - {"coins", "keys", "bonus", "challenge"})
    return round(cars * 1.0 + hard * 0.8 + crashes * 1.2 + hint_len / 25.0, 1)


def rows(bundle):
    b, entries = load(bundle)
    out = []
    for i, entry, name, d in entries:
        mech = mechanics(d, entry)
        lines = level_sim.hint_lines(d)
        hint_len = sum(level_sim.length(l) for c, l in zip(d["cars"], lines) if l and not c.get("_auto"))
        crashes, cut = naive_crashes(d)
        cars = len(d["cars"])
        kinds = []
        for c in d["cars"]:
            kinds.append("E" if c.get("_enemy") else "A" if c.get("_auto") else
                         "D" if c.get("_bodyColor") == "Bulldozer" else c["_bodyColor"][0])
        out.append({"entry": i, "name": name, "suffix": entry[len(name):], "mech": mech, "cars": cars,
                    "kinds": "".join(kinds), "hint": hint_len, "crashes": crashes, "cut": cut,
                    "players": sum(1 for k in kinds if k not in "EAD"), "diff": difficulty(d, mech, crashes, hint_len),
                    "unsafe": outside_safe_band(d), "template": d})
    return b, out


def check_order(table):
    """The first level of a mechanic holds it alone, with at most the mechanics it stands on
    (timing needs crossing lines); a challenge holds only what was taught before it."""
    problems = []
    seen = set()
    for r in table:
        new = {m for m in MECHANICS if m in r["mech"] and m not in seen}
        if new:
            lead = next((m for m in MECHANICS[::-1] if m in new), None)
            allowed = {lead} | IMPLIES.get(lead, set())
            extra = new - allowed if lead in WITH_WHAT_WAS_TAUGHT else r["mech"] - allowed
            if extra:
                problems.append("entry %d (%s): %s first appears with %s" % (
                    r["entry"] + 1, r["name"], ", ".join(sorted(new)), ", ".join(sorted(extra))))
        seen |= r["mech"]
    missing = [m for m in MECHANICS if m not in seen]
    if missing:
        problems.append("never used: " + ", ".join(missing))
    return problems


def markdown(b, table):
    loop = b.get("_loopBegin", 0)
    lines = ["| entry | template | mechanics | cars | hint route | straight lines crash | difficulty |",
             "|---:|---|---|---|---:|---|---:|"]
    for r in table:
        mech = ", ".join(m for m in MECHANICS if m in r["mech"]) or "—"
        crash = "%d of %d" % (r["crashes"], r["players"])
        if r["cut"]:
            crash += " (+%d cut by a hole)" % r["cut"]
        mark = " ↻" if r["entry"] == loop else ""
        lines.append("| %d%s | %s%s | %s | %d (%s) | %.1f | %s | %.1f |" % (
            r["entry"] + 1, mark, r["name"], r["suffix"], mech, r["cars"], r["kinds"], r["hint"], crash, r["diff"]))
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bundle", default="55C")
    ap.add_argument("--check", action="store_true")
    args = ap.parse_args()
    b, table = rows(args.bundle)
    problems = check_order(table)
    older = sorted({r["name"] for r in table if r["unsafe"] and r["name"] in BEFORE_THE_BARS})
    for r in table:
        if r["unsafe"] and r["name"] not in BEFORE_THE_BARS:
            problems.append("entry %d (%s): under the play screen's bars: %s" % (r["entry"] + 1, r["name"], ", ".join(r["unsafe"])))
    if older:
        print("  note: %d older templates reach under the bars: %s" % (len(older), ", ".join(older)))
    distinct = len({r["name"] for r in table[:b.get("_loopBegin", 0)]})
    print("%d entries, %d distinct templates before the looped tail (from entry %d)" % (
        len(table), distinct, b.get("_loopBegin", 0) + 1))
    for p in problems:
        print("  " + p)
    if args.check:
        return 1 if problems else 0
    with open(DOC) as f:
        text = f.read()
    start, stop = text.index(BEGIN) + len(BEGIN), text.index(END)
    text = text[:start] + "\n" + markdown(b, table) + "\n" + text[stop:]
    with open(DOC, "w") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())

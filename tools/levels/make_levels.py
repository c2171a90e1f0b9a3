#!/usr/bin/env python3
"""Writes the shipped level templates (assets/Levels/Main/Level_NNN.json) and the default
bundle (assets/LevelBundles/LevelBundle_55C.json). Run from anywhere; the output is committed.

Every level is written as a few lines of Python below: ground pieces, cars, goals, obstacles,
pick-ups and the hint lines that clear it (one per car, starting at the car, ending on its
goal). `bayline levels validate --bundle 55C` checks that every hint clears its level.

Playing area: x from -6 to 6, z from -12 to 12 (the camera frames at least that); cars face +z
unless turned; a car is about 1.1 x 2.2, a parking spot 2 x 3.
"""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
COLOR = {"Red": [1, 0, 0, 1], "Blue": [0.149, 0.149, 1, 1], "Green": [0, 1, 0, 1],
         "Yellow": [1, 0.92156863, 0.015686275, 1], "Bulldozer": [1, 0.95, 0.8, 1]}

FULL = [{"position": [0, -0.5, 0], "scale": [12, 1, 24]}]


def slab(x, z, w, d, r=1.0):
    return {"position": [x, -0.5, z], "scale": [w, 1, d], "topLeftRounding": r, "topRightRounding": r,
            "bottomLeftRounding": r, "bottomRightRounding": r}


class L:
    def __init__(self, ground=None, bonus=False, ads=True):
        self.d = {"_type": "Bonus" if bonus else "Normal", "_isAutoSetImmersiveAds": ads,
                  "ground": ground or FULL, "cars": [], "goals": [], "blocks": [], "poles": [], "items": [],
                  "_hintLines": []}

    def car(self, x, z, color, path, rot=0, goal=True, goal_rot=0, **flags):
        """A car at (x, z) with its hint line through `path` (its last point is its goal)."""
        c = {"position": [x, 0, z], "rotationY": rot, "_bodyColor": color}
        for k, v in flags.items():
            c["_" + k if not k.startswith("_") else k] = v
        self.d["cars"].append(c)
        if goal and color != "Bulldozer":
            gx, gz = path[-1]
            self.d["goals"].append({"position": [gx, 0, gz], "rotationY": goal_rot, "_color": color})
        line_color = [0.8, 0.8, 0.8, 1] if flags.get("auto") else COLOR[color]
        if path:
            self.d["_hintLines"].append({"color": line_color, "points": [[x, z]] + [list(p) for p in path]})
        return self

    def block(self, x, z, w=1.0, d=1.0, mass=2.0, rot=0):
        self.d["blocks"].append({"position": [x, 0.5, z], "rotationY": rot, "size": [w, 1, d], "mass": mass})
        return self

    def pole(self, x, z, group=-1):
        self.d["poles"].append({"position": [x, 0, z], "_group": group})
        return self

    def coin(self, x, z):
        self.d["items"].append({"_type": "Coin", "position": [x, 0.5, z]})
        return self

    def key(self, x, z):
        self.d["items"].append({"_type": "Key", "position": [x, 0.5, z]})
        return self

    def coins_along(self, pts, every=2.0):
        """Coins on a polyline, `every` units apart (bonus levels)."""
        for (ax, az), (bx, bz) in zip(pts, pts[1:]):
            n = max(1, int((((bx - ax) ** 2 + (bz - az) ** 2) ** 0.5) / every))
            for i in range(n):
                t = i / n
                self.coin(round(ax + (bx - ax) * t, 2), round(az + (bz - az) * t, 2))
        return self


levels = []


def add(level):
    levels.append(level.d)


# --- Introduction: one car, then two, then two that cross -----------------------------------
add(L().car(0, -9, "Red", [(0, 8)]))
add(L().car(-3, -9, "Red", [(-3, -2), (3, 2), (3, 8)]))
add(L().car(-3, -9, "Red", [(-3, 8)]).car(3, -9, "Blue", [(3, 8)]))
add(L().car(-3, -9, "Red", [(-3, -3), (3, 3), (3, 8)]).car(3, -9, "Blue", [(3, -7), (-3, -5), (-3, 8)])
    .key(3, 5))
add(L().car(-4, -9, "Red", [(-4, 5), (4, 5), (4, 9)]).car(4, -9, "Blue", [(4, -1), (-2, -1), (-2, 2)]))

# --- Detours around ground you cannot draw on -----------------------------------------------
HOLE_MID = [slab(0, -8, 12, 8), slab(0, 8, 12, 8), slab(-4, 0, 4, 8.5, 0)]
add(L(HOLE_MID).car(3, -10, "Red", [(3, -6), (-4, -5), (-4, 5), (3, 6), (3, 9)]))
HOLE_LEFT = [slab(0, -8, 12, 8), slab(0, 8, 12, 8), slab(4, 0, 4, 8.5, 0)]
add(L(HOLE_LEFT).car(-3, -10, "Red", [(-3, -6), (4, -5), (4, 5), (-3, 6), (-3, 9)]).coin(4, 0))
TWO_BRIDGES = [slab(0, -8, 12, 8), slab(0, 8, 12, 8), slab(-4.5, 0, 3, 8.5, 0), slab(4.5, 0, 3, 8.5, 0)]
add(L(TWO_BRIDGES).car(-2, -10, "Red", [(-4.5, -5), (-4.5, 5), (-2.5, 8)])
    .car(2, -10, "Blue", [(4.5, -5), (4.5, 5), (2.5, 8)]))
RING = [slab(0, -9, 12, 6), slab(0, 9, 12, 6), slab(-4.5, 0, 3, 12.5, 0), slab(4.5, 0, 3, 12.5, 0)]
add(L(RING).car(-4.5, -10, "Red", [(-4.5, 6), (0, 9)]).car(4.5, -10, "Blue", [(4.5, -7), (-2, -8)], goal_rot=0)
    .key(-4.5, 0))

# --- Timing two crossing cars ----------------------------------------------------------------
add(L().car(-4, -9, "Red", [(-4, -5), (4, 3), (4, 8)]).car(4, -9, "Blue", [(4, -8), (-4, -6.5), (-4, 8)]))
add(L().car(0, -9, "Red", [(0, 8)]).car(-5, 0, "Blue", [(-5, 3), (4, 3), (4, 9)], rot=0))
SWAP_RED = [(-4, -6), (4, -2), (4, 9)]
SWAP_BLUE = [(-4, -8), (-4, 9)]
add(L().car(-4, -9, "Red", SWAP_RED).car(4, -9, "Blue", SWAP_BLUE).coin(0, -8.5).coin(0, -4))

# --- Pushable blocks -------------------------------------------------------------------------
add(L().car(0, -9, "Red", [(0, 8)], crashBlock=False).block(0.6, 0, 1, 1, 1.0))
add(L().car(-3, -9, "Red", [(-3, -4), (3, -2), (3, 8)]).block(-3, 2, 2, 1).block(0, 0, 1, 1))
add(L().car(-3, -9, "Red", [(-3, 8)], crashBlock=False).car(3, -9, "Blue", [(3, 8)])
    .block(-2.4, 0, 1, 1, 1.0).block(5, 0, 1, 1))
add(L().car(0, -10, "Red", [(0, -4), (-4, 0), (-4, 6), (0, 9)]).block(0, 2, 4, 1).block(3, 2, 1, 1).coin(-4, 2))

# --- Single and grouped poles ----------------------------------------------------------------
add(L().car(0, -9, "Red", [(0, 8)]).pole(0, 0))
add(L().car(-3, -9, "Red", [(-3, 8)]).car(3, -9, "Blue", [(3, 8)]).pole(-3, -4.5).pole(3, 0))
add(L().car(-2, -9, "Red", [(-2, 8)]).car(2, -9, "Blue", [(2, 8)]).pole(-2, 0, 0).pole(0, 0, 0).pole(2, 0, 0))
add(L().car(-4, -9, "Red", SWAP_RED).car(4, -9, "Blue", SWAP_BLUE).pole(0, -4).key(-4, 6))
add(L().car(-3, -10, "Red", [(-3, 9)]).car(0, -10, "Green", [(0, 9)]).car(3, -10, "Blue", [(3, 9)])
    .pole(-3, 0, 1).pole(0, 0, 1).pole(3, 0, 1).coin(0, 4))

# --- Coins and keys --------------------------------------------------------------------------
add(L().car(0, -9, "Red", [(0, -4), (-4, 0), (0, 4), (0, 8)]).coin(-2, -2).coin(-4, 0).coin(-2, 2).key(0, 4))
add(L().car(-4, -9, "Red", [(-4, 8)]).car(4, -9, "Blue", [(4, 8)]).coin(-4, -3).coin(-4, 2).coin(4, -3)
    .key(4, 2))

# --- Automatic cars that park ----------------------------------------------------------------
add(L().car(-3, -9, "Green", [(-3, 8)], auto=True).car(3, -9, "Red", [(3, 8)]))
add(L().car(-4, -9, "Green", SWAP_RED, auto=True).car(4, -9, "Red", SWAP_BLUE))
add(L().car(0, -6, "Green", [(0, 9)], auto=True).car(-4, -10, "Red", [(-4, -9), (4, -8), (4, 9)]).key(4, 5))

# --- Enemy cars to avoid ---------------------------------------------------------------------
add(L().car(-5, 0, "Yellow", [(5, 0)], rot=90, goal=False, auto=True, enemy=True).car(0, -9, "Red", [(0, -6), (-2, -4), (-2, 8)]))
add(L().car(5, 2, "Yellow", [(-5.5, 2)], rot=270, goal=False, auto=True, enemy=True)
    .car(-3, -9, "Red", [(-2, -5), (-2, 8)]).car(3, -9, "Blue", [(3, -7), (3, 8)]))

# --- Combined --------------------------------------------------------------------------------
add(L(HOLE_MID).car(3, -10, "Red", [(3, -6), (-4, -5), (-4, 5), (3, 6), (3, 9)]).pole(-4, 0).coin(-4, -2))
add(L().car(-4, -9, "Red", SWAP_RED).car(4, -9, "Blue", SWAP_BLUE).block(0, 6, 1, 1).pole(4, 4).key(0, -4))
add(L(TWO_BRIDGES).car(-2, -10, "Red", [(-4.5, -5), (-4.5, 5), (-2.5, 8)])
    .car(2, -10, "Blue", [(4.5, -5), (4.5, 5), (2.5, 8)]).pole(-4.5, 0, 0).pole(4.5, 0, 0).coin(4.5, -2))
add(L().car(-3, -9, "Green", [(-3, 8)], auto=True).car(3, -9, "Red", [(3, -3), (0, 0), (0, 8)])
    .block(1.5, 4, 1, 1).coin(0, 2))
add(L().car(-5, -2, "Yellow", [(5.5, -2)], rot=90, goal=False, auto=True, enemy=True)
    .car(-3, -10, "Red", [(-3, -7), (-3, 9)]).car(3, -6, "Blue", [(3, 9)]).pole(0, 4).key(3, 5))
add(L(RING).car(-4.5, -10, "Red", [(-4.5, 6), (-1, 9)]).car(4.5, -10, "Blue", [(4.5, 9)])
    .car(0, -10, "Green", [(1.5, -7.5)]).pole(4.5, 0))
add(L().car(-3.5, -10, "Red", [(-3.5, 9)]).car(0, -10, "Blue", [(0, 9)]).car(3, -10, "Green", [(3, 9)])
    .car(-5, 3, "Yellow", [(5.6, 3)], rot=90, goal=False, auto=True, enemy=True))
add(L().car(-4, -9, "Red", SWAP_RED).car(4, -9, "Blue", SWAP_BLUE)
    .car(0, -4, "Green", [(0, 9)], auto=True).coin(0, -8.5).key(-4, 7))
add(L(HOLE_MID).car(-4, -10, "Red", [(-4, 9)]).car(3, -10, "Blue", [(3, -6), (-4, -5), (-4, 5), (3, 6), (3, 9)])
    .coin(-4, 0))
add(L().car(0, -10, "Red", [(0, 9)], crashBlock=False).car(-4, -10, "Blue", [(-4, 9)])
    .block(0.6, -2, 1, 1, 1.0).block(0.6, 3, 1, 1, 1.0).pole(-4, 0).coin(0, -4))
add(L().car(-4, -9, "Red", SWAP_RED).car(4, -9, "Blue", SWAP_BLUE).pole(-4, 3).pole(4, 5).coin(4, 2))
add(L().car(-3, -10, "Red", [(-3, 9)]).car(3, -10, "Blue", [(3, 9)]).car(0, 5, "Green", [(0, 8)], auto=True)
    .pole(-3, 0, 2).pole(3, 0, 2).key(-3, 4).coin(3, 4))

# --- Bonus levels: full of coins -------------------------------------------------------------
BONUS = [
    [(0, -9), (0, 8)],
    [(-4, -9), (-4, 0), (4, 0), (4, 8)],
    [(0, -9), (-4, -4), (4, 4), (0, 8)],
    [(-4, -9), (-4, 8)],
]
bonus_names = []
for path in BONUS:
    l = L(bonus=True).car(path[0][0], path[0][1], "Red", path[1:])
    l.coins_along([(path[0][0], path[0][1] + 2.5)] + path[1:-1] + [(path[-1][0], path[-1][1] - 2)], 1.5)
    # A few more coins beside the line: they are for the next try.
    for x in (-5, 5):
        for z in (-6, 0, 6):
            l.coin(x, z)
    add(l)

os.makedirs(os.path.join(ROOT, "Levels", "Main"), exist_ok=True)
os.makedirs(os.path.join(ROOT, "LevelBundles"), exist_ok=True)
names = []
for i, d in enumerate(levels):
    name = "Level_%03d" % (i + 1)
    names.append(name)
    for k in ("blocks", "poles", "items"):
        if not d[k]:
            del d[k]
    with open(os.path.join(ROOT, "Levels", "Main", name + ".json"), "w") as f:
        f.write(json.dumps(d, indent=1) + "\n")

# Play order: the introduction, then each mechanic, bonus levels every few levels, two
# challenges (a later level offered early), and a long looped tail past the introduction.
normal = [n for n, d in zip(names, levels) if d["_type"] == "Normal"]
bonus = [n for n, d in zip(names, levels) if d["_type"] == "Bonus"]
order = []
for i, n in enumerate(normal):
    order.append(n)
    if i in (9, 19, 29, 35):
        order.append(bonus[[9, 19, 29, 35].index(i)])
    if i == 12:
        order.append(normal[-4] + ".challenge")
    if i == 24:
        order.append(normal[-2] + ".challenge")
bundle = {"_levelRootPath": "Levels/Main", "_levelNames": order, "_backgroundSwitchInterval": 5,
          "_loopBegin": 5, "_challengePriceFactor": 10}
with open(os.path.join(ROOT, "LevelBundles", "LevelBundle_55C.json"), "w") as f:
    f.write(json.dumps(bundle, indent=1) + "\n")
print("%d templates, %d entries" % (len(names), len(order)))


def _at(pts, s):
    for (ax, az), (bx, bz) in zip(pts, pts[1:]):
        d = ((bx - ax) ** 2 + (bz - az) ** 2) ** 0.5
        if s <= d and d > 0:
            t = s / d
            return ax + (bx - ax) * t, az + (bz - az) * t
        s -= d
    return pts[-1]


def check_timing(clearance=2.7):
    """Cars drive at one speed from one start: report pairs that come closer than `clearance`
    (a car is about 1.1 x 2.2). A rough screen before the real test, the validator."""
    for name, d in zip(names, levels):
        paths = []
        for c in d["cars"]:
            x, z = c["position"][0], c["position"][2]
            line = next((h["points"] for h in d["_hintLines"] if h["points"][0] == [x, z]), [[x, z]])
            paths.append([tuple(p) for p in line])
        longest = max(sum(((b[0] - a[0]) ** 2 + (b[1] - a[1]) ** 2) ** 0.5 for a, b in zip(p, p[1:])) for p in paths)
        for i in range(len(paths)):
            for j in range(i + 1, len(paths)):
                worst, at = 99, 0
                s = 0.0
                while s <= longest + 0.1:
                    (ax, az), (bx, bz) = _at(paths[i], s), _at(paths[j], s)
                    dist = ((ax - bx) ** 2 + (az - bz) ** 2) ** 0.5
                    if dist < worst:
                        worst, at = dist, s
                    s += 0.1
                if worst < clearance:
                    print("%s: cars %d and %d come %.2f apart after %.1f units" % (name, i, j, worst, at))


check_timing()

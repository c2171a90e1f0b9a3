#!/usr/bin/env python3
"""Writes the shipped level templates (assets/Levels/Main/Level_NNN.json), the default
bundle (assets/LevelBundles/LevelBundle_55C.json) and the second bundle of the level-curve
A/B test (LevelBundle_Brisk.json). Run from anywhere; the output is committed.

Every level is written as a few lines of Python below: ground pieces, cars, goals, obstacles,
pick-ups and the hint lines that clear it (one per car, starting at the car, ending on its
goal). `bayline levels validate --bundle 55C` checks that every hint clears its level. The newer
levels search their free numbers, asking the built game (build/release/bayline, or $BAYLINE)
to clear each choice; without a build they trust the rough model alone, so regenerate with
the game built.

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
# The first coins lie on the bent line and the first key on a straight one, each alone in its
# level; the first crossing comes without a pick-up.
add(L().car(-3, -9, "Red", [(-3, -2), (3, 2), (3, 8)]).coin(-3, -5).coin(0, 0).coin(3, 5))
add(L().car(-3, -9, "Red", [(-3, 8)]).car(3, -9, "Blue", [(3, 8)]).key(3, 2))
add(L().car(-3, -9, "Red", [(-3, -3), (3, 3), (3, 8)]).car(3, -9, "Blue", [(3, -7), (-3, -5), (-3, 8)]))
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

# --- From here on: levels that keep clear of the play screen's bars ---------------------------
# Cars start at z = -7 or above and spots end at z = 6 or below (the top bar and the bottom
# buttons cover the board's ends on every screen shape, docs/levels.md). Where a level has many
# possible line sets, `solve` tries them in order and keeps the first that level_sim finds
# clear with room to spare (and, for a puzzle, one whose naive straight lines fail); the
# validator then clears it with the game's physics.
import itertools  # noqa: E402
import sys  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import level_sim  # noqa: E402

NEW_FROM = len(levels)
FAILED = []
LOW, HIGH = -7.0, 6.0
HEIGHTS = [-5.5, -4.5, -3.5, -2.5, -1.5, -0.5, 0.5, 1.5, 2.5]


def on_ground_line(d, pts, margin=0.6):
    for s10 in range(0, int(level_sim.length(pts) * 4) + 1):
        x, z = level_sim.at(pts, s10 / 4.0)[0]
        # Around the point, not inside one slab: the ground is a union of slabs.
        for dx, dz in ((0, 0), (margin, 0), (-margin, 0), (0, margin), (0, -margin)):
            if not level_sim.on_ground(d, x + dx, z + dz):
                return False
    return True


def clears(d, gap=0.0):
    lines = level_sim.hint_lines(d)
    for c, l in zip(d["cars"], lines):
        if l and not c.get("_enemy") and not on_ground_line(d, l):
            return False
    movers, smallest = level_sim.simulate(d, lines, stop_on_crash=True, step=0.2)
    return not any(m.crashed for m in movers) and smallest >= gap


def naive_fails(d):
    lines, cut = level_sim.naive_lines(d)
    movers, _ = level_sim.simulate(d, lines, stop_on_crash=True, step=0.2)
    return any(cut) or any(m.crashed for m in movers if m.player and not m.bulldozer)


BAYLINE = os.environ.get("BAYLINE", os.path.join(ROOT, "..", "build", "release", "bayline"))


def game_clears(d):
    """The game's own verdict: `bayline levels validate` on the template."""
    import subprocess
    import tempfile
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
        f.write(json.dumps(d))
    try:
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", BAYLINE_LOG="error")
        return subprocess.run([BAYLINE, "levels", "validate", f.name], env=env, capture_output=True).returncode == 0
    finally:
        os.unlink(f.name)


def solve(name, make, options, puzzle=True, gap=0.0, tries=30):
    """The first option set that the rough model finds clear (and, for a puzzle, whose
    straight lines fail) and that the game then clears too."""
    tried = 0
    for combo in itertools.product(*options):
        level = make(*combo)
        if clears(level.d, gap) and (not puzzle or naive_fails(level.d)):
            if not os.path.exists(BAYLINE) or game_clears(level.d):
                return level
            tried += 1
            if tried >= tries:
                break
    FAILED.append("%s: no line set in the options clears it" % name)
    return make(*next(itertools.product(*options)))


def check(name, level):
    """A hand-made level: the game must clear it."""
    if os.path.exists(BAYLINE) and not game_clears(level.d):
        FAILED.append("%s: the game does not clear its hint lines" % name)
    return level


def elbow(x0, x1, h, z1=HIGH):
    """Up to height h, across to the spot's column, up into the spot."""
    return [(x0, h), (x1, h), (x1, z1)]


def ground_without(*holes):
    """The full board less the rectangles (x0, z0, x1, z1), as slabs: the board is cut into
    rows at the holes' edges and every row into its runs of ground."""
    zs = sorted({-12.0, 12.0} | {h[1] for h in holes} | {h[3] for h in holes})
    slabs = []
    for z0, z1 in zip(zs, zs[1:]):
        xs = [-6.0]
        cuts = sorted((h[0], h[2]) for h in holes if h[1] <= z0 and h[3] >= z1)
        runs, x = [], -6.0
        for a, b in cuts:
            if a > x:
                runs.append((x, a))
            x = max(x, b)
        if x < 6.0:
            runs.append((x, 6.0))
        for a, b in runs:
            s = slab((a + b) / 2, (z0 + z1) / 2, b - a, z1 - z0, 0)
            # Only the board's own corners are rounded.
            s["bottomLeftRounding"] = 1.0 if (a, z0) == (-6.0, -12.0) else 0.0
            s["bottomRightRounding"] = 1.0 if (b, z0) == (6.0, -12.0) else 0.0
            s["topLeftRounding"] = 1.0 if (a, z1) == (-6.0, 12.0) else 0.0
            s["topRightRounding"] = 1.0 if (b, z1) == (6.0, 12.0) else 0.0
            slabs.append(s)
        del xs
    return slabs


def cross(name, starts, goals, colors, extra=None, heights=HEIGHTS, ground=None, flags=None, route=None):
    """Cars in a row at the bottom, spots in a row at the top in another order: each line goes
    up, across at its own height and up into its spot, and the heights are what is solved.
    `heights` may be one list for every car or a list per car; `route(i, x0, x1, h)` may
    replace the elbow of car i (returning None keeps it)."""
    per_car = heights if heights and isinstance(heights[0], list) else [heights] * len(starts)

    def make(*hs):
        l = L(ground)
        for i, (x0, x1, c, h) in enumerate(zip(starts, goals, colors, hs)):
            path = (route(i, x0, x1, h) if route else None) or elbow(x0, x1, h)
            l.car(x0, LOW, c, path, **((flags or {}).get(i, {})))
        if extra:
            extra(l)
        return l
    return solve(name, make, per_car)


new = {}


def maybe(key, build):
    """A level that joins the set only when the game clears it (the options may all fail)."""
    before = len(FAILED)
    level = build()
    if len(FAILED) == before and check(key, level) is level and len(FAILED) == before:
        new[key] = level
        add(level)
    else:
        del FAILED[before:]
        print("left out: %s (its lines do not clear it)" % key)


def put(key, level):
    new[key] = check(key, level)
    add(level)


# Crossing and timing, more cars.
put("x3a", cross("x3a", [-4, 0, 4], [4, -4, 0], ["Red", "Blue", "Green"]))
put("x3b", cross("x3b", [-4, 0, 4], [0, 4, -4], ["Red", "Blue", "Green"]))
put("x4a", cross("x4a", [-4.5, -1.5, 1.5, 4.5], [1.5, 4.5, -4.5, -1.5], ["Red", "Blue", "Green", "Yellow"]))
ROW4 = [-4.5, -1.5, 1.5, 4.5]
put("x4b", cross("x4b", ROW4, [1.5, 4.5, -1.5, -4.5], ["Red", "Blue", "Green", "Yellow"]))
put("x4c", cross("x4c", ROW4, [-1.5, 4.5, -4.5, 1.5], ["Yellow", "Green", "Blue", "Red"]))
put("x4d", cross("x4d", ROW4, [-1.5, 1.5, 4.5, -4.5], ["Blue", "Red", "Yellow", "Green"]))
put("x3d", cross("x3d", [-4.5, 0, 4.5], [0, 4.5, -4.5], ["Green", "Red", "Blue"]))
put("x3e", cross("x3e", [-5, -1, 3], [3, -5, -1], ["Yellow", "Blue", "Red"]))
put("x3f", cross("x3f", [-3, 1, 5], [5, -3, 1], ["Red", "Green", "Yellow"]))
put("x2a", cross("x2a", [-4, 2], [2, -4], ["Blue", "Red"]))
put("x2b", cross("x2b", [-2, 4], [4, -2], ["Green", "Yellow"]))
put("x3c", cross("x3c", [-4, -1, 3], [3, 0, -4], ["Blue", "Yellow", "Red"]))

# A rest: one car, a long way round, coins on it.
put("rest1", L().car(4, LOW, "Blue", [(4, -3), (-4, -3), (-4, 3), (0, 3), (0, HIGH)])
    .coin(0, -3).coin(-4, 0).coin(-2, 3))

# Holes and detours.
put("h1", L(ground_without((-2.5, -3, 2.5, 2))).car(0, LOW, "Red", [(0, -4.5), (-4, -4), (-4, 3.5), (0, 3.5), (0, HIGH)]))
put("h2", L(ground_without((-6, -2, -1, 1), (1, -2, 6, 1))).car(-4, LOW, "Red", [(-4, -3.5), (0, -3), (0, 2.5), (4, 3), (4, HIGH)]))
put("h3", solve("h3", lambda h: L(ground_without((-6, -1.5, -2.5, 1.5), (2.5, -1.5, 6, 1.5)))
                .car(-4, LOW, "Red", [(-4, -4), (-1.3, -3), (-1.3, 3), (-4, 4), (-4, HIGH)])
                .car(4, LOW, "Blue", [(4, h), (1.3, h + 1), (1.3, 3), (4, 4), (4, HIGH)]),
                [[-4.0, -4.5, -5.0, -5.5, -6.0]], puzzle=True))
put("h4", L(ground_without((-3, -4, 6, -1.5), (-6, 1.5, 3, 4))).car(4.5, LOW, "Green",
    [(4.5, -6), (-4.5, -5.5), (-4.5, 0), (4.5, 0.5), (4.5, HIGH)]))

# Blocks to push and to avoid.
put("k1", L().car(0, LOW, "Red", [(0, HIGH)], crashBlock=False).block(0.3, -2, 1, 1, 1.0).block(-0.3, 2, 1, 1, 1.0))
put("k2", L().car(-4, LOW, "Blue", [(-4, -4), (0, -2.5), (0, 1), (4, 2.5), (4, HIGH)])
    .block(-4, -0.5, 2.5, 1).block(3, -2.5, 1, 1).block(-1.5, 4, 1, 1).block(4, -0.5, 1.5, 1))
put("k3", L().car(-3, LOW, "Red", [(-3, HIGH)], crashBlock=False).car(3, LOW, "Blue", [(3, -3), (1, -1), (1, 2), (3, 3), (3, HIGH)])
    .block(-3.3, -1, 1, 1, 1.0).block(3, 0, 2, 1))

# Bulldozers: they have no spot; their line shoves the blocks out of the others' way.
put("d1", L().car(-2, LOW, "Red", [(-2, HIGH)])
    .car(1.5, 1, "Bulldozer", [(-4.5, 1)], rot=270, crashBlock=False, mass=4)
    .block(-2, 1, 1.2, 1.2))
maybe("d2", lambda: L().car(-3, LOW, "Red", [(-3, HIGH)]).car(3, LOW, "Blue", [(3, HIGH)])
    .car(0, -3, "Bulldozer", [(0, 1), (-3, 4), (-5.2, 4.5)], crashBlock=False, mass=4)
    .block(-3, 4, 1.2, 1.2))

put("h5", cross("h5", [-4, 4], [4, -4], ["Red", "Blue"], ground=ground_without((-2.5, -3, 2.5, 2.5)),
                heights=[[-5.5, -5, -4.5, -4], [3.6, 3.9]]))
TWO_GAPS = ground_without((-6, -1.5, -3.5, 1.5), (-1, -1.5, 1, 1.5), (3.5, -1.5, 6, 1.5))
put("h6", cross("h6", [-4.5, 4.5], [4.5, -4.5], ["Red", "Blue"], ground=TWO_GAPS, heights=[[2.5, 3.2, 3.9], [2.5, 3.2, 3.9]],
                route=lambda i, x0, x1, h: [(x0, -4), (-2.25 if i == 0 else 2.25, -2.5), (-2.25 if i == 0 else 2.25, 2.2),
                                            (x0 * 0.5, h), (x1, h), (x1, HIGH)]))
ONE_GAP = ground_without((-6, -1.5, -1.6, 1.5), (1.6, -1.5, 6, 1.5))
maybe("h7", lambda: cross("h7", [-4, 4], [4, -4], ["Green", "Red"], ground=ONE_GAP, heights=[[-6, -5, -4, -3.5], [-6.5, -5.5, -4.5]],
                route=lambda i, x0, x1, h: [(x0, h), (0, -2.6), (0, 2.6), (x1, 3.6), (x1, HIGH)]))

# Blocks with more cars.
maybe("k4", lambda: solve("k4", lambda h: L().car(-3, LOW, "Red", [(-3, HIGH)], crashBlock=False)
                .car(3, LOW, "Blue", elbow(3, -0.5, h) + [], )
                .block(-3.3, -3, 1, 1, 1.0).block(-2.7, 1, 1, 1, 1.0).block(1.5, -1, 1, 3), [[-5.5, -5, 2, 2.5, 3]]))
maybe("k5", lambda: cross("k5", [-4, 4], [4, -4], ["Yellow", "Red"], heights=[[-4.5, -4, 3, 3.5], [-4.5, -4, 3, 3.5]],
                route=lambda i, x0, x1, h: [(x0, -5.5), (-1 if i == 0 else 1, -2), (-1 if i == 0 else 1, 0.5),
                                            (x0 * 0.5, h) if h > 0 else (x0, -4.5), (x1, max(h, 2.5)), (x1, HIGH)] if h > 0 else None,
                extra=lambda l: l.block(-3.75, -0.75, 4.5, 1).block(3.75, -0.75, 4.5, 1)))
put("k6", L(ground_without((-6, 2, -3, 4.5))).car(-3, LOW, "Red", [(-3, -1), (-1.5, 0.5), (-1.5, HIGH)], crashBlock=False)
    .block(-1.5, 1.2, 1, 1, 1.0).coin(-1.5, 3))

# Poles with more cars.
maybe("p1", lambda: cross("p1", [-3, 3], [3, -3], ["Red", "Blue"], heights=[[-5.5, -4.5, -3.5, -2.5, -1.5], [-0.5, 0.5, 1.5, 2.5]],
                extra=lambda l: l.pole(-3, -1).pole(3, -1)))
put("p2", L().car(-3.5, LOW, "Red", [(-3.5, HIGH)]).car(0, LOW, "Green", [(0, HIGH)]).car(3.5, LOW, "Blue", [(3.5, HIGH)])
    .pole(-3.5, -1, 3).pole(0, -1, 3).pole(3.5, -1, 3).pole(-1.75, 2.5).pole(1.75, 2.5))
maybe("p3", lambda: cross("p3", [-4, 0, 4], [4, -4, 0], ["Red", "Blue", "Green"], extra=lambda l: l.pole(-4, -4.5, 4).pole(0, -4.5, 4).pole(4, -4.5, 4)))
maybe("p4", lambda: cross("p4", [-4, 4], [4, -4], ["Blue", "Yellow"], ground=ONE_GAP, heights=[[-6, -5, -4, -3.5], [-6.5, -5.5, -4.5]],
                route=lambda i, x0, x1, h: [(x0, h), (0, -2.6), (0, 2.6), (x1, 3.6), (x1, HIGH)],
                extra=lambda l: l.pole(0, 0, 5)))

# Pick-ups on longer lines.
put("c1", L().car(-4, LOW, "Yellow", [(-4, -3), (4, -1), (4, 2), (-1, 3.5), (-1, HIGH)]).coin(0, -2).coin(4, 0.5).key(1.5, 2.8))
put("c2", cross("c2", [-3.5, 3.5], [3.5, -3.5], ["Red", "Green"], extra=lambda l: l.key(-3.5, -4.5).coin(3.5, -4.5).coin(0, 4)))

# Automatic cars in the way.
put("a1", L().car(-5, -2, "Green", [(3.5, -2), (4.2, -1), (4.2, HIGH)], rot=90, auto=True)
    .car(-1, LOW, "Red", [(-1, -5.8), (-2.6, -4.5), (-2.6, 1.5), (-1, 3), (-1, HIGH)]))
maybe("a2", lambda: solve("a2", lambda h: L().car(4.8, -4, "Green", [(-3.8, -4), (-4.5, -3), (-4.5, HIGH)], rot=270, auto=True)
                .car(-5, 1, "Yellow", [(3, 1), (4, 2.5), (4, HIGH)], rot=90, auto=True)
                .car(0, LOW, "Red", [(0, h), (0.8, h + 1.5), (0, h + 3), (0, HIGH)]), [[-6, -5.5, -5, -4.5, -1.5, -1, -0.5]]))
put("a3", cross("a3", [-4, 4], [4, -4], ["Red", "Blue"], heights=[[-5.5, -4.5, 2, 3], [-5.5, -4.5, 2, 3]],
                extra=lambda l: l.car(0, -1, "Green", [(0, HIGH)], auto=True)))

# Enemy cars crossing.
maybe("e1", lambda: cross("e1", [-3, 3], [-3, 3], ["Red", "Blue"], heights=[[0], [0]],
                route=lambda i, x0, x1, h: [(x0, -5.5), (x0 + (1.4 if i == 0 else -1.4), -4), (x0, -2.5), (x0, HIGH)] if i == 0 else None,
                extra=lambda l: l.car(-5, 0, "Yellow", [(5.5, 0)], rot=90, goal=False, auto=True, enemy=True)))
maybe("e2", lambda: solve("e2", lambda ha, hb: L().car(-5, -2.5, "Yellow", [(5.5, -2.5)], rot=90, goal=False, auto=True, enemy=True)
                .car(5, 2.5, "Yellow", [(-5.5, 2.5)], rot=270, goal=False, auto=True, enemy=True)
                .car(-2, LOW, "Red", [(-2, ha), (-3.2, ha + 1.2), (-2, ha + 2.4), (-2, HIGH)])
                .car(2, LOW, "Blue", [(2, hb), (3.2, hb + 1.2), (2, hb + 2.4), (2, HIGH)]),
                [[-6.5, -6, -5.5, -5, 0, 0.5], [-6.5, -6, -5.5, -5, 0, 0.5]]))
maybe("e3", lambda: cross("e3", [-4, 0, 4], [0, 4, -4], ["Green", "Red", "Blue"], heights=[[-5.5, -4.5, 2, 3]] * 3,
                extra=lambda l: l.car(-5.2, -1.5, "Yellow", [(5.5, -1.5)], rot=90, goal=False, auto=True, enemy=True)))
put("e4", L(ONE_GAP).car(-4, LOW, "Red", [(-4, -4), (0, -2.6), (0, 2.6), (-4, 3.6), (-4, HIGH)])
    .car(-5, 4.5, "Yellow", [(5.5, 4.5)], rot=90, goal=False, auto=True, enemy=True))

# Bulldozers with more to do.
maybe("d3", lambda: L().car(-3, LOW, "Red", [(-3, HIGH)]).car(3, LOW, "Blue", [(3, HIGH)])
    .car(4.5, 3, "Bulldozer", [(-5, 3)], rot=270, crashBlock=False, mass=4)
    .block(3, 3, 1.2, 1.2).block(-3, 3, 1.2, 1.2))
maybe("d4", lambda: L().car(0, LOW, "Green", [(0, HIGH)]).car(-4.5, -3, "Bulldozer", [(-4.5, -1), (-1, 1), (4.5, 1)], crashBlock=False, mass=4)
    .block(0, 1, 1.2, 1.2).pole(-4.5, 3.5).coin(0, -3))
maybe("d5", lambda: cross("d5", [-4, 4], [4, -4], ["Red", "Blue"], heights=[[-5.5, -4.5, -3.5], [-2.5, -1.5, -0.5]],
                extra=lambda l: l.car(0, 3, "Bulldozer", [(0, 4.3), (-4.6, 4.3)], crashBlock=False, mass=4).block(-2, 4.3, 1.2, 1.2)))

# Bonus levels: a line through rows of coins.
for k, path in enumerate([[(0, LOW), (-4, -3), (4, 1), (0, HIGH)], [(-4.5, LOW), (-4.5, 4), (0, 4), (0, -3), (4.5, -3), (4.5, HIGH)],
             [(4, LOW), (4, -3), (-4, -1), (-4, 2), (2, 3), (2, HIGH)], [(0, LOW), (4, -4), (-4, 0), (4, 4), (0, HIGH)]]):
    l = L(bonus=True).car(path[0][0], path[0][1], "Red", path[1:])
    l.coins_along([(path[0][0], path[0][1] + 2.5)] + path[1:-1] + [(path[-1][0], path[-1][1] - 2)], 1.5)
    put("bonus%d" % (k + 1), l)

# Rests: one or two easy cars after a peak.
put("rest2", L().car(-3, LOW, "Green", [(-3, -2), (3, 1), (3, HIGH)]).coin(0, -0.5))
put("rest3", L(ground_without((-1.5, -3, 1.5, 3))).car(-3, LOW, "Blue", [(-3, HIGH)]).car(3, LOW, "Red", [(3, HIGH)]).key(3, 0))
put("rest4", L().car(0, LOW, "Yellow", [(0, -4), (-4, 0), (0, 3), (0, HIGH)]).coin(-2, -2).coin(-2, 1.5))
put("rest5", L().car(-4, LOW, "Red", [(-4, HIGH)]).car(4, LOW, "Green", [(4, HIGH)]).car(0, LOW, "Blue", [(0, HIGH)]))
put("rest6", L(ground_without((-6, -1, -2, 1), (2, -1, 6, 1))).car(0, LOW, "Green", [(0, HIGH)]).coin(0, 0))

# Challenges: what has been taught, several at once.
put("ch1", cross("ch1", ROW4, [1.5, 4.5, -4.5, -1.5], ["Red", "Blue", "Green", "Yellow"],
                 extra=lambda l: l.pole(-4.5, -4.5, 6).pole(-1.5, -4.5, 6).pole(1.5, -4.5, 6).pole(4.5, -4.5, 6)))
maybe("ch2", lambda: cross("ch2", [-4, 0, 4], [4, -4, 0], ["Red", "Blue", "Green"], heights=[[-5.5, -4.5, -3.5, 1.5, 2.5]] * 3,
                 extra=lambda l: l.car(-5.2, -1.5, "Yellow", [(5.5, -1.5)], rot=90, goal=False, auto=True, enemy=True).coin(0, -5)))
put("ch3", cross("ch3", [-4, 4], [4, -4], ["Green", "Yellow"], ground=TWO_GAPS, heights=[[2.5, 3.2, 3.9], [2.5, 3.2, 3.9]],
                 route=lambda i, x0, x1, h: [(x0, -4), (-2.25 if i == 0 else 2.25, -2.5), (-2.25 if i == 0 else 2.25, 2.2),
                                             (x0 * 0.5, h), (x1, h), (x1, HIGH)],
                 extra=lambda l: l.pole(-2.25, 0, 7).pole(2.25, 0, 7).key(0, 3)))
maybe("ch4", lambda: cross("ch4", [-4, 0, 4], [0, 4, -4], ["Blue", "Green", "Red"], heights=[[-5.5, -4.5, -3.5, 1.5, 2.5]] * 3,
                 extra=lambda l: l.car(4.8, 4.2, "Yellow", [(-5.5, 4.2)], rot=270, goal=False, auto=True, enemy=True)))
maybe("ch5", lambda: L().car(-3, LOW, "Red", [(-3, HIGH)]).car(0, LOW, "Green", [(0, HIGH)]).car(3, LOW, "Blue", [(3, HIGH)])
    .car(4.8, 2, "Bulldozer", [(-5, 2)], rot=270, crashBlock=False, mass=4)
    .block(3, 2, 1.2, 1.2).block(0, 2, 1.2, 1.2).block(-3, 2, 1.2, 1.2))

# More of what the model and the game agree on: the same ideas on other lanes, for the waves.
for k, (starts, perm, colors) in enumerate([([-4.5, -0.5, 3.5], (1, 2, 0), ["Blue", "Red", "Yellow"]),
                                           ([-3.5, 0.5, 4.5], (2, 0, 1), ["Green", "Yellow", "Red"]),
                                           ([-4.5, -0.5, 3.5], (2, 0, 1), ["Red", "Green", "Blue"]),
                                           ([-3.5, 0.5, 4.5], (1, 2, 0), ["Yellow", "Blue", "Green"])]):
    maybe("x3v%d" % k, lambda: cross("x3v%d" % k, starts, [starts[i] for i in perm], colors))
for k, (a, b, colors) in enumerate([(-4.5, 0.5, ["Red", "Green"]), (-0.5, 4.5, ["Yellow", "Blue"]),
                                    (-5, 1, ["Blue", "Yellow"]), (-1, 5, ["Green", "Red"])]):
    maybe("x2v%d" % k, lambda: cross("x2v%d" % k, [a, b], [b, a], colors))
maybe("d1b", lambda: L().car(2, LOW, "Blue", [(2, HIGH)]).car(-1.5, 1, "Bulldozer", [(4.5, 1)], rot=90, crashBlock=False, mass=4)
      .block(2, 1, 1.2, 1.2))
maybe("d1c", lambda: L().car(-2.5, LOW, "Green", [(-2.5, HIGH)]).car(3.5, LOW, "Yellow", [(3.5, HIGH)])
      .car(1, 2.5, "Bulldozer", [(-4.5, 2.5)], rot=270, crashBlock=False, mass=4).block(-2.5, 2.5, 1.2, 1.2))
maybe("e4b", lambda: L(ONE_GAP).car(4, LOW, "Blue", [(4, -4), (0, -2.6), (0, 2.6), (4, 3.6), (4, HIGH)])
      .car(5, 4.5, "Yellow", [(-5.5, 4.5)], rot=270, goal=False, auto=True, enemy=True))
maybe("a1b", lambda: L().car(5, -2, "Green", [(-3.5, -2), (-4.2, -1), (-4.2, HIGH)], rot=270, auto=True)
      .car(1, LOW, "Blue", [(1, -5.8), (2.6, -4.5), (2.6, 1.5), (1, 3), (1, HIGH)]))
maybe("p2b", lambda: L().car(-4, LOW, "Yellow", [(-4, HIGH)]).car(-1, LOW, "Red", [(-1, HIGH)]).car(2, LOW, "Blue", [(2, HIGH)])
      .pole(-4, 0, 8).pole(-1, 0, 8).pole(2, 0, 8).pole(4.5, -2).key(2, 3))
maybe("rest7", lambda: L().car(3, LOW, "Red", [(3, -3), (-3, -1), (-3, HIGH)]).coin(0, -2).coin(-3, 2))
maybe("rest8", lambda: L(ground_without((-6, 0, -2, 2.5))).car(-4, LOW, "Yellow", [(-4, -2), (0, -1), (0, 3.5), (-4, 4), (-4, HIGH)]))
for k, path in enumerate([[(-4, LOW), (-4, -2), (4, -2), (4, 2), (-4, 2), (-4, HIGH)], [(4, LOW), (0, -4), (4, -1), (0, 2), (4, HIGH)]]):
    l = L(bonus=True).car(path[0][0], path[0][1], "Red", path[1:])
    l.coins_along([(path[0][0], path[0][1] + 2.5)] + path[1:-1] + [(path[-1][0], path[-1][1] - 2)], 1.5)
    maybe("bonus%d" % (k + 5), lambda: l)
if FAILED:
    raise SystemExit("\n".join(FAILED))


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

# Play order of the first 44 templates (players' progress points into it, so it stays): the
# introduction, then each mechanic, bonus levels every few levels, two challenges (a later
# level offered early).
old = levels[:NEW_FROM]
normal = [n for n, d in zip(names, old) if d["_type"] == "Normal"]
bonus = [n for n, d in zip(names, old) if d["_type"] == "Bonus"]
order = []
for i, n in enumerate(normal):
    order.append(n)
    if i in (9, 19, 29, 35):
        order.append(bonus[[9, 19, 29, 35].index(i)])
    if i == 12:
        order.append(normal[-4] + ".challenge")
    if i == 24:
        order.append(normal[-2] + ".challenge")

# Then waves: each opens with something easy, climbs to a peak of more cars and tighter
# timing, and ends on a rest (one car, a bonus). A mechanic new to the game comes alone first.
key_name = {}
for i, d in enumerate(levels[NEW_FROM:]):
    for k, v in new.items():
        if v.d is d:
            key_name[k] = names[NEW_FROM + i]
bonus_keys = iter(sorted(k for k in new if k.startswith("bonus")))
WAVES = [
    ["rest1", "x2v0", "x3a", "x3v0", "x4a", "rest2", "x3b", "x2v1", "x3v1", "x4b", "bonus", "rest3"],
    ["h1", "h2", "h3", "h5", "h6", "rest8", "x3c", "h7", "bonus", "rest6"],
    ["k1", "k2", "k3", "k6", "k4", "k5", "x4c", "rest4", "bonus"],
    ["d1", "d1b", "d1c", "d2", "d3", "d4", "ch5.challenge", "d5", "rest5"],
    ["p2", "p2b", "p1", "p3", "p4", "ch1.challenge", "x3d", "bonus", "rest7"],
    ["a1", "a1b", "a3", "a2", "e4", "e4b", "e1", "e2", "e3", "x3v2", "x4d", "ch2.challenge", "bonus"],
    ["c1", "c2", "x3e", "x3f", "x2a", "x2b", "x3v3", "x2v2", "ch3.challenge", "h4", "x2v3", "ch4.challenge", "bonus"],
]
placed = set()
for wave in WAVES:
    for key in wave:
        base, _, suffix = key.partition(".")
        if base == "bonus":
            base = next(bonus_keys, None)
        if base in key_name:
            order.append(key_name[base] + ("." + suffix if suffix else ""))
            placed.add(base)
for k in sorted(set(key_name) - placed):
    order.append(key_name[k])
loop_begin = len(order)
# The looped tail replays the newer levels, a bonus now and then.
tail = [key_name[k] for k in new if not k.startswith(("bonus", "rest")) and k in key_name]
bonus_names = [key_name[k] for k in new if k.startswith("bonus") and k in key_name]
for i, n in enumerate(tail):
    order.append(n)
    if i % 8 == 7 and bonus_names:
        order.append(bonus_names[(i // 8) % len(bonus_names)])

bundle = {"_levelRootPath": "Levels/Main", "_levelNames": order, "_backgroundSwitchInterval": 5,
          "_loopBegin": loop_begin, "_challengePriceFactor": 10}
with open(os.path.join(ROOT, "LevelBundles", "LevelBundle_55C.json"), "w") as f:
    f.write(json.dumps(bundle, indent=1) + "\n")

# A second bundle for the A/B test of the level curve (remote setting levelBundleName
# "Brisk"): the same introduction, then only the puzzles, with fewer rests and bonus levels,
# looping over everything after the introduction.
brisk = order[:10] + [n for n in order[10:loop_begin]
                      if levels[names.index(n.split(".")[0])]["_type"] == "Normal" and ".challenge" not in n]
brisk_bundle = {"_levelRootPath": "Levels/Main", "_levelNames": brisk, "_backgroundSwitchInterval": 4,
                "_loopBegin": 10, "_challengePriceFactor": 8}
with open(os.path.join(ROOT, "LevelBundles", "LevelBundle_Brisk.json"), "w") as f:
    f.write(json.dumps(brisk_bundle, indent=1) + "\n")
print("%d templates, %d entries" % (len(names), len(order)))

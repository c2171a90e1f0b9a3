"""A rough, fast model of a level in motion, for the level tools (not the game's physics).

Every car drives its line at one speed from one moment, as in the game; a car is a capsule
1.1 wide and 2.2 long along its heading. The model answers three questions about a level
template (a dict in the template's JSON form) and a line for each car:

* which cars crash (into a car, a block they do not push, a raised pole, ground that is not
  there), and when;
* whether a line leaves the drawable ground (a naive straight line over a hole is cut there);
* how close two cars come, for screening generated levels before the real check, which is
  `bayline levels validate` clearing every level with the game's own physics.
"""
import math

SPEED = 15.0          # world units a second, as the vehicles drive
STEP = 0.1            # distance travelled between two samples
HALF_LENGTH = 0.6     # half the axis of the capsule (car length 2.2 = axis 1.1 + 2 x radius, with room)
RADIUS = 0.6         # half the car's width (1.1), with room for the smoothed corners
POLE_RADIUS = 0.3
SLOT_HALF = 0.75      # a pole's trigger square is 1.5 across
POLE_DELAY = (0.1 + 0.2) * SPEED   # a pole is up 0.1 s after the last car left, rising ~0.2 s


def length(pts):
    return sum(math.dist(a, b) for a, b in zip(pts, pts[1:]))


def at(pts, s):
    """Point and heading at distance s along the polyline (clamped to its ends)."""
    if len(pts) == 1:
        return pts[0], (0.0, 1.0)
    for a, b in zip(pts, pts[1:]):
        d = math.dist(a, b)
        if d > 0 and s <= d:
            t = s / d
            return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t), ((b[0] - a[0]) / d, (b[1] - a[1]) / d)
        s -= d
    a, b = pts[-2], pts[-1]
    d = math.dist(a, b) or 1.0
    return pts[-1], ((b[0] - a[0]) / d, (b[1] - a[1]) / d)


def heading_of(rot_y):
    r = math.radians(rot_y)
    return (math.sin(r), math.cos(r))


def _seg_dist(p1, q1, p2, q2):
    """Distance between segments p1-q1 and p2-q2 in 2D."""
    def dot(a, b):
        return a[0] * b[0] + a[1] * b[1]

    def sub(a, b):
        return (a[0] - b[0], a[1] - b[1])
    d1, d2, r = sub(q1, p1), sub(q2, p2), sub(p1, p2)
    a, e, f = dot(d1, d1), dot(d2, d2), dot(d2, r)
    if a <= 1e-9 and e <= 1e-9:
        return math.dist(p1, p2)
    if a <= 1e-9:
        s, t = 0.0, min(1.0, max(0.0, f / e))
    else:
        c = dot(d1, r)
        if e <= 1e-9:
            t, s = 0.0, min(1.0, max(0.0, -c / a))
        else:
            b = dot(d1, d2)
            den = a * e - b * b
            s = min(1.0, max(0.0, (b * f - c * e) / den)) if den > 1e-9 else 0.0
            t = (b * s + f) / e
            if t < 0:
                t, s = 0.0, min(1.0, max(0.0, -c / a))
            elif t > 1:
                t, s = 1.0, min(1.0, max(0.0, (b - c) / a))
    c1 = (p1[0] + d1[0] * s, p1[1] + d1[1] * s)
    c2 = (p2[0] + d2[0] * t, p2[1] + d2[1] * t)
    return math.dist(c1, c2)


def axis(pos, head):
    return ((pos[0] - head[0] * HALF_LENGTH, pos[1] - head[1] * HALF_LENGTH),
            (pos[0] + head[0] * HALF_LENGTH, pos[1] + head[1] * HALF_LENGTH))


def capsule_gap(p1, h1, p2, h2):
    """Free space between two car capsules (negative when they overlap)."""
    a1, b1 = axis(p1, h1)
    a2, b2 = axis(p2, h2)
    return _seg_dist(a1, b1, a2, b2) - 2 * RADIUS


def point_gap(p, h, q, r):
    a, b = axis(p, h)
    return _seg_dist(a, b, q, q) - RADIUS - r


def on_ground(d, x, z, margin=0.0):
    for g in d.get("ground", [{"position": [0, -0.5, 0], "scale": [12, 1, 24]}]):
        gx, gz = g.get("position", [0, -0.5, 0])[0], g.get("position", [0, -0.5, 0])[2]
        sx, sz = g.get("scale", [12, 1, 24])[0], g.get("scale", [12, 1, 24])[2]
        if abs(x - gx) <= sx / 2 - margin and abs(z - gz) <= sz / 2 - margin:
            return True
    return False


def cut_on_ground(d, pts):
    """The part of a line that can be drawn from its start before it leaves the ground."""
    out = [pts[0]]
    for a, b in zip(pts, pts[1:]):
        n = max(1, int(math.dist(a, b) / 0.25))
        for i in range(1, n + 1):
            p = (a[0] + (b[0] - a[0]) * i / n, a[1] + (b[1] - a[1]) * i / n)
            if not on_ground(d, p[0], p[1]):
                return out, True
            out.append(p)
    return out, False


class Mover:
    def __init__(self, index, car, line):
        self.index = index
        self.car = car
        self.start = (car["position"][0], car["position"][2])
        self.rest_heading = heading_of(car.get("rotationY", 0))
        self.line = line            # None: stands still
        self.length = length(line) if line else 0.0
        self.crashed = None         # (distance travelled, what)
        self.player = not car.get("_auto", False)
        self.enemy = car.get("_enemy", False)
        self.bulldozer = car.get("_bodyColor") == "Bulldozer"

    def state(self, s):
        if self.crashed is not None:
            s = min(s, self.crashed[0])
        if not self.line or len(self.line) < 2:
            return self.start, self.rest_heading, False
        p, h = at(self.line, s)
        return p, h, s < self.length


def simulate(d, lines, stop_on_crash=False, step=STEP):
    """Drives the cars of template `d` along `lines` (one per car, or None for a car that
    stays). Returns (movers, smallest gap between two moving cars)."""
    movers = [Mover(i, c, lines[i]) for i, c in enumerate(d["cars"])]
    blocks = [(b["position"][0], b["position"][2], b.get("size", [1, 1, 1])) for b in d.get("blocks", [])]
    pushed = [False] * len(blocks)
    poles = [{"x": p["position"][0], "z": p["position"][2], "group": p.get("_group", -1),
              "inside": set(), "left_at": None, "up_at": None} for p in d.get("poles", [])]
    longest = max([m.length for m in movers] + [0.0])
    smallest = 99.0
    s = 0.0
    while s <= longest + 3 * step:
        if stop_on_crash and any(m.crashed is not None for m in movers):
            break
        states = [m.state(s) for m in movers]
        # Cars against cars.
        for i in range(len(movers)):
            for j in range(i + 1, len(movers)):
                a, b = movers[i], movers[j]
                pa, ha, ma = states[i]
                pb, hb, mb = states[j]
                if not (ma or mb):
                    continue
                if abs(pa[0] - pb[0]) > 4 or abs(pa[1] - pb[1]) > 4:
                    continue
                gap = capsule_gap(pa, ha, pb, hb)
                if ma and mb:
                    smallest = min(smallest, gap)
                if gap < -0.05:
                    for m, moving in ((a, ma), (b, mb)):
                        if m.crashed is None and (moving or ma or mb) and m.car.get("_crashCar", True):
                            m.crashed = (s, "car")
        # Blocks: pushed by a car that does not crash on them, else a crash.
        for k, (bx, bz, size) in enumerate(blocks):
            if pushed[k]:
                continue
            r = max(size[0], size[2]) / 2
            for m, (p, h, moving) in zip(movers, states):
                if moving and point_gap(p, h, (bx, bz), r) < 0:
                    if m.car.get("_crashBlock", True) and not m.bulldozer:
                        if m.crashed is None:
                            m.crashed = (s, "block")
                    else:
                        pushed[k] = True
        # Poles: up once every car has left (a group: every slot of the group).
        for p in poles:
            for m, (pos, h, moving) in zip(movers, states):
                near = point_gap(pos, h, (p["x"], p["z"]), SLOT_HALF) < 0
                if near and m.index not in p["inside"] and moving:
                    if p["up_at"] is not None and s >= p["up_at"]:
                        if m.crashed is None and m.car.get("_crashPole", True):
                            m.crashed = (s, "pole")
                    p["inside"].add(m.index)
                elif not near and m.index in p["inside"]:
                    p["inside"].discard(m.index)
                    p["left_at"] = s
            if p["left_at"] is not None and not p["inside"] and p["up_at"] is None:
                if p["group"] < 0 or all(not q["inside"] for q in poles if q["group"] == p["group"]):
                    for q in poles:
                        if q is p or (p["group"] >= 0 and q["group"] == p["group"]):
                            if q["up_at"] is None:
                                q["up_at"] = s + POLE_DELAY
            if p["up_at"] is not None and s >= p["up_at"]:
                for m, (pos, h, moving) in zip(movers, states):
                    if moving and m.index not in p["inside"] and point_gap(pos, h, (p["x"], p["z"]), POLE_RADIUS) < 0:
                        if m.crashed is None and m.car.get("_crashPole", True):
                            m.crashed = (s, "pole")
        # Ground: a car whose footprint leaves every slab falls.
        for m, (p, h, moving) in zip(movers, states):
            if moving and m.crashed is None and not on_ground(d, p[0], p[1]):
                m.crashed = (s, "hole")
        s += step
    return movers, smallest


def hint_for(d, car):
    x, z = car["position"][0], car["position"][2]
    for h in d.get("_hintLines", []):
        if h["points"] and abs(h["points"][0][0] - x) < 1e-6 and abs(h["points"][0][1] - z) < 1e-6:
            return [tuple(p) for p in h["points"]]
    return None


def hint_lines(d):
    return [hint_for(d, c) for c in d["cars"]]


def naive_lines(d):
    """What a new player draws: a straight line from each car to the nearest spot of its
    colour, cut where the ground ends. Automatic cars keep their routes; a bulldozer stays."""
    lines, cut = [], []
    taken = set()
    for c in d["cars"]:
        if c.get("_auto"):
            lines.append(hint_for(d, c))
            cut.append(False)
            continue
        if c.get("_bodyColor") == "Bulldozer":
            lines.append(None)
            cut.append(False)
            continue
        x, z = c["position"][0], c["position"][2]
        best = None
        for k, g in enumerate(d.get("goals", [])):
            if g["_color"] == c["_bodyColor"] and k not in taken:
                dist = math.dist((x, z), (g["position"][0], g["position"][2]))
                if best is None or dist < best[0]:
                    best = (dist, k)
        if best is None:
            lines.append(None)
            cut.append(False)
            continue
        taken.add(best[1])
        g = d["goals"][best[1]]
        line, was_cut = cut_on_ground(d, [(x, z), (g["position"][0], g["position"][2])])
        lines.append(line)
        cut.append(was_cut)
    return lines, cut

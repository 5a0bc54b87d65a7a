#!/usr/bin/env python3
"""Design aid for the demo hexapod in examples/Kelmarind.ini.

A prototype of the program's inverse kinematics (ComputeAngle with
IntersectCircles and PolarAngle) and of the servo command value, done in
single precision like the C++ model, so the numbers chosen here are the
numbers the program computes.

    python3 tools/demo/design_demo.py --range        reachable range per axis
    python3 tools/demo/design_demo.py --centre       angles at the centre pose
    python3 tools/demo/design_demo.py --write-ini F  write the demo configuration
    python3 tools/demo/design_demo.py --check-stl D  check the STL parts fit

--range and --centre read examples/Kelmarind.ini (or --ini FILE), so they
judge the file as the program reads it: vectors with four significant digits.
"""

import argparse
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
DEFAULT_INI = os.path.join(ROOT, "examples", "Kelmarind.ini")


# --------------------------------------------------------------------------
# Single-precision arithmetic as in the model

def f32(x):
    """Round a Python float to the nearest single-precision value."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


DEG = f32(0.017453292)          # the model's DegToRad factor


def fsin(x):
    return f32(math.sin(x))


def fcos(x):
    return f32(math.cos(x))


def fsqrt(x):
    return f32(math.sqrt(x))


def fasin(x):
    return f32(math.asin(x))


class Trig:
    """Sines and cosines of A, -B and C, computed once per orientation."""

    def __init__(self, o):
        a = f32(o[0] * DEG)
        b = f32(-f32(o[1] * DEG))
        c = f32(o[2] * DEG)
        self.sa, self.ca = fsin(a), fcos(a)
        self.sb, self.cb = fsin(b), fcos(b)     # of -B
        self.sc, self.cc = fsin(c), fcos(c)


def transform_point(o, p, t, trig=None):
    """Ry(A) * Rx(-B) * Rz(C) * p + t."""
    g = trig or Trig(o)
    x, y, z = p
    x1 = f32(f32(x * g.cc) - f32(y * g.sc))
    y1 = f32(f32(x * g.sc) + f32(y * g.cc))
    z1 = z
    y2 = f32(f32(y1 * g.cb) - f32(z1 * g.sb))
    z2 = f32(f32(y1 * g.sb) + f32(z1 * g.cb))
    x2 = x1
    x3 = f32(f32(x2 * g.ca) + f32(z2 * g.sa))
    z3 = f32(f32(-x2 * g.sa) + f32(z2 * g.ca))
    y3 = y2
    return (f32(x3 + t[0]), f32(y3 + t[1]), f32(z3 + t[2]))


def inverse_transform_point(o, w, t, trig=None):
    g = trig or Trig(o)
    dx, dy, dz = f32(w[0] - t[0]), f32(w[1] - t[1]), f32(w[2] - t[2])
    z2 = f32(f32(dx * g.sa) + f32(dz * g.ca))
    x1 = f32(f32(dx * g.ca) - f32(dz * g.sa))
    y1 = f32(f32(dy * g.cb) + f32(z2 * g.sb))
    z = f32(f32(-dy * g.sb) + f32(z2 * g.cb))
    x = f32(f32(x1 * g.cc) + f32(y1 * g.sc))
    y = f32(f32(y1 * g.cc) - f32(x1 * g.sc))
    return (x, y, z)


def wrap(v, lo=0.0, hi=360.0):
    while v > hi:
        v = f32(v - (hi - lo))
    while v < lo:
        v = f32(v + (hi - lo))
    return v


def polar_angle(x, y, radius):
    q = min(max(f32(y / radius), -1.0), 1.0)   # rounding may push it off the circle
    t = f32(fasin(q) / DEG)
    if x >= 0 and y >= 0:
        return t
    if x < 0:
        return f32(180.0 - t)
    return f32(360.0 + t)


def intersect_circles(px, py, R, r):
    """The two points where the lever circle meets the strut circle, or None."""
    k = f32(f32(f32(f32(px * px) + f32(R * R)) - f32(r * r)) + f32(py * py))
    k = f32(k / f32(2.0 * px))
    g = f32(py / px)
    m = f32(f32(g * g) + 1.0)
    p = f32(f32(f32(-2.0 * g) * k) / m)
    q = f32(f32(f32(k * k) - f32(R * R)) / m)
    d = f32(f32(f32(p * p) * 0.25) - q)
    if d <= 0:
        return None                      # the program beeps here
    h = f32(-p * 0.5)
    s = fsqrt(d)
    y1, y2 = f32(h - s), f32(h + s)
    # A lever near the vertical may come out a hair beyond its circle.
    x1 = fsqrt(max(0.0, f32(f32(R * R) - f32(y1 * y1))))
    x2 = fsqrt(max(0.0, f32(f32(R * R) - f32(y2 * y2))))
    cands = [(x1, y1), (x2, y2), (-x1, y1), (-x2, y2)]

    def residual(c):
        return abs(f32(f32(f32(f32(c[0] - px) ** 2) + f32(f32(c[1] - py) ** 2)) - f32(r * r)))

    res = [residual(c) for c in cands]
    i1 = min(range(4), key=lambda i: (res[i], i))
    rest = [i for i in range(4) if i != i1]
    i2 = min(rest, key=lambda i: (res[i], i))
    return cands[i1], cands[i2]


class Servo:
    def __init__(self, number, position, orientation, usedangle, startangle,
                 armlength, linklength, anglefactor):
        self.number = number
        self.position = position
        self.orientation = orientation
        self.used = 2 if usedangle > 1 else 1
        self.start = f32(startangle)
        self.arm = f32(armlength)
        self.link = f32(linklength)
        self.factor = f32(anglefactor)
        self.trig = Trig(orientation)

    def compute(self, link_point):
        """(phi, servo angle) for a link point in scene coordinates, or None."""
        P = inverse_transform_point(self.orientation, link_point, self.position, self.trig)
        if abs(P[2]) >= abs(self.link):
            return None
        if P[0] == 0 or P[1] == 0:
            return None
        r = fsqrt(f32(f32(self.link * self.link) - f32(P[2] * P[2])))
        sol = intersect_circles(P[0], P[1], self.arm, r)
        if sol is None:
            return None
        (s1, s2) = sol
        a1 = polar_angle(s1[0], s1[1], self.arm)
        a2 = polar_angle(s2[0], s2[1], self.arm)
        D = fsqrt(f32(f32(P[0] * P[0]) + f32(P[1] * P[1])))
        aL = polar_angle(P[0], P[1], D)
        lo, hi = min(a1, a2), max(a1, a2)
        first, second = (lo, hi) if lo <= aL <= hi else (hi, lo)
        phi = first if self.used == 1 else second
        v = f32(f32(180.0 - phi) - self.start)
        if v < 0:
            v = f32(v + 360.0)
        if v >= 360:
            v = f32(v - 360.0)
        return phi, v

    def raw_value(self, v):
        """f / 90 * a + 10 before any limit, in double like the program."""
        return float(self.factor) / 90.0 * float(v) + 10.0

    def command_value(self, v):
        val = int(self.raw_value(v))
        if v > 270:
            val = 10
        elif v > 180:
            val = 200
        return min(max(val, 10), 200)


# --------------------------------------------------------------------------
# Reading the configuration as the program does (only what is needed here)

def read_ini(path):
    with open(path, "rb") as f:
        return parse_ini(f.read())


def parse_ini(data):
    sections = {}
    current = ""
    for raw in data.split(b"\n"):
        line = raw.decode("utf-8")
        if ";" in line:
            line = line[:line.index(";")]
        line = line.rstrip()
        if not line:
            continue
        if line[0] == "[" and line[-1] == "]":
            current = line.lstrip("[").rstrip("]")
            continue
        p = line.find("=")
        key, value = (line[:p].rstrip(), line[p + 1:].lstrip()) if p >= 0 else ("", line[1:].lstrip())
        sections.setdefault(current, {})[key] = value
    return sections


def get_float(ini, section, key):
    try:
        return f32(float(ini.get(section, {}).get(key, "0")))
    except ValueError:
        return 0.0


def get_int(ini, section, key):
    try:
        return int(ini.get(section, {}).get(key, "0"))
    except ValueError:
        return 0


def get_vector(ini, section, key):
    text = ini.get(section, {}).get(key, "")
    parts = text.strip().lstrip("(").rstrip(")").split(",")
    if len(parts) != 3:
        return (0.0, 0.0, 0.0)
    return tuple(f32(float(p)) for p in parts)


class Hexapod:
    def __init__(self, ini):
        self.position = get_vector(ini, "plattform", "position")
        self.orientation = get_vector(ini, "plattform", "orientation")
        self.local = [get_vector(ini, "plattform", "linkpoint%d" % i) for i in range(1, 7)]
        self.incr_t = get_float(ini, "plattform", "incr_translation")
        self.incr_r = get_float(ini, "plattform", "incr_rotation")
        self.servos = []
        for n in range(1, 7):
            s = "servo%d" % n
            self.servos.append(Servo(n, get_vector(ini, s, "position"), get_vector(ini, s, "orientation"),
                                     get_int(ini, s, "usedangle"), get_float(ini, s, "startangle"),
                                     get_float(ini, s, "armlength"), get_float(ini, s, "linklength"),
                                     get_float(ini, s, "anglefactor")))

    def link_points(self, position, orientation):
        trig = Trig(orientation)
        return [transform_point(orientation, p, position, trig) for p in self.local]

    def solve(self, position, orientation):
        """Six (phi, angle) pairs, or None when any servo cannot reach."""
        out = []
        for servo, w in zip(self.servos, self.link_points(position, orientation)):
            r = servo.compute(w)
            if r is None:
                return None
            out.append(r)
        return out


CENTRE = ((0.0, 21.0, 0.0), (0.0, 0.0, 0.0))

# The twelve moves: (name, command, index into position (0..2) or orientation
# (3..5 = A, B, C), sign).
MOVES = [
    ("x+", 32779, 0, +1), ("x-", 32778, 0, -1),
    ("y+", 32780, 1, +1), ("y-", 32781, 1, -1),
    ("z+", 32782, 2, +1), ("z-", 32783, 2, -1),
    ("A+", 32784, 3, +1), ("A-", 32785, 3, -1),
    ("B+", 32786, 4, +1), ("B-", 32787, 4, -1),
    ("C+", 32788, 5, +1), ("C-", 32789, 5, -1),
]


def step_pose(hexa, pose, axis, sign):
    """One move command with factor 1, as MoveRelative does it."""
    pos, ori = list(pose[0]), list(pose[1])
    if axis < 3:
        pos[axis] = f32(pos[axis] + f32(sign * hexa.incr_t))
    else:
        i = {3: 0, 4: 1, 5: 2}[axis]
        ori[i] = wrap(f32(ori[i] + f32(sign * hexa.incr_r)))
    return tuple(pos), tuple(ori)


def axis_range(hexa, axis, sign, limit=400):
    """Walk one move from the centre until the first unreachable pose.

    Returns (reachable steps, steps with every servo inside its command range
    without clipping, min and max command value over the reachable steps).
    """
    pose = CENTRE
    reach = unclipped = 0
    clipped_seen = False
    lo, hi = 10 ** 9, -1
    for n in range(1, limit + 1):
        pose = step_pose(hexa, pose, axis, sign)
        sol = hexa.solve(*pose)
        if sol is None:
            break
        reach = n
        for servo, (_, v) in zip(hexa.servos, sol):
            c = servo.command_value(v)
            lo, hi = min(lo, c), max(hi, c)
            raw = servo.raw_value(v)
            if v > 180 or raw < 10 or raw > 200:
                clipped_seen = True
        if not clipped_seen:
            unclipped = n
    return reach, unclipped, lo, hi


def print_centre(hexa):
    sol = hexa.solve(*CENTRE)
    if sol is None:
        print("centre pose unreachable")
        return False
    print("centre pose: position (0, 21, 0), orientation (0, 0, 0)")
    print("servo  phi[deg]  angle[deg]  value")
    for servo, (phi, v) in zip(hexa.servos, sol):
        print("%5d  %8.3f  %10.3f  %5d" % (servo.number, phi, v, servo.command_value(v)))
    return True


def print_range(hexa, limit):
    if not print_centre(hexa):
        return False
    print()
    print("From the centre, one command after another (factor 1: %.4g cm, %.4g deg per step):"
          % (hexa.incr_t, hexa.incr_r))
    print("move  cmd    reachable steps  reaches        without clipping  values")
    ok = True
    for name, cmd, axis, sign in MOVES:
        reach, unclipped, lo, hi = axis_range(hexa, axis, sign, limit)
        unit, inc = ("cm", hexa.incr_t) if axis < 3 else ("deg", hexa.incr_r)
        more = "+" if reach == limit else " "
        print("%-4s  %5d  %4d%s            %+7.2f %-3s    %4d steps        %3d..%3d"
              % (name, cmd, reach, more, sign * reach * inc, unit, unclipped, lo, hi))
        if reach < 3:
            ok = False
    return ok


# --------------------------------------------------------------------------
# The design: every number of the demo hexapod comes from here.

ARM = 5.0            # lever, cm
LINK = 22.0          # strut, cm
FACTOR = 95.0        # command units per 90 degrees
PAIR_AZIMUTH = (0.0, 120.0, 240.0)   # servo pairs, degrees from the front (+z) toward +x
SHAFT_RADIUS = 12.0  # distance of the shaft faces (housing origins) from the centre, cm
PAIR_HALF = 2.5      # half distance between the two shafts of a pair, cm
JOINT_RADIUS = 8.0   # platform link points: radius, cm
JOINT_SPREAD = 40.0  # platform link points: degrees from the pair's direction
JOINT_HEIGHT = 0.0   # platform link points: height in the platform frame, cm


def fmt(x):
    """%.6g / %.4g style without the user's locale (Python's % is C-locale)."""
    return "%.6g" % x


def vec(v):
    return "%.4g,%.4g,%.4g" % tuple(v)


def design():
    """Housings and link points of the demo, unrounded."""
    servos = []
    links = []
    for k, psi in enumerate(PAIR_AZIMUTH):
        a = math.radians(psi)
        u = (math.sin(a), 0.0, math.cos(a))          # shaft direction, outward
        t = (math.cos(a), 0.0, -math.sin(a))         # housing x axis
        for side in (-1, +1):
            pos = tuple(SHAFT_RADIUS * u[i] + side * PAIR_HALF * t[i] for i in range(3))
            # The lever of the servo on the + side points along +x of its
            # housing (phi near 0, the first solution); the other one along -x
            # (phi near 180, the second solution).
            servos.append(dict(position=pos, orientation=(psi, 0.0, 0.0),
                               usedangle=1 if side > 0 else 2,
                               startangle=90.0 if side > 0 else -90.0))
            b = math.radians(psi + side * JOINT_SPREAD)
            links.append((JOINT_RADIUS * math.sin(b), JOINT_HEIGHT, JOINT_RADIUS * math.cos(b)))
    return servos, links


def clean(x):
    return 0.0 if abs(x) < 1e-9 else x


def ini_text(angles=None):
    """The demo configuration; "angle" holds the servo angles of the centre pose."""
    if angles is None:
        first = ini_text(angles=[90.0] * 6)
        sol = Hexapod(parse_ini(first.encode("utf-8"))).solve(*CENTRE)
        angles = [v for _, v in sol] if sol else [90.0] * 6
    servos, links = design()
    out = []

    def section(name, entries):
        out.append("[%s]" % name)
        for k, v in entries:
            out.append("%s=%s" % (k, v))
        out.append("")

    section("plattform", [("position", "0,21,0"), ("orientation", "0,0,0")]
            + [("linkpoint%d" % (i + 1), vec([clean(c) for c in p])) for i, p in enumerate(links)]
            + [("incr_translation", "0.5"), ("incr_rotation", "1")])
    section("plattform_object", [("position_offset", "0,0,0"), ("orientation_offset", "0,0,0"),
                                 ("color", "0.72,0.74,0.78"), ("color_alpha", "1"),
                                 ("geometrie_file", "plattform.stl"),
                                 ("show_origin", "0"), ("show_geometrie", "1")])
    for i, s in enumerate(servos):
        n = i + 1
        section("servo%d" % n, [("position", vec([clean(c) for c in s["position"]])),
                                ("orientation", vec(s["orientation"])),
                                ("angle", fmt(angles[i])), ("startangle", fmt(s["startangle"])),
                                ("armlength", fmt(ARM)), ("linklength", fmt(LINK)),
                                ("anglefactor", fmt(FACTOR)), ("usedangle", "%d" % s["usedangle"])])
    for i in range(len(servos)):
        n = i + 1
        section("servo%d_housing" % n, [("position_offset", "0,0,0"), ("orientation_offset", "0,0,0"),
                                        ("color", "0.12,0.2,0.55"), ("color_alpha", "1"),
                                        ("geometrie_file", "servo.stl"),
                                        ("show_origin", "0"), ("show_geometrie", "1")])
        section("servo%d_angle" % n, [("position_offset", "0,0,0"), ("orientation_offset", "0,0,0"),
                                      ("color", "0.92,0.92,0.9"), ("color_alpha", "1"),
                                      ("geometrie_file", "hebel.stl"),
                                      ("show_origin", "0"), ("show_geometrie", "1")])
    section("OBJECTS_PASSIV", [("object1", "grundplatte")])
    section("grundplatte", [("position", "0,0,0"), ("orientation", "0,0,0"),
                            ("position_offset", "0,0,0"), ("orientation_offset", "0,0,0"),
                            ("color", "0.3,0.32,0.35"), ("color_alpha", "1"),
                            ("geometrie_file", "grundplatte.stl"),
                            ("show_origin", "0"), ("show_geometrie", "1")])
    section("SCENE", [("grid_xz_show", "1"), ("grid_xy_show", "0"), ("grid_yz_show", "0"),
                      ("grid_xz_color", "0.38,0.42,0.5"), ("grid_xy_color", "0.5,0.3,0.3"),
                      ("grid_yz_color", "0.3,0.5,0.3"),
                      ("servo_debug", "0"), ("plattform_debug", "0"), ("link_debug", "1"),
                      ("markers_show", "1"), ("markers_color", "1,0.8,0.2"),
                      ("background_color", "0.13,0.15,0.19"), ("lighting", "1")])
    # A: front, above and a little to the right; B: front; C: right side; D: from above.
    section("SCENE_VP_A", [("viewposition", "0,0,60"), ("sceneangle", "-30,22,0"),
                           ("sceneposition", "0,9,0"), ("viewangle", "0,0,0")])
    section("SCENE_VP_B", [("viewposition", "0,0,68"), ("sceneangle", "0,0,0"), ("sceneposition", "0,10,0")])
    section("SCENE_VP_C", [("viewposition", "0,0,68"), ("sceneangle", "-90,0,0"), ("sceneposition", "0,10,0")])
    section("SCENE_VP_D", [("viewposition", "0,0,72"), ("sceneangle", "0,90,0"), ("sceneposition", "0,10,0")])
    # GL_LIGHT0 sits at the viewer; 1 and 2 are fixed in the scene as key and fill light.
    section("GL_LIGHT0", [("active", "1"), ("fixed", "0"), ("ambient", "0.15,0.15,0.15"),
                          ("diffuse", "0.45,0.45,0.45"), ("specular", "0.2,0.2,0.2"),
                          ("position", "0,0,0"), ("drawpoint", "0")])
    section("GL_LIGHT1", [("active", "1"), ("fixed", "1"), ("ambient", "0.05,0.05,0.05"),
                          ("diffuse", "0.6,0.58,0.52"), ("specular", "0.6,0.6,0.6"),
                          ("position", "45,70,55"), ("drawpoint", "0")])
    section("GL_LIGHT2", [("active", "1"), ("fixed", "1"), ("ambient", "0,0,0"),
                          ("diffuse", "0.2,0.24,0.32"), ("specular", "0,0,0"),
                          ("position", "-60,35,-45"), ("drawpoint", "0")])
    # Arrows, Page Up/Down and W A S D Q E in Windows key numbers; Home centres.
    # "leftback" runs "Lenkrad rechts" and "rightback" "Lenkrad links", so A
    # (steer left) is stored under "rightback".
    section("keyboard", [("left", "37"), ("right", "39"), ("up", "33"), ("down", "34"),
                         ("front", "40"), ("back", "38"), ("leftback", "68"), ("rightback", "65"),
                         ("backdown", "83"), ("frontdown", "87"), ("leftdown", "81"),
                         ("rightdown", "69"), ("zeroposition", "36")])
    section("COM", [("port", "1"), ("connect", "0")])
    section("3D", [("init", "0"), ("eyeangle", "0"), ("eyeoffset", "3")])
    return "".join(line + "\r\n" for line in out)


# --------------------------------------------------------------------------
# Checking that the generated STL parts fit the configuration

def read_stl(path):
    with open(path, "rb") as f:
        data = f.read()
    count = struct.unpack_from("<i", data, 80)[0]
    tris = []
    for i in range(max(count, 0)):
        off = 84 + 50 * i
        if off + 50 > len(data):
            break
        vals = struct.unpack_from("<12f", data, off)
        tris.append((vals[0:3], vals[3:6], vals[6:9], vals[9:12]))
    return tris


def bbox(tris):
    pts = [v for t in tris for v in t[1:]]
    return ([min(p[i] for p in pts) / 10 for i in range(3)],
            [max(p[i] for p in pts) / 10 for i in range(3)])


def check_stl(folder, ini_path):
    hexa = Hexapod(read_ini(ini_path))
    ok = True

    def report(cond, text):
        nonlocal ok
        print(("ok    " if cond else "FAIL  ") + text)
        ok = ok and cond

    lever = read_stl(os.path.join(folder, "hebel.stl"))
    lo, hi = bbox(lever)
    arm = hexa.servos[0].arm
    # The lever ends in a half circle around the lever end: its far edge lies
    # one radius beyond the end, and it is two radii wide.
    end = [tuple(c / 10 for c in v) for t in lever for v in t[1:] if v[0] / 10 >= arm - 0.001]
    width = max(v[1] for v in end) - min(v[1] for v in end)
    cx = max(v[0] for v in end) - width / 2
    cy = (max(v[1] for v in end) + min(v[1] for v in end)) / 2
    report(abs(cx - arm) < 0.005 and abs(cy) < 0.005,
           "lever end at (%.3f, %.3f) cm, armlength %.3f" % (cx, cy, arm))
    report(abs(lo[2] + hi[2]) < 0.01, "lever centred on its turning plane (z %.2f..%.2f)" % (lo[2], hi[2]))

    housing = read_stl(os.path.join(folder, "servo.stl"))
    lo, hi = bbox(housing)
    # Only the bearing boss and the shaft stand in front of the servo's top face.
    shaft = [v for t in housing for v in t[1:] if v[2] / 10 > -0.45]
    sx = (min(v[0] for v in shaft) + max(v[0] for v in shaft)) / 20
    sy = (min(v[1] for v in shaft) + max(v[1] for v in shaft)) / 20
    report(abs(sx) < 0.005 and abs(sy) < 0.005 and hi[2] <= -0.15,
           "servo shaft on the housing z axis (%.3f, %.3f), behind the lever plane (z max %.2f)" % (sx, sy, hi[2]))

    plate = read_stl(os.path.join(folder, "plattform.stl"))
    verts = [tuple(c / 10 for c in v) for t in plate for v in t[1:]]
    for i, p in enumerate(hexa.local):
        near = [v for v in verts if math.dist(v, p) < 0.6]
        if not near:
            report(False, "platform: no joint at link point %d" % (i + 1))
            continue
        c = [(min(v[j] for v in near) + max(v[j] for v in near)) / 2 for j in range(3)]
        report(math.dist(c, p) < 0.05, "platform joint %d at (%.2f, %.2f, %.2f), link point (%.2f, %.2f, %.2f)"
               % ((i + 1,) + tuple(c) + tuple(p)))

    # Nothing of the base plate may lie where a lever turns: a disc of the
    # lever's length (plus the ball) in each housing's plane z = 0.
    base = read_stl(os.path.join(folder, "grundplatte.stl"))
    verts = [tuple(c / 10 for c in v) for t in base for v in t[1:]]
    for servo in hexa.servos:
        hit = 0
        for v in verts:
            p = inverse_transform_point(servo.orientation, v, servo.position, servo.trig)
            if abs(p[2]) < 0.5 and math.hypot(p[0], p[1]) < servo.arm + 0.5:
                hit += 1
        report(hit == 0, "servo %d: base plate clear of the lever's circle (%d points inside)" % (servo.number, hit))

    # At the centre pose the strut runs from the lever end to the link point.
    sol = hexa.solve(*CENTRE)
    if sol is not None:
        for servo, (phi, v), w in zip(hexa.servos, sol, hexa.link_points(*CENTRE)):
            a = math.radians(phi)
            end = transform_point(servo.orientation, (servo.arm * math.cos(a), servo.arm * math.sin(a), 0.0),
                                  servo.position)
            report(abs(math.dist(end, w) - servo.link) < 0.01,
                   "servo %d: lever end to link point %.3f cm = linklength" % (servo.number, math.dist(end, w)))
    return ok


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--ini", default=DEFAULT_INI, help="configuration to judge (default examples/Kelmarind.ini)")
    ap.add_argument("--range", action="store_true", help="reachable range per move from the centre")
    ap.add_argument("--centre", action="store_true", help="servo angles and values at the centre pose")
    ap.add_argument("--limit", type=int, default=200, help="most steps walked per move")
    ap.add_argument("--write-ini", metavar="FILE", help="write the demo configuration")
    ap.add_argument("--check-stl", metavar="DIR", help="check the STL parts in DIR against the configuration")
    args = ap.parse_args()

    ok = True
    if args.write_ini:
        with open(args.write_ini, "wb") as f:
            f.write(ini_text().encode("utf-8"))
    if args.centre:
        ok = print_centre(Hexapod(read_ini(args.ini))) and ok
    if args.range:
        ok = print_range(Hexapod(read_ini(args.ini)), args.limit) and ok
    if args.check_stl:
        ok = check_stl(args.check_stl, args.ini) and ok
    if not (args.write_ini or args.centre or args.range or args.check_stl):
        ap.print_help()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

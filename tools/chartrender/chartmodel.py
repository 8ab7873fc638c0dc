#!/usr/bin/env python3
"""The acupuncture charts as one vector model.

Every chart is drawn here from body landmarks, and every point is placed on the same
landmarks by proportional measures (cun), so that the figure and the points cannot drift
apart. Running the script writes

  content/charts/<NN>-<name>.svg          the chart drawing: groups haut, muskeln, knochen, organe
                                          (whole body front, back and side, close-ups of trunk
                                          and back, head front and side, arm, hand, leg, foot)
  content/practice/Akupunkturtafeln.tsv   the charts in page order
  content/practice/Akupunkturtafelpunkte.tsv   point, label and colour of every placed point
  content/picture/Bilder.tsv              the base picture and its three layers per chart

Run it after changing the model:  python3 tools/chartrender/chartmodel.py
Standard library only.
"""

import math
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CONTENT = os.path.join(ROOT, "content")

# ---------------------------------------------------------------------------------------
# geometry


def lerp(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)


def add(a, b):
    return (a[0] + b[0], a[1] + b[1])


def fmt(v):
    s = "%.1f" % v
    return s[:-2] if s.endswith(".0") else s


def smooth(points, closed=True, tension=1.0):
    """A Catmull-Rom curve through the points as an SVG path."""
    n = len(points)
    if n < 3:
        return "M" + " L".join("%s,%s" % (fmt(x), fmt(y)) for x, y in points)
    d = ["M%s,%s" % (fmt(points[0][0]), fmt(points[0][1]))]
    count = n if closed else n - 1
    for i in range(count):
        p0 = points[(i - 1) % n] if (closed or i > 0) else points[0]
        p1 = points[i]
        p2 = points[(i + 1) % n]
        p3 = points[(i + 2) % n] if (closed or i + 2 < n) else points[-1]
        c1 = (p1[0] + (p2[0] - p0[0]) / 6 * tension, p1[1] + (p2[1] - p0[1]) / 6 * tension)
        c2 = (p2[0] - (p3[0] - p1[0]) / 6 * tension, p2[1] - (p3[1] - p1[1]) / 6 * tension)
        d.append("C%s,%s %s,%s %s,%s" % tuple(fmt(v) for v in (*c1, *c2, *p2)))
    if closed:
        d.append("Z")
    return " ".join(d)


def sample(points, closed=True, steps=8):
    """The same curve as a polyline, for hit tests of the label layout."""
    n = len(points)
    out = []
    count = n if closed else n - 1
    for i in range(count):
        p0 = points[(i - 1) % n] if (closed or i > 0) else points[0]
        p1 = points[i]
        p2 = points[(i + 1) % n]
        p3 = points[(i + 2) % n] if (closed or i + 2 < n) else points[-1]
        for k in range(steps):
            t = k / steps
            t2, t3 = t * t, t * t * t
            out.append(tuple(0.5 * ((2 * p1[j]) + (-p0[j] + p2[j]) * t
                                    + (2 * p0[j] - 5 * p1[j] + 4 * p2[j] - p3[j]) * t2
                                    + (-p0[j] + 3 * p1[j] - 3 * p2[j] + p3[j]) * t3) for j in range(2)))
    if not closed:
        out.append(points[-1])
    return out


def mirror_half(half, cx):
    """A closed outline from its right half (top to bottom), mirrored about x = cx."""
    right = [(cx + x, y) for x, y in half]
    left = [(cx - x, y) for x, y in reversed(half) if x != 0]
    return right + left


class Limb:
    """A limb as an axis with a half width on either side; points are found across it."""

    def __init__(self, axis, left, right):
        self.axis, self.left, self.right = axis, left, right

    def frame(self, i):
        a = self.axis[max(i - 1, 0)]
        b = self.axis[min(i + 1, len(self.axis) - 1)]
        dx, dy = b[0] - a[0], b[1] - a[1]
        length = math.hypot(dx, dy) or 1
        return (-dy / length, dx / length)  # the normal points to the right of the direction

    def outline(self):
        rights = []
        lefts = []
        for i, p in enumerate(self.axis):
            nx, ny = self.frame(i)
            rights.append((p[0] - nx * self.right[i], p[1] - ny * self.right[i]))
            lefts.append((p[0] + nx * self.left[i], p[1] + ny * self.left[i]))
        return lefts + list(reversed(rights))

    def at(self, s, t):
        """The point at s (0 first axis point ... last, fractional) across t: -1 the edge on
        the normal's side (image left for an axis running down), 1 the other edge."""
        i = min(max(int(s), 0), len(self.axis) - 2)
        f = s - i
        p = lerp(self.axis[i], self.axis[i + 1], f)
        n0, n1 = self.frame(i), self.frame(i + 1)
        nx, ny = n0[0] + (n1[0] - n0[0]) * f, n0[1] + (n1[1] - n0[1]) * f
        wl = self.left[i] + (self.left[i + 1] - self.left[i]) * f
        wr = self.right[i] + (self.right[i + 1] - self.right[i]) * f
        if t < 0:
            return (p[0] - nx * wl * t, p[1] - ny * wl * t)
        return (p[0] - nx * wr * t, p[1] - ny * wr * t)

    def at_u(self, y, t):
        """As at_y(), with the height in whole-body units."""
        return self.at_y(BTOP + y * BS, t)

    def at_y(self, y, t):
        """As at(), with the place along the axis given by its height."""
        for i in range(len(self.axis) - 1):
            y0, y1 = self.axis[i][1], self.axis[i + 1][1]
            if (y0 <= y <= y1) or (y1 <= y <= y0):
                f = 0 if y1 == y0 else (y - y0) / (y1 - y0)
                return self.at(i + f, t)
        return self.at(0 if abs(y - self.axis[0][1]) < abs(y - self.axis[-1][1]) else len(self.axis) - 1.0001, t)


# ---------------------------------------------------------------------------------------
# drawing

SKIN = ("#f6d2b4", "#e8b48e", "#c98d66")
OUTLINE = "#7a5240"


class Chart:
    def __init__(self, ident, stem, title, width, height):
        self.ident, self.stem, self.title = ident, stem, title
        self.width, self.height = width, height
        self.parts = []        # silhouette pieces: (points, closed-path d, gradient direction)
        self.layers = {"haut": [], "muskeln": [], "knochen": [], "organe": []}
        self.defs = []
        self.points = {}       # code -> (x, y)
        self.sides = {}        # code -> preferred label side: -1 left, 1 right, 0 any
        self.polylines = []    # outline polylines for the label layout
        self.gradients = set()
        self.close_up = False

    # silhouette ------------------------------------------------------------------------
    def part(self, points, across="h", smoothness=1.0):
        self.parts.append((smooth(points, True, smoothness), across))
        self.polylines.append(sample(points))

    def gradient(self, name, stops, across="h", radial=False):
        if name in self.gradients:
            return "url(#%s)" % name
        self.gradients.add(name)
        stop = "".join('<stop offset="%s" stop-color="%s"%s/>' % (o, c, ' stop-opacity="%s"' % a if a is not None else "")
                       for o, c, a in stops)
        if radial:
            self.defs.append('<radialGradient id="%s" cx="0.45" cy="0.4" r="0.65">%s</radialGradient>' % (name, stop))
        elif across == "h":
            self.defs.append('<linearGradient id="%s" x1="0" y1="0" x2="1" y2="0">%s</linearGradient>' % (name, stop))
        else:
            self.defs.append('<linearGradient id="%s" x1="0" y1="0" x2="0" y2="1">%s</linearGradient>' % (name, stop))
        return "url(#%s)" % name

    def silhouette(self, layer, fill_stops, stroke, stroke_width=3.0):
        """Every piece stroked, then every piece filled: one outline around the union."""
        out = self.layers[layer]
        for d, _ in self.parts:
            out.append('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linejoin="round"/>'
                       % (d, stroke, stroke_width))
        for d, across in self.parts:
            g = self.gradient("%s-fill-%s" % (layer, across), fill_stops, across)
            out.append('<path d="%s" fill="%s"/>' % (d, g))

    def add(self, layer, element):
        self.layers[layer].append(element)

    def path(self, layer, points, fill, stroke="none", width=1.0, closed=True, opacity=None):
        d = smooth(points, closed)
        op = ' opacity="%s"' % opacity if opacity is not None else ""
        self.layers[layer].append('<path d="%s" fill="%s" stroke="%s" stroke-width="%s"%s/>'
                                  % (d, fill if closed else "none", stroke, width, op))

    def line(self, layer, points, stroke, width=1.0, opacity=None, smooth_it=True):
        d = smooth(points, False) if smooth_it and len(points) > 2 else "M" + " L".join("%s,%s" % (fmt(x), fmt(y)) for x, y in points)
        op = ' stroke-opacity="%s"' % opacity if opacity is not None else ""
        self.layers[layer].append('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round"%s/>'
                                  % (d, stroke, width, op))

    def ellipse(self, layer, c, rx, ry, fill, stroke="none", width=1.0, angle=0, opacity=None):
        op = ' opacity="%s"' % opacity if opacity is not None else ""
        tr = ' transform="rotate(%s %s %s)"' % (fmt(angle), fmt(c[0]), fmt(c[1])) if angle else ""
        self.layers[layer].append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" stroke="%s" stroke-width="%s"%s%s/>'
                                  % (fmt(c[0]), fmt(c[1]), fmt(rx), fmt(ry), fill, stroke, width, tr, op))

    # anatomy helpers --------------------------------------------------------------------
    def muscle(self, a, b, width, bulge=0.0, fibres=7, tendon=0.0, colour=("#d9705c", "#a53a2c")):
        """A spindle from a to b, shaded, with fibre lines along it; tendon ends in white."""
        dx, dy = b[0] - a[0], b[1] - a[1]
        length = math.hypot(dx, dy) or 1
        ux, uy = dx / length, dy / length
        nx, ny = -uy, ux
        def at(f, w):
            return (a[0] + dx * f + nx * w, a[1] + dy * f + ny * w)
        prof = [0.0, 0.55, 0.9, 1.0, 0.9, 0.55, 0.0]
        # bulge moves the belly along the muscle; the stations stay in order
        fs = [0.0, 0.12, 0.3 + bulge * 0.6, 0.5 + bulge, 0.7 + bulge * 0.6, 0.88, 1.0]
        right = [at(f, width * p) for f, p in zip(fs, prof)]
        left = [at(f, -width * p) for f, p in zip(fs, prof)][1:-1]
        outline = right + list(reversed(left))
        g = self.gradient("muscle-%s" % colour[0][1:], [("0", colour[1], None), ("0.5", colour[0], None), ("1", colour[1], None)], "h")
        self.path("muskeln", outline, g, "#6e2119", 1.0)
        for k in range(1, fibres + 1):
            t = -1 + 2 * k / (fibres + 1)
            pts = [at(f, width * p * t) for f, p in zip(fs, prof)][1:-1]
            self.line("muskeln", pts, "#7c2619", 0.7, 0.55)
        if tendon > 0:
            self.line("muskeln", [a, at(tendon, 0)], "#efe6d6", 2.2)
            self.line("muskeln", [at(1 - tendon, 0), b], "#efe6d6", 2.2)

    def sheet(self, outline, fibre_from, fibre_to, count=9, colour=("#d66a56", "#a8402f")):
        """A flat muscle: a shaded shape with fibres running between two edges."""
        g = self.gradient("sheet-%s" % colour[0][1:], [("0", colour[0], None), ("1", colour[1], None)], "v")
        self.path("muskeln", outline, g, "#6e2119", 1.0)
        for k in range(1, count + 1):
            t = k / (count + 1)
            self.line("muskeln", [lerp(fibre_from[0], fibre_from[1], t), lerp(fibre_to[0], fibre_to[1], t)],
                      "#7c2619", 0.7, 0.5, smooth_it=False)

    def bone(self, a, b, width, knob=1.6, knob_b=None):
        """A long bone from a to b with rounded ends."""
        dx, dy = b[0] - a[0], b[1] - a[1]
        length = math.hypot(dx, dy) or 1
        ux, uy = dx / length, dy / length
        nx, ny = -uy, ux
        kb = knob if knob_b is None else knob_b
        prof = [(0.0, 0.0), (0.02, knob * 0.9), (0.08, knob), (0.2, 0.8), (0.5, 0.7), (0.8, 0.8), (0.92, kb), (0.98, kb * 0.9), (1.0, 0.0)]
        right = [(a[0] + dx * f + nx * width * w, a[1] + dy * f + ny * width * w) for f, w in prof]
        left = [(a[0] + dx * f - nx * width * w, a[1] + dy * f - ny * width * w) for f, w in prof[1:-1]]
        g = self.gradient("bone", [("0", "#d9caa0", None), ("0.45", "#fbf5e4", None), ("1", "#cdbb8c", None)], "h")
        self.path("knochen", right + list(reversed(left)), g, "#8f7b52", 1.1)

    def bone_shape(self, points, width=1.1):
        g = self.gradient("bone-r", [("0", "#fdf8ea", None), ("1", "#d8c79a", None)], radial=True)
        self.path("knochen", points, g, "#8f7b52", width)

    def organ(self, points, light, dark, stroke=None, layer="organe"):
        name = "organ-%s" % light[1:]
        g = self.gradient(name, [("0", light, None), ("1", dark, None)], radial=True)
        self.path(layer, points, g, stroke or dark, 1.2)

    def ghost(self, layer, stops=None):
        """The body outline on a layer that shows what lies beneath it."""
        self.silhouette(layer, stops or [("0", "#efe3dc", None), ("0.5", "#f8f0ea", None), ("1", "#efe3dc", None)], "#a88a7c", 2.0)

    def skin(self):
        self.silhouette("haut", [("0", SKIN[2], None), ("0.18", SKIN[1], None), ("0.5", SKIN[0], None),
                                 ("0.82", SKIN[1], None), ("1", SKIN[2], None)], OUTLINE, 3.0)

    def flesh(self):
        self.silhouette("muskeln", [("0", "#8e2f25", None), ("0.5", "#b54a3b", None), ("1", "#8e2f25", None)], "#5c1a12", 3.0)

    def place(self, code, p, side=0):
        if self.close_up and not (8 <= p[0] < self.width - 8 and 8 <= p[1] < self.height - 8):
            return  # out of the frame of a close-up; the full view carries it
        if code in self.points:
            raise SystemExit("%s placed twice on chart %s" % (code, self.stem))
        self.points[code] = (p[0], p[1])
        self.sides[code] = side

    def svg(self):
        head = ('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<!-- %s: generated by tools/chartrender/chartmodel.py; edit the model, not this file -->\n'
                '<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" width="%d" height="%d" viewBox="0 0 %d %d">\n'
                % (self.title, self.width, self.height, self.width, self.height))
        body = ["<defs>\n" + "\n".join(self.defs) + "\n</defs>"]
        for name in ("haut", "muskeln", "knochen", "organe"):
            body.append('<g id="%s">\n%s\n</g>' % (name, "\n".join(self.layers[name])))
        return head + "\n".join(body) + "\n</svg>\n"


# ---------------------------------------------------------------------------------------
# whole body, front and back (units: height 1000 from vertex to sole, x from the midline)

BODY_W, BODY_H = 640, 960
BS, BTOP, BCX = 0.9, 28, 320


def B(x, y):
    return (BCX + x * BS, BTOP + y * BS)


def set_body_view(scale, top, cx=320):
    """The pixel frame of the whole-body model: the full figure, or a close-up of a region."""
    global BS, BTOP, BCX
    BS, BTOP, BCX = scale, top, cx


def addb(p, d):
    """p moved by d, an offset drawn for the full figure, at the current view's scale."""
    k = BS / 0.9
    return (p[0] + d[0] * k, p[1] + d[1] * k)


def body_limbs(sign):
    arm = Limb([B(sign * 118, 200), B(sign * 136, 290), B(sign * 150, 372), B(sign * 166, 450), B(sign * 180, 522)],
               [30 * BS, 26 * BS, 21 * BS, 23 * BS, 16 * BS], [30 * BS, 26 * BS, 21 * BS, 23 * BS, 16 * BS])
    leg = Limb([B(sign * 55, 515), B(sign * 54, 600), B(sign * 47, 690), B(sign * 42, 745), B(sign * 42, 805),
                B(sign * 40, 880), B(sign * 38, 950)],
               [50 * BS, 46 * BS, 37 * BS, 31 * BS, 33 * BS, 24 * BS, 17 * BS],
               [50 * BS, 46 * BS, 37 * BS, 31 * BS, 33 * BS, 24 * BS, 17 * BS])
    return arm, leg


HAND_MITTEN = [(-15, -2), (13, -2), (15, 30), (14, 60), (11, 86), (3, 95), (-7, 90), (-13, 62), (-16, 30)]
HAND_THUMB = [(8, 6), (18, 20), (25, 42), (22, 52), (15, 48), (10, 30)]


def hand_lines(c):
    """Finger gaps of the hanging hands of the whole-body views."""
    for sign in (-1, 1):
        w = B(sign * 180, 522)
        for k in (-6, -1, 4):
            c.line("haut", [addb(w, (sign * k, 70)), addb(w, (sign * k * 1.1, 90))], "#b07860", 1)


def body_silhouette(c, back):
    for sign in (-1, 1):
        c.part([B(sign * 58, 52), B(sign * 67, 62), B(sign * 66, 84), B(sign * 58, 92)])  # ear
    c.part([B(x, y) for x, y in mirror_half([(0, 0), (38, 6), (57, 28), (62, 58), (58, 86), (47, 106), (29, 121), (0, 127)], 0)])
    c.part([B(x, y) for x, y in mirror_half([(0, 112), (30, 112), (33, 140), (44, 166), (0, 170)], 0)], "h")
    torso = [(0, 160), (44, 163), (82, 172), (112, 181), (127, 197), (128, 226), (113, 262), (104, 300), (95, 350),
             (86, 405), (90, 450), (101, 495), (108, 535), (96, 560), (48, 566), (0, 552)]
    c.part([B(x, y) for x, y in mirror_half(torso, 0)], "h")
    for sign in (-1, 1):
        arm, leg = body_limbs(sign)
        c.part(arm.outline(), "h")
        # hand: palm and fingers in one mitten, the thumb apart on the outer side (palms forward)
        w = B(sign * 180, 522)
        c.part([addb(w, (sign * x, y)) for x, y in HAND_MITTEN], "h")
        c.part([addb(w, (sign * x, y)) for x, y in HAND_THUMB], "h")
        c.part(leg.outline(), "h")
        f = B(sign * 38, 950)
        c.part([addb(f, (sign * -16, -12)), addb(f, (sign * 17, -12)), addb(f, (sign * 26, 30)), addb(f, (sign * 22, 48)),
                addb(f, (sign * 2, 52)), addb(f, (sign * -16, 46)), addb(f, (sign * -19, 20))], "h")


def body_bones(c, back):
    # skull and spine
    c.bone_shape([B(x, y) for x, y in mirror_half([(0, 4), (36, 10), (53, 32), (56, 60), (50, 84), (40, 100), (30, 118), (0, 124)], 0)])
    if not back:
        for sign in (-1, 1):
            c.ellipse("knochen", B(sign * 22, 62), 13 * BS, 11 * BS, "#6f6048")
        c.path("knochen", [B(-6, 78), B(6, 78), B(0, 92)], "#6f6048")
        c.line("knochen", [B(-24, 106), B(24, 106)], "#8f7b52", 2)
    for k in range(7):
        y = 124 + k * 6.5
        c.ellipse("knochen", B(0, y), 10 * BS, 3.2 * BS, "#f3ead2", "#8f7b52", 0.8)
    # vertebral column
    for k in range(17):
        y = 176 + k * 17.5
        w = 11 + k * 0.5
        c.ellipse("knochen", B(0, y), w * BS, 6.5 * BS, "#f3ead2", "#8f7b52", 0.9)
    # clavicles, ribs, sternum
    for sign in (-1, 1):
        c.bone(B(sign * 8, 174), B(sign * 112, 182), 5 * BS, 1.4)
    for k in range(10):
        y = 190 + k * 18
        span = 60 + 30 * math.sin(min(k, 6) / 6 * math.pi / 2) - max(0, k - 6) * 7
        for sign in (-1, 1):
            c.line("knochen", [B(sign * 6, y), B(sign * span * 0.8, y + 6 + k), B(sign * span, y + 20 + 2 * k), B(sign * (span - 10), y + 34 + 2 * k)],
                   "#8f7b52", 5.2 * BS + 1.2)
            c.line("knochen", [B(sign * 6, y), B(sign * span * 0.8, y + 6 + k), B(sign * span, y + 20 + 2 * k), B(sign * (span - 10), y + 34 + 2 * k)],
                   "#f6eedb", 5.2 * BS)
    if not back:
        c.bone_shape([B(-8, 176), B(8, 176), B(9, 270), B(0, 292), B(-9, 270)])
    # pelvis
    for sign in (-1, 1):
        c.bone_shape([B(sign * 8, 478), B(sign * 55, 448), B(sign * 95, 455), B(sign * 92, 490), B(sign * 70, 520), B(sign * 45, 548), B(sign * 12, 545)])
        c.ellipse("knochen", B(sign * 42, 520), 14 * BS, 13 * BS, "#e7dcc0", "#8f7b52", 0.8)
    c.bone_shape([B(-14, 470), B(14, 470), B(10, 520), B(0, 540), B(-10, 520)])
    # shoulder blades behind the ribs
    if back:
        for sign in (-1, 1):
            c.bone_shape([B(sign * 50, 196), B(sign * 108, 190), B(sign * 104, 230), B(sign * 62, 290), B(sign * 48, 240)])
            c.line("knochen", [B(sign * 50, 212), B(sign * 118, 192)], "#8f7b52", 3)
    for sign in (-1, 1):
        arm, leg = body_limbs(sign)
        c.ellipse("knochen", B(sign * 118, 202), 18 * BS, 18 * BS, "#f3ead2", "#8f7b52", 1)
        c.bone(B(sign * 118, 205), B(sign * 150, 372), 9 * BS, 1.7)
        c.bone(B(sign * 146, 378), B(sign * 170, 518), 5 * BS, 1.6)
        c.bone(B(sign * 158, 376), B(sign * 187, 516), 5 * BS, 1.6)
        w = B(sign * 180, 522)
        for k in range(4):
            off = sign * (-10 + k * 6)
            c.bone(addb(w, (off, 16)), addb(w, (off * 1.1, 56)), 2.6, 1.5)
            c.bone(addb(w, (off * 1.1, 60)), addb(w, (off * 1.1, 86)), 2.2, 1.4)
        c.bone(addb(w, (sign * 11, 12)), addb(w, (sign * 21, 46)), 2.6, 1.5)
        c.bone(B(sign * 56, 525), B(sign * 45, 738), 10 * BS, 1.8)
        c.ellipse("knochen", B(sign * 44, 735), 13 * BS, 12 * BS, "#f3ead2", "#8f7b52", 1)
        c.bone(B(sign * 40, 758), B(sign * 38, 945), 8 * BS, 1.7)
        c.bone(B(sign * 58, 765), B(sign * 52, 948), 3.6 * BS, 1.7)
        f = B(sign * 38, 950)
        for k in range(5):
            off = sign * (-12 + k * 6)
            c.bone(addb(f, (off * 0.6, 4)), addb(f, (off * 1.1, 44)), 2.4, 1.5)


def body_muscles_front(c):
    for sign in (-1, 1):
        # sternocleidomastoid, pectoral, deltoid, abdominals, obliques
        c.muscle(B(sign * 32, 120), B(sign * 10, 172), 7 * BS, fibres=4, tendon=0.08)
        c.sheet([B(sign * 6, 182), B(sign * 100, 190), B(sign * 112, 215), B(sign * 92, 262), B(sign * 40, 272), B(sign * 8, 262)],
                (B(sign * 8, 186), B(sign * 8, 262)), (B(sign * 106, 205), B(sign * 104, 226)), 11)
        c.muscle(B(sign * 106, 180), B(sign * 138, 300), 24 * BS, fibres=7)
        c.sheet([B(sign * 60, 270), B(sign * 95, 300), B(sign * 86, 405), B(sign * 92, 470), B(sign * 40, 500), B(sign * 44, 330)],
                (B(sign * 92, 300), B(sign * 86, 420)), (B(sign * 44, 330), B(sign * 44, 480)), 10, ("#cf6452", "#a33a2b"))
        for k in range(4):
            y0 = 296 + k * 45
            c.sheet([B(sign * 3, y0), B(sign * 38, y0 + 2), B(sign * 36, y0 + 40), B(sign * 3, y0 + 40)],
                    (B(sign * 3, y0), B(sign * 38, y0)), (B(sign * 3, y0 + 40), B(sign * 36, y0 + 40)), 5)
        c.line("muskeln", [B(0, 296), B(0, 500)], "#efe6d6", 3)
        arm, leg = body_limbs(sign)
        c.muscle(B(sign * 128, 290), B(sign * 148, 368), 17 * BS, fibres=6, tendon=0.1)
        c.muscle(B(sign * 150, 380), B(sign * 176, 515), 15 * BS, bulge=-0.15, fibres=6, tendon=0.2)
        c.muscle(B(sign * 66, 530), B(sign * 44, 725), 24 * BS, fibres=8, tendon=0.06)
        c.muscle(B(sign * 30, 535), B(sign * 28, 700), 15 * BS, fibres=5)
        c.muscle(B(sign * 90, 520), B(sign * 58, 730), 13 * BS, fibres=5)
        c.muscle(B(sign * 50, 760), B(sign * 46, 930), 14 * BS, bulge=-0.2, fibres=5, tendon=0.25)
        c.muscle(B(sign * 30, 770), B(sign * 30, 900), 11 * BS, bulge=-0.2, fibres=4)


def body_muscles_back(c):
    for sign in (-1, 1):
        c.sheet([B(0, 120), B(sign * 34, 128), B(sign * 60, 168), B(sign * 118, 186), B(sign * 100, 212), B(sign * 50, 230),
                 B(sign * 4, 360)], (B(0, 130), B(0, 350)), (B(sign * 110, 186), B(sign * 50, 230)), 12)
        c.muscle(B(sign * 104, 182), B(sign * 136, 298), 24 * BS, fibres=7)
        c.sheet([B(sign * 60, 290), B(sign * 108, 262), B(sign * 96, 350), B(sign * 90, 430), B(sign * 20, 470), B(sign * 8, 380)],
                (B(sign * 104, 270), B(sign * 92, 420)), (B(sign * 10, 380), B(sign * 22, 465)), 11, ("#cf6452", "#a33a2b"))
        c.muscle(B(sign * 14, 240), B(sign * 14, 500), 11 * BS, fibres=4)
        c.sheet([B(sign * 6, 480), B(sign * 70, 470), B(sign * 104, 520), B(sign * 92, 575), B(sign * 30, 580), B(sign * 6, 545)],
                (B(sign * 10, 490), B(sign * 10, 560)), (B(sign * 100, 520), B(sign * 90, 570)), 10)
        c.muscle(B(sign * 128, 290), B(sign * 150, 370), 17 * BS, fibres=6, tendon=0.12)
        c.muscle(B(sign * 150, 380), B(sign * 176, 515), 15 * BS, bulge=-0.15, fibres=6, tendon=0.2)
        c.muscle(B(sign * 70, 585), B(sign * 50, 735), 19 * BS, fibres=6, tendon=0.1)
        c.muscle(B(sign * 36, 585), B(sign * 34, 735), 15 * BS, fibres=5, tendon=0.1)
        c.muscle(B(sign * 54, 760), B(sign * 46, 880), 15 * BS, bulge=-0.15, fibres=5)
        c.muscle(B(sign * 30, 760), B(sign * 36, 880), 14 * BS, bulge=-0.15, fibres=5)
        c.line("muskeln", [B(sign * 40, 880), B(sign * 38, 950)], "#efe6d6", 4)


def body_organs(c, back):
    c.organ([B(x, y) for x, y in mirror_half([(0, 10), (36, 16), (50, 40), (50, 66), (36, 80), (0, 84)], 0)], "#f0c4c4", "#c98f93")
    if not back:
        for sign in (-1, 1):
            c.organ([B(sign * 10, 190), B(sign * 50, 196), B(sign * 86, 260), B(sign * 92, 330), B(sign * 60, 345), B(sign * 22, 330), B(sign * 16, 250)],
                    "#f3b5b8", "#c76d77")
        c.organ([B(-22, 250), B(10, 245), B(38, 280), B(26, 318), B(-6, 325), B(-24, 290)], "#e45a4c", "#9c2a22")
        c.organ([B(-92, 325), B(-10, 320), B(40, 330), B(20, 362), B(-40, 388), B(-86, 380)], "#a9574a", "#6b2a22")
        c.organ([B(20, 335), B(72, 330), B(84, 370), B(60, 400), B(20, 395), B(10, 370)], "#f2b59a", "#c07060")
        c.organ([B(-70, 395), B(70, 395), B(80, 440), B(74, 495), B(-74, 495), B(-80, 440)], "#f0c0a0", "#c88a6a")
        for k in range(5):
            y = 412 + k * 16
            c.line("organe", [B(-60, y), B(-30, y + 8), B(0, y - 4), B(30, y + 8), B(60, y)], "#b9775c", 1.4)
        c.organ([B(-26, 498), B(26, 498), B(30, 530), B(0, 545), B(-30, 530)], "#f1e0a0", "#c2a456")
    else:
        for sign in (-1, 1):
            c.organ([B(sign * 10, 196), B(sign * 50, 200), B(sign * 86, 262), B(sign * 92, 348), B(sign * 22, 350), B(sign * 14, 260)],
                    "#f3b5b8", "#c76d77")
            c.organ([B(sign * 30, 360), B(sign * 52, 356), B(sign * 62, 392), B(sign * 50, 420), B(sign * 30, 416), B(sign * 38, 392)],
                    "#b55a4d", "#7a2c24")
        c.organ([B(-40, 430), B(40, 430), B(60, 480), B(0, 500), B(-60, 480)], "#f0c0a0", "#c88a6a")


CUN = 17  # one cun on the trunk, in body units


def body_chart(close, whole, detail):
    """A whole-body chart, or the close-up of its trunk (neck to groin) at 1.6 px per unit."""
    if close:
        set_body_view(1.6, 10 - 150 * 1.6)
        c = Chart(*detail, 640, 720)
        c.close_up = True
    else:
        set_body_view(0.9, 28)
        c = Chart(*whole, BODY_W, BODY_H)
    return c


def body_front(close=False):
    c = body_chart(close, (1, "01-koerper-vorn", "Körper von vorn"), (2, "02-rumpf-vorn", "Rumpf von vorn"))
    body_silhouette(c, False)
    c.skin()
    for sign in (-1, 1):
        c.ellipse("haut", B(sign * 68, 272), 3, 3, "#c58a70")
        c.ellipse("haut", B(sign * 22, 60), 7, 3.5, "#ffffff", "#6b4a3a", 0.8)
        c.ellipse("haut", B(sign * 22, 60), 2.5, 2.5, "#5a4030")
        c.line("haut", [B(sign * 36, 50), B(sign * 22, 46), B(sign * 8, 49)], "#7a5240", 1.4)
    c.path("haut", [B(x, y) for x, y in ((-61, 56), (-58, 26), (-36, 3), (0, -1), (36, 3), (58, 26), (61, 56), (54, 36),
                                         (30, 22), (0, 19), (-30, 22), (-54, 36))], "#6b4b35", "#4a3224", 1.0, opacity=0.85)
    c.ellipse("haut", B(0, 430), 3, 4, "#b07860")
    hand_lines(c)
    c.line("haut", [B(-4, 74), B(-6, 84), B(0, 87), B(6, 84), B(4, 74)], "#b07860", 1)
    c.line("haut", [B(-12, 101), B(0, 104), B(12, 101)], "#a05a4a", 1.6)
    c.line("haut", [B(-28, 6), B(-50, 30), B(-58, 48)], "#6b4a3a", 1)
    c.line("haut", [B(28, 6), B(50, 30), B(58, 48)], "#6b4a3a", 1)
    c.flesh()
    body_muscles_front(c)
    c.ghost("knochen")
    body_bones(c, False)
    c.ghost("organe")
    body_organs(c, False)

    navel = 430
    def cn(x_cun, above):  # trunk front: cun from the midline, cun above the navel
        return B(x_cun * CUN, navel - above * CUN)
    ics = {1: 206, 2: 228, 3: 250, 4: 272, 5: 294, 6: 316, 7: 338}
    # conception vessel: pubic border 5 cun below the navel, sternal joint 8 cun above
    kg = {1: (0, 556), 2: (0, navel + 5 * CUN), 3: (0, navel + 4 * CUN), 4: (0, navel + 3 * CUN),
          5: (0, navel + 2 * CUN), 6: (0, navel + 1.5 * CUN), 7: (0, navel + CUN), 8: (0, navel),
          9: (0, navel - CUN), 10: (0, navel - 2 * CUN), 11: (0, navel - 3 * CUN), 12: (0, navel - 4 * CUN),
          13: (0, navel - 5 * CUN), 14: (0, navel - 6 * CUN), 15: (0, navel - 7 * CUN), 16: (0, ics[5]),
          17: (0, ics[4]), 18: (0, ics[3]), 19: (0, ics[2]), 20: (0, ics[1]), 21: (0, 189), 22: (0, 172),
          23: (0, 150), 24: (0, 112)}
    for n, (x, y) in kg.items():
        c.place("KG %d" % n, B(x, y), 0)
    # kidney channel: 0.5 cun beside the midline on the belly, 2 cun on the chest (patient's right)
    for n in range(11, 22):
        above = {11: -5, 12: -4, 13: -3, 14: -2, 15: -1, 16: 0, 17: 2, 18: 3, 19: 4, 20: 5, 21: 6}[n]
        c.place("Ni %d" % n, cn(-0.5, above), -1)
    for n, k in zip(range(22, 27), (5, 4, 3, 2, 1)):
        c.place("Ni %d" % n, B(-2 * CUN, ics[k]), -1)
    c.place("Ni 27", B(-2 * CUN, 186), -1)
    # stomach channel: 4 cun on the chest, 2 cun on the belly (patient's left)
    c.place("Ma 9", B(25, 150), 1)
    c.place("Ma 10", B(24, 161), 1)
    c.place("Ma 11", B(14, 171), 1)
    c.place("Ma 12", B(4 * CUN, 177), 1)
    c.place("Ma 13", B(4 * CUN, 188), 1)
    for n, k in zip(range(14, 19), (1, 2, 3, 4, 5)):
        c.place("Ma %d" % n, B(4 * CUN, ics[k]), 1)
    for n in range(19, 31):
        c.place("Ma %d" % n, cn(2, 25 - n), 1)
    # spleen channel: 4 cun on the belly, 6 cun on the chest (patient's right)
    c.place("Mi 12", cn(-3.5, -5), -1)
    c.place("Mi 13", cn(-4, -4.3), -1)
    c.place("Mi 14", cn(-4, -1.3), -1)
    c.place("Mi 15", cn(-4, 0), -1)
    c.place("Mi 16", cn(-4, 3), -1)
    for n, k in zip(range(17, 21), (5, 4, 3, 2)):
        c.place("Mi %d" % n, B(-6 * CUN, ics[k]), -1)
    c.place("Lu 1", B(6 * CUN, ics[1]), 1)
    c.place("Lu 2", B(6 * CUN, 189), 1)
    c.place("KS 1", B(5 * CUN, ics[4]), 1)
    c.place("Le 14", B(4 * CUN, ics[6]), 1)
    c.place("Gb 24", B(4 * CUN, ics[7]), 1)
    c.place("Le 13", B(80, 398), 1)
    c.place("Le 12", cn(2.5, -5.2), 1)
    c.place("Ex 15", cn(3, -4), 1)
    if close:
        return c
    # legs from the front: stomach on the patient's left leg, spleen and liver on the right
    arm, leg = body_limbs(1)
    knee = 735
    def lcun(y_cun):  # cun below the lateral knee eye on the lower leg (16 cun to the ankle)
        return knee + y_cun * 12.5
    c.place("Ma 31", leg.at_u(565, 0.55), 1)
    c.place("Ma 32", leg.at_u(knee - 8 * 12.5, 0.45), 1)
    c.place("Ma 33", leg.at_u(knee - 4.5 * 12.5, 0.5), 1)
    c.place("Ma 34", leg.at_u(knee - 3.3 * 12.5, 0.55), 1)
    c.place("Ma 35", leg.at_u(knee + 3, 0.35), 1)
    c.place("Ma 36", leg.at_u(lcun(3), 0.45), 1)
    c.place("Ma 37", leg.at_u(lcun(6), 0.45), 1)
    c.place("Ma 38", leg.at_u(lcun(8), 0.4), 1)
    c.place("Ma 39", leg.at_u(lcun(9), 0.45), 1)
    c.place("Ma 40", leg.at_u(lcun(8), 0.85), 1)
    c.place("Ma 41", leg.at_u(947, 0.0), 1)
    armr, legr = body_limbs(-1)
    c.place("Mi 6", legr.at_u(lcun(13), 0.75), -1)
    c.place("Mi 7", legr.at_u(lcun(10), 0.8), -1)
    c.place("Mi 8", legr.at_u(lcun(5), 0.8), -1)
    c.place("Mi 9", legr.at_u(lcun(2), 0.85), -1)
    c.place("Mi 10", legr.at_u(knee - 4 * 12.5, 0.8), -1)
    c.place("Mi 11", legr.at_u(knee - 10 * 12.5, 0.75), -1)
    c.place("Le 9", legr.at_u(knee - 5 * 12.5, 0.55), -1)
    c.place("Le 10", legr.at_u(575, 0.55), -1)
    c.place("Le 11", legr.at_u(558, 0.6), -1)
    c.place("Le 5", legr.at_u(lcun(11), 0.45), -1)
    c.place("Le 6", legr.at_u(lcun(9), 0.45), -1)
    c.place("Ex 38", legr.at_u(knee - 26, 0.0), -1)
    c.place("Ex 39", legr.at_u(knee - 4.5 * 12.5, 0.95), -1)
    return c


def body_back(close=False):
    c = body_chart(close, (3, "03-koerper-hinten", "Körper von hinten"), (4, "04-ruecken", "Rücken"))
    body_silhouette(c, True)
    c.skin()
    c.path("haut", [B(x, y) for x, y in ((-62, 58), (-58, 26), (-36, 3), (0, -1), (36, 3), (58, 26), (62, 58), (56, 92),
                                         (40, 108), (0, 113), (-40, 108), (-56, 92))], "#6b4b35", "#4a3224", 1.0, opacity=0.85)
    c.line("haut", [B(0, 470), B(0, 545)], "#9a6a52", 1.4)
    hand_lines(c)
    # shoulder blades and spine shine through the skin of the back
    c.line("haut", [B(0, 168), B(0, 460)], "#b98a70", 1.2, 0.5)
    for sign in (-1, 1):
        c.path("haut", [B(sign * 50, 196), B(sign * 108, 190), B(sign * 104, 230), B(sign * 62, 290), B(sign * 48, 240)],
               "none", "#b98a70", 1.2, opacity=0.5)
    for sign in (-1, 1):
        c.line("haut", [B(sign * 4, 566), B(sign * 50, 575), B(sign * 96, 562)], "#9a6a52", 1.2)
        c.line("haut", [B(sign * 28, 745), B(sign * 56, 745)], "#9a6a52", 1.2)
    c.flesh()
    body_muscles_back(c)
    c.ghost("knochen")
    body_bones(c, True)
    c.ghost("organe")
    body_organs(c, True)

    def sp(v):  # the lower border of a spinous process, body units
        kind, n = v[0], int(v[1:])
        y = {"C": 168 - (7 - n) * 9, "T": 168 + 16.5 * n, "L": 366 + 19 * n}[kind]
        return y + 8
    # governing vessel
    lg = {1: 552, 2: 530, 3: sp("L4"), 4: sp("L2"), 5: sp("L1"), 6: sp("T11"), 7: sp("T10"), 8: sp("T9"),
          9: sp("T7"), 10: sp("T6"), 11: sp("T5"), 12: sp("T3"), 13: sp("T1"), 14: sp("C7"), 15: 126, 16: 114}
    for n, y in lg.items():
        c.place("LG %d" % n, B(0, y), 0)
    # bladder channel: inner line 1.5 cun (patient's right, image right), outer line 3 cun (left)
    inner = ["T1", "T2", "T3", "T4", "T5", "T6", "T7", "T9", "T10", "T11", "T12", "L1", "L2", "L3", "L4", "L5"]
    for n, v in zip(range(11, 27), inner):
        c.place("Bl %d" % n, B(1.5 * CUN, sp(v)), 1)
    for n, y in zip(range(27, 31), (478, 494, 510, 526)):
        c.place("Bl %d" % n, B(1.5 * CUN, y), 1)
    for n, (x, y) in zip(range(31, 35), ((14, 478), (12, 494), (10, 510), (8, 526))):
        c.place("Bl %d" % n, B(x, y), 1)
    c.place("Bl 35", B(9, 548), 1)
    outer = ["T2", "T3", "T4", "T5", "T6", "T7", "T9", "T10", "T11", "T12", "L1", "L2"]
    for n, v in zip(range(41, 53), outer):
        c.place("Bl %d" % n, B(-3 * CUN, sp(v)), -1)
    c.place("Bl 53", B(-3 * CUN, 494), -1)
    c.place("Bl 54", B(-3 * CUN, 526), -1)
    if not close:
        c.place("Bl 10", B(22, 124), 1)
        c.place("Gb 20", B(-38, 112), -1)
    # the back of the legs: bladder on the image right leg
    arm, leg = body_limbs(1)
    pc = 745  # popliteal crease
    c.place("Bl 36", leg.at_u(572, 0.0), 1)
    c.place("Gb 30", B(-80, 548), -1)
    if close:
        return finish_back(c, sp)
    c.place("Bl 37", leg.at_u(572 + 6 * 12.9, 0.0), 1)
    c.place("Bl 38", leg.at_u(pc - 13, 0.75), 1)
    c.place("Bl 39", leg.at_u(pc, 0.85), 1)
    c.place("Bl 40", leg.at_u(pc, 0.0), 1)
    c.place("Bl 55", leg.at_u(pc + 2 * 12.2, 0.0), 1)
    c.place("Bl 56", leg.at_u(pc + 5 * 12.2, 0.0), 1)
    c.place("Bl 57", leg.at_u(pc + 8 * 12.2, 0.0), 1)
    c.place("Bl 58", leg.at_u(pc + 9 * 12.2, 0.6), 1)
    armr, legr = body_limbs(-1)
    c.place("Ni 10", legr.at_u(pc, -0.8), -1)
    c.place("Le 8", legr.at_u(pc - 8, -0.95), -1)
    return finish_back(c, sp)


def finish_back(c, sp):
    # shoulder blade and shoulder (patient's left, image left)
    s = -1
    c.place("Dü 9", B(s * 108, 250), -1)
    c.place("Dü 10", B(s * 108, 212), -1)
    c.place("Dü 11", B(s * 80, 242), -1)
    c.place("Dü 12", B(s * 82, 200), -1)
    c.place("Dü 13", B(s * 58, 206), -1)
    c.place("Dü 14", B(s * 3 * CUN, sp("T1")), -1)
    c.place("Dü 15", B(s * 2 * CUN, sp("C7")), -1)
    c.place("3E 15", B(1 * 62, 194), 1)
    c.place("Gb 21", B(1 * 72, 170), 1)
    c.place("3E 14", B(1 * 122, 198), 1)
    c.place("Di 16", B(1 * 100, 184), 1)
    c.place("Ex 16", B(0.5 * CUN, sp("C7")), 1)
    c.place("Ex 17", B(-0.5 * CUN, sp("T10")), -1)
    c.place("Ex 18", B(-1.5 * CUN, sp("T8")), -1)
    c.place("Ex 19", B(-3.5 * CUN, sp("L1")), -1)
    c.place("Ex 20", B(0, sp("L3")), 0)
    c.place("Ex 21", B(3 * CUN, sp("L4")), 1)
    c.place("Ex 22", B(-3.5 * CUN, sp("L4")), -1)
    c.place("Ex 23", B(0, sp("L5")), 0)
    c.place("Ex 24", B(0, 514), 0)
    return c


# ---------------------------------------------------------------------------------------
# labels: each code beside its point, clear of other labels, dots and the outline

LABEL_H = 13


def label_size(code):
    return (6.6 * len(code) + 4, LABEL_H)


class Grid:
    def __init__(self, cell=24):
        self.cell, self.cells = cell, {}

    def keys(self, x0, y0, x1, y1):
        c = self.cell
        for gx in range(int(x0 // c), int(x1 // c) + 1):
            for gy in range(int(y0 // c), int(y1 // c) + 1):
                yield (gx, gy)

    def insert(self, box, item):
        for k in self.keys(*box):
            self.cells.setdefault(k, []).append(item)

    def near(self, box):
        seen = set()
        for k in self.keys(*box):
            for item in self.cells.get(k, ()):
                if id(item) not in seen:
                    seen.add(id(item))
                    yield item


def seg_hits_box(a, b, box):
    x0, y0, x1, y1 = box
    if max(a[0], b[0]) < x0 or min(a[0], b[0]) > x1 or max(a[1], b[1]) < y0 or min(a[1], b[1]) > y1:
        return False
    for k in range(9):
        t = k / 8
        x, y = a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t
        if x0 <= x <= x1 and y0 <= y <= y1:
            return True
    return False


def layout_labels(c):
    segments = Grid()
    for poly in c.polylines:
        for i in range(len(poly)):
            a, b = poly[i], poly[(i + 1) % len(poly)]
            box = (min(a[0], b[0]), min(a[1], b[1]), max(a[0], b[0]), max(a[1], b[1]))
            segments.insert(box, (a, b))
    dots = Grid()
    for code, p in c.points.items():
        dots.insert((p[0] - 5, p[1] - 5, p[0] + 5, p[1] + 5), (code, p))
    labels = Grid()
    placed = {}
    order = sorted(c.points, key=lambda k: (c.points[k][1], c.points[k][0]))
    for code in order:
        px, py = c.points[code]
        w, h = label_size(code)
        side = c.sides[code]
        best = None
        for r in (15, 22, 30, 40, 52, 66, 82, 100, 122, 150, 185):
            for k in range(32):
                ang = 2 * math.pi * k / 32
                dx, dy = math.cos(ang) * (r + w / 2 - 8), math.sin(ang) * r * 0.8
                cx, cy = px + dx, py + dy
                box = (cx - w / 2 - 2, cy - h / 2 - 1, cx + w / 2 + 2, cy + h / 2 + 1)
                if box[0] < 2 or box[1] < 2 or box[2] > c.width - 2 or box[3] > c.height - 2:
                    continue
                if any(not (box[2] < o[0] or box[0] > o[2] or box[3] < o[1] or box[1] > o[3]) for o in labels.near(box)):
                    continue
                if any(box[0] - 4 <= q[0] <= box[2] + 4 and box[1] - 4 <= q[1] <= box[3] + 4 for _, q in dots.near(box)):
                    continue
                score = r + abs(dy) * 0.3
                if side and (dx * side) < 0:
                    score += 60
                if any(seg_hits_box(a, b, box) for a, b in segments.near(box)):
                    score += 45
                if best is None or score < best[0]:
                    best = (score, cx, cy, box)
            if best is not None and best[0] < r + 8:
                break
        if best is None:
            raise SystemExit("no room for the label of %s on chart %s" % (code, c.stem))
        _, cx, cy, box = best
        labels.insert(box, box)
        placed[code] = (round(cx), round(cy))
    return placed


# ---------------------------------------------------------------------------------------
# output

# One colour per channel, as the charts window fills the dots: red in the low byte.
COLOURS = {
    "Lu": (96, 140, 210), "Di": (0, 160, 160), "Ma": (255, 205, 0), "Mi": (235, 125, 0),
    "He": (215, 0, 0), "Dü": (255, 120, 160), "Bl": (20, 60, 200), "Ni": (55, 55, 55),
    "KS": (160, 0, 130), "3E": (255, 160, 100), "Gb": (0, 170, 0), "Le": (0, 95, 45),
    "LG": (125, 75, 25), "KG": (175, 125, 255), "Ex": (255, 255, 255),
}


def colour_value(code):
    r, g, b = COLOURS[code.split()[0]]
    return r | (g << 8) | (b << 16)


def read_tsv(path):
    """The rows of a content file as dictionaries (comments and blank lines skipped)."""
    header = None
    for line in open(path, encoding="utf-8"):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.rstrip("\r\n").split("\t")
        if header is None:
            header = fields
            continue
        yield dict(zip(header, fields))


def read_codes():
    """Point code -> PunktID for every point (not heading) of the catalog."""
    is_point = {int(r["PunktID"]): r["Punkt"] == "1"
                for r in read_tsv(os.path.join(CONTENT, "practice", "Akupunkturpunkte.tsv"))}
    return {r["Kodierung"]: int(r["PunktID"])
            for r in read_tsv(os.path.join(CONTENT, "language", "Deutsch", "Akupunkturpunktangaben.tsv"))
            if is_point.get(int(r["PunktID"]))}


def write(charts):
    codes = read_codes()
    placed_anywhere = set()
    rows = []
    for c in charts:
        unknown = [k for k in c.points if k not in codes]
        if unknown:
            raise SystemExit("chart %s names unknown points: %s" % (c.stem, ", ".join(unknown)))
        for code, (x, y) in c.points.items():
            if not (0 <= x < c.width and 0 <= y < c.height):
                raise SystemExit("%s lies outside chart %s" % (code, c.stem))
        labels = layout_labels(c)
        with open(os.path.join(CONTENT, "charts", c.stem + ".svg"), "w", encoding="utf-8") as f:
            f.write(c.svg())
        rows.append((c, labels))
        placed_anywhere.update(c.points)
    missing = sorted(set(codes) - placed_anywhere, key=lambda k: codes[k])
    if missing:
        print("not placed yet (%d): %s" % (len(missing), ", ".join(missing)), file=sys.stderr)

    with open(os.path.join(CONTENT, "practice", "Akupunkturtafeln.tsv"), "w", encoding="utf-8") as f:
        f.write("# The acupuncture charts in page order; BildID is the chart's base picture (skin) in\n"
                "# picture/Bilder.tsv. Generated by tools/chartrender/chartmodel.py.\n")
        f.write("AkupunkturtafelID\tBildID\n")
        for c, _ in rows:
            f.write("# %s\n%d\t%d\n" % (c.title, c.ident, c.ident * 10))
    with open(os.path.join(CONTENT, "picture", "Bilder.tsv"), "w", encoding="utf-8") as f:
        f.write("# Chart pictures: a base picture (ParentID \\N) and its layers (skin, muscles, bones, organs) with\n"
                "# higher IDs and ParentID = the base picture. Bild names a JPEG file beside this file or one\n"
                "# that yeno-chartrender made from content/charts/<stem>.svg. Generated by\n"
                "# tools/chartrender/chartmodel.py.\n")
        f.write("BildID\tParentID\tBild\n")
        for c, _ in rows:
            f.write("# %s\n" % c.title)
            base = c.ident * 10
            for k, layer in enumerate(("haut", "muskeln", "knochen", "organe")):
                f.write("%d\t%s\t%s-%s.jpg\n" % (base + k, "\\N" if k == 0 else str(base), c.stem, layer))
    with open(os.path.join(CONTENT, "practice", "Akupunkturtafelpunkte.tsv"), "w", encoding="utf-8") as f:
        f.write("# The points drawn on each chart: the point (PunktX, PunktY) and the centre of its label\n"
                "# (TextX, TextY) in picture pixels; PunktCol is the channel's colour with red in the low\n"
                "# byte. Generated by tools/chartrender/chartmodel.py from the same landmarks as the\n"
                "# drawings; the comment before each group names its points in order.\n")
        f.write("AkupunkturtafelID\tPunktID\tPunktX\tPunktY\tTextX\tTextY\tPunktCol\n")
        for c, labels in rows:
            f.write("\n# %s (%d x %d)\n" % (c.title, c.width, c.height))
            ordered = sorted(c.points, key=lambda k: codes[k])
            groups = []
            for code in ordered:
                if groups and groups[-1][0] == code.split()[0]:
                    groups[-1][1].append(code)
                else:
                    groups.append((code.split()[0], [code]))
            for _, members in groups:
                f.write("# %s\n" % ", ".join(members))
                for code in members:
                    x, y = c.points[code]
                    tx, ty = labels[code]
                    f.write("%d\t%d\t%d\t%d\t%d\t%d\t%d\n" % (c.ident, codes[code], round(x), round(y), tx, ty, colour_value(code)))
    total = sum(len(c.points) for c in charts)
    print("%d charts, %d placements, %d of %d points placed" % (len(charts), total, len(placed_anywhere), len(codes)))


CHARTS = []


def main():
    charts = [make() for make in CHARTS]
    write(charts)




# ---------------------------------------------------------------------------------------
# whole body from the side (facing right: the patient's left side; the arm swung back)


def body_side():
    set_body_view(0.9, 28)
    c = Chart(5, "05-koerper-seitlich", "Körper von der Seite", BODY_W, BODY_H)
    X0 = 290
    def S(x, y):
        return (X0 + x * BS, BTOP + y * BS)
    arm = Limb([S(-6, 200), S(-40, 300), S(-66, 372), S(-86, 450), S(-100, 520)],
               [28 * BS, 24 * BS, 20 * BS, 22 * BS, 15 * BS], [28 * BS, 24 * BS, 20 * BS, 22 * BS, 15 * BS])
    leg = Limb([S(-10, 515), S(-2, 600), S(4, 690), S(4, 745), S(-2, 805), S(-4, 880), S(-6, 950)],
               [50 * BS, 46 * BS, 38 * BS, 31 * BS, 37 * BS, 24 * BS, 18 * BS],
               [44 * BS, 46 * BS, 37 * BS, 33 * BS, 27 * BS, 22 * BS, 17 * BS])
    body = [(0, 0), (36, 8), (52, 30), (56, 52), (60, 60), (68, 80), (59, 86), (60, 96), (56, 104), (55, 114),
            (47, 124), (28, 130), (20, 146), (22, 168), (36, 186), (48, 218), (56, 256), (50, 292), (44, 332),
            (47, 385), (52, 432), (46, 480), (34, 522), (36, 560), (-20, 575), (-60, 548), (-60, 505), (-50, 458),
            (-38, 400), (-44, 340), (-50, 270), (-44, 205), (-28, 160), (-27, 132), (-42, 110), (-56, 88), (-60, 60),
            (-55, 30), (-36, 8)]
    c.part([S(x, y) for x, y in body])
    c.part(leg.outline())
    f = S(-6, 950)
    foot, PF = foot_outline(f, 1, 0.8)
    c.part(foot)
    c.part([S(-8, 48), S(4, 52), S(6, 74), S(-6, 86), S(-14, 70)])  # ear
    c.part(arm.outline())
    w = S(-100, 520)
    c.part([add(w, (-12, -2)), add(w, (12, -4)), add(w, (16, 30)), add(w, (12, 70)), add(w, (2, 86)), add(w, (-8, 84)),
            add(w, (-14, 60)), add(w, (-16, 28))])
    c.part([add(w, (6, 8)), add(w, (18, 28)), add(w, (21, 46)), add(w, (14, 50)), add(w, (5, 32))])
    c.skin()
    c.path("haut", [S(x, y) for x, y in ((-59, 60), (-55, 30), (-36, 7), (0, -1), (36, 7), (50, 27), (40, 22), (18, 20),
                                         (4, 32), (-4, 44), (-16, 60), (-24, 98), (-40, 106), (-56, 88))], "#6b4b35", "#4a3224", 1.0, opacity=0.85)
    c.ellipse("haut", S(44, 58), 5, 3, "#ffffff", "#6b4a3a", 0.8)
    c.line("haut", [S(34, 50), S(46, 46), S(54, 50)], "#7a5240", 1.4)
    c.line("haut", [S(50, 100), S(58, 101)], "#a05a4a", 1.6)
    c.line("haut", [S(-4, 58), S(-8, 66), S(-4, 76)], "#a07060", 1)
    c.flesh()
    c.sheet([S(-20, 175), S(20, 172), S(48, 215), S(44, 258), S(10, 262)], (S(-10, 178), S(10, 260)), (S(40, 210), S(44, 250)), 9)
    c.sheet([S(0, 265), S(40, 292), S(40, 420), S(28, 466), S(-30, 430), S(-36, 330)], (S(0, 270), S(-34, 420)), (S(38, 296), S(32, 456)), 11, ("#cf6452", "#a33a2b"))
    c.sheet([S(-46, 440), S(20, 470), S(30, 530), S(-20, 570), S(-58, 540)], (S(-46, 450), S(-56, 530)), (S(20, 480), S(0, 565)), 9)
    c.muscle(S(-4, 560), S(2, 735), 26 * BS, fibres=8, tendon=0.06)
    c.muscle(S(12, 765), S(4, 930), 10 * BS, bulge=-0.2, fibres=4, tendon=0.25)
    c.muscle(S(-14, 760), S(-8, 900), 18 * BS, bulge=-0.15, fibres=6, tendon=0.2)
    c.muscle(S(-10, 196), S(-44, 300), 24 * BS, fibres=7)
    c.muscle(S(-44, 300), S(-66, 370), 16 * BS, fibres=5, tendon=0.12)
    c.muscle(S(-68, 380), S(-98, 512), 15 * BS, bulge=-0.15, fibres=6, tendon=0.2)
    c.ghost("knochen")
    c.bone_shape([S(x * 0.92, y * 0.95 + 4) for x, y in body[:12]] + [S(-30, 118), S(-54, 86), S(-57, 50), S(-40, 12)])
    for k in range(24):
        y = 130 + k * 17
        x = -24 + 8 * math.sin((y - 130) / 400 * math.pi * 1.6)
        c.ellipse("knochen", S(x, y), 9 * BS, 6.5 * BS, "#f3ead2", "#8f7b52", 0.9)
    for k in range(10):
        y = 192 + k * 18
        c.line("knochen", [S(-24, y), S(-36, y + 10), S(10, y + 30 + k * 2), S(40, y + 26 + k * 3)], "#8f7b52", 6)
        c.line("knochen", [S(-24, y), S(-36, y + 10), S(10, y + 30 + k * 2), S(40, y + 26 + k * 3)], "#f6eedb", 4.5)
    c.bone_shape([S(-40, 460), S(10, 445), S(34, 480), S(24, 520), S(-10, 545), S(-50, 520)])
    c.bone(S(-4, 530), S(4, 740), 10 * BS, 1.8)
    c.bone(S(2, 760), S(-4, 945), 8 * BS, 1.7)
    c.bone(S(-20, 765), S(-14, 945), 3.6 * BS, 1.6)
    c.bone(S(-6, 205), S(-66, 372), 9 * BS, 1.7)
    c.bone(S(-66, 378), S(-100, 516), 5.5 * BS, 1.6)
    foot_bones(c, PF)
    c.ghost("organe")
    c.organ([S(-40, 20), S(30, 16), S(48, 40), S(40, 70), S(-10, 76), S(-50, 60)], "#f0c4c4", "#c98f93")
    c.organ([S(-30, 200), S(20, 196), S(44, 250), S(40, 320), S(-30, 340), S(-40, 260)], "#f3b5b8", "#c76d77")
    c.organ([S(0, 250), S(36, 258), S(40, 300), S(10, 310)], "#e45a4c", "#9c2a22")
    c.organ([S(-30, 330), S(40, 322), S(44, 370), S(0, 392), S(-34, 370)], "#a9574a", "#6b2a22")
    c.organ([S(-32, 372), S(-14, 366), S(-10, 410), S(-30, 420)], "#b55a4d", "#7a2c24")
    c.organ([S(-20, 400), S(44, 405), S(48, 480), S(10, 500), S(-30, 470)], "#f0c0a0", "#c88a6a")
    c.organ([S(10, 490), S(34, 494), S(32, 526), S(10, 530)], "#f1e0a0", "#c2a456")

    cun = 17
    c.place("Gb 22", S(-4, 300), 1)
    c.place("Gb 23", S(-4 + cun, 296), 1)
    c.place("Mi 21", S(-2, 340), 1)
    c.place("Gb 25", S(-22, 400), -1)
    c.place("Gb 26", S(10, 432), 1)
    c.place("Gb 27", S(36, 478), 1)
    c.place("Gb 28", S(32, 492), 1)
    c.place("Gb 29", S(-6, 510), -1)
    pc = 745
    for n, above in zip((31, 32, 33), (7, 5, 1.2)):
        c.place("Gb %d" % n, leg.at_u(pc - above * 12.9, 0.05), 1)
    c.place("Gb 34", leg.at_u(pc + 1.6 * 12.2, 0.1), 1)
    for n, above, t in ((35, 7, -0.25), (36, 7, 0.3), (37, 5, 0.25), (38, 4, 0.25), (39, 3, 0.25)):
        c.place("Gb %d" % n, leg.at_u(940 - above * 12.2, t), 1)
    c.place("Gb 40", PF(14, 14), 1)
    c.place("Bl 59", leg.at_u(940 - 3 * 12.2, -0.75), -1)
    c.place("Ex 42", leg.at_u(pc + 3.2 * 12.2, 0.1), 1)
    # shoulder from the side
    c.place("Di 15", S(8, 196), 1)
    c.place("3E 14", S(-24, 200), -1)
    c.place("Di 14", arm.at_y(S(0, 292)[1], 0.2), 1)
    c.place("3E 13", arm.at_y(S(0, 280)[1], -0.6), -1)
    c.place("Le 13", S(28, 392), 1)
    return c


# ---------------------------------------------------------------------------------------
# head from the front and from the side (pixels; one cun of the head is 40 px)


def head_front():
    c = Chart(6, "06-kopf-vorn", "Kopf von vorn", 600, 800)
    cx = 300
    def H(x, y):
        return (cx + x, y)
    for sign in (-1, 1):
        c.part([H(sign * 200, 350), H(sign * 232, 345), H(sign * 240, 420), H(sign * 225, 505), H(sign * 200, 500)])
    c.part([H(x, y) for x, y in mirror_half([(0, 640), (110, 640), (122, 720), (170, 780), (230, 800), (0, 800)], 0)])
    head = [(0, 70), (120, 90), (195, 170), (222, 300), (214, 440), (190, 580), (140, 650), (70, 688), (0, 695)]
    c.part([H(x, y) for x, y in mirror_half(head, 0)], "h")
    c.skin()
    c.path("haut", [H(x, y) for x, y in mirror_half([(0, 70), (120, 90), (195, 170), (222, 300), (205, 300), (180, 215), (90, 200), (0, 205)], 0)],
           "#6b4b35", "#4a3224", 1.2, opacity=0.85)
    for sign in (-1, 1):
        c.line("haut", [H(sign * 40, 330), H(sign * 85, 318), H(sign * 135, 330)], "#5a3e2c", 4)
        c.path("haut", [H(sign * 42, 378), H(sign * 85, 360), H(sign * 128, 378), H(sign * 85, 394)], "#ffffff", "#5a3e2c", 1.4)
        c.ellipse("haut", H(sign * 85, 377), 14, 14, "#6b8aa8", "#3b4a58", 1)
        c.ellipse("haut", H(sign * 85, 377), 6, 6, "#1d1d1d")
        c.line("haut", [H(sign * 14, 385), H(sign * 17, 430), H(sign * 22, 466)], "#c9967a", 1.2, 0.7)
        c.line("haut", [H(sign * 22, 470), H(sign * 44, 482), H(sign * 46, 500), H(sign * 30, 510)], "#a9745a", 1.6)
        c.ellipse("haut", H(sign * 15, 505), 8, 4, "#8a5a48", angle=sign * 12)
        c.line("haut", [H(sign * 50, 508), H(sign * 60, 530), H(sign * 66, 552)], "#c79478", 1.2)
    c.path("haut", [H(-60, 565), H(-25, 552), H(0, 556), H(25, 552), H(60, 565), H(25, 580), H(-25, 580)], "#c97766", "#8f4a3c", 1.3)
    c.line("haut", [H(-60, 565), H(0, 568), H(60, 565)], "#7a3a2e", 1.2)
    c.line("haut", [H(-26, 624), H(-10, 629), H(10, 629), H(26, 624)], "#c79478", 1.2)
    c.ellipse("haut", H(0, 482), 14, 9, "#fbe2d0", opacity=0.6)
    c.flesh()
    c.sheet([H(-150, 120), H(150, 120), H(170, 250), H(110, 315), H(0, 325), H(-110, 315), H(-170, 250)],
            (H(-120, 140), H(120, 140)), (H(-110, 310), H(110, 310)), 16)
    for sign in (-1, 1):
        c.ellipse("muskeln", H(sign * 85, 385), 62, 48, "#b95446", "#6e2119", 1.2)
        c.ellipse("muskeln", H(sign * 85, 380), 38, 24, "#f3e4da", "#6e2119", 1)
        c.muscle(H(sign * 175, 440), H(sign * 165, 630), 34, fibres=8)
        c.muscle(H(sign * 120, 430), H(sign * 62, 560), 12, fibres=4)
        c.muscle(H(sign * 205, 240), H(sign * 200, 400), 26, fibres=6)
        c.muscle(H(sign * 112, 650), H(sign * 40, 790), 22, fibres=5)
    c.ellipse("muskeln", H(0, 566), 78, 38, "#c45e4d", "#6e2119", 1.2)
    c.ellipse("muskeln", H(0, 566), 50, 14, "#8a2e22", "#6e2119", 1)
    c.ghost("knochen")
    skull = [(0, 80), (115, 98), (186, 172), (210, 300), (200, 430), (182, 560), (132, 632), (64, 676), (0, 682)]
    c.bone_shape([H(x, y) for x, y in mirror_half(skull, 0)])
    for sign in (-1, 1):
        c.ellipse("knochen", H(sign * 85, 380), 52, 46, "#6f6048", "#5a4d38", 1.5)
        c.path("knochen", [H(sign * 150, 440), H(sign * 205, 420), H(sign * 210, 450), H(sign * 160, 470)], "#f1e6c8", "#8f7b52", 1)
    c.path("knochen", [H(-28, 440), H(28, 440), H(34, 505), H(0, 515), H(-34, 505)], "#6f6048")
    for k in range(-5, 6):
        c.path("knochen", [H(k * 13 - 6, 548), H(k * 13 + 6, 548), H(k * 13 + 5, 568), H(k * 13 - 5, 568)], "#fffdf4", "#8f7b52", 0.8)
        c.path("knochen", [H(k * 12 - 5, 572), H(k * 12 + 5, 572), H(k * 12 + 5, 590), H(k * 12 - 5, 590)], "#fffdf4", "#8f7b52", 0.8)
    c.line("knochen", [H(-170, 560), H(-120, 640), H(0, 668), H(120, 640), H(170, 560)], "#8f7b52", 2)
    for k in range(4):
        c.ellipse("knochen", H(0, 705 + k * 28), 36, 11, "#f3ead2", "#8f7b52", 1)
    c.ghost("organe")
    c.organ([H(x, y) for x, y in mirror_half([(0, 95), (110, 112), (176, 185), (194, 300), (150, 330), (0, 318)], 0)], "#f2c6c6", "#c48b90")
    c.line("organe", [H(0, 100), H(0, 318)], "#a86a70", 1.5)
    for k in range(6):
        c.line("organe", [H(-160 + k * 8, 150 + k * 28), H(-60, 170 + k * 24), H(-20, 150 + k * 26)], "#c48b90", 1.2, smooth_it=True)
        c.line("organe", [H(160 - k * 8, 150 + k * 28), H(60, 170 + k * 24), H(20, 150 + k * 26)], "#c48b90", 1.2, smooth_it=True)
    for sign in (-1, 1):
        c.ellipse("organe", H(sign * 85, 380), 40, 38, "#ffffff", "#8a7a70", 1.4)
        c.ellipse("organe", H(sign * 85, 380), 14, 14, "#6b8aa8")
        c.organ([H(sign * 10, 440), H(sign * 40, 430), H(sign * 44, 500), H(sign * 12, 505)], "#f7d6d0", "#c99a90")
    c.organ([H(-44, 585), H(44, 585), H(40, 640), H(0, 660), H(-40, 640)], "#e88a8a", "#b25a5a")
    c.organ([H(-20, 680), H(20, 680), H(22, 800), H(-22, 800)], "#d8c0c0", "#a08080")

    cun = 40
    def F(x_cun, y):
        return H(x_cun * cun, y)
    hair = 205
    c.place("LG 23", F(0, hair - cun), 0)
    c.place("LG 24", F(0, hair - cun / 2), 0)
    c.place("LG 25", F(0, 485), 0)
    c.place("LG 26", F(0, 522), 0)
    c.place("LG 27", F(0, 550), 0)
    c.place("LG 28", F(0, 560), 0)
    c.place("KG 24", F(0, 626), 0)
    c.place("KG 23", F(0, 735), 0)
    c.place("Ex 3", F(0, 336), 0)
    # the patient's right (image left): bladder, large intestine, triple burner, extra points
    c.place("Bl 1", F(-1.05, 372), -1)
    c.place("Bl 2", F(-1.0, 328), -1)
    c.place("Bl 3", F(-1.0, hair - cun / 2), -1)
    c.place("Bl 4", F(-1.5, hair - cun / 2 + 6), -1)
    c.place("Bl 5", F(-1.5, hair - 1.0 * cun - 8), -1)
    c.place("Di 20", F(-1.35, 500), -1)
    c.place("Di 19", F(-0.55, 522), -1)
    c.place("3E 23", F(-3.4, 334), -1)
    c.place("Ex 2", F(-2.1, hair - cun), -1)
    c.place("Ex 4", F(-2.1, 321), -1)
    c.place("Ex 5", F(-4.4, 360), -1)
    c.place("Ex 7", F(-2.85, 414), -1)
    c.place("Ex 8", F(-0.75, 445), -1)
    c.place("Ex 9", F(0.3, 572), 1)
    c.place("Ex 10", F(-0.3, 572), -1)
    c.place("Dü 18", F(-3.5, 470), -1)
    c.place("Di 18", F(-2.6, 745), -1)
    c.place("Di 17", F(-2.7, 780), -1)
    # the patient's left (image right): stomach, gallbladder
    c.place("Ma 1", F(2.1, 404), 1)
    c.place("Ma 2", F(2.1, 436), 1)
    c.place("Ma 3", F(2.1, 500), 1)
    c.place("Ma 4", F(1.9, 566), 1)
    c.place("Ma 5", F(3.7, 640), 1)
    c.place("Ma 6", F(4.35, 585), 1)
    c.place("Ma 8", F(4.5, hair + 8), 1)
    c.place("Ma 9", F(1.5, 745), 1)
    c.place("Ma 10", F(1.55, 775), 1)
    c.place("Gb 1", F(3.6, 380), 1)
    c.place("Gb 14", F(2.1, 290), 1)
    c.place("Gb 15", F(2.1, hair - cun / 2 + 4), 1)
    c.place("Gb 13", F(3.3, hair - cun / 2 + 8), 1)
    return c


def head_side():
    c = Chart(7, "07-kopf-seitlich", "Kopf von der Seite", 600, 800)
    # the cranium as an ellipse: angle 0 ahead at eye level, 90 the vertex, 180 behind
    ecx, ecy, erx, ery = 285, 360, 225, 270
    def E(deg, shrink=1.0):
        a = math.radians(deg)
        return (ecx + erx * shrink * math.cos(a), ecy - ery * shrink * math.sin(a))
    front_hair, back_hair = 38.0, 212.0
    per_cun = (back_hair - front_hair) / 12
    def midline(cun_from_front, shrink=0.985):
        return E(front_hair + cun_from_front * per_cun, shrink)
    # the cranium from the forehead over the vertex to the nape, then neck and face back up
    outline = [E(a) for a in (20, 45, 70, 95, 120, 145, 170, 192, 210)] + [(172, 560), (180, 700), (160, 800), (450, 800),
               (440, 700), (420, 655), (470, 650), (505, 620), (512, 568), (526, 548), (520, 522), (532, 500), (530, 472),
               (548, 455), (515, 370), (505, 330)]
    c.part(outline)
    ear = [(300, 350), (275, 352), (255, 380), (255, 440), (268, 478), (292, 482), (305, 450), (318, 420), (316, 380)]
    c.part(ear)
    c.skin()
    c.path("haut", [E(a) for a in (20, 45, 70, 95, 120, 145, 170, 192, 210)] + [(190, 540), (215, 470), (260, 330), (330, 300), (420, 250), (478, 238)],
           "#6b4b35", "#4a3224", 1.2, opacity=0.85)
    c.line("haut", [(300, 368), (278, 380), (272, 430), (285, 462)], "#a9745a", 1.5)
    c.ellipse("haut", (300, 418), 7, 9, "#9a6a56")
    c.line("haut", [(335, 500), (352, 560), (400, 625), (460, 640)], "#d09c80", 1.2, 0.8)
    c.path("haut", [(470, 368), (495, 360), (508, 372), (490, 380)], "#ffffff", "#5a3e2c", 1.2)
    c.ellipse("haut", (497, 370), 5, 6, "#3b4a58")
    c.line("haut", [(455, 335), (490, 328), (512, 338)], "#5a3e2c", 4)
    c.line("haut", [(520, 470), (505, 480), (495, 500)], "#a9745a", 1.5)
    c.line("haut", [(520, 545), (500, 548)], "#8f4a3c", 1.6)
    c.flesh()
    c.sheet([(300, 200), (380, 150), (450, 200), (460, 290), (420, 380), (350, 390), (300, 320)],
            ((320, 210), (330, 370)), ((440, 220), (410, 380)), 12)
    c.muscle((390, 450), (430, 640), 34, fibres=8)
    c.muscle((270, 480), (420, 780), 26, fibres=7, tendon=0.06)
    c.sheet([(180, 560), (245, 520), (300, 800), (175, 800)], ((185, 570), (175, 790)), ((250, 530), (295, 790)), 10)
    c.ellipse("muskeln", (485, 372), 36, 28, "#b95446", "#6e2119", 1.2)
    c.ellipse("muskeln", (512, 540), 20, 30, "#c45e4d", "#6e2119", 1.2)
    c.ghost("knochen")
    skull = [E(a, 0.95) for a in (20, 45, 70, 95, 120, 145, 170, 192, 205)] + [(215, 500), (250, 470), (300, 480),
             (340, 470), (380, 560), (410, 630), (480, 640), (505, 610), (500, 560), (512, 520), (505, 480), (520, 450), (500, 380), (495, 320)]
    c.bone_shape(skull)
    c.ellipse("knochen", (470, 372), 30, 34, "#6f6048")
    c.ellipse("knochen", (292, 420), 10, 12, "#6f6048")
    c.path("knochen", [(340, 430), (450, 425), (455, 445), (345, 450)], "#f1e6c8", "#8f7b52", 1)
    c.bone_shape([(330, 455), (352, 450), (360, 545), (400, 610), (480, 615), (505, 600), (502, 640), (470, 650), (400, 645),
                  (350, 600), (325, 520)])
    for k in range(7):
        x = 415 + k * 12
        c.path("knochen", [(x, 520), (x + 10, 520), (x + 9, 545), (x + 1, 545)], "#fffdf4", "#8f7b52", 0.8)
        c.path("knochen", [(x, 549), (x + 10, 549), (x + 9, 572), (x + 1, 572)], "#fffdf4", "#8f7b52", 0.8)
    c.line("knochen", [(120, 250), (210, 150), (330, 110)], "#a08c5c", 1)
    c.line("knochen", [(330, 110), (360, 250), (345, 420)], "#a08c5c", 1)
    for k in range(6):
        c.ellipse("knochen", (240 + k * 4, 560 + k * 42), 30, 14, "#f3ead2", "#8f7b52", 1)
    c.ghost("organe")
    c.organ([E(a, 0.86) for a in (8, 30, 55, 80, 105, 130, 155, 178, 196)] + [(175, 420), (250, 425), (300, 445), (350, 430),
            (395, 400), (450, 392), (478, 360)], "#f2c6c6", "#c48b90")
    c.organ([(140, 440), (200, 425), (262, 448), (250, 490), (190, 505), (148, 482)], "#e9aeb4", "#b67078")
    for k in range(5):
        c.line("organe", [(160 + k * 6, 448 + k * 10), (250 - k * 4, 452 + k * 9)], "#b67078", 1)
    c.organ([(268, 440), (300, 446), (306, 560), (280, 560)], "#e2b4b4", "#b08080")
    c.line("organe", [(250, 405), (300, 380), (360, 360), (420, 340)], "#a86a70", 1.6)
    c.line("organe", [(300, 130), (290, 200), (296, 260), (282, 330)], "#a86a70", 1.6)
    for k, (x, y) in enumerate(((180, 240), (220, 170), (370, 170), (410, 250), (350, 300), (200, 330), (420, 330))):
        c.line("organe", [(x - 30, y + 10), (x - 10, y - 8), (x + 10, y + 8), (x + 30, y - 6)], "#c48b90", 1.2)
    c.ellipse("organe", (480, 372), 26, 24, "#ffffff", "#8a7a70", 1.4)
    c.organ([(400, 560), (470, 548), (500, 565), (440, 590)], "#e88a8a", "#b25a5a")
    c.organ([(380, 600), (430, 600), (430, 800), (385, 800)], "#d8c0c0", "#a08080")

    for n, k in ((24, 0.5), (23, 1), (22, 2), (21, 3.5), (20, 5), (19, 6.5), (18, 8), (17, 9.5), (16, 11), (15, 11.5)):
        c.place("LG %d" % n, midline(k), 0)
    c.place("Ex 1", E(front_hair + 6 * per_cun, 0.95), 0)
    for n, k in ((5, 1), (6, 2.5), (7, 4), (8, 5.5), (9, 9.6)):
        c.place("Bl %d" % n, E(front_hair + k * per_cun, 0.9), 0)
    c.place("Bl 10", E(front_hair + 11.6 * per_cun, 0.88), -1)
    c.place("Gb 16", E(front_hair + 1.5 * per_cun, 0.78), 0)
    c.place("Gb 17", E(front_hair + 3.0 * per_cun, 0.78), 0)
    c.place("Gb 18", E(front_hair + 4.5 * per_cun, 0.78), 0)
    c.place("Gb 19", E(front_hair + 9.8 * per_cun, 0.78), -1)
    c.place("Gb 20", E(front_hair + 11.2 * per_cun, 0.74), -1)
    ma8 = (455, 232)
    gb7 = (330, 345)
    c.place("Ma 8", ma8, 1)
    c.place("Gb 7", gb7, 0)
    for n, t in ((4, 0.25), (5, 0.5), (6, 0.75)):
        c.place("Gb %d" % n, lerp(ma8, gb7, t), 1)
    c.place("Ma 7", (375, 438), 1)
    c.place("Gb 3", (378, 402), 1)
    c.place("Gb 2", (334, 452), 1)
    c.place("Dü 19", (334, 425), 1)
    c.place("3E 21", (332, 398), 1)
    c.place("3E 22", (330, 372), 1)
    c.place("Gb 8", (285, 298), 0)
    c.place("Gb 9", (250, 306), -1)
    c.place("Gb 10", (228, 350), -1)
    c.place("Gb 11", (222, 410), -1)
    c.place("Gb 12", (214, 455), -1)
    c.place("3E 20", (283, 340), 0)
    c.place("Ex 6", (285, 354), 0)
    c.place("3E 19", (244, 382), -1)
    c.place("3E 18", (242, 432), -1)
    c.place("3E 17", (262, 478), 0)
    c.place("Ex 11", (238, 482), -1)
    c.place("Ex 13", (205, 492), -1)
    c.place("Ex 14", (352, 478), 1)
    c.place("Ex 5", (430, 362), 1)
    c.place("Ex 12", (196, 700), -1)
    c.place("Dü 17", (330, 560), 0)
    c.place("Dü 16", (300, 640), 0)
    c.place("3E 16", (262, 565), -1)
    return c


# ---------------------------------------------------------------------------------------
# arm: inner (flexor) side on the left, outer (extensor) side on the right, hanging down.
# Axillary fold to elbow crease 9 cun, elbow crease to wrist crease 12 cun.

ARM_FOLD, ARM_ELBOW, ARM_WRIST = 110, 362, 608
UCUN, FCUN = (ARM_ELBOW - ARM_FOLD) / 9, (ARM_WRIST - ARM_ELBOW) / 12


def arm_limb(cx):
    return Limb([(cx, 30), (cx, 120), (cx + 2, 250), (cx + 4, ARM_ELBOW), (cx + 4, 460), (cx + 2, ARM_WRIST)],
                [56, 50, 44, 40, 42, 27], [56, 50, 44, 40, 42, 27])


def hand_shape(c, w, thumb, scale=1.0, palm=True):
    """A hand hanging from the wrist point w; thumb -1 to the image left, 1 to the right."""
    def P(x, y):
        return (w[0] + x * scale * thumb, w[1] + y * scale)
    c.part([P(-30, 0), P(30, 0), P(38, 40), P(40, 95), P(-36, 95), P(-34, 40)])
    fingers = []
    for k, (x, length, width) in enumerate(((27, 62, 9), (9, 78, 10), (-9, 72, 10), (-27, 56, 8.5))):
        base = P(x, 90)
        tip = P(x * 1.15, 92 + length)
        c.part([add(base, (-width * scale, 0)), add(base, (width * scale, 0)), add(tip, (width * scale * 0.8, -6 * scale)),
                add(tip, (0, 2 * scale)), add(tip, (-width * scale * 0.8, -6 * scale))])
        fingers.append((base, tip))
    tb, tt = P(32, 20), P(58, 110)
    c.part([add(tb, (-8 * scale * thumb, -6 * scale)), add(tb, (12 * scale * thumb, 0)), add(tt, (8 * scale * thumb, -4 * scale)),
            add(tt, (0, 3 * scale)), add(tt, (-8 * scale * thumb, -6 * scale))])
    return fingers, (tb, tt), P


def arm_chart():
    c = Chart(8, "08-arm", "Arm, Innen- und Außenseite", 600, 800)
    inner, outer = arm_limb(150), arm_limb(450)
    c.part(inner.outline())
    c.part(outer.outline())
    fi, ti, Pi = hand_shape(c, (152, ARM_WRIST - 6), 1, 0.95)
    fo, to, Po = hand_shape(c, (452, ARM_WRIST - 6), -1, 0.95)
    c.skin()
    c.line("haut", [inner.at_y(ARM_ELBOW, -0.7), inner.at_y(ARM_ELBOW + 4, 0), inner.at_y(ARM_ELBOW, 0.7)], "#b07860", 1.3)
    c.line("haut", [inner.at_y(ARM_WRIST - 2, -0.8), inner.at_y(ARM_WRIST - 2, 0.8)], "#b07860", 1.3)
    c.ellipse("haut", outer.at_y(ARM_ELBOW + 6, 0.1), 12, 8, "none", "#b07860", 1.1)
    for base, tip in fo:
        c.path("haut", [add(tip, (-6, -24)), add(tip, (6, -24)), add(tip, (5, -6)), add(tip, (-5, -6))], "#f3dccb", "#b07860", 0.9)
    c.flesh()
    for limb, front in ((inner, True), (outer, False)):
        x = limb.axis[0][0]
        c.muscle((x, 28), (x + 3, 160), 50, fibres=9)
        c.muscle((x - 14, 140), (x - 4, ARM_ELBOW - 8), 30, fibres=7, tendon=0.1)
        c.muscle((x + 26, 150), (x + 20, ARM_ELBOW - 10), 18, fibres=5)
        c.muscle((x + 26, ARM_ELBOW - 30), (x + 14, ARM_WRIST - 30), 20, bulge=-0.2, fibres=6, tendon=0.3)
        c.muscle((x - 4, ARM_ELBOW), (x - 2, ARM_WRIST - 20), 18, bulge=-0.2, fibres=6, tendon=0.35)
        c.muscle((x - 28, ARM_ELBOW + 10), (x - 18, ARM_WRIST - 10), 16, bulge=-0.2, fibres=5, tendon=0.3)
    c.ghost("knochen")
    for limb, P, fingers, thumb in ((inner, Pi, fi, ti), (outer, Po, fo, to)):
        x = limb.axis[0][0]
        c.ellipse("knochen", (x, 40), 36, 30, "#f3ead2", "#8f7b52", 1.2)
        c.bone((x, 48), (x + 4, ARM_ELBOW + 6), 15, 1.8)
        c.bone((x + 18 if limb is inner else x - 10, ARM_ELBOW + 10), (x + 16 if limb is inner else x - 14, ARM_WRIST), 8, 1.7)
        c.bone((x - 12 if limb is inner else x + 20, ARM_ELBOW + 4), (x - 14 if limb is inner else x + 16, ARM_WRIST), 7, 1.6)
        for base, tip in fingers:
            mid = lerp(base, tip, 0.5)
            c.bone(lerp(P(0, 20), base, 0.25), base, 5, 1.5)
            c.bone(base, mid, 4.5, 1.4)
            c.bone(mid, tip, 3.8, 1.3)
        c.bone(thumb[0], lerp(thumb[0], thumb[1], 0.55), 5, 1.5)
        c.bone(lerp(thumb[0], thumb[1], 0.58), thumb[1], 4.5, 1.4)
    c.ghost("organe")
    for limb in (inner, outer):
        x = limb.axis[0][0]
        c.line("organe", [(x - 10, 30), (x - 12, 200), (x - 2, ARM_ELBOW), (x + 18, 480), (x + 20, ARM_WRIST)], "#c0392b", 3)
        c.line("organe", [(x - 4, 30), (x - 20, 220), (x - 14, ARM_ELBOW), (x - 20, 500), (x - 18, ARM_WRIST)], "#2c5aa0", 3)
        c.line("organe", [(x + 4, 30), (x - 2, 200), (x + 2, ARM_ELBOW), (x + 2, ARM_WRIST)], "#e8d36a", 2.2)

    def inner_at(cun_above_wrist, t):
        return inner.at_y(ARM_WRIST - cun_above_wrist * FCUN, t)
    def upper_inner(cun_below_fold, t):
        return inner.at_y(ARM_FOLD + cun_below_fold * UCUN, t)
    # inner side: radial edge on the image right
    c.place("Lu 3", upper_inner(3, 0.45), 1)
    c.place("Lu 4", upper_inner(4, 0.45), 1)
    c.place("Lu 5", inner.at_y(ARM_ELBOW, 0.4), 1)
    c.place("Lu 6", inner_at(7, 0.5), 1)
    c.place("Lu 7", inner_at(1.5, 0.9), 1)
    c.place("Lu 8", inner_at(1, 0.6), 1)
    c.place("Lu 9", inner_at(0, 0.6), 1)
    c.place("KS 2", upper_inner(2, 0.05), 0)
    c.place("KS 3", inner.at_y(ARM_ELBOW, 0.0), 0)
    for n, k in ((4, 5), (5, 3), (6, 2), (7, 0)):
        c.place("KS %d" % n, inner_at(k, 0.0), 0)
    c.place("He 1", (112, 92), -1)
    c.place("He 2", inner.at_y(ARM_ELBOW - 3 * UCUN, -0.45), -1)
    c.place("He 3", inner.at_y(ARM_ELBOW, -0.85), -1)
    for n, k in ((4, 1.5), (5, 1), (6, 0.5), (7, 0)):
        c.place("He %d" % n, inner_at(k, -0.6), -1)
    c.place("Ex 25", (182, 70), 1)
    c.place("Ex 27", inner_at(4, 0.22), 1)
    # outer side: radial edge on the image left
    def outer_at(cun_above_wrist, t):
        return outer.at_y(ARM_WRIST - cun_above_wrist * FCUN, t)
    c.place("Di 5", outer_at(0, -0.75), -1)
    c.place("Di 6", outer_at(3, -0.8), -1)
    c.place("Di 7", outer_at(5, -0.8), -1)
    c.place("Di 8", outer_at(8, -0.8), -1)
    c.place("Di 9", outer_at(9, -0.8), -1)
    c.place("Di 10", outer_at(10, -0.8), -1)
    c.place("Di 11", outer.at_y(ARM_ELBOW, -0.9), -1)
    c.place("Di 12", outer.at_y(ARM_ELBOW - UCUN, -0.95), -1)
    c.place("Di 13", outer.at_y(ARM_ELBOW - 3 * UCUN, -0.85), -1)
    c.place("Di 15", outer.at_y(36, -0.45), -1)
    c.place("3E 4", outer_at(0, 0.1), 0)
    for n, k in ((5, 2), (6, 3), (8, 4), (9, 7)):
        c.place("3E %d" % n, outer_at(k, 0.05), 0)
    c.place("3E 7", outer_at(3, 0.45), 1)
    c.place("3E 10", outer.at_y(ARM_ELBOW - UCUN, 0.1), 0)
    c.place("3E 11", outer.at_y(ARM_ELBOW - 2 * UCUN, 0.1), 0)
    c.place("3E 12", outer.at_y(ARM_ELBOW - 4.5 * UCUN, 0.15), 0)
    c.place("Dü 5", outer_at(0, 0.8), 1)
    c.place("Dü 6", outer_at(1, 0.7), 1)
    c.place("Dü 7", outer_at(5, 0.85), 1)
    c.place("Dü 8", outer.at_y(ARM_ELBOW, 0.75), 1)
    c.place("Dü 9", outer.at_y(ARM_FOLD - UCUN, 0.85), 1)
    c.place("Ex 26", outer.at_y(ARM_ELBOW + 8, 0.3), 1)
    c.place("Ex 28", outer_at(0, -0.3), -1)
    return c


def hand_chart():
    c = Chart(9, "09-hand", "Hand, Innenfläche und Rücken", 600, 600)
    palm_fingers, palm_thumb, PP = hand_shape(c, (135, 110), 1, 2.55)
    back_fingers, back_thumb, PB = hand_shape(c, (465, 110), -1, 2.55)
    c.part([(135 - 62, 20), (135 + 62, 20), (135 + 72, 112), (135 - 72, 112)])
    c.part([(465 - 62, 20), (465 + 62, 20), (465 + 72, 112), (465 - 72, 112)])
    c.skin()
    for base, tip in back_fingers:
        c.path("haut", [add(tip, (-13, -60)), add(tip, (13, -60)), add(tip, (11, -12)), add(tip, (-11, -12))], "#f6e0d0", "#b07860", 1)
    tb, tt = back_thumb
    angle = math.degrees(math.atan2(tt[1] - tb[1], tt[0] - tb[0])) - 90
    c.ellipse("haut", lerp(tb, tt, 0.84), 10, 17, "#f6e0d0", "#b07860", 1, angle=angle)
    for base, tip in palm_fingers:
        for f in (0.35, 0.68):
            p = lerp(base, tip, f)
            c.line("haut", [add(p, (-14, 0)), add(p, (14, 0))], "#c08a70", 1.1)
    c.line("haut", [PP(-37, 74), PP(-12, 70), PP(14, 80)], "#c08a70", 1.2)  # heart line
    c.line("haut", [PP(33, 50), PP(6, 60), PP(-26, 66)], "#c08a70", 1.2)  # head line
    c.line("haut", [PP(33, 48), PP(18, 36), PP(12, 10)], "#c08a70", 1.2)  # life line
    c.flesh()
    c.ellipse("muskeln", PP(30, 45), 40, 70, "#c45e4d", "#6e2119", 1.2, angle=-20)
    c.ellipse("muskeln", PP(-28, 50), 28, 70, "#c45e4d", "#6e2119", 1.2)
    for base, tip in palm_fingers + back_fingers:
        c.line("muskeln", [lerp(base, tip, -0.9), tip], "#efe6d6", 5)
    c.ghost("knochen")
    for fingers, thumb, P in ((palm_fingers, palm_thumb, PP), (back_fingers, back_thumb, PB)):
        for base, tip in fingers:
            carpus = P(0, 34)
            c.bone((carpus[0] + (base[0] - carpus[0]) * 0.7, carpus[1]), base, 11, 1.4)  # metacarpal
            c.bone(base, lerp(base, tip, 0.5), 10, 1.3)
            c.bone(lerp(base, tip, 0.52), lerp(base, tip, 0.8), 9, 1.3)
            c.bone(lerp(base, tip, 0.82), tip, 8, 1.2)
        c.bone(thumb[0], lerp(thumb[0], thumb[1], 0.55), 11, 1.4)
        c.bone(lerp(thumb[0], thumb[1], 0.58), thumb[1], 10, 1.3)
        for k in range(8):
            c.ellipse("knochen", P(-24 + (k % 4) * 16, 8 + (k // 4) * 16), 9, 8, "#f3ead2", "#8f7b52", 1)
    c.ghost("organe")
    for fingers, P in ((palm_fingers, PP), (back_fingers, PB)):
        for base, tip in fingers:
            c.line("organe", [P(0, 0), base, tip], "#c0392b", 2)

    def finger(fingers, index, f, t=0.0):
        base, tip = fingers[index]
        p = lerp(base, tip, f)
        return add(p, (t * 13, 0))
    # palm: thumb on the image right; fingers 0 index ... 3 little
    c.place("Lu 9", PP(26, 4), 1)
    c.place("Lu 10", PP(40, 45), 1)
    c.place("Lu 11", add(palm_thumb[1], (14, -10)), 1)
    c.place("KS 7", PP(0, 4), 0)
    c.place("KS 8", PP(6, 64), 0)
    c.place("KS 9", finger(palm_fingers, 1, 0.98), 0)
    c.place("He 7", PP(-26, 4), -1)
    c.place("He 8", PP(-22, 70), -1)
    c.place("He 9", finger(palm_fingers, 3, 0.93, 0.9), -1)
    c.place("Ex 35", finger(palm_fingers, 2, 0.36), 0)
    c.place("Ex 36", finger(palm_fingers, 0, 0.99), 0)
    # back: thumb on the image left
    c.place("Di 1", finger(back_fingers, 0, 0.93, 0.9), -1)
    c.place("Di 2", finger(back_fingers, 0, 0.1, 0.95), -1)
    c.place("Di 3", PB(31, 82), -1)
    c.place("Di 4", PB(30, 52), -1)
    c.place("Di 5", PB(28, 2), -1)
    c.place("Ex 28", PB(12, 4), 0)
    c.place("Ex 30", lerp(back_thumb[0], back_thumb[1], 0.57), -1)
    c.place("Ex 33", PB(17, 78), 0)
    c.place("Ex 32", PB(17, 45), 0)
    c.place("Ex 29", finger(back_fingers, 1, 0.36), 0)
    c.place("Ex 34", PB(0, 94), 0)
    c.place("3E 1", finger(back_fingers, 2, 0.93, -0.9), 1)
    c.place("3E 2", PB(-18, 94), 1)
    c.place("3E 3", PB(-18, 72), 1)
    c.place("3E 4", PB(-10, 3), 0)
    c.place("Ex 31", finger(back_fingers, 3, 0.36), 1)
    c.place("Dü 1", finger(back_fingers, 3, 0.93, -0.9), 1)
    c.place("Dü 2", finger(back_fingers, 3, 0.08, -0.95), 1)
    c.place("Dü 3", PB(-35, 80), 1)
    c.place("Dü 4", PB(-31, 24), 1)
    c.place("Dü 5", PB(-27, 4), 1)
    return c


# ---------------------------------------------------------------------------------------
# leg: outer side on the left (toes left), inner side on the right (toes right).
# One cun is 19.2 px: trochanter to knee crease 19, knee to outer ankle 16, inner knee to ankle 13.

LC = 19.2
L_TOP, L_KNEE, L_MALL, L_SOLE = 40, 405, 712, 770


def leg_limb(cx, toes):
    f = toes  # -1 toes left: the front is the image left
    return Limb([(cx, L_TOP), (cx - 2 * f, 200), (cx + 2 * f, 340), (cx, L_KNEE), (cx - 6 * f, 520), (cx, 640), (cx + 4 * f, L_MALL)],
                [82, 74, 56, 48, 46, 32, 28] if f < 0 else [78, 70, 54, 46, 56, 36, 28],
                [78, 70, 54, 46, 56, 36, 28] if f < 0 else [82, 74, 56, 48, 46, 32, 28])


def foot_outline(ankle, toes, scale=1.0, arch=False):
    """A foot seen from the side: x forward from the ankle, y down; toes -1 to the left."""
    def P(x, y):
        return (ankle[0] + x * toes * scale, ankle[1] + y * scale)
    sole = [P(-22, 56), P(20, 55), P(70, 54), P(128, 56)] if not arch else [P(-22, 56), P(24, 52), P(66, 44), P(128, 56)]
    return ([P(-26, -34), P(-36, -6), P(-44, 20), P(-38, 44)] + sole +
            [P(158, 55), P(172, 49), P(170, 39), P(150, 34), P(116, 29), P(78, 18), P(44, 0), P(26, -34)]), P


def foot_bones(c, P):
    """Heel, ankle and tarsal bones, a metatarsal ray and the toe bones of a side view."""
    c.bone_shape([P(-42, 22), P(-30, 8), P(0, 14), P(18, 30), P(8, 50), P(-36, 50)])
    c.bone_shape([P(-18, -4), P(12, -10), P(30, 4), P(16, 18), P(-10, 14)])
    c.bone_shape([P(26, 6), P(50, 12), P(54, 32), P(28, 30)])
    c.bone(P(52, 20), P(124, 44), 5, 1.5)
    c.bone(P(50, 32), P(120, 50), 4.5, 1.5)
    c.bone(P(128, 45), P(150, 46), 3.6, 1.3)
    c.bone(P(152, 46), P(168, 44), 3.2, 1.2)


def leg_chart():
    c = Chart(10, "10-bein", "Bein, Außen- und Innenseite", 800, 800)
    lat, med = leg_limb(240, -1), leg_limb(560, 1)
    c.part(lat.outline())
    c.part(med.outline())
    fl, PL = foot_outline((240 + 4, L_MALL + 2), -1)
    fm, PM = foot_outline((560 - 4, L_MALL - 2), 1, arch=True)
    c.part(fl)
    c.part(fm)
    c.skin()
    for P, limb, f in ((PL, lat, -1), (PM, med, 1)):
        c.ellipse("haut", P(0, 0), 12, 10, "none", "#b07860", 1.2)
        back = 1 if f < 0 else -1
        c.line("haut", [limb.at_y(L_KNEE - 4, back * 0.98), limb.at_y(L_KNEE + 2, back * 0.7)], "#b07860", 1.2)
        for k in range(3):
            toe = P(150 - k * 8, 36 + k * 3)
            c.line("haut", [toe, add(toe, (0, 12))], "#c08a70", 1)
    c.ellipse("haut", lat.at_y(372, -0.8), 16, 26, "none", "#c08a70", 1.2)
    c.ellipse("haut", med.at_y(372, 0.8), 16, 26, "none", "#c08a70", 1.2)
    c.flesh()
    for limb, f in ((lat, -1), (med, 1)):
        x = limb.axis[0][0]
        c.muscle((x - 30 * -f, 50), (x - 20 * -f, 360), 38, fibres=9, tendon=0.05)
        c.muscle((x + 30 * -f, 60), (x + 20 * -f, 390), 34, fibres=8, tendon=0.05)
        c.muscle((x + 22 * -f, 420), (x + 14 * -f, 620), 34, bulge=-0.2, fibres=8, tendon=0.1)
        c.muscle((x - 22 * -f, 430), (x - 16 * -f, 690), 20, bulge=-0.2, fibres=6, tendon=0.3)
        c.line("muskeln", [(x + 16 * -f, 620), (x + 24 * -f, L_MALL + 30)], "#efe6d6", 6)
    c.ghost("knochen")
    for limb, P, f in ((lat, PL, -1), (med, PM, 1)):
        x = limb.axis[0][0]
        c.ellipse("knochen", (x + 10 * -f, 60), 40, 30, "#f3ead2", "#8f7b52", 1.2)
        c.bone((x, 60), (x, L_KNEE - 10), 18, 1.8)
        c.ellipse("knochen", (x - 44 * -f, 372), 14, 24, "#f3ead2", "#8f7b52", 1.2)
        c.bone((x - 8 * -f, L_KNEE + 10), (x - 4 * -f, L_MALL - 6), 15, 1.7)
        c.bone((x + 24 * -f if f < 0 else x + 24 * -f, L_KNEE + 20), (x + 14 * -f, L_MALL + 4), 6, 1.8)
        foot_bones(c, P)
    c.ghost("organe")
    for limb, f in ((lat, -1), (med, 1)):
        x = limb.axis[0][0]
        c.line("organe", [(x, L_TOP), (x - 10 * -f, 250), (x + 10 * -f, L_KNEE), (x - 6 * -f, 600), (x - 18 * -f, L_MALL + 40)], "#c0392b", 3)
        c.line("organe", [(x + 14 * -f, L_TOP), (x + 20 * -f, 300), (x + 30 * -f, 600)], "#2c5aa0", 3)

    # outer side: the front is the image left
    def lo(cun_below_knee, t):
        return lat.at_y(L_KNEE + cun_below_knee * LC, t)
    c.place("Gb 31", lat.at_y(L_KNEE - 7 * LC, 0.05), 1)
    c.place("Gb 32", lat.at_y(L_KNEE - 5 * LC, 0.05), 1)
    c.place("Gb 33", lat.at_y(L_KNEE - 1.3 * LC, 0.1), 1)
    c.place("Gb 34", lo(1.5, 0.05), 1)
    c.place("Gb 35", lo(9, 0.45), 1)
    c.place("Gb 36", lo(9, 0.0), 1)
    c.place("Gb 37", lo(11, 0.0), 1)
    c.place("Gb 38", lo(12, 0.0), 1)
    c.place("Gb 39", lo(13, 0.05), 1)
    c.place("Gb 40", PL(14, 14), 1)
    c.place("Ma 31", lat.at_y(70, -0.75), -1)
    c.place("Ma 32", lat.at_y(L_KNEE - 8 * LC, -0.75), -1)
    c.place("Ma 33", lat.at_y(L_KNEE - 4.3 * LC, -0.75), -1)
    c.place("Ma 34", lat.at_y(L_KNEE - 3.2 * LC, -0.8), -1)
    c.place("Ma 35", lo(0.2, -0.85), -1)
    c.place("Ma 36", lo(3.2, -0.7), -1)
    c.place("Ma 37", lo(6.2, -0.7), -1)
    c.place("Ma 38", lo(8.2, -0.7), -1)
    c.place("Ma 39", lo(9.2, -0.7), -1)
    c.place("Ma 40", lo(8.2, -0.35), -1)
    c.place("Ma 41", PL(34, -14), -1)
    c.place("Ex 37", lat.at_y(L_KNEE - 3.2 * LC, -0.45), -1)
    c.place("Ex 38", lat.at_y(L_KNEE - 2.2 * LC, -0.95), -1)
    c.place("Ex 42", lo(3.2, 0.15), 1)
    c.place("Ex 43", lo(5.2, -0.55), -1)
    c.place("Ex 45", PL(0, -8), 1)
    c.place("Bl 58", lo(9, 0.8), 1)
    c.place("Bl 59", lo(13, 0.65), 1)
    c.place("Bl 60", PL(-24, 0), 1)
    c.place("Bl 61", PL(-30, 34), 1)
    c.place("Bl 62", PL(0, 22), 1)
    c.place("Bl 63", PL(38, 40), -1)
    c.place("Bl 64", PL(74, 48), -1)
    c.place("Bl 65", PL(114, 48), -1)
    c.place("Bl 66", PL(138, 48), -1)
    c.place("Bl 67", PL(166, 46), -1)
    # inner side: the front is the image right
    knee_in, mall_in = 440, 690
    def mi(cun_above_mall, t):
        return med.at_y(mall_in - cun_above_mall * LC, t)
    c.place("Mi 1", PM(166, 42), 1)
    c.place("Mi 2", PM(144, 45), 1)
    c.place("Mi 3", PM(120, 46), 1)
    c.place("Mi 4", PM(80, 40), 1)
    c.place("Mi 5", PM(24, 14), 1)
    c.place("Mi 6", mi(3, 0.45), 1)
    c.place("Mi 7", mi(6, 0.45), 1)
    c.place("Mi 8", med.at_y(knee_in + 3 * LC, 0.5), 1)
    c.place("Mi 9", med.at_y(knee_in, 0.55), 1)
    c.place("Mi 10", med.at_y(L_KNEE - 3.5 * LC, 0.55), 1)
    c.place("Mi 11", med.at_y(L_KNEE - 9.5 * LC, 0.4), 1)
    c.place("Le 4", PM(30, -10), 1)
    c.place("Le 5", mi(5, 0.75), 1)
    c.place("Le 6", mi(7, 0.75), 1)
    c.place("Le 7", med.at_y(knee_in + 6, 0.05), 0)
    c.place("Le 8", med.at_y(L_KNEE - 6, -0.25), -1)
    c.place("Le 9", med.at_y(L_KNEE - 4 * LC, 0.05), 0)
    c.place("Le 10", med.at_y(95, 0.1), 0)
    c.place("Le 11", med.at_y(72, 0.15), 0)
    c.place("Ni 2", PM(52, 36), 1)
    c.place("Ni 3", PM(-16, 2), -1)
    c.place("Ni 4", PM(-24, 22), -1)
    c.place("Ni 5", PM(-12, 36), -1)
    c.place("Ni 6", PM(4, 22), 0)
    c.place("Ni 7", mi(2, -0.6), -1)
    c.place("Ni 8", mi(2, 0.1), 0)
    c.place("Ni 9", mi(5, -0.5), -1)
    c.place("Ni 10", med.at_y(L_KNEE, -0.7), -1)
    c.place("Ex 39", med.at_y(L_KNEE - 4.5 * LC, 0.5), 1)
    c.place("Ex 40", med.at_y(L_KNEE + 6, 0.95), 1)
    c.place("Ex 41", med.at_y(L_KNEE + 4, 0.72), 1)
    c.place("Ex 44", PM(0, -10), 0)
    return c


TOES = [  # x of the toe's axis, tip height, half width; big toe first (dorsal view, big toe to the right)
    (58, 150, 19), (20, 142, 12.5), (-12, 158, 11.5), (-41, 178, 10.5), (-67, 204, 10)]


def toe(P, x, tip, w, base=268):
    return [P(x - w, base), P(x - w * 1.02, tip + w * 1.4), P(x - w * 0.6, tip + w * 0.3), P(x, tip),
            P(x + w * 0.6, tip + w * 0.3), P(x + w * 1.02, tip + w * 1.4), P(x + w, base)]


def foot_chart():
    c = Chart(11, "11-fuss", "Fuß, Rücken und Sohle", 600, 800)
    # left foot, toes up: the back seen from above on the left (big toe to the right, the leg
    # cut above the ankle), the sole seen from below on the right (big toe to the left)
    def view(cx, big):
        def P(x, y):
            return (cx + x * big, y)
        return P
    PB, PS = view(160, 1), view(440, -1)
    c.part([PB(-60, 790), PB(-58, 700), PB(-74, 640), PB(-84, 520), PB(-92, 380), PB(-88, 270), PB(-40, 245),
            PB(40, 235), PB(84, 250), PB(92, 320), PB(80, 470), PB(70, 600), PB(60, 660), PB(52, 700), PB(52, 790)])
    c.part([PS(-72, 680), PS(-84, 560), PS(-92, 400), PS(-90, 280), PS(-40, 248), PS(40, 238), PS(86, 255),
            PS(92, 330), PS(78, 420), PS(60, 520), PS(56, 640), PS(40, 720), PS(-10, 752), PS(-60, 730)])
    for x, tip, w in TOES:
        c.part(toe(PB, x, tip, w))
        c.part(toe(PS, x, tip, w))
    c.skin()
    for x, tip, w in TOES:
        c.path("haut", [PB(x - w * 0.62, tip + w * 0.5), PB(x, tip + w * 0.15), PB(x + w * 0.62, tip + w * 0.5),
                        PB(x + w * 0.6, tip + w * 1.9), PB(x - w * 0.6, tip + w * 1.9)], "#f6e2d4", "#b07860", 1)
        c.line("haut", [PS(x - w * 0.7, tip + w * 2.6), PS(x + w * 0.7, tip + w * 2.6)], "#c08a70", 1)
    c.ellipse("haut", PB(-70, 650), 10, 16, "none", "#c08a70", 1.2)
    c.ellipse("haut", PB(56, 625), 10, 16, "none", "#c08a70", 1.2)
    c.line("haut", [PB(-52, 668), PB(0, 678), PB(46, 664)], "#c08a70", 1.2)  # ankle crease
    c.line("haut", [PS(-84, 330), PS(0, 300), PS(84, 318)], "#c08a70", 1)
    c.line("haut", [PS(-56, 640), PS(0, 660), PS(44, 640)], "#c08a70", 1)
    c.flesh()
    for k, (x, tip, w) in enumerate(TOES):
        c.line("muskeln", [PB(x * 0.3, 690), PB(x * 0.8, 420), PB(x, tip + 20)], "#efe6d6", 4 if k else 6)
        c.line("muskeln", [PS(x * 0.3, 640), PS(x * 0.8, 420), PS(x, tip + 20)], "#efe6d6", 3)
    c.muscle(PB(-70, 560), PB(-50, 330), 18, fibres=5)
    c.muscle(PS(-50, 700), PS(-20, 330), 34, fibres=8, tendon=0.08)
    c.muscle(PS(40, 600), PS(64, 340), 10, fibres=4)
    c.muscle(PS(-62, 600), PS(-70, 330), 12, fibres=4)
    c.ghost("knochen")
    for P, heel in ((PB, False), (PS, True)):
        # heel bone from below, ankle bone from above; then navicular, cuboid and the cuneiforms
        c.bone_shape([P(-46, 730), P(-52, 620), P(-20, 585), P(34, 592), P(40, 660), P(24, 735)] if heel else
                     [P(-36, 690), P(-44, 620), P(0, 598), P(38, 618), P(32, 690)])
        c.bone_shape([P(-4, 545), P(46, 540), P(50, 585), P(4, 590)])
        c.bone_shape([P(-64, 500), P(-22, 498), P(-18, 560), P(-58, 566)])
        for k, x in enumerate((-18, 4, 30)):
            c.bone_shape([P(x, 462 - k * 4), P(x + 22, 462 - k * 4), P(x + 22, 536), P(x, 536)])
        for x, tip, w in TOES:
            base = P(x, 268)
            c.bone(P(x * 0.55, 445), P(x * 0.95, 280), w * 0.45, 1.5)
            c.bone(P(x, 272), P(x, tip + w * 1.6), w * 0.4, 1.35)
            c.bone(P(x, tip + w * 1.5), P(x, tip + 6), w * 0.36, 1.3)
    c.ghost("organe")
    for P in (PB, PS):
        c.line("organe", [P(0, 790 if P is PB else 700), P(-10, 500), P(-30, 300)], "#c0392b", 2.4)
        for x, tip, w in TOES:
            c.line("organe", [P(-10, 480), P(x * 0.9, 300), P(x, tip + 14)], "#c0392b", 1.4)

    (bx, btip, bw), (sx, stip, sw), (tx, ttip, tw), (fx, ftip, fw), (lx, ltip, lw) = TOES
    c.place("Ma 41", PB(-2, 676), 0)
    c.place("Ma 42", PB(6, 560), 0)
    c.place("Ma 43", PB(4, 330), 0)
    c.place("Ma 44", PB((sx + tx) / 2, 262), 0)
    c.place("Ma 45", PB(sx - sw * 0.7, stip + sw * 0.9), 0)
    c.place("Le 1", PB(bx - bw * 0.75, btip + bw * 0.9), 1)
    c.place("Le 2", PB((bx + sx) / 2 + 2, 262), 1)
    c.place("Le 3", PB(40, 372), 1)
    c.place("Le 4", PB(38, 660), 1)
    c.place("Gb 41", PB(-56, 440), -1)
    c.place("Gb 42", PB(-58, 388), -1)
    c.place("Gb 43", PB((fx + lx) / 2, 268), -1)
    c.place("Gb 44", PB(fx - fw * 0.7, ftip + fw * 0.9), -1)
    c.place("Ex 46", PB((tx + fx) / 2, 262), 0)
    c.place("Ni 1", PS(2, 345), 0)
    c.place("Ex 47", PS(sx, stip + sw * 2.6), 0)
    c.place("Ex 48", PS(bx, btip + 6), 0)
    return c


CHARTS.extend([body_front, lambda: body_front(close=True), body_back, lambda: body_back(close=True), body_side,
               head_front, head_side, arm_chart, hand_chart, leg_chart, foot_chart])

if __name__ == "__main__":
    main()

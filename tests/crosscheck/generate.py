#!/usr/bin/env python3
"""Random program folders with one chromatogram each, for the cross-check.

    generate.py OUTDIR [--seed S] [--count N] [--first K]

Writes OUTDIR/caseNNN/ (SPACE, DATA/<series>/<file>, doc) for the cases
K .. K+N-1 of seed S, each with a file "case.txt": the chromatogram's path
relative to the case folder on its first line, then the features the case
exercises. A case is drawn from its own random stream (seed and number), so
one case can be rebuilt alone. Inputs whose result the loader's description
leaves open (reported by the reference as undetermined) are drawn again.
"""

import argparse
import math
import os
import random
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference  # noqa: E402

# Frequency codes: millihertz words, the three coded fractions, plain hertz.
MILLIHERTZ = [51, 100, 640, 1000, 2500, 3200, 5000, 8000, 12500, 16000, 16384,
              20000, 25000, 32000, 32767]
CODED = [12, 6, 3]
PLAIN = [1, 2, 4, 5, 8, 10, 13, 16, 20, 25, 32, 40, 50]

KINDS = b'MMMMBGEE'
ODD_KINDS = [ord('X'), ord('m'), 0xCC, 0]   # 0xCC is the Cyrillic М


def exp_text(x):
    """A real as the run-time writes it: ' 1.00000000000000E+0000'."""
    mantissa, exponent = ('%.14E' % abs(x)).split('E')
    sign = '-' if x < 0 else ' '
    return '%s%sE%s%04d' % (sign, mantissa, exponent[0], abs(int(exponent)))


def write_lines(path, lines):
    with open(path, 'wb') as fh:
        fh.write(b''.join(l.encode('cp1251') + b'\r\n' for l in lines))


def pick_frequency(rng):
    kind = rng.choice(['mhz', 'mhz', 'coded', 'plain', 'plain'])
    if kind == 'mhz':
        v = rng.choice(MILLIHERTZ + [rng.randint(51, 32767)])
    elif kind == 'coded':
        v = rng.choice(CODED)
    else:
        v = rng.choice(PLAIN)
    return v, reference.frequency(v)


def pick_tf(rng, f, width):
    """A Tf that gives about `width` points at f, sometimes a rounding tie."""
    if rng.random() < 0.25:
        # f x Tf x 0.001 = width + 0.5 exactly where Tf comes out whole.
        tf = (width + 0.5) * 1000 / f
        if abs(tf - round(tf)) < 1e-9 and 0 < round(tf) < 32768:
            return int(round(tf))
    if rng.random() < 0.1:
        return rng.choice([0, 16, 80, 400, 2000])
    tf = int(width * 1000 / f + rng.uniform(-0.45, 0.45) * 1000 / f)
    return max(0, min(32000, tf))


def upmin_text(rng, value):
    return exp_text(value) if rng.random() < 0.85 else ('%g' % value)


class Case:
    def __init__(self, seed, number):
        self.rng = random.Random('%d/%d' % (seed, number))
        self.features = []

    def note(self, text):
        self.features.append(text)


def method_lines(tf, method, upmin_txt):
    return [str(tf), str(tf), exp_text(5.0), str(method), upmin_txt, '0', '1', '0',
            exp_text(1.0), '?', '1', '0', exp_text(0.0)]


def build(folder, seed, number):
    c = Case(seed, number)
    rng = c.rng
    space = os.path.join(folder, 'SPACE')
    series = rng.choice(['s1', 'ser', 'x7', 'v.2'])
    data = os.path.join(folder, 'DATA', series)
    for d in (space, data, os.path.join(folder, 'doc')):
        os.makedirs(d, exist_ok=True)

    v, f = pick_frequency(rng)
    c.note('frequency code %d' % v)
    width = rng.choice([1, 1, 2, 2, 3, 4, 5, 6, 7, 8, 9, 12, 17, 30])
    if f * 32 < width:
        width = 1
    tf_treat = pick_tf(rng, f, width)
    method_treat = rng.choice([0, 0, 2])
    upmin = rng.choice([0.0, 0.05, 0.3, 1.0, 1.0, 2.5, 10.0, 100.0, 5000.0])
    upmin_txt = upmin_text(rng, upmin)

    # Channel binding.
    letter = rng.choice('AABBCDabcE')
    bound = ['', '', '', '']
    methods = {}
    channel = 'ABCD'.find(letter.upper())
    binding = rng.random() < 0.5 and channel >= 0
    if binding:
        tf_m = pick_tf(rng, f, rng.choice([1, 2, 3, 4, 6, 8])) if rng.random() < 0.7 \
            else rng.choice([0, 10, 40, 61, 62, 63])
        method_m = rng.choice([0, 0, 2])
        upmin = rng.choice([0.0, 0.3, 1.0, 2.5, 20.0])
        upmin_txt = upmin_text(rng, upmin)
        methods['m%d.trp' % channel] = method_lines(tf_m, method_m, upmin_txt)
        bound[channel] = 'm%d.trp' % channel
        effective_tf, effective_method = max(tf_m, 62), method_m
        c.note('bound method Tf %d, method %d' % (tf_m, method_m))
    else:
        if channel >= 0 and rng.random() < 0.3:
            bound[channel] = 'gone.trp'
            c.note('bound method missing')
        effective_tf, effective_method = tf_treat, method_treat
    for other in range(4):
        if not bound[other] and rng.random() < 0.3:
            methods['o%d.trp' % other] = method_lines(rng.randint(0, 3000), 0, exp_text(1.0))
            bound[other] = 'o%d.trp' % other
    c.note('Tf %d, method %d, Up min %s' % (tf_treat, method_treat, upmin_txt.strip()))

    name = 'H%d%s.hrm' % (rng.randint(1, 999), letter)
    write_lines(os.path.join(space, 'part'), ['cal'])
    write_lines(os.path.join(space, 'cal.grd'), ['#'])
    write_lines(os.path.join(space, 'pictfms'), ['gif'])
    write_lines(os.path.join(space, 'metod'), bound)
    write_lines(os.path.join(space, 'treat.dat'), [
        str(tf_treat), str(tf_treat), exp_text(5.0), str(method_treat), upmin_txt, '0', '1',
        '0', exp_text(1.0), '?', series, '1', '0', '?', '0', '0', exp_text(0.0), name, '1'])
    for mname, lines in methods.items():
        write_lines(os.path.join(space, mname), lines)

    # Marks stored in the file; with the method "Файл" their filter word
    # gives the width.
    mark_mode = rng.choice(['none', 'none', 'valid', 'valid', 'beyond', 'many'])
    filter_word = pick_tf(rng, f, rng.choice([1, 2, 3, 5, 8])) if rng.random() < 0.9 else 0
    if effective_method == 2 and mark_mode != 'none':
        effective_tf = filter_word
    w = reference.width_of(f, effective_tf)

    # Length: usually a few hundred to a few thousand points; sometimes long
    # enough for the size check, or right at its limit.
    size_mode = rng.choice(['small'] * 6 + ['medium'] * 2 + ['big', 'big', 'edge', 'tiny'])
    if size_mode == 'small':
        points = rng.randint(30, 1500)
    elif size_mode == 'medium':
        points = rng.randint(1500, 6000)
    elif size_mode == 'big' and w <= 2:
        points = rng.randint(32769, 36000)
    elif size_mode == 'edge' and w <= 2:
        points = 32768
    elif size_mode == 'tiny':
        points = 0
    else:
        points = rng.randint(100, 800)
        size_mode = 'small'
    n = points * w
    if size_mode == 'edge':
        n += rng.choice([0, w // 2, (w + 1) // 2, w])
    if size_mode == 'tiny':
        n = rng.randint(40, 90)
    c.note('size %s' % size_mode)

    # The detector's scale, to size the peaks to Up min.
    gm = rng.choice([0, 1, 1, 1, 1, 2, 3, 7, 100, 32767] * 3 + [-1, -5])
    ge = rng.choice([0, 0, 0, 1, 2, 3, 4, 5])
    if rng.random() < 0.1:
        ge = rng.choice([200, 255])
    g = reference.rnd(10.0 ** ge) * (gm or 1)
    if g == 0 or not -32768 <= g <= 32767:
        g = 1
        c.note('gain product taken as 1')
    unit_mv = reference.MV_PER_UNIT * g
    height_units = upmin / unit_mv if upmin > 0 else 50.0
    height_units = max(3.0, height_units)

    raw = make_signal(c, n, w, height_units)
    marks = make_marks(c, mark_mode, points)

    header = [0] * 20
    header[0] = v
    header[1:5] = [rng.randint(0, 300) for _ in range(4)]
    header[9] = rng.randint(-3000, 3000)
    header[10] = gm
    header[12] = rng.randint(0, 600)
    header[13] = 4
    header[17] = ge + (rng.choice([0, 0, 0, 256, 512]) if ge < 200 else 0)
    comment_mode = rng.choice(['none', 'text', 'text', 'long'])
    comment = []
    if comment_mode == 'text':
        comment = [rng.choice(list(range(32, 127)) + list(range(0xC0, 0x100)))
                   for _ in range(rng.randint(1, 255))]
        header[14] = len(comment)
    elif comment_mode == 'long':
        header[14] = rng.choice([300, 2000, 30000])
        c.note('comment length beyond the file')
    header[18] = len(marks) + (rng.choice([0, 0, 256]) if marks else 0)
    if marks and rng.random() < 0.1:
        header[18] = rng.choice([200, 255])   # more records than stored
        c.note('mark count beyond the records')
    words = header + raw + comment
    for a, b, k in marks:
        words += [a, b, k]
    words.append(filter_word)
    words = [x - 65536 if x > 32767 else x for x in words]
    blob = struct.pack('<%dh' % len(words), *words)
    if rng.random() < 0.1:
        blob += b'\x7f'
        c.note('odd trailing byte')
    path = os.path.join(data, name)
    with open(path, 'wb') as fh:
        fh.write(blob)
    if marks:
        c.note('%d marks (%s)' % (len(marks), mark_mode))
    return c, '%sDATA/%s/%s' % (rng.choice(['', '', '', './']), series, name)


def make_signal(c, n, w, height):
    """n raw samples: baseline, drift, noise and peaks laid out in points."""
    rng = c.rng
    if n <= 0:
        return []
    points = n / w
    values = [0.0] * n
    base = rng.uniform(-3000, 3000)
    drift = rng.uniform(-1, 1) * height / max(points, 1) * rng.choice([0, 0, 1, 5])
    noise = rng.choice([0, 0, 0.5, 2, height * 0.02, height * 0.2])
    style = rng.choice(['peaks', 'peaks', 'groups', 'spikes', 'dips', 'flat', 'steps'])
    c.note('signal %s' % style)
    shapes = []
    if style in ('peaks', 'groups', 'dips'):
        count = rng.randint(1, max(1, int(points // 40)) + 2)
        x = rng.uniform(5, 40)
        for _ in range(count):
            sigma = rng.uniform(1.0, 25.0)
            h = height * rng.choice([0.5, 0.9, 1.1, 2, 5, 20, 200])
            if style == 'dips' and rng.random() < 0.5:
                h = -h
            shapes.append((x, sigma, h))
            if style == 'groups' and rng.random() < 0.7:
                # An overlapping neighbour, with a shallow or deep valley.
                shapes.append((x + sigma * rng.uniform(1.5, 4), sigma * rng.uniform(0.5, 1.5),
                               h * rng.uniform(0.3, 1.5)))
            x += sigma * rng.uniform(3, 12) + rng.uniform(2, 40)
        if rng.random() < 0.3:
            # A peak still rising or falling at the last point.
            shapes.append((points - rng.uniform(-3, 6), rng.uniform(3, 10), height * 5))
            c.note('peak open at the end')
    elif style == 'spikes':
        step = rng.choice([4, 6, 9])
        for k in range(int(points // step)):
            shapes.append((k * step + 5, rng.uniform(0.6, 1.5), height * rng.uniform(1, 3)))
        c.note('%d spikes' % len(shapes))
    elif style == 'steps':
        noise = max(noise, 1)
    peak_spans = []
    for x0, sigma, h in shapes:
        lo = max(0, int((x0 - 5 * sigma) * w))
        hi = min(n, int((x0 + 5 * sigma) * w) + 1)
        peak_spans.append((lo, hi, x0, sigma, h))
    for lo, hi, x0, sigma, h in peak_spans:
        inv = 1.0 / (2 * sigma * sigma)
        for r in range(lo, hi):
            dx = r / w - x0
            values[r] += h * math.exp(-dx * dx * inv)
    out = []
    for r in range(n):
        y = base + drift * (r / w) + values[r]
        if noise:
            y += rng.gauss(0, noise)
        if style == 'steps':
            y += (r // (w * 37)) % 3 * height
        out.append(max(-32768, min(32767, int(round(y)))))
    return out


def make_marks(c, mode, points):
    rng = c.rng
    if mode == 'none':
        return []
    marks = []
    if mode in ('valid', 'many'):
        count = rng.randint(1, 12) if mode == 'valid' else rng.randint(100, 255)
        pos = rng.randint(1, 10)
        top = max(points, 20)
        for _ in range(count):
            length = rng.randint(0, 40)
            a = min(pos, top)
            b = min(a + length, max(top, a))
            marks.append((a, b, rng.choice(KINDS)))
            pos = b + rng.randint(-3, 30)
            if pos < 1:
                pos = 1
    else:
        for _ in range(rng.randint(1, 6)):
            a = rng.randint(1, 32768)
            b = min(32768, a + rng.randint(0, 300))
            marks.append((a, b, rng.choice(KINDS)))
        marks.sort()
    if rng.random() < 0.2:
        i = rng.randrange(len(marks))
        marks[i] = (marks[i][0], marks[i][1], rng.choice(ODD_KINDS))
    return marks


def settled(folder, rel):
    """The tags of the case, or None when the reference cannot decide every
    output of it."""
    here = os.getcwd()
    os.chdir(folder)
    reference.EVENTS.clear()
    try:
        state, loaded = reference.load(rel)
        tags = []
        if loaded is None:
            return ['refused']
        tags.append('width-%d' % state.w)
        if state.gain_exponent >= 12:
            tags.append('exponent-12-or-more')
        if reference.gain_product(state) < 0:
            tags.append('negative-gain')
        from_file = state.params.method == 2 and state.marks
        if from_file and any(e > state.point_count for _, e, _ in state.marks):
            tags.append('marks-beyond-signal')
        text = reference.marks_text(state)
        count = text.count('\n') - 1
        tags.append('file-marks' if from_file else 'detected')
        if not from_file and ';B;' in text:
            tags.append('groups')
        if count == 0:
            tags.append('no-marks')
        return tags + sorted(reference.EVENTS)
    except reference.Undetermined:
        return None
    finally:
        os.chdir(here)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('outdir')
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('--count', type=int, default=100)
    ap.add_argument('--first', type=int, default=1)
    args = ap.parse_args()
    import shutil
    for number in range(args.first, args.first + args.count):
        folder = os.path.join(args.outdir, 'case%03d' % number)
        for attempt in range(50):
            if os.path.exists(folder):
                shutil.rmtree(folder)
            case, rel = build(folder, args.seed * 1000 + attempt, number)
            tags = settled(folder, rel)
            if tags is not None:
                break
        else:
            sys.exit('case %d: no settled draw' % number)
        with open(os.path.join(folder, 'case.txt'), 'w', encoding='utf-8') as fh:
            fh.write(rel + '\n' + 'tags: ' + ' '.join(tags) + '\n' +
                     ''.join(t + '\n' for t in case.features))


if __name__ == '__main__':
    main()

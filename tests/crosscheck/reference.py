#!/usr/bin/env python3
"""Independent reading of the chromatogram loader and the automatic marking.

Written from the system's description alone, without the C++ sources, to be
compared byte for byte with what `ks600batch signal` and `ks600batch marks`
print. Run it in a program folder (SPACE and DATA below the current
directory), like the batch tool:

    reference.py signal DATA/s1/H1A.hrm
    reference.py marks DATA/s1/H1A.hrm
    reference.py expect DATA/s1/H1A.hrm OUTDIR

`expect` writes signal.out, signal.rc, marks.out, marks.rc and messages.txt
(the loader's own messages, UTF-8, one a line) into OUTDIR in one pass.

    reference.py cases FOLDER...

does the same for generated case folders (each names its chromatogram on the
first line of its case.txt), into FOLDER/expect, in one process.

Cases the description leaves to the implementer are reported on standard
error as "undetermined: ..." so that a generator can avoid them.
"""

import math
import os
import struct
import sys

BLOCK = 2048          # words in one 4096-byte record
MAX_POINTS = 32768
MV_PER_UNIT = 10000.0 / 2097152.0

TOO_BIG = "Файл велик. Тф устанавливается "
EMPTY = "Файл пустой"
DAMAGED = "Файл поврежден: комментарий и разметка (%d слов) не помещаются в файл " \
          "(места для них %d слов)"


# What the last run went through, for the generator's account of coverage.
EVENTS = set()


def event(name):
    EVENTS.add(name)


class Undetermined(Exception):
    """Input whose result the description leaves open."""


def rnd(x):
    """Nearest integer, halves to even (Python's round does exactly that)."""
    return int(round(x))


def trunc_div(a, b):
    """Integer division truncating toward zero, as Pascal's div."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def clamp16(x):
    return max(-32768, min(32767, x))


def read_number(text):
    """Any number text; a text that is not a number reads as 0."""
    t = text.strip()
    try:
        return int(t)
    except ValueError:
        pass
    try:
        v = float(t)
        return v if math.isfinite(v) else 0
    except ValueError:
        return 0


def read_lines(path):
    with open(path, 'rb') as fh:
        data = fh.read()
    text = data.decode('cp1251', errors='replace')
    lines = text.split('\r\n')
    if lines and lines[-1] == '':
        lines.pop()
    return lines


def line(lines, n):
    """Line n (1-based), empty when the file is shorter."""
    return lines[n - 1] if len(lines) >= n else ''


class Parameters:
    """The processing parameters the loader and the detector need."""

    def __init__(self):
        self.tf = 0
        self.method = 0   # 0 auto, 1 archive, 2 file, 3 combined
        self.upmin = 0.0

    def take(self, lines):
        # treat.dat and the method files share lines 1, 4 and 5.
        self.tf = int(read_number(line(lines, 1)))
        self.method = int(read_number(line(lines, 4)))
        self.upmin = float(read_number(line(lines, 5)))


def frequency(v):
    if v > 50:
        return v * 0.001
    if v == 12:
        return 12.5
    if v == 6:
        return 6.25
    if v == 3:
        return 3.125
    return float(v)


def width_of(f, tf):
    return max(1, rnd(f * tf * 0.001))


def words_of(data):
    count = len(data) // 2
    return list(struct.unpack('<%dh' % count, data[:2 * count]))


def combine(group):
    w = len(group)
    if w <= 2:
        return group[-1]
    lo = hi = 0
    for k in range(1, w):
        if group[k] < group[lo]:
            lo = k
        if group[k] > group[hi]:
            hi = k
    if lo == hi:
        hi = 1
    total = sum(group) - group[lo] - group[hi]
    # A real division truncated; for these small integers the exact integer
    # quotient truncated toward zero is the same number.
    return clamp16(trunc_div(total, w - 2))


class Chromatogram:
    """The work state after ChromatogramLoad."""

    def __init__(self):
        self.messages = []
        self.params = Parameters()
        self.f = 0.0
        self.w = 1
        self.point_count = 0
        self.signal = [0] * (MAX_POINTS + 1)
        self.gain_multiplier = 1
        self.gain_exponent = 0
        self.marks = []          # (start, end, kind byte) as read from the file


def bind_method(state, file_name):
    """Channel binding: the method bound to the file's channel letter, the
    character before the first "." of the file's own name (a dot in a folder
    name does not count)."""
    own = os.path.basename(file_name)
    dot = own.find('.')
    if dot < 1:
        return
    letter = own[dot - 1]
    if letter.upper() not in 'ABCD':
        return
    bound = line(read_lines(os.path.join('SPACE', 'metod')), 'ABCD'.index(letter.upper()) + 1)
    if bound == '' or not os.path.isfile(os.path.join('SPACE', bound)):
        return
    name = bound.split('.', 1)[0]
    state.params.take(read_lines(os.path.join('SPACE', name + '.trp')))
    event('bound-method')
    # Loading a method refreshes the parameters; no chromatogram is loaded
    # yet in this process, so the frequency is taken as 16 Hz.
    floor = rnd(1000 / 16.0)
    if state.params.tf < floor:
        state.params.tf = floor
        event('bound-tf-raised')


def load(file_name):
    """ChromatogramLoad; returns the state, or None when the file is refused."""
    state = Chromatogram()
    state.params.take(read_lines(os.path.join('SPACE', 'treat.dat')))
    bind_method(state, file_name)
    p = state.params

    restarted = False
    while True:
        with open(file_name, 'rb') as fh:
            data = fh.read()
        words = words_of(data)
        s = len(words)
        if s < 100:
            state.messages.append(EMPTY)
            return state, None
        v = words[0]
        if v <= 0:
            raise Undetermined('frequency code %d' % v)
        f = frequency(v)
        event('frequency-' + ('millihertz' if v > 50 else 'coded' if v in (3, 6, 12) else 'hertz'))
        w = width_of(f, p.tf)
        comment_length = words[14]
        mark_count = words[18] & 0xFF
        if comment_length < 0:
            raise Undetermined('negative comment length')
        # Between the header and the final word there must be room for the
        # comment and the records the header states; otherwise the file is
        # refused with a warning.
        room = s - 20 - 1
        if comment_length + 3 * mark_count > room:
            state.messages.append(DAMAGED % (comment_length + 3 * mark_count, room))
            event('damaged-header')
            return state, None
        marks = []
        if mark_count > 0:
            filter_word = words[s - 1]
            if p.method == 2 and not restarted:
                p.tf = filter_word
                w = width_of(f, p.tf)
                event('tf-from-file')
            first = s - 3 * mark_count - 1
            for m in range(mark_count):
                a, b, k = words[first + 3 * m: first + 3 * m + 3]
                marks.append((a & 0xFFFF, b & 0xFFFF, k & 0xFF))
        n = s - 20 - comment_length - 3 * mark_count - 1
        if rnd(n / w) > MAX_POINTS:
            w = n // MAX_POINTS + 1
            p.tf = rnd(w * 1000 / f)
            if p.tf > 32767:
                raise Undetermined('Tf %d does not fit 16 bits' % p.tf)
            state.messages.append(TOO_BIG + '%4d' % p.tf + ' мс')
            event('size-check')
            restarted = True
            continue
        break
    if w > 255:
        raise Undetermined('width %d does not fit a byte' % w)

    state.f, state.w, state.marks = f, w, marks
    state.gain_multiplier = words[10] if words[10] != 0 else 1
    state.gain_exponent = words[17] & 0xFF

    sig = state.signal
    per_block = BLOCK // w
    skipped = 20 // w
    within = 0          # points whose raw group ends within the samples
    last_sample = 19 + n
    for b in range((s + BLOCK - 1) // BLOCK):
        base = b * BLOCK
        if b * per_block + 1 - skipped > MAX_POINTS:
            break
        block = words[base: base + BLOCK]
        for j in range(1, per_block + 1):
            if j * w > len(block):
                break
            i = b * per_block + j - skipped
            if i < 1:
                continue
            if base + j * w - 1 <= last_sample:
                within = max(within, i)
            if i <= MAX_POINTS:
                group = block[(j - 1) * w: j * w]
                if b == 0 and (j - 1) * w < 20:
                    # The group that begins inside the header: its samples only.
                    group = block[20: j * w]
                sig[i] = combine(group)

    count = trunc_div(s - comment_length - 3 * mark_count - 21, w)
    state.point_count = min(count, MAX_POINTS, within)
    if count > within and within < MAX_POINTS:
        event('grouping-limit')
    if n <= 0:
        event('no-samples')
    if (f * p.tf * 0.001) % 1 == 0.5:
        event('width-tie')

    floor = rnd(1000 / f)
    if p.tf < floor:
        p.tf = floor
        event('tf-raised')

    if 1 <= state.point_count < 8:
        raise Undetermined('%d points, no point 8 for the offset' % state.point_count)
    if state.point_count >= 8:
        z = sig[8]
        for i in range(1, state.point_count + 1):
            shifted = sig[i] - z
            if not -32768 <= shifted <= 32767:
                event('offset-clamped')
            sig[i] = clamp16(shifted)
    return state, state


def signal_text(state):
    per_point = state.w / state.f
    gm = state.gain_multiplier
    decade = math.pow(10.0, state.gain_exponent)
    out = ['point;time_s;value;mV\n']
    sig = state.signal
    for i in range(1, state.point_count + 1):
        value = sig[i]
        # value x 10000 / 2^21 x multiplier x 10^exponent, left to right: the
        # first three factors are exact, so only the last product rounds.
        mv = value * 10000 / 2097152 * gm * decade
        out.append('%d;%.6f;%d;%.8f\n' % (i, i * per_point, value, mv))
    return ''.join(out)


def gain_product(state):
    g = rnd(10.0 ** state.gain_exponent) * state.gain_multiplier
    if g == 0 or g < -32768 or g > 32767:
        return 1
    return g


class Peak:
    __slots__ = ('start', 'end', 'kind', 'apex', 'extremum', 'start_level', 'end_level')

    def __init__(self, start=0, end=0, kind='M'):
        self.start, self.end, self.kind = start, end, kind
        self.apex = self.extremum = self.start_level = self.end_level = 0


def classify_groups(peaks):
    n = len(peaks)
    for pk in peaks:
        pk.kind = 'M'
    for i in range(1, n):
        if peaks[i].start - peaks[i - 1].end < 2:
            peaks[i].kind = 'G'
    for i in range(1, n):
        cur, prev = peaks[i], peaks[i - 1]
        if cur.kind == 'G' and prev.kind in 'ME':
            prev.kind = 'B'
        if prev.kind == 'G' and cur.kind == 'M':
            prev.kind = 'E'
        if cur.kind == 'G' and i == n - 1:
            cur.kind = 'E'
    b = None
    for i in range(n):
        if peaks[i].kind == 'B':
            b = i
        elif peaks[i].kind == 'E' and b is not None:
            e = i
            first, last = peaks[b], peaks[e]
            slope = (last.end_level - first.start_level) / (last.end - first.start)
            for j in range(b + 1, e + 1):
                level = rnd(slope * (peaks[j].start - first.start) + first.start_level)
                if peaks[j].start_level < level:
                    if peaks[j].kind == 'G':
                        peaks[j].kind = 'B'
                    elif peaks[j].kind == 'E':
                        peaks[j].kind = 'M'
                    peaks[j - 1].kind = 'E' if peaks[j - 1].kind == 'G' else 'M'
                    event('valley-split')
            b = None


def detect_peaks(state):
    s = state.signal
    n = state.point_count
    g = gain_product(state)
    t1 = state.params.upmin * 0.01 * 0.0001 * 32768 * 64 / g
    t2 = t1 * 0.5
    if state.params.tf == 0:
        state.params.tf = rnd(1000 / state.f)
    wmin = rnd(1000 / state.params.tf)
    upmin = state.params.upmin

    peaks = []
    cur = Peak()
    idle, rising, falling = 0, 1, 2
    mode = idle
    for k in range(2, n - 1):
        d = s[k + 1] - s[k]
        if mode == idle and d > t1:
            cur.start = k - 1
            cur.start_level = s[k - 10] if k - 10 >= 1 else s[1]
            if k - 10 < 1:
                event('start-level-point-1')
            cur.extremum = cur.start_level
            mode = rising
        if mode == rising:
            if s[k] > cur.extremum:
                cur.extremum = s[k]
                cur.apex = k
            if d < 0:
                mode = falling
        if mode == falling and -d < t2:
            cur.end = k - 1
            cur.end_level = s[k - 1]
            mode = idle
            h = cur.extremum - min(cur.start_level, cur.end_level)
            high = h * 10000 / 2097152 * g >= upmin
            wide = cur.end - cur.start >= wmin
            if high and wide:
                peaks.append(cur)
                if len(peaks) == 255:
                    event('255-peaks')
                    break
                cur = Peak()
            else:
                event('rejected-low' if wide else 'rejected-narrow')
    if mode != idle:
        event('open-at-end')
    classify_groups(peaks)
    return peaks


def extremum_step(state, peaks):
    s = state.signal
    for pk in peaks:
        if not (1 <= pk.start <= MAX_POINTS and 1 <= pk.end <= MAX_POINTS):
            raise Undetermined('mark %d..%d outside the signal array' % (pk.start, pk.end))
        if pk.start > pk.end:
            raise Undetermined('mark %d..%d ends before it starts' % (pk.start, pk.end))
        pk.start_level = s[pk.start]
        pk.end_level = s[pk.end]
        middle = rnd((pk.start + pk.end) / 2)
        low = min(pk.start_level, pk.end_level)
        span = range(pk.start, pk.end + 1)
        if low < s[middle]:
            pk.apex = max(span, key=lambda i: (s[i], -i))
        else:
            pk.apex = min(span, key=lambda i: (s[i], i))
            event('negative-extremum')
        pk.extremum = s[pk.apex]


def kind_text(kind):
    if isinstance(kind, str):
        return kind
    if kind == 0:
        return ''
    return bytes([kind]).decode('cp1251')


def marks_text(state):
    p = state.params
    if p.method in (1, 3):
        raise Undetermined('archive and combined marking are not modelled here')
    if p.method == 0 or not state.marks:
        peaks = detect_peaks(state)
    else:
        peaks = [Peak(a, b, k) for a, b, k in state.marks]
    extremum_step(state, peaks)
    out = ['N;start;end;kind;apex;extremum;startLevel;endLevel\n']
    for i, pk in enumerate(peaks, 1):
        out.append('%d;%d;%d;%s;%d;%d;%d;%d\n' % (
            i, pk.start, pk.end, kind_text(pk.kind), pk.apex, pk.extremum,
            pk.start_level, pk.end_level))
    return ''.join(out)


def expect(file_name, outdir):
    """Both outputs and the loader's messages in one pass."""
    state, loaded = load(file_name)
    results = {}
    if loaded is None:
        results = {'signal': ('', 1), 'marks': ('', 1)}
    else:
        results['signal'] = (signal_text(state), 0)
        results['marks'] = (marks_text(state), 0)
    for name, (text, rc) in results.items():
        with open(os.path.join(outdir, name + '.out'), 'w', encoding='utf-8', newline='') as fh:
            fh.write(text)
        with open(os.path.join(outdir, name + '.rc'), 'w') as fh:
            fh.write('%d\n' % rc)
    with open(os.path.join(outdir, 'messages.txt'), 'w', encoding='utf-8', newline='') as fh:
        fh.write(''.join(m + '\n' for m in state.messages))


def expect_cases(folders):
    status = 0
    here = os.getcwd()
    for folder in folders:
        os.chdir(folder)
        try:
            with open('case.txt', encoding='utf-8') as fh:
                rel = fh.readline().strip()
            os.makedirs('expect', exist_ok=True)
            expect(rel, 'expect')
        except (Undetermined, OSError) as e:
            sys.stderr.write('%s: %s\n' % (folder, e))
            status = 1
        finally:
            os.chdir(here)
    return status


def main(argv):
    if len(argv) < 3 or argv[1] not in ('signal', 'marks', 'expect', 'cases'):
        sys.stderr.write(__doc__)
        return 2
    if argv[1] == 'cases':
        return expect_cases(argv[2:])
    try:
        if argv[1] == 'expect':
            expect(argv[2], argv[3])
            return 0
        state, loaded = load(argv[2])
        for m in state.messages:
            sys.stderr.write(m + '\n')
        if loaded is None:
            return 1
        text = signal_text(state) if argv[1] == 'signal' else marks_text(state)
        sys.stdout.write(text)
        return 0
    except Undetermined as e:
        sys.stderr.write('undetermined: %s\n' % e)
        return 3
    except OSError as e:
        sys.stderr.write('%s\n' % e)
        return 1


if __name__ == '__main__':
    sys.exit(main(sys.argv))

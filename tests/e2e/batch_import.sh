#!/usr/bin/env bash
# ks600batch import on a copy of the shipped workplace: the real AIA files of
# tests/data/aia and a text file imported and compared word for word, with
# their vendor tables and dates, against the rules read here from scratch;
# then the refusals (nothing written) and the usage.
set -u
source "$(dirname "$0")/lib.bash"
command -v /usr/bin/python3 >/dev/null || { echo "FAIL: python3 is needed"; exit 1; }
/usr/bin/python3 -c "import scipy.io" 2>/dev/null || { echo "FAIL: python3-scipy is needed"; exit 1; }

cp -r "$KS600_SOURCE_DIR/workplace" "$tmp/w"
cd "$tmp/w" || exit 1
aia="$KS600_SOURCE_DIR/tests/data/aia"
sources=("$aia"/*.cdf)
printf '%s\r\n' "Время, мин;Сигнал, mV" "0;0,5" "0,005;1,25" "0,01;2" "0,015;-0,75" "0,02;0" > run.csv
sources+=("$tmp/w/run.csv")

"$batch" import "${sources[@]}" --series imp > out.txt 2> err.txt
rc=$?
[ "$rc" -eq 0 ] || bad "import exited with $rc: $(cat err.txt)"
[ -s err.txt ] && bad "messages on a clean import: $(cat err.txt)"

/usr/bin/python3 - "${sources[@]}" <<'PY' || fail=1
import math, os, struct, sys, time
import numpy as np
import scipy.io

K = 10000 / 2 ** 21
LISTED = {3.125: 3, 4: 4, 6.25: 6, 8: 8, 12.5: 12, 16: 16, 25: 25, 32: 32, 20: 20}
failed = False

def fail(msg):
    global failed
    print("FAIL:", msg)
    failed = True

def fixed(x, d):
    return "%.*f" % (d, x)

def short(x):
    if x == 0 or not math.isfinite(x):
        return "0"
    d = min(12, max(0, 5 - math.floor(math.log10(abs(x)))))
    s = fixed(x, d)
    if "." in s:
        s = s.rstrip("0").rstrip(".")
    return "0" if s == "-0" else s

def clean(b):
    if isinstance(b, bytes):
        b = b.split(b"\0")[0].decode("utf-8", "replace")
    b = "".join(" " if ord(c) < 32 else c for c in b)
    return b.strip(" \t")

def seconds_per(unit):
    u = unit.lower()
    if "millisec" in u or u in ("ms", "msec"):
        return 0.001
    if "min" in u:
        return 60
    if "hour" in u or u in ("h", "hr"):
        return 3600
    return 1

PHYS = {"v": 1000, "volt": 1000, "volts": 1000, "mv": 1, "millivolt": 1, "millivolts": 1,
        "mvolts": 1, "uv": 0.001, "microvolt": 0.001, "microvolts": 0.001, "uvolts": 0.001}

def valid(v):
    return math.isfinite(v) and v != -9999 and abs(v) < 1e30

def stamp(s):
    s = clean(s)
    if len(s) < 14 or not s[:14].isdigit():
        return None
    y, mo, d, h, mi, se = (int(s[a:b]) for a, b in ((0, 4), (4, 6), (6, 8), (8, 10), (10, 12), (12, 14)))
    try:
        if not 1900 <= y <= 2100 or h > 23 or mi > 59 or se > 59:
            return None
        time.struct_time((y, mo, d, h, mi, se, 0, 1, -1))
        import datetime
        datetime.datetime(y, mo, d, h, mi, se)
    except ValueError:
        return None
    return (y, mo, d, h, mi, se)

def expected(path):
    """(words, vendor lines or None, date tuple or None) of an import, read from the rules."""
    peaks = []
    date = None
    if path.endswith(".cdf"):
        nc = scipy.io.netcdf_file(path, "r", mmap=False)
        a, v = nc._attributes, nc.variables
        att = lambda x, y: clean(a.get(x, b"")) or clean(a.get(y, b""))
        unit_s = seconds_per(att("retention_unit", "retention_units"))
        unit = att("detector_unit", "detector_units")
        values = [float(x) for x in v["ordinate_values"].data]
        interval = float(np.ravel(v["actual_sampling_interval"].data)[0]) * unit_s
        delay = float(np.ravel(v["actual_delay_time"].data)[0]) * unit_s if "actual_delay_time" in v else 0.0
        name, detector = clean(a.get("sample_name", b"")), clean(a.get("detector_name", b""))
        date = stamp(a.get("injection_date_time_stamp", b""))
        col = lambda k: [float(x) for x in v[k].data] if k in v else []
        rt, st, en = col("peak_retention_time"), col("peak_start_time"), col("peak_end_time")
        if not st or not en:
            st, en = col("baseline_start_time"), col("baseline_stop_time")
        ar, hg = col("peak_area"), col("peak_height")
        names = [clean(bytes(r)) for r in v["peak_name"].data] if "peak_name" in v else []
        at = lambda c, i: c[i] if i < len(c) else float("nan")
        for i, t in enumerate(rt):
            if not valid(t):
                continue
            t = t * unit_s
            s, e = at(st, i), at(en, i)
            ps = pe = float("nan")
            if valid(s) and valid(e):
                if s * unit_s <= t <= e * unit_s:
                    ps, pe = s * unit_s - delay, e * unit_s - delay
                elif s * interval <= t - delay <= e * interval:
                    ps, pe = s * interval, e * interval
            area = at(ar, i) if valid(at(ar, i)) and at(ar, i) >= 0 else float("nan")
            height = at(hg, i) if valid(at(hg, i)) and at(hg, i) >= 0 else float("nan")
            peaks.append((t - delay, ps, pe, area, height, names[i] if i < len(names) else ""))
    else:
        rows = [l.split(";") for l in open(path, encoding="utf-8", newline="").read().split("\r\n") if l]
        head, rows = rows[0], rows[1:]
        scale_t = 60 if "мин" in head[0] else 1
        times = [float(r[0].replace(",", ".")) * scale_t for r in rows]
        values = [float(r[1].replace(",", ".")) for r in rows]
        interval = (times[-1] - times[0]) / (len(times) - 1)
        unit = head[1].split()[-1]
        name, detector = os.path.splitext(os.path.basename(path))[0], ""
    f = 1 / interval
    n = 1
    while f / n > 32.767:
        n += 1
    freq = f / n
    if abs(freq * 1000 - round(freq * 1000)) < 1e-3:
        freq = round(freq * 1000) / 1000
    code = LISTED.get(freq, None)
    if code is None:
        code = round(freq * 1000)
    if n > 1:
        values = [sum(values[i:i + n]) / n for i in range(0, len(values) - n + 1, n)]
    lo, hi = min(values), max(values)
    largest = max(abs(lo), abs(hi))
    phys = unit.strip().lower() in PHYS
    if phys:
        mv = PHYS[unit.strip().lower()]
    else:
        k = 2 - math.floor(math.log10(largest))
        mv = 10.0 ** k
    top = max(largest, hi - lo) * mv
    for E in range(10):
        u = K * 10.0 ** E
        M = math.floor(top / (30000 * u)) + 1
        if M <= 32767:
            if round(top / (u * M)) >= 30000:
                M += 1
            break
    adc = K * M * 10.0 ** E
    samples = [max(-32767, min(32767, round(x * mv / adc))) for x in values]
    notes = [name] if name else []
    if date:
        y, mo, d, h, mi, se = date
        notes.append("%02d.%02d.%d %02d:%02d:%02d" % (d, mo, y, h, mi, se))
    if detector:
        notes.append("детектор " + detector)
    if phys:
        notes.append("1 мВ = " + short(1 / mv) + " " + unit)
    else:
        k = round(math.log10(mv))
        p = "1" + "0" * -k if k <= 0 else "0." + "0" * (k - 1) + "1"
        notes.append("1 мВ = " + p + " " + (unit or "ед. (единица не указана)"))
    if n > 1:
        notes.append("усреднение по %d точкам: %s Гц -> %s Гц" % (n, short(f), short(freq)))
    comment = list("; ".join(notes).encode("cp1251")[:255])
    header = [0] * 20
    header[0], header[10], header[13], header[14], header[17] = code, M, 4, len(comment), E
    words = header + samples + comment + [0]
    vendor = None
    if peaks:
        tf = lambda x: fixed(x, 3) if math.isfinite(x) else ""
        nf = lambda x: short(x) if math.isfinite(x) else ""
        vendor = ["время, с;начало, с;конец, с;площадь;высота;вещество"]
        vendor += [";".join([tf(t), tf(s), tf(e), nf(a), nf(h), nm]) for t, s, e, a, h, nm in peaks]
    return words, vendor, date

written = open("out.txt").read().split()
if written != ["DATA/imp/H%da.hrm" % (k + 1) for k in range(len(sys.argv) - 1)]:
    fail("written: %s" % written)
for k, path in enumerate(sys.argv[1:]):
    target = "DATA/imp/H%da.hrm" % (k + 1)
    name = os.path.basename(path)
    words, vendor, date = expected(path)
    data = open(target, "rb").read()
    got = list(struct.unpack("<%dh" % (len(data) // 2), data))
    if got != words:
        first = next((i for i, (a, b) in enumerate(zip(got, words)) if a != b), min(len(got), len(words)))
        fail("%s: %d words, expected %d; first difference at word %d (%s vs %s)" % (
            name, len(got), len(words), first, got[first:first + 3], words[first:first + 3]))
    vnd = target[:-4] + ".vnd"
    if vendor is None:
        if os.path.exists(vnd):
            fail("%s: a vendor table without peaks" % name)
    elif not os.path.exists(vnd) or open(vnd, "rb").read() != ("\r\n".join(vendor) + "\r\n").encode("cp1251"):
        fail("%s: vendor table differs" % name)
    if date and int(os.path.getmtime(target)) != int(time.mktime(date + (0, 1, -1))):
        fail("%s: date %s, expected %s" % (name, time.ctime(os.path.getmtime(target)), date))
sys.exit(1 if failed else 0)
PY

# The imported files go the whole road.
"$batch" table DATA/imp/H1a.hrm > /dev/null 2> err.txt || bad "table of an import: $(cat err.txt)"

# Refusals: the reason on standard error, status 0, nothing written.
printf '1\r\n2\r\n' > one.csv
printf 'CDF\001junk' > junk.cdf
before=$(ls DATA/imp | wc -l)
"$batch" import one.csv junk.cdf --series imp > out.txt 2> err.txt
rc=$?
[ "$rc" -eq 0 ] || bad "refusals: exit status $rc"
grep -qx "one.csv: В файле нет двух числовых столбцов (время и сигнал)" err.txt ||
  bad "one column: message '$(cat err.txt)'"
grep -q "^junk.cdf: " err.txt || bad "junk: message '$(cat err.txt)'"
[ -s out.txt ] && bad "refusals printed files: $(cat out.txt)"
[ "$(ls DATA/imp | wc -l)" -eq "$before" ] || bad "refusals wrote files"

# A channel letter and a missing source.
"$batch" import run.csv --series other --channel B > out.txt 2> err.txt || bad "channel: $(cat err.txt)"
[ "$(cat out.txt)" = "DATA/other/H1b.hrm" ] || bad "channel: written as '$(cat out.txt)'"
"$batch" import missing.cdf --series other > /dev/null 2> err.txt
[ $? -eq 1 ] || bad "missing source: expected status 1"
"$batch" import run.csv > /dev/null 2>&1
[ $? -eq 2 ] || bad "no series: expected status 2"
"$batch" import run.csv --series x --channel Q > /dev/null 2>&1
[ $? -eq 2 ] || bad "bad channel: expected status 2"
"$batch" --help | grep -q "ks600batch import FILE... --series NAME" || bad "--help does not list import"

[ "$fail" -eq 0 ] && echo "batch_import: ok"
exit "$fail"

#!/usr/bin/python3
# Agreement with the peers: renders each song with yolka-render, openmpt123 and xmp (the Debian
# players, run as black boxes) and prints, per song, how closely yolka agrees with each peer over
# time beside how closely the two peers agree with each other.
#
#   bench/peers/agree.py [options] [SONG-OR-FOLDER ...]      (default: tests/data)
#
#   --rate HZ          sample rate of the three renders (default 44100)
#   --seconds N        render exactly N seconds, looping (default: each player's one pass)
#   --max-seconds N    with one pass, stop the peers there and compare no further (default 900)
#   --yolka PATH       the yolka-render to run (default build/bin/yolka-render)
#   --yolka-arg ARG    one more argument for yolka-render (repeat it: --yolka-arg=--rules ...)
#   --jobs N           songs rendered and measured at once (default 3)
#   --detail           also print each pair's lags, the spectra's likeness at the pitch found,
#                      the pitch's range over the song's 10 s parts and the mean balances
#
# Folders are searched (with their subfolders) for .xm, .mod, .s3m and .it files; files named
# are taken whatever their name. All three render 16-bit stereo with linear interpolation and
# 100 % stereo separation (openmpt123 --filter 2 --stereo 100 --dither 0, xmp -i linear -P 100
# --norc). So set, both peers play a MOD's hard-panned channels at 75 % on their side, yolka at
# 100 % (--yolka-arg=--separation --yolka-arg=50 gives the peers' 75 %): another width, which the
# balance's correlation does not count.
#
# The measures are made so that small timing offsets and different loudness scales between the
# players do not count: each pair of renders is first aligned by the lag (within ±0.2 s) that
# best correlates their onsets (the rises of their loudness, 10 ms steps), again for every 10 s
# within ±0.1 s (for players whose clocks drift apart), then cut into 100 ms windows and
# compared window by window:
#   mid, side  correlation of the per-window RMS of (L+R)/2 and (L-R)/2 in dB, each floored 60 dB
#              under its own loudest window ("mono" where neither render has a side signal, one
#              whose loudest window stays 40 dB under the loudest of its mid: a pan law's residue
#              of rounding, whose shape would be a correlation of noise; "mono≠" where only one
#              of the two has a side signal, which never agrees;
#              "silent" where both are silent, "steady" where both hold one level, within
#              0.1 dB rms, as a held note does: nothing to correlate but noise, so the verdict
#              counts it as a correlation of 1; "none" for the mid signal where both renders
#              have only a side signal, a surround voice);
#   bal        correlation of the balance L/(L+R) of the per-window RMS, over the windows that
#              sound in both (a left/right exchange gives -1); "flat" where both stay put on the
#              same side of the centre or on it, "flat≠" where not (--detail prints the means),
#              "1flat" where one stays put and the other moves (never agrees: the one that stays
#              put has nothing but noise to correlate);
#   cents      the pitch of the first render against the second (+: the first is sharper; for
#              yolka~openmpt, yolka against openmpt): the shift, in cents, of the
#              log-frequency magnitude spectra (8192-point windows, 150 Hz to 10 kHz) that
#              correlates them best over the whole song, found to a fraction of a cent;
# and the lengths of the three renders (one pass each) are printed in seconds.
# The verdict says whether yolka agrees with both peers in every measure where the peers agree
# with each other (a correlation of 0.7 or more between them: yolka's must reach theirs less 0.1,
# or 0.9; a pitch within 5 cents between them: yolka's within theirs plus 2 cents; lengths within
# 1 s between them: yolka's within theirs plus 1 s). "agrees" or the measures that differ, or
# "peers differ" when no measure is shared. An XM played by FastTracker 2's rules whose only
# differences are the side and the balance is marked "(pan law?)", and a note under the table
# tells what the equal-power law does where the peers' linear law does otherwise: a mark, the
# verdict stays DIFFERS.
#
# bench/peers/songs holds songs of ours that pin one thing each (a pan sweep, pitch ladders per
# format and frequency table, the centre in XM and IT, IT surround; make_peer_songs.cpp writes
# them): run the script on that folder too. The tests' rule fixtures (songs built in memory) are
# written out by the player's test program, one file per distinct song loaded, named by its test:
#   mkdir -p build/fixtures
#   YOLKA_WRITE_FIXTURES=build/fixtures build/bin/player_tests --gtest_filter='*Rules*:*Pan*:*S3m*'
#   bench/peers/agree.py build/fixtures
#
# Needs Debian's python3-numpy, openmpt123 and xmp: the script asks scripts/setup.sh for those
# that are missing. Bench scripts are run by hand; tests/scripts checks the measures themselves.
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
try:
    import numpy as np
except ImportError:
    subprocess.run([os.path.join(ROOT, "scripts", "setup.sh"), "python3-numpy"], check=True)
    import numpy as np

SONG_EXTENSIONS = (".xm", ".mod", ".s3m", ".it")
WINDOW_S = 0.1
FLOOR_DB = 60.0
MONO_DB = 40.0
SOUNDING_DB = 40.0
STEADY_DB = 0.1
MAX_LAG_S = 0.2
SEGMENT_S = 10.0
SEGMENT_LAG_S = 0.1
LAG_MARGIN = 0.03
PITCH_FFT = 8192
PITCH_LOW_HZ = 150.0
PITCH_HIGH_HZ = 10000.0
PITCH_RANGE_CENTS = 150

PEERS_AGREE = 0.7
PITCH_AGREE_CENTS = 5.0
PITCH_SLACK_CENTS = 2.0
LENGTH_AGREE_S = 1.0


def read_wav(path):
    """Left and right as float arrays in [-1, 1), and the rate."""
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 2:
            raise ValueError(f"{path}: not 16-bit stereo")
        rate = w.getframerate()
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
    frames = data.reshape(-1, 2).astype(np.float64) / 32768.0
    return frames[:, 0].copy(), frames[:, 1].copy(), rate


def correlation(a, b):
    """Pearson's r; 0 when either side does not move (nothing to correlate)."""
    if len(a) < 3:
        return 0.0
    a = a - a.mean()
    b = b - b.mean()
    na, nb = np.sqrt(a @ a), np.sqrt(b @ b)
    scale = max(np.abs(a).max(initial=0.0), np.abs(b).max(initial=0.0), 1e-12)
    if na < 1e-9 * scale * np.sqrt(len(a)) or nb < 1e-9 * scale * np.sqrt(len(b)):
        return 0.0
    return float(a @ b / (na * nb))


def window_rms(x, size):
    n = len(x) // size
    return np.sqrt(np.mean(x[: n * size].reshape(n, size) ** 2, axis=1))


def to_db(rms, peak):
    """dB floored FLOOR_DB under the loudest window of the reference (peak, linear)."""
    floor = max(peak, 1e-9) * 10 ** (-FLOOR_DB / 20)
    return 20 * np.log10(np.maximum(rms, floor))


def onsets(left, right, hop):
    """How much the loudness of the mono sum rises at each step of hop samples, in dB: the
    notes' starts, which other gains (pan laws, volume scales) leave where they are."""
    e = window_rms(left + right, hop)
    peak = e.max(initial=0.0)
    d = to_db(e, peak)
    # a render starts from silence: a song's first note is an onset too, the one that anchors
    # a song of held notes
    rise = np.maximum(np.diff(d, prepend=to_db(np.zeros(1), peak)), 0.0)
    # spread over 30 ms, so that a few ms of drift still overlap
    return np.convolve(rise, np.ones(3), mode="same")


def best_lag(da, db, low, high):
    """The lag (in envelope steps, low..high) by which db best follows da. Players start
    together or nearly: a longer lag must correlate better by LAG_MARGIN, so that a rhythm's
    repetition does not pass for one."""
    best, best_r = 0, -2.0
    for lag in sorted(range(low, high + 1), key=abs):
        if lag >= 0:
            x, y = da[: len(db) - lag], db[lag:]
        else:
            x, y = da[-lag:], db[: len(da) + lag]
        n = min(len(x), len(y))
        r = correlation(x[:n], y[:n])
        if r > best_r + LAG_MARGIN:
            best, best_r = lag, r
    return best


def align(a, b, rate):
    """a and b cut to the parts that sound together: b is moved by the lag (within MAX_LAG_S)
    that best correlates the two renders' onsets, then every SEGMENT_S of it again within
    SEGMENT_LAG_S, so that a small drift between the players' clocks does not count. Returns
    the two (left, right) pairs and the lags in samples."""
    hop = max(1, rate // 100)
    da, db = onsets(*a, hop), onsets(*b, hop)
    reach = int(MAX_LAG_S * rate / hop)
    lag = best_lag(da, db, -reach, reach)
    step = int(SEGMENT_S * rate / hop)
    near = int(SEGMENT_LAG_S * rate / hop)
    parts_a, parts_b, lags = [], [], []
    for start in range(0, len(da), step):
        end = min(start + step, len(da))
        if end - start < 3:
            break
        local = lag
        if end - start >= step // 2:
            best = None
            for d in sorted(range(-near, near + 1), key=abs):
                # the part of the segment that b covers at this lag
                lo = max(start, -(lag + d))
                hi = min(end, len(db) - (lag + d))
                if hi - lo < (end - start) // 2:
                    continue
                r = correlation(da[lo:hi], db[lo + lag + d:hi + lag + d])
                # a move away from the song's lag must earn its place
                if best is None or r > best[0] + LAG_MARGIN:
                    best = (r, d)
            if best is not None:
                local = lag + best[1]
        sa, sb = start * hop, (start + local) * hop
        n = min((end - start) * hop, len(a[0]) - sa, len(b[0]) - max(sb, 0))
        if sb < 0:
            sa, n = sa - sb, n + sb
            sb = 0
        if n <= 0:
            continue
        parts_a.append((a[0][sa:sa + n], a[1][sa:sa + n]))
        parts_b.append((b[0][sb:sb + n], b[1][sb:sb + n]))
        lags.append(local * hop)
    if not parts_a:
        return (np.zeros(0), np.zeros(0)), (np.zeros(0), np.zeros(0)), [0]

    def join(parts):
        return (np.concatenate([p[0] for p in parts]), np.concatenate([p[1] for p in parts]))

    return join(parts_a), join(parts_b), lags


def log_grid(rate):
    """FFT bin positions of a 1-cent log-frequency grid from PITCH_LOW_HZ up."""
    bins = np.fft.rfftfreq(PITCH_FFT, 1.0 / rate)
    high = min(PITCH_HIGH_HZ, rate * 0.45)
    cents = np.arange(0, int(1200 * np.log2(high / PITCH_LOW_HZ)))
    pos = np.interp(PITCH_LOW_HZ * 2 ** (cents / 1200), bins, np.arange(len(bins)))
    lo = np.floor(pos).astype(int)
    return lo, pos - lo


def log_spectra(mono, grid, starts):
    """Log-frequency magnitude spectra of the windows at starts, each zero-mean, unit-norm."""
    lo, frac = grid
    frames = np.stack([mono[s:s + PITCH_FFT] for s in starts])
    # square roots of magnitudes, so that a loud bass does not outweigh the melody
    mag = np.sqrt(np.abs(np.fft.rfft(frames * np.hanning(PITCH_FFT), axis=1)))
    spec = mag[:, lo] * (1 - frac) + mag[:, lo + 1] * frac
    spec -= spec.mean(axis=1, keepdims=True)
    return spec / np.maximum(np.linalg.norm(spec, axis=1, keepdims=True), 1e-12)


def peak_shift(values, shifts):
    """The shift of the highest value, refined between steps by a parabola, and that value."""
    k = int(np.argmax(values))
    best = float(shifts[k])
    if 0 < k < len(values) - 1:
        y0, y1, y2 = values[k - 1], values[k], values[k + 1]
        curve = y0 - 2 * y1 + y2
        if curve < 0:
            best += 0.5 * (y0 - y2) / curve
    return best, float(values[k])


def pitch_offset(a, b, rate, sounding, hop):
    """Cents by which a sounds higher than b over the song, the spectra's mean correlation at
    that shift, and the lowest and highest offsets of the song's 10 s segments."""
    ma, mb = a[0] + a[1], b[0] + b[1]
    # a surround voice vanishes from the sum: then its pitch is in the difference
    if min(ma @ ma, mb @ mb) < 1e-4 * max((a[0] - a[1]) @ (a[0] - a[1]), 1e-12):
        ma, mb = a[0] - a[1], b[0] - b[1]
    windows = (len(ma) - PITCH_FFT) // hop + 1
    use = np.flatnonzero(sounding[:max(windows, 0)])
    if len(use) == 0:
        return None, 0.0, None
    grid = log_grid(rate)
    size = 1 << int(np.ceil(np.log2(len(grid[0]) + PITCH_RANGE_CENTS + 1)))
    shifts = np.arange(-PITCH_RANGE_CENTS, PITCH_RANGE_CENTS + 1)
    per_segment = int(round(SEGMENT_S / WINDOW_S))
    segment = use // per_segment
    sums = np.zeros((segment.max() + 1, len(shifts)))
    for i in range(0, len(use), 128):
        starts = use[i:i + 128] * hop
        sa, sb = log_spectra(ma, grid, starts), log_spectra(mb, grid, starts)
        rows = np.fft.irfft(np.conj(np.fft.rfft(sa, size, axis=1)) * np.fft.rfft(sb, size, axis=1),
                            size, axis=1)[:, shifts % size]
        np.add.at(sums, segment[i:i + 128], rows)
    counts = np.bincount(segment, minlength=len(sums))
    best, value = peak_shift(sums.sum(axis=0) / len(use), shifts)
    # segments with a fifth of their windows sounding
    parts = [-peak_shift(sums[k] / counts[k], shifts)[0] for k in range(len(sums))
             if counts[k] >= per_segment // 5]
    spread = (min(parts), max(parts)) if parts else None
    return -best, value, spread


def loudness_likeness(rms_a, rms_b):
    """Correlation of two loudness curves in dB, or "steady" where neither moves (a held
    note's windows differ by hundredths of a dB)."""
    da, db = to_db(rms_a, rms_a.max()), to_db(rms_b, rms_b.max())
    if da.std() < STEADY_DB and db.std() < STEADY_DB:
        return "steady"
    return correlation(da, db)


def compare(a, b, rate):
    """The measures between two renders, each given as (left, right)."""
    a, b, lags = align(a, b, rate)
    size = int(rate * WINDOW_S)
    result = {"lag_ms": (1000.0 * min(lags) / rate, 1000.0 * max(lags) / rate)}
    per = []
    for left, right in (a, b):
        mid, side = (left + right) / 2, (left - right) / 2
        per.append({
            "mid": window_rms(mid, size),
            "side": window_rms(side, size),
            "l": window_rms(left, size),
            "r": window_rms(right, size),
        })
    pa, pb = per
    if len(pa["mid"]) < 3:
        return None
    silent = [p["mid"].max() + p["side"].max() < 10 ** (-90 / 20) for p in per]
    if all(silent):
        result.update(mid="silent", side="mono", bal=None, cents=None, likeness=0.0,
                      cents_range=None)
        return result
    def has_side(p):
        return p["side"].max() > p["mid"].max() * 10 ** (-MONO_DB / 20)

    def has_mid(p):
        return p["mid"].max() > p["side"].max() * 10 ** (-FLOOR_DB / 20)

    if not has_mid(pa) and not has_mid(pb):
        result["mid"] = "none"
    else:
        result["mid"] = loudness_likeness(pa["mid"], pb["mid"])

    if not has_side(pa) and not has_side(pb):
        result["side"] = "mono"
    elif not has_side(pa) or not has_side(pb):
        result["side"] = "mono≠"
    else:
        result["side"] = loudness_likeness(pa["side"], pb["side"])

    def loud(p):
        level = np.maximum(p["l"], p["r"])
        return level > level.max() * 10 ** (-SOUNDING_DB / 20)

    sounding = loud(pa) & loud(pb)
    bal_a = pa["l"][sounding] / np.maximum(pa["l"][sounding] + pa["r"][sounding], 1e-12)
    bal_b = pb["l"][sounding] / np.maximum(pb["l"][sounding] + pb["r"][sounding], 1e-12)
    if len(bal_a) < 3:
        result["bal"] = None
    elif bal_a.std() < 0.005 and bal_b.std() < 0.005:
        # the same side of the centre (or both on it): another width is another scale
        side_a, side_b = (0 if abs(x.mean() - 0.5) <= 0.02 else np.sign(x.mean() - 0.5)
                          for x in (bal_a, bal_b))
        result["bal"] = "flat" if side_a == side_b else "flat≠"
    elif bal_a.std() < 0.005 or bal_b.std() < 0.005:
        result["bal"] = "1flat"
    else:
        result["bal"] = correlation(bal_a, bal_b)
    result["balances"] = (float(bal_a.mean()), float(bal_b.mean())) if len(bal_a) else None
    result["cents"], result["likeness"], result["cents_range"] = pitch_offset(a, b, rate, sounding,
                                                                              size)
    return result


def passes_correlation(yolka_values, peers_value):
    """Whether a correlation measure is shared by the peers, and whether yolka keeps it."""
    # two renders that both hold one level agree in shape, as a correlation of 1 would say; a
    # side signal held by the peers is kept by yolka with none
    held = ("steady", "mono") if peers_value == "steady" else ("steady",)
    if peers_value == "steady":
        peers_value = 1.0
    if peers_value in ("mono", "none", "flat", "silent"):
        return True, all(v == peers_value for v in yolka_values)
    if not isinstance(peers_value, float) or peers_value < PEERS_AGREE:
        return False, True
    need = min(0.9, peers_value - 0.1)
    return True, all(v in held or (isinstance(v, float) and v >= need) for v in yolka_values)


def verdict(yo, yx, ox, lengths):
    """'agrees', the measures yolka misses where the peers agree, or 'peers differ'."""
    shared, missed = 0, []
    for name in ("mid", "side", "bal"):
        counted, ok = passes_correlation([yo[name], yx[name]], ox[name])
        shared += counted
        if counted and not ok:
            missed.append(name)
    if ox["cents"] is not None and abs(ox["cents"]) <= PITCH_AGREE_CENTS:
        shared += 1
        limit = abs(ox["cents"]) + PITCH_SLACK_CENTS
        if any(v["cents"] is None or abs(v["cents"]) > limit for v in (yo, yx)):
            missed.append("pitch")
    y, o, x = lengths
    if abs(o - x) <= LENGTH_AGREE_S:
        shared += 1
        if max(abs(y - o), abs(y - x)) > abs(o - x) + LENGTH_AGREE_S:
            missed.append("length")
    if missed:
        return "DIFFERS: " + ",".join(missed)
    return "agrees" if shared else "peers differ"


PAN_LAW_NOTE = """(pan law?) XM by FastTracker 2's rules pans by an equal-power law, both peers linearly:
  at a pan of 0x40 the sides are 0.87 and 0.50 of a full side (the peers' 0.75 and 0.25), the centre
  0.71 and 0.71 (theirs 0.50), and a pan of 0x01 or 0xFF leaks 1/16 (-24 dB) to the far side where
  theirs leak 1/256 (-48 dB): a song panned hard both ways has a side some 30 dB under its mid where
  theirs is mono. A side or balance difference alone on such a song may be that law and nothing else.
  (The law also lifts a voice's mid by 3 dB from either side to the centre where the peers' holds:
  a mid difference on a song whose pans move may be the law too, but it is not marked.)"""


def pan_law_mark(song, result, greeting_rules):
    """The verdict marked where the equal-power pan law alone may explain it."""
    if greeting_rules or not song.lower().endswith(".xm") or not result.startswith("DIFFERS: "):
        return result
    missed = result[len("DIFFERS: "):].split(",")
    return result + " (pan law?)" if set(missed) <= {"side", "bal"} else result


def render_commands(song, out, who, args):
    rate = str(args.rate)
    if who == "yolka":
        # its separation is 100 % unless --yolka-arg says otherwise
        cmd = [args.yolka, song, out, "--rate", rate] + args.yolka_arg
        if args.seconds:
            cmd += ["--seconds", str(args.seconds)]
        return cmd
    if who == "openmpt123":
        cmd = ["openmpt123", "-q", "--batch", "--samplerate", rate, "--no-float", "--dither", "0",
               "--stereo", "100", "--filter", "2", "--force", "-o", out]
        if args.seconds:
            cmd += ["--repeat", "-1", "--end-time", str(args.seconds)]
        else:
            cmd += ["--end-time", str(args.max_seconds)]
        return cmd + ["--", song]
    cmd = ["xmp", "-q", "--norc", "-f", rate, "-i", "linear", "-P", "100", "-o", out]
    if args.seconds:
        cmd += ["-l", "-t", str(args.seconds)]
    else:
        cmd += ["-t", str(args.max_seconds)]
    return cmd + [song]


PLAYERS = ("yolka", "openmpt123", "xmp")


def measure_song(song, args):
    """Renders the song with the three players and compares them: a row for the table."""
    work = tempfile.mkdtemp(prefix="yolka-peers-")
    try:
        renders, failures = {}, {}
        for who in PLAYERS:
            out = os.path.join(work, who + ".wav")
            run = subprocess.run(render_commands(song, out, who, args), stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            if run.returncode != 0 or not os.path.exists(out):
                message = run.stderr.strip().splitlines()
                failures[who] = "refused: " + (message[0] if message else f"exit status {run.returncode}")
                continue
            left, right, rate = read_wav(out)
            if len(left) == 0:
                failures[who] = "rendered nothing"
                continue
            if rate != args.rate:
                failures[who] = f"rendered at {rate} Hz"
                continue
            limit = int((args.seconds or args.max_seconds) * rate)
            renders[who] = (left[:limit], right[:limit])
        row = {"song": song, "failures": failures,
               "lengths": {w: len(r[0]) / args.rate for w, r in renders.items()}}
        for first, second in (("yolka", "openmpt123"), ("yolka", "xmp"), ("openmpt123", "xmp")):
            if first in renders and second in renders:
                row[first, second] = compare(renders[first], renders[second], args.rate)
        return row
    finally:
        shutil.rmtree(work, ignore_errors=True)


def collect_songs(paths):
    songs = []
    for path in paths:
        if os.path.isdir(path):
            found = []
            for folder, _, files in os.walk(path):
                found += [os.path.join(folder, f) for f in files
                          if f.lower().endswith(SONG_EXTENSIONS)]
            if not found:
                print(f"{path}: no .xm, .mod, .s3m or .it songs in it", file=sys.stderr)
            songs += sorted(found)
        elif os.path.isfile(path):
            songs.append(path)
        else:
            sys.exit(f"{path}: no such file or folder")
    return songs


def show(value):
    if value is None:
        return "-"
    if isinstance(value, str):
        return value
    return f"{value:+.2f}"


def show_cents(value):
    return "-" if value is None else f"{value:+.1f}"


def print_table(rows, detail, greeting_rules=False):
    pairs = (("yolka", "openmpt123"), ("yolka", "xmp"), ("openmpt123", "xmp"))
    names = {pairs[0]: "yolka~openmpt", pairs[1]: "yolka~xmp", pairs[2]: "openmpt~xmp"}
    # songs by their file names, or by their paths where two share a name
    base = [os.path.basename(r["song"]) for r in rows]
    label = [os.path.relpath(r["song"]) if base.count(b) > 1 else b for r, b in zip(rows, base)]
    width = max([len(x) for x in label] + [4])
    cell = "{:>6} {:>5} {:>5} {:>6}"
    head = f"{'':{width}} {'length (s)':>17} "
    head += " ".join(f"| {names[p]:^24}" for p in pairs)
    print(head + " |")
    sub = f"{'song':{width}} {'yol/ompt/xmp':>17} "
    sub += " ".join("| " + cell.format("mid", "side", "bal", "cents") for _ in pairs)
    print(sub + " | verdict")
    noted = False
    for row, name in zip(rows, label):
        lengths = "/".join(f"{row['lengths'][w]:.1f}" if w in row["lengths"] else "-"
                           for w in PLAYERS)
        line = f"{name:{width}} {lengths:>17} "
        cells = []
        for p in pairs:
            m = row.get(p)
            if m is None:
                cells.append("| " + cell.format("-", "-", "-", "-"))
            else:
                cells.append("| " + cell.format(show(m["mid"]), show(m["side"]), show(m["bal"]),
                                                show_cents(m["cents"])))
        line += " ".join(cells) + " | "
        if row["failures"]:
            line += "; ".join(f"{w}: {msg}" for w, msg in row["failures"].items())
        elif any(row.get(p) is None for p in pairs):
            line += "too short to compare"
        else:
            y, o, x = (row["lengths"][w] for w in PLAYERS)
            result = verdict(row[pairs[0]], row[pairs[1]], row[pairs[2]], (y, o, x))
            marked = pan_law_mark(row["song"], result, greeting_rules)
            noted = noted or marked != result
            line += marked
        print(line)
        if detail:
            for p in pairs:
                m = row.get(p)
                if m is not None:
                    alike = "" if m["cents"] is None else \
                        f", spectra {m['likeness']:.2f} alike at the pitch found"
                    if m["cents_range"]:
                        alike += ", {:+.1f} to {:+.1f} cents by 10 s".format(*m["cents_range"])
                    mean = "" if not m.get("balances") else \
                        ", mean balance {:.3f} and {:.3f}".format(*m["balances"])
                    print(f"{'':{width}}   {names[p]}: lag {m['lag_ms'][0]:+.0f} to "
                          f"{m['lag_ms'][1]:+.0f} ms{alike}{mean}")
    if noted:
        print()
        print(PAN_LAW_NOTE)


def main():
    parser = argparse.ArgumentParser(description="Agreement of yolka-render with openmpt123 and xmp.")
    parser.add_argument("paths", nargs="*", help="songs, or folders of songs (default tests/data)")
    parser.add_argument("--rate", type=int, default=44100)
    parser.add_argument("--seconds", type=float, default=0)
    parser.add_argument("--max-seconds", type=float, default=900)
    parser.add_argument("--yolka", default=os.path.join(ROOT, "build", "bin", "yolka-render"))
    parser.add_argument("--yolka-arg", action="append", default=[])
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--detail", action="store_true")
    args = parser.parse_args()
    if not 8000 <= args.rate <= 192000:
        parser.error("--rate must be 8000 to 192000")
    if args.seconds < 0 or args.max_seconds <= 0 or args.jobs < 1:
        parser.error("--seconds, --max-seconds and --jobs must be positive")
    if not os.access(args.yolka, os.X_OK):
        sys.exit(f"missing {args.yolka}: run scripts/build.sh build")
    missing = [p for p in ("openmpt123", "xmp") if shutil.which(p) is None]
    if missing:
        subprocess.run([os.path.join(ROOT, "scripts", "setup.sh")] + missing, check=True)
    songs = collect_songs(args.paths or [os.path.join(ROOT, "tests", "data")])
    if not songs:
        sys.exit("no songs to compare")
    with concurrent.futures.ProcessPoolExecutor(max_workers=args.jobs) as pool:
        rows = list(pool.map(measure_song, songs, [args] * len(songs)))
    rules = " ".join(args.yolka_arg).replace("=", " ").split()
    greeting = any(a == "--rules" and b == "greeting" for a, b in zip(rules, rules[1:]))
    print_table(rows, args.detail, greeting)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
# The measures of bench/peers/agree.py on a made-up two-voice tune: a render agrees perfectly with
# itself, keeps agreeing when only the loudness scale, a small offset or a slight clock drift
# differ, and the verdict names a left/right exchange, a detuning and a length it is shown; a
# side signal 40 dB under the mid counts as none, and a still balance never as a correlation; an
# XM whose only differences are the side and balance is marked as the equal-power pan law's.
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench",
                                "peers"))
import agree  # noqa: E402

RATE = 22050
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def tune(pitch=1.0, clock=1.0, seconds=24.0, mono=False):
    """Notes of a quarter second on two voices, each note with its own loudness and pan;
    pitch scales every frequency, clock stretches time (a slower player's clock)."""
    rng = np.random.default_rng(7)
    t = np.arange(int(seconds * RATE * clock)) / (RATE * clock)
    left, right = np.zeros_like(t), np.zeros_like(t)
    for voice in range(2):
        note = np.floor(t * 4 + voice * 0.5).astype(int)
        count = note.max() + 1
        freq = 220 * 2 ** (rng.integers(0, 24, count) / 12) * pitch
        amp = rng.uniform(0.05, 0.4, count)
        pan = np.full(count, 0.5) if mono else rng.uniform(0, 1, count)
        phase = np.cumsum(2 * np.pi * freq[note] / (RATE * clock))
        wave = sum(np.sin(k * phase) / k for k in (1, 2, 3))
        decay = np.exp(-3 * ((t * 4 + voice * 0.5) % 1))
        left += wave * amp[note] * decay * (1 - pan[note])
        right += wave * amp[note] * decay * pan[note]
    return left, right


base = tune()
same = agree.compare(base, base, RATE)
check(all(same[m] > 0.999 for m in ("mid", "side", "bal")) and abs(same["cents"]) < 0.05,
      f"a render with itself: {same}")

swapped = agree.compare(base, (base[1], base[0]), RATE)
check(swapped["bal"] < -0.95 and swapped["mid"] > 0.999 and swapped["side"] > 0.999,
      f"left and right exchanged: balance {swapped['bal']}, mid {swapped['mid']}, side "
      f"{swapped['side']}")

# another loudness scale, 7 ms later, a 0.1 % slower clock (so 1.73 cents flat), a little noise:
# base is that much sharper
drift = tune(clock=1.001)
n = len(drift[0])
noise = np.random.default_rng(3).normal(0, 1e-4, n)
late = tuple(np.concatenate([np.zeros(int(0.007 * RATE)), 0.5 * x])[:n] + noise[:n] for x in drift)
moved = agree.compare(base, late, RATE)
check(all(moved[m] > 0.97 for m in ("mid", "side", "bal")) and abs(moved["cents"] - 1.73) < 0.5,
      f"scaled, late and drifting: {moved}")

sharp = agree.compare(tune(pitch=1.01), base, RATE)
check(abs(sharp["cents"] - 17.2) < 0.7, f"1 % sharp measures {sharp['cents']} cents")

mono = tune(mono=True)
check(agree.compare(mono, mono, RATE)["side"] == "mono", "two mono renders have no side to compare")
one_sided = agree.compare(mono, base, RATE)
check(one_sided["side"] == "mono≠", f"mono against stereo: side {one_sided['side']}")

# a held note: loudness that does not move has nothing to correlate but noise
t = np.arange(int(3 * RATE)) / RATE
held = np.sin(2 * np.pi * 440 * t) * 0.3
held_peer = held * (0.7 + 1e-3 * np.random.default_rng(5).normal(size=len(t)))
steady = agree.compare((held, held), (held_peer, held_peer), RATE)
check(steady["mid"] == "steady", f"two held notes: {steady}")
check(agree.compare((held, 0.2 * held), (held_peer, 0.5 * held_peer), RATE)["side"] == "steady",
      "two held notes off the centre: side")
swelling = held * np.minimum(1.0, 0.1 + t)
moving = agree.compare((held, held), (swelling, swelling), RATE)
check(isinstance(moving["mid"], float), f"a held note against a swell: mid {moving['mid']}")
got = agree.verdict(moving, moving, steady, (3.0, 3.0, 3.0))
check(got == "DIFFERS: mid", f"verdict for a swell where the peers hold: {got!r}")
swells = agree.compare((swelling, swelling), (swelling, swelling), RATE)
got = agree.verdict(moving, moving, swells, (3.0, 3.0, 3.0))
check(got == "DIFFERS: mid", f"verdict for a held note where the peers swell: {got!r}")
got = agree.verdict(steady, steady, moving | {"mid": 0.95}, (3.0, 3.0, 3.0))
check(got == "agrees", f"verdict for a held note that the peers find all but held: {got!r}")

# a side 48 dB under the mid is a pan law's residue of rounding: mono, as an exact centre is; one
# 20 dB under it is a side signal
mono_l = mono[0]
residue = agree.compare((mono_l, mono_l), (mono_l * 1.004, mono_l * 0.996), RATE)
check(residue["side"] == "mono", f"an exact centre against a residue: side {residue['side']}")
near = agree.compare((mono_l, mono_l), (mono_l * 1.1, mono_l * 0.9), RATE)
check(near["side"] == "mono≠", f"an exact centre against a side 20 dB down: side {near['side']}")
# the residues of two peers follow the tune's loudness, so they correlate; an exact centre has
# none: it agrees with both all the same
peer_residues = agree.compare((mono_l * 1.004, mono_l * 0.996), (mono_l * 0.997, mono_l * 1.003),
                              RATE)
got = agree.verdict(residue, residue, peer_residues, (24.0, 24.0, 24.0))
check(got == "agrees", f"verdict for an exact centre beside two residues: {got!r}")
# but where both peers pan the tune and yolka does not, that is a difference
panned = (mono_l * 1.3, mono_l * 0.7)
peers_panned = agree.compare(panned, panned, RATE)
centre = agree.compare((mono_l, mono_l), panned, RATE)
check(centre["side"] == "mono≠" and centre["bal"] == "flat≠", f"centre against panned: {centre}")
# a balance that stays put against one that moves with the notes is not a correlation
check(agree.compare(mono, base, RATE)["bal"] == "1flat", "a still balance against a moving one")
got = agree.verdict(centre, centre, peers_panned, (24.0, 24.0, 24.0))
check(got == "DIFFERS: side,bal", f"verdict for a centre where the peers pan alike: {got!r}")
moving_pan = agree.compare(base, base, RATE)
still = agree.compare((base[0] + base[1], base[0] + base[1]), base, RATE)
check(still["bal"] == "1flat", f"a centred tune against its panned self: bal {still['bal']}")
got = agree.verdict(still, still, moving_pan, (24.0, 24.0, 24.0))
check(got == "DIFFERS: side,bal", f"verdict for a centred tune where the peers pan: {got!r}")
# peers of which one pans and one does not share neither measure
got = agree.verdict(still, moving_pan, still, (24.0, 24.0, 24.0))
check(got == "agrees", f"verdict where only one peer pans: {got!r}")

# a surround voice (one side phase-inverted): no mid signal to compare, the pitch in the side
rounding = np.random.default_rng(9).normal(0, 1e-5, len(base[0]))
surround = agree.compare((base[0], -base[0]), (base[0], -base[0] + rounding), RATE)
check(surround["mid"] == "none" and surround["side"] > 0.999 and abs(surround["cents"]) < 0.05,
      f"surround against itself: {surround}")

# the verdict: yolka against two peers that agree with each other
lengths = (24.0, 24.0, 24.0)
cases = [
    ("the same render", base, lengths, "agrees"),
    ("left and right exchanged", (base[1], base[0]), lengths, "DIFFERS: bal"),
    ("1 % sharp", tune(pitch=1.01), lengths, "DIFFERS: pitch"),
    ("2.5 s longer", base, (26.5, 24.0, 24.0), "DIFFERS: length"),
]
for name, yolka, lens, expected in cases:
    got = agree.verdict(agree.compare(yolka, base, RATE), agree.compare(yolka, base, RATE), same,
                        lens)
    check(got == expected, f"verdict for {name}: {got!r}, expected {expected!r}")
# where the peers disagree on the balance, yolka siding with one of them is not held against it
got = agree.verdict(same, swapped, swapped, lengths)
check(got == "agrees", f"verdict where the peers' balances differ: {got!r}")

# one tune on two tracks panned 0x00 and 0xFF: the peers' linear law leaves a side 48 dB under
# the mid, the equal-power law one 30 dB under it; on an XM that alone is marked as the law's
x = mono[0] + mono[1]
linear = (x * (1 + 1 / 256), x * 255 / 256)
power = (x * (1 + 1 / 16), x * np.sqrt(255 / 256))
peers = agree.compare(linear, linear, RATE)
law = agree.compare(power, linear, RATE)
got = agree.verdict(law, law, peers, lengths)
check(peers["side"] == "mono" and got == "DIFFERS: side",
      f"equal power against linear on hard pans: peers' side {peers['side']!r}, verdict {got!r}")
marks = [
    ("song.xm", got, False, "DIFFERS: side (pan law?)"),
    ("SONG.XM", "DIFFERS: side,bal", False, "DIFFERS: side,bal (pan law?)"),
    ("song.xm", got, True, got),  # the greeting's rules pan linearly
    ("song.xm", "DIFFERS: mid,side", False, "DIFFERS: mid,side"),
    ("song.xm", "DIFFERS: bal,pitch", False, "DIFFERS: bal,pitch"),
    ("song.it", got, False, got),
    ("song.xm", "agrees", False, "agrees"),
]
for song, result, greeting, expected in marks:
    marked = agree.pan_law_mark(song, result, greeting)
    check(marked == expected, f"mark of {result!r} on {song} (greeting {greeting}): {marked!r}")

sys.exit(1 if failures else 0)

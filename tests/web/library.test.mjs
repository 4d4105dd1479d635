// yolka.mjs in Node against the native library: every song's samples (XM and S3M), exact seeks,
// information, errors and hostile songs.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { basename, join } from "node:path";
import { before, test } from "node:test";

import { firstDifference, moduleUrl, nativeInfo, nativeWav, root, samples, songs } from "./helpers.mjs";

const { loadSong, Player, YolkaError, YolkaNode, init } = await import(moduleUrl);

let corpus;
let mods;
let first;
before(async () => {
    // The XM songs first (the tests below take the first as their example), then the S3M and IT
    // ones.
    corpus = [...await songs(), ...await songs([".s3m", ".it"])];
    mods = await songs([".mod"]);
    assert.ok(corpus.length > 0, "no songs in the corpus");
    first = await readFile(corpus[0]);
});

function render(player, seconds, rate = player.info.sampleRate) {
    const out = new Int16Array(Math.floor(seconds * rate) * 2);
    const got = player.renderInt16(out);
    return out.subarray(0, got * 2);
}

function assertSame(actual, expected, what) {
    const at = firstDifference(actual, expected);
    assert.equal(at, -1, `${what}: first difference at sample ${at} of ${expected.length}`);
}

async function rejection(promise) {
    try {
        await promise;
    } catch (error) {
        return error;
    }
    assert.fail("it did not fail");
}

function thrown(call) {
    try {
        call();
    } catch (error) {
        return error;
    }
    assert.fail("it did not throw");
}

test("every song renders 20 s equal to yolka-render's, at 44100 and 48000 Hz", async (t) => {
    for (const song of [...corpus, ...mods]) {
        const bytes = await readFile(song);
        for (const rate of [44100, 48000]) {
            await t.test(`${basename(song)} at ${rate}`, async () => {
                const reference = samples(await nativeWav(song, "--seconds", "20", "--rate", String(rate)));
                const player = await loadSong(bytes, { sampleRate: rate, repeatCount: -1 });
                assertSame(render(player, 20), reference, basename(song));
                player.free();
            });
        }
    }
});

test("XM plays by FastTracker 2's rules unless the greeting's are asked for, as yolka-render --rules does", async () => {
    const song = corpus[0];
    const bytes = await readFile(song);
    const greeting = samples(await nativeWav(song, "--seconds", "5", "--rules", "greeting"));
    const tracker = samples(await nativeWav(song, "--seconds", "5"));
    assert.notEqual(firstDifference(greeting, tracker), -1);
    const asked = await loadSong(bytes, { repeatCount: -1, rules: "greeting" });
    assert.equal(asked.rules, "greeting");
    assertSame(render(asked, 5), greeting, "loaded with the greeting's rules");
    asked.rules = "tracker";
    assert.equal(asked.position.frame, 0);
    assertSame(render(asked, 5), tracker, "switched to the tracker's rules");
    assert.equal(thrown(() => { asked.rules = "ft2"; }).name, "TypeError");
    asked.free();
    await assert.rejects(loadSong(bytes, { rules: 1 }), TypeError);
});

test("float frames are the 16-bit frames divided by 32768, clipped ones too", async () => {
    // Rounded to nearest, ties to even, as the 16-bit conversion rounds.
    const even = (x) => (Math.abs(x % 1) === 0.5 ? 2 * Math.round(x / 2) : Math.round(x));
    for (const gain of [1, 16]) {
        const ints = await loadSong(first);
        const floats = await loadSong(first);
        ints.gain = floats.gain = gain;
        const a = new Int16Array(44100 * 2 * 10);
        const b = new Float32Array(a.length);
        assert.equal(ints.renderInt16(a), floats.renderFloat32(b));
        let clipped = 0;
        for (let i = 0; i < a.length; ++i) {
            if (a[i] !== even(b[i] * 32768)) assert.fail(`gain ${gain}, sample ${i}: ${a[i]} against ${b[i]}`);
            if (a[i] === 32767 || a[i] === -32768) ++clipped;
        }
        assert.ok(gain === 1 || clipped > 1000, `${clipped} samples clipped at gain ${gain}`);
        ints.free();
        floats.free();
    }
});

test("seeks land on the frame and play on as the straight render does", async () => {
    for (const rate of [44100, 48000]) {
        const player = await loadSong(first, { sampleRate: rate, repeatCount: -1 });
        const straight = render(player, 70);
        for (const ms of [0, 1, 999, 1000, 12345, 33333, 60000, 69000]) {
            player.seekMs(ms);
            const frame = Math.ceil((ms * rate) / 1000);
            assert.equal(player.position.frame, frame, `${ms} ms at ${rate}`);
            assertSame(render(player, 0.5), straight.subarray(frame * 2, (frame + rate / 2) * 2),
                `0.5 s after ${ms} ms at ${rate}`);
        }
        // Order and row: where the row first starts.
        player.seekOrderRow(3, 16);
        const at = player.position;
        assert.deepEqual([at.order, at.row, at.tick], [3, 16, 0]);
        assertSame(render(player, 0.5), straight.subarray(at.frame * 2, (at.frame + rate / 2) * 2), "order 3 row 16");
        player.free();
    }
});

test("information and positions agree with yolka-render --info and its whole render", async (t) => {
    for (const song of [...corpus, ...mods]) {
        await t.test(basename(song), async () => {
            const expected = await nativeInfo(song, 48000);
            const player = await loadSong(await readFile(song), { sampleRate: 48000 });
            const info = player.info;
            assert.deepEqual({
                title: info.title,
                format: info.format,
                tracker: info.tracker,
                warning: info.warning,
                channels: info.channels,
                orders: info.orders,
                restart_order: info.restartOrder,
                patterns: info.patterns,
                frequency_table: info.frequencyTable,
                initial_speed: info.initialSpeed,
                initial_bpm: info.initialBpm,
                pass_ms: info.passMs,
                duration_ms: info.durationMs,
                sample_rate: info.sampleRate,
                samples: info.samples,
                instruments: info.instruments,
            }, expected);
            // The first row's tick has played its effects already: speed and tempo are the row's.
            const start = player.position;
            assert.deepEqual(start, {
                ...start, order: 0, row: 0, tick: 0, timeMs: 0, frame: 0, pass: 0, ended: false,
            });
            // Once through: the native render's length is where the song ends.
            const frames = ((await nativeWav(song, "--rate", "48000")).length - 44) / 4;
            player.seekMs(Infinity);
            const end = player.position;
            assert.equal(end.frame, frames);
            assert.equal(end.timeMs, info.durationMs);
            assert.equal(end.ended, true);
            assert.equal(player.renderInt16(new Int16Array(256)), 0);
            player.free();
        });
    }
});

test("the repeat count sets the duration, and the song ends there", async () => {
    const player = await loadSong(first, { repeatCount: 1 });
    const once = player.info.passMs;
    assert.ok(player.info.durationMs > once);
    assert.equal(player.repeatCount, 1);
    player.repeatCount = -1;
    assert.equal(player.info.durationMs, Infinity);
    player.repeatCount = 0;
    assert.equal(player.info.durationMs, once);
    player.seekMs(once - 10);
    const from = player.position.frame;
    const got = player.renderInt16(new Int16Array(44100 * 2));
    const end = player.position;
    assert.ok(got > 0 && got < 44100, `${got} frames`);
    assert.equal(end.frame, from + got);
    assert.equal(Math.floor((end.frame * 1000) / 44100), once);
    assert.equal(end.ended, true);
    player.free();
});

test("gain, muted channels and levels", async () => {
    const player = await loadSong(first, { repeatCount: -1 });
    const channels = player.info.channels;
    player.seekMs(20000);
    assert.ok(player.channelLevels().some((level) => level > 0));
    assert.equal(player.channelLevels().length, channels);
    player.gain = 0.5;
    assert.equal(player.gain, 0.5);
    const quiet = render(player, 1);
    player.gain = 1;
    player.seekMs(20000);
    const loud = render(player, 1);
    assert.ok(quiet.some((s) => s !== 0));
    assert.ok(quiet.every((s, i) => Math.abs(s) <= Math.abs(loud[i]) / 2 + 1));
    for (let c = 0; c < channels; ++c) player.setChannelMute(c, true);
    assert.equal(player.channelMuted(channels - 1), true);
    player.seekMs(20000);
    assert.ok(render(player, 1).every((s) => s === 0), "muted channels are heard");
    assert.ok(player.channelLevels().every((level) => level === 0));
    for (let c = 0; c < channels; ++c) player.setChannelMute(c, false);
    player.seekMs(20000);
    assertSame(render(player, 1), loud, "unmuted");
    player.free();
});

test("IT's centre is mono to the sample and its surround a pure side signal", async () => {
    // panning.it: rows 0..7 a centred track, 8..15 a surround one, 16..23 one at pan 16; 5292
    // frames a row at 44100 Hz. The first frames of each part are left to the volume ramps.
    const player = await loadSong(await readFile(join(root, "tests", "data", "panning.it")), { sampleRate: 44100 });
    const pcm = render(player, 24 * 5292 / 44100);
    player.free();
    const part = (row) => {
        const counts = { sounding: 0, equal: 0, inverted: 0, right: 0, left: 0 };
        for (let i = (row * 5292 + 300) * 2; i < (row + 7) * 5292 * 2; i += 2) {
            if (pcm[i] === 0) continue;
            ++counts.sounding;
            if (pcm[i] === pcm[i + 1]) ++counts.equal;
            if (pcm[i] === -pcm[i + 1]) ++counts.inverted;
            counts.left += pcm[i] * pcm[i];
            counts.right += pcm[i + 1] * pcm[i + 1];
        }
        return counts;
    };
    const centre = part(0);
    const surround = part(8);
    const quarter = part(16);
    assert.ok(centre.sounding > 30000 && surround.sounding > 30000 && quarter.sounding > 30000);
    assert.equal(centre.equal, centre.sounding, "centre");
    assert.equal(surround.inverted, surround.sounding, "surround");
    // Pan 16: three quarters of the level on the left, a quarter on the right.
    const ratio = Math.sqrt(quarter.right / quarter.left);
    assert.ok(Math.abs(ratio - 1 / 3) < 0.01, `pan 16: right/left ${ratio}`);
});

test("an IT song's background notes are muted with the track that played them, from the first frame", async () => {
    // filters.it: the lead's new-note action keeps its old notes sounding in the background.
    const bytes = await readFile(join(root, "tests", "data", "filters.it"));
    const player = await loadSong(bytes, { sampleRate: 44100 });
    for (let c = 0; c < player.info.channels; ++c) player.setChannelMute(c, true);
    assert.ok(render(player, 10).every((s) => s === 0), "muted IT channels are heard");
    player.free();
    const plain = await loadSong(bytes, { sampleRate: 44100 });
    assert.ok(render(plain, 10).some((s) => s !== 0));
    plain.free();
});

test("pattern rows are one cell per channel", async () => {
    const player = await loadSong(first);
    const { channels, patterns } = player.info;
    assert.equal(player.patternRows(patterns), 0);
    const rows = player.patternRows(0);
    assert.ok(rows > 0);
    let notes = 0;
    for (let row = 0; row < rows; ++row) {
        const cells = player.patternRow(0, row);
        assert.equal(cells.length, channels);
        for (const cell of cells) {
            assert.ok(cell.note <= 97 && cell.effect <= 35, JSON.stringify(cell));
            if (cell.note > 0) ++notes;
        }
    }
    assert.ok(notes > 0, "pattern 0 holds no notes");
    assert.equal(thrown(() => player.patternRow(0, rows)).status, "argument");
    player.free();
});

test("players are independent: two renders interleaved equal each alone", async () => {
    const a = await loadSong(first);
    const b = await loadSong(await readFile(corpus[1 % corpus.length]));
    const aloneA = render(a, 3);
    const aloneB = render(b, 3);
    a.seekMs(0);
    b.seekMs(0);
    const chunk = new Int16Array(1000 * 2);
    const mixedA = [];
    const mixedB = [];
    while (mixedA.length < aloneA.length) {
        mixedA.push(...chunk.subarray(0, a.renderInt16(chunk) * 2));
        mixedB.push(...chunk.subarray(0, b.renderInt16(chunk) * 2));
    }
    assertSame(Int16Array.from(mixedA).subarray(0, aloneA.length), aloneA, "first player");
    assertSame(Int16Array.from(mixedB).subarray(0, aloneB.length), aloneB, "second player");
    a.free();
    b.free();
});

test("songs come as an ArrayBuffer, a Uint8Array (a part of a larger one too) or a Buffer", async () => {
    const reference = render(await loadSong(first), 1);
    const larger = new Uint8Array(first.length + 100);
    larger.set(first, 50);
    for (const bytes of [first, new Uint8Array(first), first.buffer.slice(first.byteOffset, first.byteOffset + first.length), larger.subarray(50, 50 + first.length)]) {
        const player = await loadSong(bytes);
        assertSame(render(player, 1), reference, bytes.constructor.name);
        player.free();
    }
});

test("songs that do not load reject with the library's status and text", async () => {
    const old = Uint8Array.from(first);
    old.set([0x01, 0x01], 58);  // XM version 1.01
    const cases = [
        { name: "an XM older than 1.02", bytes: old, status: "unreadable", message: "XM version 1.01 is older than the player reads (1.02 on)" },
        { name: "text", bytes: new TextEncoder().encode("Extended Mod: one letter short of a song"), status: "format", message: "not an XM, MOD, S3M or IT song" },
        { name: "empty", bytes: new Uint8Array(0), status: "format", message: "not an XM, MOD, S3M or IT song" },
        { name: "a rate too low", bytes: first, options: { sampleRate: 7999 }, status: "argument", message: "invalid argument" },
        { name: "a rate beyond a C int", bytes: first, options: { sampleRate: 2 ** 32 + 44100 }, status: "argument", message: "invalid argument" },
        { name: "a repeat count below -1", bytes: first, options: { repeatCount: -2 }, status: "argument", message: "invalid argument" },
    ];
    for (const c of cases) {
        const error = await rejection(loadSong(c.bytes, c.options));
        assert.ok(error instanceof YolkaError, `${c.name}: ${error}`);
        assert.equal(error.name, "YolkaError");
        assert.equal(error.status, c.status, c.name);
        assert.equal(error.message, c.message, c.name);
    }
});

test("wrong argument types are TypeErrors that say what was wanted", async () => {
    for (const [args, pattern] of [
        [["song.xm"], /ArrayBuffer or a Uint8Array, not a string/],
        [[null], /not null/],
        [[[1, 2, 3]], /not Array/],
        [[first, 44100], /options must be an object/],
        [[first, { sampleRate: "44100" }], /sampleRate must be an integer, not a string/],
        [[first, { sampleRate: 44100.5 }], /sampleRate must be an integer/],
        [[first, { repeatCount: true }], /repeatCount must be an integer/],
    ]) {
        const error = await rejection(loadSong(...args));
        assert.ok(error instanceof TypeError, String(error));
        assert.match(error.message, pattern);
    }
    const player = await loadSong(first);
    for (const [call, pattern] of [
        [() => player.renderInt16(new Float32Array(8)), /Int16Array, not Float32Array/],
        [() => player.renderFloat32(new Int16Array(8)), /Float32Array, not Int16Array/],
        [() => player.renderInt16([0, 0]), /Int16Array, not Array/],
        [() => player.seekMs("1000"), /number, not a string/],
        [() => player.seekMs(NaN), /number, not NaN/],
        [() => player.seekOrderRow(1.5, 0), /order must be an integer/],
        [() => player.setChannelMute(0, 1), /true or false, not 1/],
        [() => (player.gain = "loud"), /gain must be a number/],
        [() => (player.repeatCount = null), /repeatCount must be an integer, not null/],
        [() => new Player(), /loadSong/],
        [() => new YolkaNode(), /YolkaNode.create/],
    ]) {
        const error = thrown(call);
        assert.ok(error instanceof TypeError, String(error));
        assert.match(error.message, pattern);
    }
    assert.ok((await rejection(YolkaNode.create({}, first))) instanceof TypeError);
    for (const call of [() => (player.gain = 17), () => player.setChannelMute(64, true), () => player.seekOrderRow(999, 0),
        () => (player.repeatCount = -5)]) {
        assert.equal(thrown(call).status, "argument");
    }
    player.free();
});

test("a freed player throws on every use, and freeing again does nothing", async () => {
    const player = await loadSong(first);
    player.free();
    player.free();
    for (const use of [
        () => player.info, () => player.position, () => player.renderInt16(new Int16Array(4)),
        () => player.renderFloat32(new Float32Array(4)), () => player.seekMs(0), () => player.seekOrderRow(0, 0),
        () => player.repeatCount, () => (player.repeatCount = 1), () => player.gain, () => (player.gain = 1),
        () => player.setChannelMute(0, true), () => player.channelMuted(0), () => player.patternRows(0),
        () => player.patternRow(0, 0), () => player.channelLevels(),
    ]) {
        assert.throws(use, /the player has been freed/);
    }
});

test("hostile songs load mended or are refused, and never break the core", async () => {
    // A small deterministic generator: the same cases on every run.
    let seed = 12345;
    const random = () => ((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) / 2 ** 32);
    const cases = [];
    for (const cut of [17, 37, 60, 64, 80, 336, 400, 1000, 5000, first.length - 1]) cases.push(first.subarray(0, cut));
    for (let n = 0; n < 40; ++n) {
        const bytes = Uint8Array.from(first);
        // Damage the header and pattern area most: that is where sizes and counts are.
        for (let k = 0; k < 8; ++k) bytes[Math.floor(random() ** 3 * bytes.length)] = Math.floor(random() * 256);
        cases.push(bytes);
    }
    let loaded = 0;
    let refused = 0;
    for (const bytes of cases) {
        let player;
        try {
            player = await loadSong(bytes, { repeatCount: -1 });
        } catch (error) {
            assert.ok(error instanceof YolkaError, String(error));
            ++refused;
            continue;
        }
        ++loaded;
        render(player, 0.5);
        player.seekMs(player.info.passMs / 2);
        render(player, 0.2);
        player.free();
    }
    assert.ok(loaded > 0 && refused > 0, `${loaded} damaged songs loaded, ${refused} refused`);
    const reference = samples(await nativeWav(corpus[0], "--seconds", "2"));
    const player = await loadSong(first, { repeatCount: -1 });
    assertSame(render(player, 2), reference, "a good song after the damaged ones");
    player.free();
});

test("init hands the module a wasm it already has; later options do not restart it", async () => {
    await init();
    await init({ wasmBinary: new Uint8Array(8) });
    const player = await loadSong(first);
    assert.equal(player.info.channels > 0, true);
    player.free();
    assert.throws(() => init(7), TypeError);
});

// Renders an XM song to a 16-bit stereo WAV file with the yolka package, as yolka-render does:
//   node render.mjs SONG.xm OUT.wav [--seconds N] [--rate HZ]
// Once through (at most 20 minutes), or exactly N seconds (playing on through the song's loops).
// OUT.wav "-" writes to standard output.
import { open, readFile } from "node:fs/promises";
import { endianness } from "node:os";
import { parseArgs } from "node:util";

import { loadSong } from "yolka";

const usage = "usage: node render.mjs SONG.xm OUT.wav [--seconds N] [--rate HZ]";
let args;
try {
    args = parseArgs({ allowPositionals: true, options: { seconds: { type: "string" }, rate: { type: "string" } } });
} catch {
    args = { positionals: [] };
}
const [songPath, wavPath] = args.positionals;
const seconds = args.values?.seconds === undefined ? undefined : Number(args.values.seconds);
const rate = args.values?.rate === undefined ? 44100 : Number(args.values.rate);
if (args.positionals.length !== 2 || !Number.isInteger(rate) || rate < 8000 || rate > 192000 ||
    (seconds !== undefined && !(Number.isFinite(seconds) && seconds >= 0))) {
    console.error(usage);
    process.exit(2);
}

let player;
try {
    player = await loadSong(await readFile(songPath), {
        sampleRate: rate,
        repeatCount: seconds === undefined ? 0 : -1,
    });
} catch (error) {
    // The library's reason ("not an XM, MOD, S3M or IT song"), or the file system's.
    console.error(`render.mjs: cannot load ${songPath}: ${error.message}`);
    process.exit(1);
}

// The length goes in the header first, so that the output can be a pipe.
let frames = Math.floor((seconds ?? 0) * rate);
if (seconds === undefined) {
    player.seekMs(Infinity);
    frames = Math.min(player.position.frame, 20 * 60 * rate);
    player.seekMs(0);
}
const header = Buffer.alloc(44);
header.write("RIFF", 0);
header.writeUInt32LE(36 + frames * 4, 4);
header.write("WAVEfmt ", 8);
header.writeUInt32LE(16, 16);
header.writeUInt16LE(1, 20); // PCM
header.writeUInt16LE(2, 22);
header.writeUInt32LE(rate, 24);
header.writeUInt32LE(rate * 4, 28);
header.writeUInt16LE(4, 32);
header.writeUInt16LE(16, 34);
header.write("data", 36);
header.writeUInt32LE(frames * 4, 40);

const out = wavPath === "-" ? null : await open(wavPath, "w");
const write = (bytes) => out ? out.write(bytes) : new Promise((done) => process.stdout.write(bytes, done));
await write(header);
const chunk = new Int16Array(65536 * 2);
for (let written = 0; written < frames;) {
    const got = player.renderInt16(chunk.subarray(0, Math.min(65536, frames - written) * 2));
    if (got === 0) break;
    const bytes = Buffer.from(chunk.buffer, 0, got * 4);
    if (endianness() === "BE") bytes.swap16();
    await write(bytes);
    written += got;
}
await out?.close();
player.free();

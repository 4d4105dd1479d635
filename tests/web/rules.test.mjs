// The trackers' rules in yolka.mjs: every rule module the player's tests pin (written out by
// player_tests under YOLKA_WRITE_FIXTURES) plays in the module sample for sample as the native
// library plays it, so each rule pinned natively holds here too.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, readFile, readdir, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { promisify } from "node:util";

import { firstDifference, moduleUrl, nativeBuild, nativeWav, samples } from "./helpers.mjs";

const { loadSong } = await import(moduleUrl);

// The suites whose songs show a tracker's rule; each song plays for at most this long.
const suites = [
    "Ft2Rules.*", "ItRules.*", "ItPanning.*", "ItMacro*", "ItFilter.*", "ItReplay.*",
    "ModRules.*", "PanOrientation.*", "S3m*",
];
const seconds = 4;

let folder;
let fixtures;
before(async () => {
    folder = await mkdtemp(join(tmpdir(), "yolka-rules-"));
    await promisify(execFile)(join(nativeBuild, "bin", "player_tests"),
        [`--gtest_filter=${suites.join(":")}:-S3mDamaged.*:S3mRealSongs.*`],
        { env: { ...process.env, YOLKA_WRITE_FIXTURES: folder }, maxBuffer: 1 << 26 });
    fixtures = (await readdir(folder)).sort();
    for (const format of [".xm", ".it", ".s3m", ".mod"]) {
        assert.ok(fixtures.filter((name) => name.endsWith(format)).length >= 10, `${format} rule songs`);
    }
});
after(() => rm(folder, { recursive: true, force: true }));

test("every rule module plays in the module as the native library plays it", async () => {
    const differing = [];
    for (const name of fixtures) {
        const path = join(folder, name);
        const reference = samples(await nativeWav(path, "--seconds", String(seconds)));
        const player = await loadSong(await readFile(path), { repeatCount: -1 });
        const out = new Int16Array(reference.length);
        const got = player.renderInt16(out);
        player.free();
        const at = firstDifference(out.subarray(0, 2 * got), reference);
        if (at !== -1) differing.push(`${name} (from sample ${at})`);
    }
    assert.deepEqual(differing, [], `${differing.length} of ${fixtures.length} differ`);
});

// XM's stereo image the right way round in yolka.mjs: the player's pan fixtures (a tone panned to
// one side by the sample, 8xx, the volume column or an envelope) come out of their side, sample
// for sample as the native library renders them.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, readFile, readdir, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { promisify } from "node:util";

import { firstDifference, moduleUrl, nativeBuild, nativeWav, samples } from "./helpers.mjs";

const { loadSong } = await import(moduleUrl);

let folder;
let fixtures;
before(async () => {
    folder = await mkdtemp(join(tmpdir(), "yolka-pan-"));
    await promisify(execFile)(join(nativeBuild, "bin", "player_fixtures"), [folder]);
    fixtures = (await readdir(folder)).filter((name) => name.startsWith("pan_")).sort();
    // Both sides of each of the four ways.
    assert.equal(fixtures.length, 8, fixtures.join(" "));
});
after(() => rm(folder, { recursive: true, force: true }));

function energies(frames) {
    let left = 0;
    let right = 0;
    for (let i = 0; i + 1 < frames.length; i += 2) {
        left += frames[i] * frames[i];
        right += frames[i + 1] * frames[i + 1];
    }
    return { left, right };
}

test("a tone panned to a side by any XM way comes out of that side", async (t) => {
    for (const name of fixtures) {
        await t.test(name, async () => {
            const path = join(folder, name);
            const player = await loadSong(await readFile(path));
            const out = new Int16Array(44100 / 4 * 2);
            assert.equal(player.renderInt16(out), 44100 / 4);
            player.free();
            const reference = samples(await nativeWav(path, "--seconds", "0.25"));
            assert.equal(firstDifference(out, reference.subarray(0, out.length)), -1, "against the native render");
            const { left, right } = energies(out);
            const toRight = name.endsWith("_right.xm");
            const near = toRight ? right : left;
            const far = toRight ? left : right;
            assert.ok(near > 1e6 * (out.length / 2), `${name}: ${near} on its side`);
            // A swap would make the far side the louder; the native tests pin the exact levels.
            assert.ok(far < near / 10, `${name}: ${far} on the far side against ${near}`);
        });
    }
});

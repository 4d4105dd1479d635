// The npm package: packed from the web build, installed from its tarball into an empty project,
// where `import { loadSong } from "yolka"` works and examples/web/render.mjs writes the WAV file
// that yolka-render writes.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { copyFile, mkdtemp, readFile, readdir, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { promisify } from "node:util";

import { nativeWav, root, songs, webBuild } from "./helpers.mjs";

const run = promisify(execFile);

test("the package installed from its tarball renders as yolka-render does", async () => {
    const dir = await mkdtemp(join(tmpdir(), "yolka-package-"));
    try {
        await run("npm", ["pack", "--silent", "--pack-destination", dir, join(webBuild, "npm")]);
        const [tarball] = (await readdir(dir)).filter((name) => name.endsWith(".tgz"));
        assert.match(tarball, /^yolka-\d+\.\d+\.\d+\.tgz$/);
        const project = join(dir, "project");
        await run("mkdir", [project]);
        await writeFile(join(project, "package.json"), JSON.stringify({ name: "trying-yolka", private: true, type: "module" }));
        await run("npm", ["install", "--no-audit", "--no-fund", "--offline", join(dir, tarball)], { cwd: project });
        const installed = await readdir(join(project, "node_modules", "yolka"));
        assert.deepEqual(installed.sort(), ["LICENSE", "README.md", "package.json", "yolka.d.ts", "yolka.mjs", "yolka.wasm"]);

        await copyFile(join(root, "examples", "web", "render.mjs"), join(project, "render.mjs"));
        const song = (await songs()).at(-1);
        for (const args of [[], ["--seconds", "3", "--rate", "48000"]]) {
            await run("node", ["render.mjs", song, "out.wav", ...args], { cwd: project });
            const ours = await readFile(join(project, "out.wav"));
            assert.ok(ours.equals(await nativeWav(song, ...args)), `render.mjs ${args.join(" ")} differs`);
        }
        const { stdout } = await run("node", ["--input-type=module", "-e",
            'import { loadSong } from "yolka"; import { readFile } from "node:fs/promises";' +
            `const p = await loadSong(await readFile(${JSON.stringify(song)})); console.log(p.info.tracker);`], { cwd: project });
        assert.match(stdout, /FastTracker/);

        // The declarations, found through the package's exports, as a TypeScript program sees them.
        await copyFile(join(root, "tests", "web", "types_check.ts"), join(project, "types_check.ts"));
        await run("tsc", ["--noEmit", "--strict", "--target", "es2022", "--module", "node16",
            "--moduleResolution", "node16", "--lib", "es2022,dom", "types_check.ts"], { cwd: project })
            .catch((error) => assert.fail(`tsc: ${error.stdout}${error.stderr}`));
    } finally {
        await rm(dir, { recursive: true, force: true });
    }
});

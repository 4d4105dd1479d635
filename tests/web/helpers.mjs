// What the web checks share: where things are, the native reference renders, a static server.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { createReadStream } from "node:fs";
import { mkdtemp, readFile, readdir, rm, stat, writeFile } from "node:fs/promises";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { dirname, extname, join, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

export const root = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");
// The web build and the native one; tests/web/run.sh names them.
export const webBuild = resolve(process.env.YOLKA_WEB_BUILD ?? join(root, "build-web"));
export const nativeBuild = resolve(process.env.YOLKA_NATIVE_BUILD ?? join(root, "build"));
export const corpus = resolve(process.env.YOLKA_CORPUS_DIR ?? join(root, "tests", "data"));
export const render = join(nativeBuild, "bin", "yolka-render");
export const moduleUrl = new URL(`file://${join(webBuild, "yolka.mjs")}`).href;

// The corpus songs of the given formats (by their files' extensions), sorted.
export async function songs(extensions = [".xm"]) {
    return (await readdir(corpus)).filter((name) => extensions.some((e) => name.endsWith(e))).sort()
        .map((name) => join(corpus, name));
}

const run = promisify(execFile);

// yolka-render's WAV of a song (its samples from byte 44 on), for `args` such as --rate.
export async function nativeWav(song, ...args) {
    const { stdout } = await run(render, [song, "-", ...args], { encoding: "buffer", maxBuffer: 1 << 30 });
    return stdout;
}

// The pages' hash (FNV-1a) of the first `seconds` of `song` as yolka-render renders it by the
// greeting's rules: what a greeting page's state().audioHash says once it has played that much.
export async function renderedHash(song, seconds) {
    const wav = await nativeWav(song, "--seconds", String(seconds), "--rules", "greeting");
    let hash = 0x811c9dc5;
    for (const byte of wav.subarray(44)) hash = Math.imul(hash ^ byte, 0x01000193);
    return (hash >>> 0).toString(16).padStart(8, "0");
}

export function samples(wav) {
    return new Int16Array(wav.buffer.slice(wav.byteOffset + 44, wav.byteOffset + wav.length));
}

export async function nativeInfo(song, rate = 44100) {
    const { stdout } = await run(render, [song, "--info", "--rate", String(rate)]);
    return JSON.parse(stdout);
}

// The first index where two sample arrays differ, or -1.
export function firstDifference(a, b) {
    const n = Math.min(a.length, b.length);
    for (let i = 0; i < n; ++i) if (a[i] !== b[i]) return i;
    return a.length === b.length ? -1 : n;
}

// A page-side expression that resolves once `condition` holds, polling every 10 ms.
export const until = (condition, timeoutMs = 20000) => `new Promise((resolve, reject) => {
    const start = performance.now();
    const check = () => {
        if (${condition}) resolve(true);
        else if (performance.now() - start > ${timeoutMs}) reject(new Error("timed out waiting for: " + ${JSON.stringify(condition)}));
        else setTimeout(check, 10);
    };
    check();
})`;

const types = { ".html": "text/html", ".mjs": "text/javascript", ".js": "text/javascript",
    ".wasm": "application/wasm", ".xm": "application/octet-stream" };

// Serves the project's folder on the loopback address, read only, nothing above it.
export async function serve() {
    const server = createServer(async (request, response) => {
        const path = resolve(root, "." + decodeURIComponent(new URL(request.url, "http://x").pathname));
        const info = path.startsWith(root + sep) ? await stat(path).catch(() => null) : null;
        if (info === null || !info.isFile()) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, { "content-type": types[extname(path)] ?? "application/octet-stream" });
        createReadStream(path).pipe(response);
    });
    await new Promise((done) => server.listen(0, "127.0.0.1", done));
    return {
        url: (path) => `http://127.0.0.1:${server.address().port}/${path}`,
        // The browser keeps its connections open for reuse: they would hold close up for minutes.
        close: () => new Promise((done) => {
            server.close(done);
            server.closeAllConnections();
        }),
    };
}

// What the page checks in either browser share: a clock the test turns (animation frames come
// only when it steps, at the times it says), the canvas as RGB bytes, and yolka-frame's frames.
export const testClock = `(() => {
    const queue = [];
    let now = 1000;
    window.requestAnimationFrame = (callback) => queue.push(callback);
    window.testClock = {
        get ready() { return queue.length > 0; },
        step(ms) {
            now += ms;
            for (const callback of queue.splice(0)) callback(now);
        },
        // 20 ms at a time until the card (its state() from the page's hook) has composed n frames.
        runTo(state, n) {
            this.step(0);
            for (let guard = 0; state().frames < n && guard < 100000; ++guard) this.step(20);
            return state().frames;
        },
    };
})();`;

// What the page shows as text, line by line as rendered, each line with its element's font size
// and whether it is on the screen at all (not clipped to a pixel for readers only).
export const shownText = `(() => {
    const lines = [];
    for (const element of document.querySelectorAll("body *")) {
        if (element.closest("script, style, noscript, #message") || element.children.length > 0) continue;
        const box = element.getBoundingClientRect();
        const size = parseFloat(getComputedStyle(element).fontSize);
        for (const line of element.innerText.split("\\n")) {
            const text = line.replace(/\\s+/g, " ").trim();
            if (text !== "") lines.push({ text, size, seen: box.width > 1 && box.height > 1 });
        }
    }
    return lines;
})()`;

// The preview's 640 x 570 pixels as base64 of their RGB bytes.
export const canvasRgb = `(() => {
    const pixels = document.getElementById("screen").getContext("2d").getImageData(0, 0, 640, 570).data;
    const rgb = new Uint8Array(640 * 570 * 3);
    for (let i = 0, j = 0; i < pixels.length; i += 4, j += 3) rgb.set(pixels.subarray(i, i + 3), j);
    let text = "";
    for (let i = 0; i < rgb.length; i += 8192) text += String.fromCharCode(...rgb.subarray(i, i + 8192));
    return btoa(text);
})()`;

// yolka-frame's frame n of the card whose files are in `data`, with no input, as RGB bytes.
export async function nativeFrame(data, n) {
    const dir = await mkdtemp(join(tmpdir(), "yolka-frame-"));
    try {
        await writeFile(join(dir, "input"), "");
        await run(join(nativeBuild, "bin", "yolka-frame"), ["--data", data, "--input", join(dir, "input"), String(n), join(dir, "frame.ppm")]);
        const ppm = await readFile(join(dir, "frame.ppm"));
        return ppm.subarray(ppm.length - 640 * 570 * 3);
    } finally {
        await rm(dir, { recursive: true, force: true });
    }
}

// Two RGB frames are the same pixel for pixel; else how many differ, and where the first is.
export function assertSamePixels(seen, reference, what) {
    assert.equal(seen.length, reference.length, what);
    let differing = 0;
    let first = -1;
    for (let i = 0; i < seen.length; i += 3) {
        if (seen[i] !== reference[i] || seen[i + 1] !== reference[i + 1] || seen[i + 2] !== reference[i + 2]) {
            if (first < 0) first = i / 3;
            ++differing;
        }
    }
    assert.equal(differing, 0, `${what}: ${differing} pixels differ, the first at (${first % 640}, ${Math.floor(first / 640)})`);
}

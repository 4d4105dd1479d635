// The player in headless chromium: examples/web/player.html playing through YolkaNode in real
// time, and a page with everything inside it playing from file:// with nothing fetched.
import assert from "node:assert/strict";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { launch } from "./chromium.mjs";
import { firstDifference, nativeWav, samples, serve, songs, until, webBuild } from "./helpers.mjs";

// A processor that hands the page every block that reaches its input, as 16-bit samples (the
// player's floats are 16-bit samples divided by 32768, so this loses nothing).
const recorder = `registerProcessor("test-recorder", class extends AudioWorkletProcessor {
    process(inputs) {
        const [left, right] = inputs[0];
        if (left !== undefined) {
            const block = new Int16Array(left.length * 2);
            for (let i = 0; i < left.length; ++i) {
                block[2 * i] = Math.round(left[i] * 32768);
                block[2 * i + 1] = Math.round((right ?? left)[i] * 32768);
            }
            this.port.postMessage(block, [block.buffer]);
        }
        return true;
    }
});`;

// Page-side helpers: record what a node puts out, and hand it over as base64.
const recording = `
window.recording = {
    blocks: [],
    async attach(context, node) {
        const url = URL.createObjectURL(new Blob([${JSON.stringify(recorder)}], { type: "text/javascript" }));
        await context.audioWorklet.addModule(url);
        const sink = new AudioWorkletNode(context, "test-recorder", { numberOfInputs: 1, numberOfOutputs: 0 });
        sink.port.onmessage = (event) => this.blocks.push(event.data);
        node.connect(sink);
    },
    take() {
        const bytes = new Uint8Array(this.blocks.reduce((n, b) => n + b.byteLength, 0));
        let at = 0;
        for (const block of this.blocks) {
            bytes.set(new Uint8Array(block.buffer), at);
            at += block.byteLength;
        }
        this.blocks = [];
        let text = "";
        for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
        return btoa(text);
    },
};
true`;


function decode(base64) {
    const bytes = Buffer.from(base64, "base64");
    return new Int16Array(bytes.buffer, bytes.byteOffset, bytes.length / 2);
}

// Samples from the first frame that is not silent (a song may start with silence, and the
// recording starts before the song does).
function fromSound(stereo) {
    let i = 0;
    while (i < stereo.length && stereo[i] === 0 && stereo[i + 1] === 0) i += 2;
    return stereo.subarray(i);
}

function assertSame(heard, reference, what) {
    const at = firstDifference(heard, reference);
    assert.equal(at, -1, `${what}: first difference at sample ${at} (frame ${at >> 1})`);
}

let browser;
let server;
let song;
before(async () => {
    song = (await songs())[0];
    browser = await launch();
    server = await serve();
});
after(async () => {
    await browser?.close();
    await server?.close();
});

test("player.html plays a chosen song through YolkaNode exactly, pauses and seeks", async () => {
    const rate = 44100;
    const page = await browser.newPage();
    await page.goto(server.url(`examples/web/player.html?rate=${rate}`));
    await page.setFiles("#file", [song]);
    await page.evaluate(until("window.player.node !== null"));
    assert.match(await page.evaluate(`document.getElementById("tracker").textContent`), /FastTracker v2\.00/);
    assert.equal(await page.evaluate("player.context.sampleRate"), rate);
    await page.evaluate(recording);
    await page.evaluate("recording.attach(player.context, player.node)");

    // Two seconds from the start, as the processor rendered them.
    await page.evaluate(`window.reported = [];
        player.node.addEventListener("position", (event) => reported.push(event.detail.frame)); true`);
    await page.evaluate(`document.getElementById("play").click(); true`);
    await page.evaluate(until(`player.node.position.frame >= ${rate * 2.3}`));
    const start = fromSound(decode(await page.evaluate("recording.take()")));
    const reference = fromSound(samples(await nativeWav(song, "--seconds", "3")));
    assert.ok(start.length >= rate * 2 * 2, `recorded ${start.length / 2} frames`);
    assertSame(start.subarray(0, rate * 2 * 2), reference.subarray(0, rate * 2 * 2), "the first 2 s");
    // Positions come every 14 blocks of 128 frames while it plays: 24.6 a second.
    const reported = await page.evaluate("reported");
    const steps = reported.slice(1).map((frame, i) => frame - reported[i]);
    assert.ok(steps.length >= 50, `${steps.length} position reports`);
    assert.deepEqual([...new Set(steps)], [14 * 128]);

    // A click on a channel's meter mutes it, another one brings it back.
    const meter = `document.querySelector("#meters .meter:nth-child(2)")`;
    await page.evaluate(`${meter}.click(); true`);
    await page.evaluate(until(`player.node.channelMuted(1) && ${meter}.classList.contains("muted")`));
    await page.evaluate(`${meter}.click(); true`);
    await page.evaluate(until(`!player.node.channelMuted(1) && !${meter}.classList.contains("muted")`));

    // Paused, the frame stays where it is and nothing but silence comes out.
    await page.evaluate(`document.getElementById("play").click(); true`);
    assert.equal(await page.evaluate(`document.getElementById("play").textContent`), "Play");
    await page.evaluate("new Promise((r) => setTimeout(r, 200))");
    const pausedAt = await page.evaluate("player.node.position.frame");
    page.evaluate("recording.take()");
    await page.evaluate("new Promise((r) => setTimeout(r, 600))");
    const silence = decode(await page.evaluate("recording.take()"));
    assert.ok(silence.length >= rate * 0.4 * 2, `recorded ${silence.length / 2} frames while paused`);
    assert.ok(silence.every((s) => s === 0), "sound while paused");
    assert.equal(await page.evaluate("player.node.position.frame"), pausedAt);

    // The seek bar moves to 30 s, to the frame; playing on from there is the song from there.
    const target = 30000;
    const frame = Math.ceil((target * rate) / 1000);
    await page.evaluate(`(() => {
        const bar = document.getElementById("seek");
        bar.value = ${target};
        bar.dispatchEvent(new Event("input"));
        bar.dispatchEvent(new Event("change"));
        return true;
    })()`);
    await page.evaluate(until(`player.node.position.frame === ${frame}`));
    assert.match(await page.evaluate(`document.getElementById("time").textContent`), /^0:30 \//);
    await page.evaluate("recording.take()");
    await page.evaluate(`document.getElementById("play").click(); true`);
    await page.evaluate(until(`player.node.position.frame >= ${frame + rate * 0.8}`));
    const after = fromSound(decode(await page.evaluate("recording.take()")));
    const there = fromSound(samples(await nativeWav(song, "--seconds", "31")).subarray(frame * 2));
    assertSame(after.subarray(0, rate * 2 * 0.5), there.subarray(0, rate * 2 * 0.5), "0.5 s from 30 s");
    await writeFile(join(webBuild, "player-page.png"), await page.screenshot());

    // Near the end the song ends: the node says so and pauses, and Play starts it over.
    const duration = await page.evaluate("player.node.info.durationMs");
    await page.evaluate(`player.node.seekMs(${duration - 300}).then(() => true)`);
    await page.evaluate(`new Promise((resolve) => player.node.addEventListener("ended", () => resolve(true)))`);
    assert.equal(await page.evaluate("player.node.paused && player.node.position.ended"), true);
    assert.equal(await page.evaluate(`document.getElementById("play").textContent`), "Play");
    await page.evaluate(`document.getElementById("play").click(); true`);
    await page.evaluate(until(`player.node.position.frame > 0 && player.node.position.frame < ${rate}`));
    assert.deepEqual(page.console.filter((line) => line.startsWith("uncaught")), []);
});

test("player.html says why a file is not a song", async () => {
    const page = await browser.newPage();
    await page.goto(server.url("examples/web/player.html"));
    const dir = await mkdtemp(join(tmpdir(), "yolka-page-"));
    try {
        await writeFile(join(dir, "notes.xm"), "these are not the notes you are looking for");
        await page.setFiles("#file", [join(dir, "notes.xm")]);
        await page.evaluate(until(`document.getElementById("message").className === "error"`));
        assert.equal(await page.evaluate(`document.getElementById("message").textContent`),
            "notes.xm: not an XM, MOD, S3M or IT song");
        assert.equal(await page.evaluate(`document.getElementById("play").disabled`), true);
    } finally {
        await rm(dir, { recursive: true, force: true });
    }
});

test("a page with the module, the wasm and the song inside it plays from file:// with nothing fetched", async () => {
    const rate = 48000;
    const seconds = 2;
    const module = await readFile(join(webBuild, "yolka.mjs"), "utf8");
    assert.ok(!/<\/script/i.test(module), "the module cannot sit in a script element as it is");
    const wasm = (await readFile(join(webBuild, "yolka.wasm"))).toString("base64");
    const bytes = (await readFile(song)).toString("base64");
    const html = `<!DOCTYPE html><meta charset="utf-8"><title>inline</title>
<script type="module">
${module}
const bytes = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
window.played = (async () => {
    await init({ wasmBinary: bytes("${wasm}") });
    const context = new OfflineAudioContext(2, ${rate * seconds}, ${rate});
    const node = await YolkaNode.create(context, bytes("${bytes}"), { autoplay: true });
    node.connect(context.destination);
    const buffer = await context.startRendering();
    const [left, right] = [buffer.getChannelData(0), buffer.getChannelData(1)];
    const stereo = new Int16Array(left.length * 2);
    for (let i = 0; i < left.length; ++i) {
        stereo[2 * i] = Math.round(left[i] * 32768);
        stereo[2 * i + 1] = Math.round(right[i] * 32768);
    }
    let text = "";
    const view = new Uint8Array(stereo.buffer);
    for (let i = 0; i < view.length; i += 8192) text += String.fromCharCode(...view.subarray(i, i + 8192));
    return btoa(text);
})();
</script>`;
    const dir = await mkdtemp(join(tmpdir(), "yolka-inline-"));
    try {
        const file = join(dir, "inline.html");
        await writeFile(file, html);
        const page = await browser.newPage();
        await page.send("Network.enable");
        await page.goto(`file://${file}`);
        const heard = decode(await page.evaluate("window.played"));
        const reference = samples(await nativeWav(song, "--seconds", String(seconds), "--rate", String(rate)));
        assert.equal(heard.length, reference.length);
        assertSame(heard, reference, `${seconds} s at ${rate} Hz`);
        assert.ok(page.requests.includes(`file://${file}`), `the network log: ${page.requests}`);
        const fetched = page.requests.filter((url) => url !== `file://${file}` && !/^(blob|data):/.test(url));
        assert.deepEqual(fetched, []);
    } finally {
        await rm(dir, { recursive: true, force: true });
    }
});

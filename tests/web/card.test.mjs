// The greeting's page (build-web/yolka.html) in headless chromium: its frames and its panel
// against yolka-frame's, its music against yolka-render's, its clock, its end, and its messages
// where the browser lacks what it needs.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm, stat, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { promisify } from "node:util";

import { launch } from "./chromium.mjs";
import {
    assertSamePixels, canvasRgb, nativeBuild, renderedHash, serve, testClock, until, webBuild,
} from "./helpers.mjs";

const run = promisify(execFile);
const page = join(webBuild, "yolka.html");
const pageUrl = `file://${page}`;
const bin = join(nativeBuild, "bin");

// A clock the test turns: animation frames come only when it steps, at the times it says.
const keys = {
    PageDown: 34, PageUp: 33, ArrowDown: 40, ArrowUp: 38, Home: 36, End: 35, Escape: 27,
};
const scriptKeys = {
    PageDown: "PGDN", PageUp: "PGUP", ArrowDown: "DOWN", ArrowUp: "UP", Home: "HOME", End: "END", Escape: "ESC",
};

async function press(tab, code) {
    const key = { key: code, code, windowsVirtualKeyCode: keys[code] };
    await tab.send("Input.dispatchKeyEvent", { type: "rawKeyDown", ...key });
    await tab.send("Input.dispatchKeyEvent", { type: "keyUp", ...key });
}

async function wheel(tab, notches) {
    await tab.send("Input.dispatchMouseEvent", { type: "mouseWheel", x: 320, y: 300, deltaX: 0, deltaY: 100 * notches });
}

async function click(tab, x, y) {
    for (const type of ["mousePressed", "mouseReleased"]) {
        await tab.send("Input.dispatchMouseEvent", { type, x, y, button: "left", buttons: type === "mousePressed" ? 1 : 0, clickCount: 1 });
    }
}

// yolka-frame's frame n after the script, as RGB bytes, and what it printed.
async function nativeFrame(n, script = "") {
    const dir = await mkdtemp(join(tmpdir(), "yolka-frame-"));
    try {
        await writeFile(join(dir, "input"), script);
        const { stdout } = await run(join(bin, "yolka-frame"), ["--data", bin, "--input", join(dir, "input"), String(n), join(dir, "frame.ppm")]);
        const ppm = await readFile(join(dir, "frame.ppm"));
        return { rgb: ppm.subarray(ppm.length - 640 * 570 * 3), state: JSON.parse(stdout) };
    } finally {
        await rm(dir, { recursive: true, force: true });
    }
}

const uncaught = (tab) => tab.console.filter((line) => /^uncaught|error/i.test(line));

async function openWithTestClock(url = pageUrl) {
    const tab = await browser.newPage();
    await tab.send("Page.addScriptToEvaluateOnNewDocument", { source: testClock });
    await tab.send("Network.enable");
    await tab.goto(url);
    await tab.evaluate(until("window.testClock.ready"));
    return tab;
}

let browser;
before(async () => {
    browser = await launch();
});
after(async () => {
    await browser?.close();
});

test("one file of at most 1.5 MB in ASCII carrying the card's three files, one base64 line each", async () => {
    const html = await readFile(page, "utf8");
    assert.ok((await stat(page)).size <= 1.5 * 1024 * 1024, `${(await stat(page)).size} bytes`);
    assert.equal(html.match(/[^\x00-\x7f]/)?.[0], undefined, "every character outside ASCII is escaped");
    const files = [...html.matchAll(/<script type="application\/octet-stream" data-yolka-file="([^"]*)">([^<]*)<\/script>/g)];
    assert.deepEqual(files.map((m) => m[1]).sort(), ["ReadMe.txt", "demo2.dat", "summer.xm"]);
    for (const [, name, base64] of files) {
        assert.match(base64, /^[A-Za-z0-9+/]+=*$/, `${name} is one line of base64`);
        assert.deepEqual(Buffer.from(base64, "base64"), await readFile(join(bin, name)), name);
    }
    assert.equal((html.match(/data-yolka-file/g) ?? []).length, 3, "nothing else names the card's files");
});

test("from file://: frames 1, 300 and 1000 are the Linux build's, nothing fetched, no error", async () => {
    const tab = await openWithTestClock();
    assert.equal(await tab.evaluate("document.title"), "yolka");
    for (const n of [1, 300, 1000]) {
        assert.equal(await tab.evaluate(`window.testClock.runTo(() => window.yolka.state(), ${n})`), n);
        const seen = Buffer.from(await tab.evaluate(canvasRgb), "base64");
        assertSamePixels(seen, (await nativeFrame(n)).rgb, `frame ${n}`);
    }
    const fetched = tab.requests.filter((url) => url !== pageUrl && !/^(blob|data):/.test(url));
    assert.deepEqual(fetched, []);
    assert.deepEqual(uncaught(tab), []);
    await tab.close();
});

test("keys and the wheel move the panel as on the desktop", async () => {
    const tab = await openWithTestClock();
    const script = [];
    const frames = async () => (await tab.evaluate("window.yolka.state()")).frames;
    const key = async (code) => {
        script.push(`${await frames()} key ${scriptKeys[code]}`);
        await press(tab, code);
    };
    const notches = async (n) => {
        script.push(`${await frames()} wheel ${n}`);
        await wheel(tab, n);
    };
    const checkpoint = async (n) => {
        await tab.evaluate(`window.testClock.runTo(() => window.yolka.state(), ${n})`);
        const seen = await tab.evaluate("window.yolka.state()");
        const native = await nativeFrame(n, script.join("\n") + "\n");
        assert.equal(seen.frames, native.state.frames);
        assert.equal(seen.scroll, native.state.scroll, `the scroll position at frame ${n}`);
        assertSamePixels(Buffer.from(await tab.evaluate(canvasRgb), "base64"), native.rgb, `frame ${n}`);
        return seen.scroll;
    };

    await tab.evaluate("window.testClock.runTo(() => window.yolka.state(), 10)");
    await key("PageDown");
    await tab.evaluate("window.testClock.runTo(() => window.yolka.state(), 20)");
    for (let i = 0; i < 3; ++i) await key("ArrowDown");
    assert.equal(await checkpoint(40), 10 + 0.1 + 0.1 + 0.1);
    await key("End");
    await tab.evaluate("window.testClock.runTo(() => window.yolka.state(), 60)");
    await notches(-2);
    assert.ok(await checkpoint(80) > 10);
    await key("Home");
    await notches(2);
    assert.equal(await checkpoint(120), 6);
    assert.deepEqual(uncaught(tab), []);
    await tab.close();
});

test("the clock: 20 ms steps by elapsed time, no burst after a stall or a hidden tab", async () => {
    const tab = await openWithTestClock();
    const frames = async () => (await tab.evaluate("window.yolka.state()")).frames;
    await tab.evaluate("window.testClock.runTo(() => window.yolka.state(), 10)");
    // A 60 Hz display: three frames in 50 ms; a 144 Hz one: one in 20.8 ms.
    for (let i = 0; i < 3; ++i) await tab.evaluate("window.testClock.step(1000 / 60)");
    assert.equal(await frames(), 12);
    for (let i = 0; i < 12; ++i) await tab.evaluate("window.testClock.step(1000 / 144)");
    assert.equal(await frames(), 16);
    // Ten seconds away: one step, then on at fifty a second.
    await tab.evaluate("window.testClock.step(10000)");
    assert.equal(await frames(), 17);
    await tab.evaluate("window.testClock.step(40)");
    assert.equal(await frames(), 19);
    await tab.close();
});

test("the wheel in lines and pages, and touches: a drag moves the text, a touch held on a bar scrolls", async () => {
    const tab = await openWithTestClock();
    await tab.send("Emulation.setDeviceMetricsOverride", { width: 640, height: 620, deviceScaleFactor: 1, mobile: false });
    await tab.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 1 });
    const scroll = async () => (await tab.evaluate("window.yolka.state()")).scroll;
    await tab.evaluate("window.testClock.runTo(() => window.yolka.state(), 2)");
    const wheelEvent = (deltaY, deltaMode) => tab.evaluate(
        `window.dispatchEvent(new WheelEvent("wheel", { deltaY: ${deltaY}, deltaMode: ${deltaMode}, cancelable: true }))`);
    await wheelEvent(3, 1);  // three lines: one notch
    assert.equal(await scroll(), 3);
    await wheelEvent(1, 2);  // a page: one notch
    assert.equal(await scroll(), 6);
    await wheelEvent(50, 0);  // half a notch of a trackpad's pixels waits for its other half
    assert.equal(await scroll(), 6);
    await wheelEvent(50, 0);
    assert.equal(await scroll(), 9);

    // The canvas sits at its own size here: window row y is at page y top + y.
    const top = await tab.evaluate(`document.getElementById("screen").getBoundingClientRect().top`);
    const touch = (type, y) => tab.send("Input.dispatchTouchEvent", {
        type, touchPoints: type === "touchEnd" ? [] : [{ x: 320, y: top + y }],
    });
    await touch("touchStart", 450);
    await touch("touchMove", 420);
    await touch("touchMove", 375);
    await touch("touchEnd");
    assert.equal(await scroll(), 9 + 75 / 15);
    await tab.evaluate("window.testClock.runTo(() => window.yolka.state(), 5)");
    await touch("touchStart", 240);  // on the upper bar: a tenth at once, a tenth a step
    await tab.evaluate("for (let i = 0; i < 10; ++i) window.testClock.step(20)");
    await touch("touchEnd");
    await tab.evaluate("for (let i = 0; i < 10; ++i) window.testClock.step(20)");
    assert.ok(Math.abs((await scroll()) - (14 - 1.1)) < 1e-9, `${await scroll()}`);
    assert.deepEqual(uncaught(tab), []);
    await tab.close();
});

test("the music: the first 2 s are yolka-render's, 44100 frames a second; fifty steps a second; Escape ends it", async () => {
    const tab = await browser.newPage();
    await tab.goto(pageUrl);
    await tab.evaluate(until("window.yolka.state().frames > 0"));
    // Until a gesture: no sound, and the page says that a click brings it.
    assert.match(await tab.evaluate(`document.getElementById("hint").textContent`),
        /^♪ Click, tap or press a key .* · Нажмите — зазвучит музыка$/);
    assert.equal((await tab.evaluate("window.yolka.state()")).audioFrames, 0);
    await click(tab, 320, 100);
    await tab.evaluate(until("window.yolka.state().audioHash !== null"));
    assert.equal(await tab.evaluate(`document.getElementById("hint").textContent`), "");

    const state = await tab.evaluate("window.yolka.state()");
    assert.equal(state.sampleRate, 44100);
    assert.equal(state.audioHash, await renderedHash(join(bin, "summer.xm"), 2));

    const measured = await tab.evaluate(`new Promise((resolve) => {
        const first = { ...window.yolka.state(), at: performance.now() };
        setTimeout(() => resolve({ first, last: { ...window.yolka.state(), at: performance.now() } }), 5000);
    })`);
    const seconds = (measured.last.at - measured.first.at) / 1000;
    const audioRate = (measured.last.audioFrames - measured.first.audioFrames) / seconds;
    assert.ok(Math.abs(audioRate - 44100) <= 44100 * 0.05, `${audioRate} audio frames a second`);
    const steps = ((measured.last.frames - measured.first.frames) * 5) / seconds;
    assert.ok(Math.abs(steps - 250) <= 12, `${steps} steps in 5 s`);

    await press(tab, "Escape");
    await tab.evaluate(until("window.yolka.state().ended"));
    const ended = await tab.evaluate("window.yolka.state()");
    await tab.evaluate("new Promise((r) => setTimeout(r, 600))");
    const later = await tab.evaluate("window.yolka.state()");
    assert.equal(later.frames, ended.frames);
    assert.equal(later.audioFrames, ended.audioFrames);
    assert.match(await tab.evaluate(`document.getElementById("message").textContent`), /The card has ended/);

    // Opened again: from the first frame, with the music from the start.
    await tab.evaluate(`document.querySelector("#message button").click(); true`);
    await tab.evaluate(until("window.yolka.state().frames > 5 && window.yolka.state().audioFrames > 0"));
    const again = await tab.evaluate("window.yolka.state()");
    assert.equal(again.ended, false);
    assert.ok(again.audioFrames < 44100 * 3, `${again.audioFrames} audio frames after opening again`);
    assert.deepEqual(uncaught(tab), []);
    await tab.close();
});

test("over http, fitted to the window in whole device pixels, aspect kept", async () => {
    const server = await serve();
    try {
        const tab = await browser.newPage();
        await tab.send("Emulation.setDeviceMetricsOverride", { width: 1000, height: 900, deviceScaleFactor: 2, mobile: false });
        await tab.goto(server.url("build-web/yolka.html"));
        await tab.evaluate(until("window.yolka.state().frames > 2"));
        const box = await tab.evaluate(`(() => {
            const r = document.getElementById("screen").getBoundingClientRect();
            return { left: r.left, top: r.top, width: r.width, height: r.height, inner: innerWidth };
        })()`);
        assert.ok(Math.abs(box.width / box.height - 640 / 570) < 0.01, JSON.stringify(box));
        assert.ok(Number.isInteger(box.width * 2), JSON.stringify(box));
        assert.ok(box.height > 800 || box.width > 960, `fills the window: ${JSON.stringify(box)}`);
        assert.ok(Math.abs(box.left + box.width / 2 - box.inner / 2) <= 1, "centred");
        assert.deepEqual(uncaught(tab), []);
        await tab.close();
    } finally {
        await server.close();
    }
});

test("without WebAssembly, or without AudioWorklet, the page says so", async () => {
    const noWasm = await browser.newPage();
    await noWasm.send("Page.addScriptToEvaluateOnNewDocument", { source: "delete window.WebAssembly;" });
    await noWasm.goto(pageUrl);
    await noWasm.evaluate(until(`!document.getElementById("message").hidden`));
    assert.match(await noWasm.evaluate(`document.getElementById("message").textContent`), /no WebAssembly/);
    assert.deepEqual(uncaught(noWasm), []);

    const noWorklet = await browser.newPage();
    await noWorklet.send("Page.addScriptToEvaluateOnNewDocument", { source: "delete window.AudioWorkletNode;" });
    await noWorklet.goto(pageUrl);
    await noWorklet.evaluate(until("window.yolka.state().frames > 2"));
    assert.match(await noWorklet.evaluate(`document.getElementById("hint").textContent`), /without music/);
    await click(noWorklet, 320, 100);
    await noWorklet.evaluate("new Promise((r) => setTimeout(r, 300))");
    assert.equal((await noWorklet.evaluate("window.yolka.state()")).audioFrames, 0);
    assert.deepEqual(uncaught(noWorklet), []);
    await noWasm.close();
    await noWorklet.close();
});

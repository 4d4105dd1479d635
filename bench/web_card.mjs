// The greeting's page (build-web/yolka.html) in headless chromium: the time from navigation to
// its first drawn frame, the CPU of all the browser's processes while the card plays untouched
// (with the desktop greeting's figure from bench/idle_cpu.sh beside it), and how the file's size
// splits. Run after scripts/build-web.sh (and scripts/build.sh build for the desktop figure):
//   node bench/web_card.mjs [seconds of CPU measurement, default 10] [first-frame runs, default 11]
import { execFile } from "node:child_process";
import { readFile, readdir } from "node:fs/promises";
import { join } from "node:path";
import { promisify } from "node:util";

import { launch } from "../tests/web/chromium.mjs";
import { nativeBuild, root, webBuild } from "../tests/web/helpers.mjs";

const seconds = Number(process.argv[2] ?? 10);
const runs = Number(process.argv[3] ?? 11);
const page = join(webBuild, "yolka.html");
const run = promisify(execFile);
const ticksPerSecond = Number((await run("getconf", ["CLK_TCK"])).stdout);

// Every process below ours (chromium and its helpers) with its CPU time so far, in clock ticks.
async function cpuTicks() {
    const children = new Map();
    const times = new Map();
    for (const name of await readdir("/proc")) {
        if (!/^\d+$/.test(name)) continue;
        const stat = await readFile(`/proc/${name}/stat`, "utf8").catch(() => null);
        if (stat === null) continue;
        const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
        const parent = Number(fields[1]);
        if (!children.has(parent)) children.set(parent, []);
        children.get(parent).push(Number(name));
        times.set(Number(name), Number(fields[11]) + Number(fields[12]));
    }
    let total = 0;
    const walk = (pid) => {
        for (const child of children.get(pid) ?? []) {
            total += times.get(child);
            walk(child);
        }
    };
    walk(process.pid);
    return total;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The first putImageData is the first frame on the canvas; performance.now() counts from the
// navigation's start.
const firstFrameProbe = `(() => {
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...args) {
        if (window.firstFrameMs === undefined) window.firstFrameMs = performance.now();
        return put.apply(this, args);
    };
})();`;

const browser = await launch();
try {
    const firsts = [];
    for (let i = 0; i < runs; ++i) {
        const tab = await browser.newPage();
        await tab.send("Page.addScriptToEvaluateOnNewDocument", { source: firstFrameProbe });
        await tab.goto(`file://${page}`);
        await tab.evaluate(`new Promise((resolve) => {
            const check = () => window.firstFrameMs !== undefined ? resolve() : setTimeout(check, 10);
            check();
        })`);
        firsts.push(await tab.evaluate("window.firstFrameMs"));
        await tab.close();
    }
    // The first navigation finds the browser's caches cold: it is shown apart, with the slowest.
    console.log(`first frame after navigation: median ${median(firsts).toFixed(0)} ms over ${runs} ` +
        `navigations in one browser, the first ${firsts[0].toFixed(0)} ms, the slowest ` +
        `${Math.max(...firsts).toFixed(0)} ms (${firsts.map((ms) => ms.toFixed(0)).join(", ")})`);

    // The same browser with an empty tab, for what it spends with no card at all.
    const blank = await browser.newPage();
    await blank.goto("about:blank");
    await new Promise((r) => setTimeout(r, 2000));
    const idleFrom = { ticks: await cpuTicks(), at: performance.now() };
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const idle = ((await cpuTicks()) - idleFrom.ticks) / ticksPerSecond /
        ((performance.now() - idleFrom.at) / 1000) * 100;
    await blank.close();

    const tab = await browser.newPage();
    await tab.goto(`file://${page}`);
    // A click once the card runs: the music starts.
    await tab.evaluate(`new Promise((resolve) => {
        const check = () => window.yolka.state().frames > 0 ? resolve() : setTimeout(check, 10);
        check();
    })`);
    await tab.send("Input.dispatchMouseEvent", { type: "mousePressed", x: 320, y: 100, button: "left", buttons: 1, clickCount: 1 });
    await tab.send("Input.dispatchMouseEvent", { type: "mouseReleased", x: 320, y: 100, button: "left", buttons: 0, clickCount: 1 });
    await tab.evaluate("new Promise((r) => setTimeout(r, 2000))");
    const before = { ticks: await cpuTicks(), state: await tab.evaluate("window.yolka.state()"), at: performance.now() };
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const after = { ticks: await cpuTicks(), state: await tab.evaluate("window.yolka.state()"), at: performance.now() };
    const wall = (after.at - before.at) / 1000;
    const cpu = ((after.ticks - before.ticks) / ticksPerSecond / wall) * 100;
    console.log(`browser CPU while the card plays untouched: ${cpu.toFixed(1)} % of one core over ` +
        `${wall.toFixed(1)} s (${((after.state.frames - before.state.frames) / wall).toFixed(1)} frames/s, ` +
        `${((after.state.audioFrames - before.state.audioFrames) / wall).toFixed(0)} audio frames/s); ` +
        `the same browser with an empty tab: ${idle.toFixed(1)} %`);
    await tab.close();
} finally {
    await browser.close();
}

try {
    const { stdout } = await run(join(root, "bench", "idle_cpu.sh"), [join(nativeBuild, "bin"), String(seconds)]);
    console.log("the desktop greeting beside it (bench/idle_cpu.sh):");
    console.log(stdout.trimEnd().replace(/^/gm, "  "));
} catch (error) {
    console.log(`the desktop greeting's figure: bench/idle_cpu.sh did not run (${error.message.split("\n")[0]})`);
}

// The file: what each part of it takes, as it sits there (base64 inside script elements).
const html = await readFile(page, "utf8");
const parts = { "drawing code (greeting wasm + glue)": 0, "player (yolka.mjs + wasm)": 0, "card data": 0 };
for (const m of html.matchAll(/<script([^>]*)>([\s\S]*?)<\/script>/g)) {
    const [, attributes, body] = m;
    if (/data-yolka-file/.test(attributes)) parts["card data"] += body.length;
    else if (/data-yolka-code="greeting"/.test(attributes)) parts["drawing code (greeting wasm + glue)"] += body.length;
    else if (/data-yolka-code="player"/.test(attributes)) parts["player (yolka.mjs + wasm)"] += body.length;
    else if (/type="module"/.test(attributes)) {
        // yolka.mjs, then the page's own script after it.
        const own = body.indexOf("// The greeting's page:");
        parts["player (yolka.mjs + wasm)"] += own;
        parts["page script"] = body.length - own;
    } else if (attributes.trim() === "") parts["drawing code (greeting wasm + glue)"] += body.length;
}
const counted = Object.values(parts).reduce((a, b) => a + b, 0);
parts["page markup and style"] = Buffer.byteLength(html) - counted;
console.log(`yolka.html: ${Buffer.byteLength(html)} bytes`);
for (const [name, bytes] of Object.entries(parts)) {
    console.log(`  ${name}: ${bytes} bytes (${((bytes / Buffer.byteLength(html)) * 100).toFixed(1)} %)`);
}

// The card maker (build-web/yolka-maker.html) in headless chromium: its size by part, the time from
// opening it from file:// to the first preview frame, from a keystroke to the card made again and
// drawn, and from opening a share link to the card's first frame. Run after scripts/build-web.sh:
//   node bench/web_maker.mjs [runs, default 11]
// Goals: page <= 4 MB, first frame <= 1 s, re-make <= 300 ms, link to frame <= 1 s.
import { readFile, stat } from "node:fs/promises";
import { join } from "node:path";

import { launch } from "../tests/web/chromium.mjs";
import { root, until, webBuild } from "../tests/web/helpers.mjs";

const runs = Number(process.argv[2] ?? 11);
const page = join(webBuild, "yolka-maker.html");
const url = `file://${page}`;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
// The machine's one-minute load average, beside each figure: a busy machine slows every step.
const load = async () => Number((await readFile("/proc/loadavg", "utf8")).split(" ")[0]);

// --- size by part
const html = await readFile(page, "latin1");
const parts = new Map();
const add = (name, size) => parts.set(name, (parts.get(name) ?? 0) + size);
let counted = 0;
for (const m of html.matchAll(/<script([^>]*)>([\s\S]*?)<\/script>/g)) {
    const [whole, attributes, content] = m;
    const name = /data-maker-code="([^"]+)"/.exec(attributes)?.[1] ??
        (/data-maker-file="([^"]+)"/.test(attributes) ? `built-in data (${/data-maker-file="([^"]+)"/.exec(attributes)[1]})` : null) ??
        (/data-maker-page/.test(attributes) ? "card page template" : null) ??
        (/type="module"/.test(attributes) ? "player module (yolka.mjs)" : null) ??
        (/createYolkaGreeting/.test(content.slice(0, 2000)) ? "drawing code's glue" : null) ??
        (/yolkaMaker/.test(content) ? "maker script" : "other script");
    add(name, whole.length);
    counted += whole.length;
}
add("markup, styles, licences", html.length - counted);
const names = {
    greeting: "drawing code (greeting wasm)", player: "player (wasm)", generator: "generator (wasm, fonts inside)",
    "generator-glue": "generator's glue", windows: "Windows greeting (zip)",
};
console.log(`yolka-maker.html: ${(await stat(page)).size} bytes (${((await stat(page)).size / 1048576).toFixed(2)} MB; goal <= 4 MB)`);
for (const [name, size] of [...parts].sort((a, b) => b[1] - a[1])) {
    console.log(`  ${(names[name] ?? name).padEnd(40)} ${String(size).padStart(9)} bytes`);
}
if (!parts.has("windows")) console.log("  (the Windows greeting is not inside: the page says where to get it)");

const firstFrameProbe = `(() => {
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...args) {
        if (window.firstFrameMs === undefined) window.firstFrameMs = performance.now();
        window.lastFrameMs = performance.now();
        return put.apply(this, args);
    };
})();`;

const browser = await launch();
try {
    async function firstFrame(address) {
        const tab = await browser.newPage();
        await tab.send("Page.addScriptToEvaluateOnNewDocument", { source: firstFrameProbe });
        await tab.goto(address);
        await tab.evaluate(until("window.firstFrameMs !== undefined", 30000));
        const ms = await tab.evaluate("window.firstFrameMs");
        return { tab, ms };
    }

    const opens = [];
    const remakes = { header: [], wish: [] };
    let link = null;
    for (let i = 0; i < runs; ++i) {
        const { tab, ms } = await firstFrame(url);
        opens.push(ms);
        await tab.evaluate(until("!window.yolkaMaker.state().busy", 30000));
        // A keystroke to the card made again and its first frame drawn: in the header (its
        // pictures drawn again) and in the wish line (only the texts object).
        for (const field of Object.keys(remakes)) {
            await tab.evaluate(`document.getElementById("field-${field}").focus(); window.remade = new Promise((resolve) => {
                const before = window.yolkaMaker.state().cards;
                const start = performance.now();
                const check = () => {
                    if (window.yolkaMaker.state().cards > before) resolve(window.lastFrameMs - start);
                    else setTimeout(check, 1);
                };
                setTimeout(check, 1);
            }); true`);
            await tab.send("Input.insertText", { text: i % 2 ? "Y" : "X" });
            remakes[field].push(await tab.evaluate("window.remade"));
        }
        link ??= await tab.evaluate(`window.yolkaMaker.link(location.href)`);
        await tab.close();
    }
    const formLoad = await load();
    const links = [];
    for (let i = 0; i < runs; ++i) {
        const { tab, ms } = await firstFrame(link);
        // The card's own frame: the shared view shows only the card made from the link.
        await tab.evaluate(until(`document.body.classList.contains("shared") && window.yolkaMaker.state().frames > 0`, 30000));
        links.push(ms);
        await tab.close();
    }
    const linkLoad = await load();
    const line = (what, values, goal, average) => console.log(`${what.padEnd(48)} median ${median(values).toFixed(0)} ms ` +
        `(min ${Math.min(...values).toFixed(0)}, max ${Math.max(...values).toFixed(0)}; goal <= ${goal} ms; load ${average})`);
    console.log(`${runs} runs each, headless chromium, from file:// (load: the one-minute load average after them)`);
    line("open to first preview frame", opens, 1000, formLoad);
    line("keystroke (header) to the card made and drawn", remakes.header, 300, formLoad);
    line("keystroke (wish) to the card made and drawn", remakes.wish, 300, formLoad);
    line("share link to the card's first frame", links, 1000, linkLoad);
} finally {
    await browser.close();
}
void root;

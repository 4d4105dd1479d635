// Both pages as a phone held upright (390 x 844, touch) and a desktop window (1280 x 800) show
// them, in headless chromium: on the phone the card's words as page text a reader can read (the
// wish, the captions, every line of the text file, the running line) under the same frames, on
// the desktop the layout of before; and axe-core's accessibility check of both pages.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { promisify } from "node:util";

import { launch } from "./chromium.mjs";
import {
    assertSamePixels, canvasRgb, nativeBuild, nativeFrame, root, shownText, testClock, until, webBuild,
} from "./helpers.mjs";

const run = promisify(execFile);
const bin = join(nativeBuild, "bin");
const fixtures = join(root, "tests", "web", "fixtures");
const axeSource = join(root, "tests", "web", "node_modules", "axe-core", "axe.min.js");

let browser;
let work;
before(async () => {
    browser = await launch();
    work = await mkdtemp(join(tmpdir(), "yolka-reading-"));
});
after(async () => {
    await browser?.close();
    await rm(work, { recursive: true, force: true });
});

const phone = { width: 390, height: 844, deviceScaleFactor: 3, mobile: true };
const desktop = { width: 1280, height: 800, deviceScaleFactor: 1, mobile: false };
const uncaught = (tab) => tab.console.filter((line) => /^uncaught|error/i.test(line));

async function open(url, screen, { clock = true, reducedMotion = false } = {}) {
    const tab = await browser.newPage();
    await tab.send("Emulation.setDeviceMetricsOverride", screen);
    if (screen.mobile) await tab.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
    if (reducedMotion) {
        await tab.send("Emulation.setEmulatedMedia", { features: [{ name: "prefers-reduced-motion", value: "reduce" }] });
    }
    if (clock) await tab.send("Page.addScriptToEvaluateOnNewDocument", { source: testClock });
    await tab.goto(url);
    return tab;
}

// The two cards: the built-in one on the greeting's page, and the fixture's card from a share
// link on the maker's page; what each must say, from their own sources.
const windows1251 = new TextDecoder("windows-1251");
const ini = await readFile(join(fixtures, "maker-link-y1.ini"), "utf8");
const iniValue = (key) => {
    const value = new RegExp(`^${key} = (.*)$`, "m").exec(ini)[1];
    return value.startsWith('"') ? value.slice(1, -1) : value;
};
const cards = {
    async builtin() {
        return {
            url: `file://${join(webBuild, "yolka.html")}`,
            hook: "window.yolka",
            name: "New Year greeting · Новогодняя открытка",
            data: bin,
            captions: ["Tolvene", "and", "Vantoro", "team"],
            wish: "С Новым годом! Пусть все ваши желания сбудутся в новом году!",
            text: windows1251.decode(await readFile(join(bin, "ReadMe.txt"))),
            marquee: "ПРОГРАММА - ТОЛВЕНЕ",
            long: true,  // its text reaches past the phone's screen
        };
    },
    async link() {
        const fragment = (await readFile(join(fixtures, "maker-link-y1.txt"), "utf8")).trim();
        const data = join(work, "link");
        await rm(data, { recursive: true, force: true });
        await run(join(bin, "yolka-card"), [join(fixtures, "maker-link-y1.ini"), "-o", data,
            "--web-page", join(webBuild, "yolka.html")]);
        return {
            url: `file://${join(webBuild, "yolka-maker.html")}#${fragment}`,
            hook: "window.yolkaMaker",
            name: "New Year greeting",
            data,
            captions: ["left", "middle", "right", "under"].map(iniValue),
            wish: iniValue("wish"),
            text: await readFile(join(fixtures, "maker-link-y1-text.txt"), "utf8"),
            marquee: iniValue("marquee1").trim(),
            long: false,
        };
    },
    // The same card as yolka-card makes its page.
    async made() {
        const card = await cards.link();
        return { ...card, url: `file://${join(card.data, "yolka-card.html")}`, hook: "window.yolka",
            name: "New Year greeting · Новогодняя открытка" };
    },
};

const layout = `(() => {
    const canvas = document.getElementById("screen");
    const r = canvas.getBoundingClientRect();
    return {
        canvas: { left: r.left, top: r.top, width: r.width, height: r.height },
        label: canvas.getAttribute("role") + ": " + canvas.getAttribute("aria-label"),
        scrollWidth: document.documentElement.scrollWidth,
        scrollHeight: document.documentElement.scrollHeight,
        words: document.getElementById("words").textContent,
        wordsTop: document.getElementById("words").getBoundingClientRect().top,
    };
})()`;

const frameMatches = async (tab, card, n, what) => {
    assert.equal(await tab.evaluate(`window.testClock.runTo(() => ${card.hook}.state(), ${n})`), n, what);
    assertSamePixels(Buffer.from(await tab.evaluate(canvasRgb), "base64"), await nativeFrame(card.data, n),
        `${what}, frame ${n}`);
};

const titles = {
    builtin: "the built-in card",
    link: "a share link's card in the maker",
    made: "yolka-card's page of that card",
};

for (const name of Object.keys(cards)) {
    test(`on a phone, ${titles[name]}: its words as page text of 16 px or more below the same frames, ` +
        "no sideways scroll, the panel still the finger's", async () => {
        const card = await cards[name]();
        const tab = await open(card.url, phone, { reducedMotion: true });
        await tab.evaluate(until(`${card.hook}.state().frames > 0 && !document.getElementById("words").hidden`, 30000));
        await frameMatches(tab, card, 200, name);

        const seen = await tab.evaluate(layout);
        assert.equal(seen.scrollWidth, phone.width, "nothing reaches past the window's width");
        assert.ok(seen.canvas.width <= phone.width && seen.canvas.left >= 0, JSON.stringify(seen.canvas));
        assert.ok(seen.wordsTop >= seen.canvas.top + seen.canvas.height, "the words follow the greeting, down the page");
        assert.equal(seen.scrollHeight > phone.height, card.long, `the page is ${seen.scrollHeight} pixels high`);
        assert.equal(seen.label, `img: ${card.name}: ${card.captions.join(" ")}. ${card.wish}`);

        const lines = await tab.evaluate(shownText);
        const expected = [card.captions.join(" "), card.wish, card.marquee,
            ...card.text.split(/\r?\n/).map((line) => line.replace(/\s+/g, " ").trim()).filter((line) => line !== "")];
        for (const line of expected) {
            const found = lines.filter((l) => l.seen && l.text.includes(line));
            assert.ok(found.length > 0, `"${line}" is on the page as text`);
            assert.ok(found.every((l) => l.size >= 16), `"${line}" at ${found.map((l) => l.size)} px`);
        }

        // Nothing of the page moves by itself (the greeting's snow and running line are the canvas's).
        const before = await tab.evaluate(layout);
        await tab.evaluate("for (let i = 0; i < 100; ++i) window.testClock.step(20)");
        assert.deepEqual(await tab.evaluate("document.getAnimations().length"), 0);
        assert.deepEqual(await tab.evaluate(layout), before);
        assert.equal(await tab.evaluate("scrollY"), 0);

        // A finger dragged over the panel moves the panel's text; the greeting is still at the top.
        const top = seen.canvas.top;
        const scale = seen.canvas.width / 640;
        const scroll = async () => (await tab.evaluate(`${card.hook}.state()`)).scroll;
        const touch = (type, y) => tab.send("Input.dispatchTouchEvent", {
            type, touchPoints: type === "touchEnd" ? [] : [{ x: 200, y: top + y * scale }],
        });
        await tab.evaluate("window.testClock.step(20)");
        const from = await scroll();
        await touch("touchStart", 450);
        await touch("touchMove", 420);
        await touch("touchMove", 390);
        await touch("touchEnd");
        await tab.evaluate("window.testClock.step(20)");
        assert.ok(Math.abs((await scroll()) - from - 60 / 15) < 0.2, `the panel moved ${(await scroll()) - from} lines`);
        assert.equal(await tab.evaluate("scrollY"), 0, "the page stayed");
        if (card.long) {
            // Over the snow above the panel a finger scrolls the page, and the panel stays.
            const panelAt = await scroll();
            await touch("touchStart", 120);
            for (let y = 110; y >= 20; y -= 10) await touch("touchMove", y);
            await touch("touchEnd");
            await tab.evaluate(until("scrollY > 0", 5000));
            assert.equal(await scroll(), panelAt);
        }
        assert.deepEqual(uncaught(tab), []);
        await tab.close();
    });
}

test("on a desktop window every card is as before: the greeting fills the window, the page does not scroll, " +
    "the words are there for readers only", async () => {
    for (const name of Object.keys(cards)) {
        const card = await cards[name]();
        const tab = await open(card.url, desktop);
        await tab.evaluate(until(`${card.hook}.state().frames > 0 && !document.getElementById("words").hidden`, 30000));
        await frameMatches(tab, card, 200, name);
        const seen = await tab.evaluate(layout);
        // The stage is the window less the 2.2em bar under it (15 px text): 767 pixels high.
        assert.deepEqual(seen.canvas, { left: 209.5, top: 0, width: 861, height: 767 }, name);
        assert.equal(seen.scrollWidth, desktop.width, name);
        assert.equal(seen.scrollHeight, desktop.height, name);
        assert.ok(seen.words.includes(card.wish), `${name}: the words are in the page`);
        const lines = await tab.evaluate(shownText);
        assert.deepEqual(lines.filter((l) => l.seen && l.text.includes(card.wish)), [], `${name}: shown only in the picture`);
        assert.deepEqual(uncaught(tab), []);
        await tab.close();
    }
});

test("a pinch zooms either page: the viewport lets it, up to five times and more", async () => {
    for (const page of ["yolka.html", "yolka-maker.html"]) {
        const html = await readFile(join(webBuild, page), "utf8");
        const viewport = /<meta name="viewport" content="([^"]*)">/.exec(html)[1];
        assert.doesNotMatch(viewport, /user-scalable\s*=\s*(no|0)/, page);
        const most = /maximum-scale\s*=\s*([\d.]+)/.exec(viewport);
        assert.ok(most === null || Number(most[1]) >= 5, `${page}: ${viewport}`);
    }
});

test("the music starts from its button, which says what it does", async () => {
    const card = await cards.builtin();
    const tab = await open(card.url, phone, { clock: false });
    await tab.evaluate(until("window.yolka.state().frames > 0"));
    assert.match(await tab.evaluate(`document.querySelector("#hint button").textContent`), /^♪ Click, tap or press a key for music/);
    await tab.evaluate(`document.querySelector("#hint button").click(); true`);
    await tab.evaluate(until("window.yolka.state().audioFrames > 0"));
    assert.equal(await tab.evaluate(`document.querySelector("#hint button")`), null);
    await tab.close();
});

// axe-core in the page: every rule it runs by default, and none broken at the serious or critical
// level. The pages as a phone and a desktop show them, the maker with its form and with a link's card.
test("axe-core finds nothing serious on either page, on a phone or a desktop", async () => {
    const axe = await readFile(axeSource, "utf8");
    const link = await cards.link();
    const pages = [
        ["the greeting's page", `file://${join(webBuild, "yolka.html")}`, "window.yolka"],
        ["the maker's form", `file://${join(webBuild, "yolka-maker.html")}`, "window.yolkaMaker"],
        ["the maker's shared card", link.url, "window.yolkaMaker"],
    ];
    for (const [what, url, hook] of pages) {
        for (const screen of [phone, desktop]) {
            const tab = await open(url, screen, { clock: false });
            await tab.evaluate(until(`${hook}.state().frames > 0 && !(${hook}.state().busy ?? false)`, 30000));
            await tab.evaluate(`${axe}\ntrue`);
            const found = await tab.evaluate(`axe.run(document, { resultTypes: ["violations"] }).then((result) =>
                result.violations.filter((v) => v.impact === "serious" || v.impact === "critical")
                    .map((v) => \`\${v.id} (\${v.impact}): \${v.nodes.map((n) => n.target.join(" ")).join(", ")}\`))`);
            assert.deepEqual(found, [], `${what} at ${screen.width} x ${screen.height}`);
            await tab.close();
        }
    }
});

// The signs of Windows-1251 beyond the letters (quotes, dashes, the numero, the euro) are the
// greeting's to draw and the page's to show as the same characters; the labels follow the
// maker's language.
test("the maker names its card in its language, with every sign of the card's texts as typed", async () => {
    const tab = await open(`file://${join(webBuild, "yolka-maker.html")}`, desktop, { clock: false });
    await tab.evaluate(until("window.yolkaMaker.state().frames > 0 && !window.yolkaMaker.state().busy", 30000));
    const texts = { left: "«Ёлка» №1", middle: "—", right: "€ ‰ §", under: "„ё“", wish: "Всё – «для вас» № 2027…" };
    const description = Object.entries(texts).map(([key, value]) => `${key} = ${value}`).join("\n");
    assert.deepEqual(await tab.evaluate(`window.yolkaMaker.setDescription(${JSON.stringify(description)})`), []);
    await tab.evaluate(until("!window.yolkaMaker.state().busy", 30000));
    const label = () => tab.evaluate(`document.getElementById("screen").getAttribute("aria-label")`);
    const words = [texts.left, texts.middle, texts.right, texts.under].join(" ");
    const english = await label();
    assert.equal(english, `New Year greeting: ${words}. ${texts.wish}`);
    assert.match(await tab.evaluate(`document.getElementById("words").textContent`), new RegExp(`^${words}${texts.wish}`));
    await tab.evaluate(`document.getElementById("language").click(); true`);
    assert.equal(await label(), english.replace("New Year greeting", "Новогодняя открытка"));
    assert.equal(await tab.evaluate(`document.getElementById("words").getAttribute("aria-label")`), "Слова открытки");
    assert.equal(await tab.evaluate(`document.getElementById("sharedSound").textContent`), "♪ Нажмите — зазвучит музыка");
    assert.deepEqual(uncaught(tab), []);
    await tab.close();
});

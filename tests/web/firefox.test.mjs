// The card maker (build-web/yolka-maker.html) and the greeting's page (build-web/yolka.html) in
// headless Firefox from file://, as the chromium checks have them: yolka-card's card and
// yolka-frame's frames, a share link in a new tab, bad links and songs, yolka-render's samples.
// Firefox must be there.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { after, before, test } from "node:test";
import { promisify } from "node:util";

import { launch } from "./firefox.mjs";
import {
    assertSamePixels, canvasRgb, nativeBuild, nativeFrame, renderedHash, root, shownText, testClock, until, webBuild,
} from "./helpers.mjs";

const run = promisify(execFile);
const makerUrl = `file://${join(webBuild, "yolka-maker.html")}`;
const bin = join(nativeBuild, "bin");
const cards = join(root, "tests", "card");
const fixtures = join(root, "tests", "web", "fixtures");

let browser;
let work;
before(async () => {
    browser = await launch({ sound: true });
    work = await mkdtemp(join(tmpdir(), "yolka-firefox-test-"));
});
after(async () => {
    await browser?.close();
    await rm(work, { recursive: true, force: true });
});

async function open(url, clock = true) {
    const tab = await browser.newPage(clock ? { preload: testClock } : {});
    await tab.goto(url);
    return tab;
}

const uncaught = (tab) => tab.console.filter((line) => /^uncaught|error/i.test(line));

// The page's frame n (its state() from `hook`) against yolka-frame's of the card in `data`.
async function assertFrame(tab, hook, data, n, what) {
    assert.equal(await tab.evaluate(`window.testClock.runTo(() => ${hook}.state(), ${n})`), n, what);
    assertSamePixels(Buffer.from(await tab.evaluate(canvasRgb), "base64"), await nativeFrame(data, n), `${what}, frame ${n}`);
}

// yolka-card's card from a description: its folder.
async function cliCard(ini, name) {
    const out = join(work, name);
    await run(join(bin, "yolka-card"), [ini, "-o", out, "--web-page", join(webBuild, "yolka.html")]);
    return out;
}

// A description's own files (named as it names them, from the test cards' folder) as a page-side
// object of byte arrays.
async function filesExpression(names) {
    const entries = await Promise.all(names.map(async (name) =>
        `${JSON.stringify(name)}: new Uint8Array(${JSON.stringify([...await readFile(resolve(cards, name))])})`));
    return `{ ${entries.join(", ")} }`;
}

const ready = (hook) => until(`window.testClock.ready && ${hook}.state().frames > 0`, 30000);
const cardBytes = `window.yolkaMaker.cardHtml().then((page) => {
    let text = "";
    for (let i = 0; i < page.length; i += 8192) text += String.fromCharCode(...page.subarray(i, i + 8192));
    return btoa(text);
})`;

test("a description given to the maker makes yolka-card's page, and the preview draws its frames", async () => {
    const ini = join(cards, "english.ini");
    const cli = await cliCard(ini, "english");
    const tab = await open(makerUrl);
    await tab.evaluate(ready("window.yolkaMaker"));
    const errors = await tab.evaluate(`window.yolkaMaker.setDescription(${JSON.stringify(await readFile(ini, "utf8"))},
        ${await filesExpression(["english.txt", "../data/heroes03.xm"])})`);
    assert.deepEqual(errors, []);
    const page = Buffer.from(await tab.evaluate(cardBytes), "base64");
    assert.ok(page.equals(await readFile(join(cli, "yolka-card.html"))), "the page is yolka-card's, byte for byte");
    await assertFrame(tab, "window.yolkaMaker", cli, 300, "the preview");
    assert.deepEqual(uncaught(tab), []);
    await tab.close();
});

test("a share link opened in a new tab shows the same card, filling the window", async () => {
    // The Russian card with the built-in song, which a link can carry.
    const ini = join(work, "link.ini");
    const text = join(cards, "russian.txt");
    await writeFile(ini, (await readFile(join(cards, "russian.ini"), "utf8")).replace(/^song.*$/m, "")
        .replace("text = russian.txt", `text = ${text}`));
    const cli = await cliCard(ini, "link");
    const tab = await open(makerUrl, false);
    await tab.evaluate(until("window.yolkaMaker.state().frames > 0", 30000));
    assert.deepEqual(await tab.evaluate(`window.yolkaMaker.setDescription(${JSON.stringify(await readFile(ini, "utf8"))},
        ${await filesExpression([text])})`), []);
    const address = await tab.evaluate(`window.yolkaMaker.link(location.href)`);
    assert.ok(address.startsWith(`${makerUrl}#y1.`), address);
    await tab.close();

    // A window wide enough for the form's two-column layout.
    const shared = await browser.newPage({ preload: testClock });
    await shared.setViewport(1000, 700);
    await shared.goto(address);
    await shared.evaluate(ready("window.yolkaMaker"));
    assert.equal(await shared.evaluate(`document.body.classList.contains("shared")`), true);
    assert.equal(await shared.evaluate(`getComputedStyle(document.getElementById("form")).display`), "none");
    // The card fills the window above the bar, on one of its axes.
    const box = await shared.evaluate(`(() => {
        const rect = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
        return { card: rect("screen"), stage: rect("previewBox"), bar: rect("sharedBar"), height: innerHeight };
    })()`);
    const what = JSON.stringify(box);
    assert.ok(box.stage.top <= 0 && box.stage.bottom <= box.bar.top && box.bar.top - box.stage.bottom < 4, what);
    assert.ok(box.card.width <= box.stage.width && box.card.height <= box.stage.height, what);
    assert.ok(box.stage.width - box.card.width < 2 || box.stage.height - box.card.height < 2, what);
    await assertFrame(shared, "window.yolkaMaker", cli, 400, "the shared card");
    assert.deepEqual(uncaught(shared), []);
    await shared.close();
});

// yolka-card's message for a song it refuses (from the key on), as the page must show it.
async function cliSongMessage(file) {
    const ini = join(work, "bad-song.ini");
    await writeFile(ini, `song = ${file}\n`);
    const failed = await run(join(bin, "yolka-card"), [ini, "-o", join(work, "bad-song")]).then(() => null, (e) => e);
    assert.notEqual(failed, null, `yolka-card takes ${file} as a song`);
    const line = failed.stderr.split("\n")[0];
    return line.slice(line.indexOf("song: "));
}

test("bad links and a refused song give their messages, and the form goes on making cards", async () => {
    const good = (await readFile(join(fixtures, "maker-link-y1.txt"), "utf8")).trim();
    for (const [what, fragment] of [["not base64url", "y1.@@@@"], ["cut short", good.slice(0, Math.floor(good.length * 0.6))],
        ["a later version", "y7.AAAA"]]) {
        const tab = await open(`${makerUrl}#${fragment}`, false);
        await tab.evaluate(until(`!document.getElementById("message").hidden`, 30000));
        assert.match(await tab.evaluate(`document.getElementById("message").textContent`),
            /link does not hold a card|newer card maker|damaged|mistakes/, what);
        assert.equal(await tab.evaluate(`document.body.classList.contains("shared")`), false, what);
        assert.deepEqual(await tab.evaluate(`window.yolkaMaker.setDescription("year = 2031\\n", {})`), [], what);
        assert.ok(await tab.evaluate("window.yolkaMaker.cardHtml().then((page) => page.length)") > 100000, what);
        await tab.close();
    }

    // A file that is no song, picked in the song's input.
    const notSong = join(cards, "english.txt");
    const expected = (await cliSongMessage(notSong)).replace(notSong, "english.txt");
    const tab = await open(makerUrl, false);
    await tab.evaluate(until("window.yolkaMaker.state().frames > 0", 30000));
    await tab.setFiles("#songFile", [notSong]);
    await tab.evaluate(until(`document.getElementById("error-song").textContent !== ""`));
    assert.equal(await tab.evaluate(`document.getElementById("error-song").textContent`), expected);
    for (const id of ["downloadCard", "saveDescription", "copyLink"]) {
        assert.equal(await tab.evaluate(`document.getElementById("${id}").disabled`), true, id);
    }
    await assert.rejects(tab.evaluate("window.yolkaMaker.cardHtml()"), /errors/);
    // A song after it is the card's.
    await tab.setFiles("#songFile", [join(root, "tests", "data", "heroes01.xm")]);
    await tab.evaluate(until(`document.getElementById("songName").textContent === "heroes01.xm"`));
    await tab.evaluate(until(`document.getElementById("error-song").textContent === "" && !window.yolkaMaker.state().busy`));
    assert.equal(await tab.evaluate(`document.getElementById("downloadCard").disabled`), false);
    assert.deepEqual(uncaught(tab), []);
    await tab.close();
});

test("the greeting's page draws the Linux build's frames, and after a click plays yolka-render's samples", async () => {
    const tab = await open(`file://${join(webBuild, "yolka.html")}`);
    await tab.evaluate(ready("window.yolka"));
    await assertFrame(tab, "window.yolka", bin, 300, "the greeting");
    assert.equal((await tab.evaluate("window.yolka.state()")).audioFrames, 0, "no music before a gesture");
    await tab.click("#screen");
    await tab.evaluate(until("window.yolka.state().audioHash !== null"));
    const state = await tab.evaluate("window.yolka.state()");
    assert.equal(state.sampleRate, 44100);
    assert.equal(state.audioHash, await renderedHash(join(bin, "summer.xm"), 2));
    assert.deepEqual(uncaught(tab), []);
    await tab.close();
});

test("on a phone's width both cards show their words as text of 16 px or more under the same frames; " +
    "on a desktop's, the greeting fills the window as before", async () => {
    const fixture = await readFile(join(fixtures, "maker-link-y1.ini"), "utf8");
    const value = (key) => new RegExp(`^${key} = (.*)$`, "m").exec(fixture)[1];
    const cases = [
        { url: `file://${join(webBuild, "yolka.html")}`, hook: "window.yolka", data: bin,
            wish: "С Новым годом! Пусть все ваши желания сбудутся в новом году!",
            text: new TextDecoder("windows-1251").decode(await readFile(join(bin, "ReadMe.txt"))) },
        { url: `${makerUrl}#${(await readFile(join(fixtures, "maker-link-y1.txt"), "utf8")).trim()}`,
            hook: "window.yolkaMaker", data: await cliCard(join(fixtures, "maker-link-y1.ini"), "reading"),
            wish: value("wish"), text: await readFile(join(fixtures, "maker-link-y1-text.txt"), "utf8") },
    ];
    for (const card of cases) {
        for (const [width, height] of [[390, 844], [1280, 800]]) {
            const what = `${card.hook} at ${width} x ${height}`;
            const tab = await browser.newPage({ preload: testClock });
            await tab.setViewport(width, height);
            await tab.goto(card.url);
            await tab.evaluate(until(`${card.hook}.state().frames > 0 && !document.getElementById("words").hidden`, 30000));
            await assertFrame(tab, card.hook, card.data, 200, what);
            // Firefox's scroll bar takes its room from the page's width.
            const page = await tab.evaluate(`({ width: document.documentElement.scrollWidth,
                room: document.documentElement.clientWidth,
                height: document.documentElement.scrollHeight,
                canvas: document.getElementById("screen").getBoundingClientRect().toJSON() })`);
            assert.equal(page.width, page.room, `${what}: nothing reaches past the page's width`);
            assert.ok(page.canvas.right <= page.room, what);
            const lines = (await tab.evaluate(shownText)).filter((line) => line.seen);
            const wanted = [card.wish, ...card.text.split(/\r?\n/).map((l) => l.replace(/\s+/g, " ").trim()).filter((l) => l !== "")];
            if (width < 576) {
                for (const line of wanted) {
                    const found = lines.filter((l) => l.text.includes(line));
                    assert.ok(found.length > 0 && found.every((l) => l.size >= 16), `${what}: "${line}" ${JSON.stringify(found)}`);
                }
            } else {
                assert.equal(page.height, height, what);
                assert.deepEqual([page.canvas.left, page.canvas.top, page.canvas.width, page.canvas.height], [209.5, 0, 861, 767], what);
                assert.deepEqual(lines.filter((l) => l.text.includes(card.wish)), [], `${what}: the wish only in the picture`);
            }
            assert.deepEqual(uncaught(tab), []);
            await tab.close();
        }
    }
});

test("axe-core finds nothing serious on either page at a phone's width", async () => {
    const axe = await readFile(join(root, "tests", "web", "node_modules", "axe-core", "axe.min.js"), "utf8");
    const link = (await readFile(join(fixtures, "maker-link-y1.txt"), "utf8")).trim();
    for (const [url, hook] of [[`file://${join(webBuild, "yolka.html")}`, "window.yolka"], [makerUrl, "window.yolkaMaker"],
        [`${makerUrl}#${link}`, "window.yolkaMaker"]]) {
        const tab = await browser.newPage();
        await tab.setViewport(390, 844);
        await tab.goto(url);
        await tab.evaluate(until(`${hook}.state().frames > 0 && !(${hook}.state().busy ?? false)`, 30000));
        await tab.evaluate(`${axe}\ntrue`);
        const found = await tab.evaluate(`axe.run(document, { resultTypes: ["violations"] }).then((result) =>
            result.violations.filter((v) => v.impact === "serious" || v.impact === "critical")
                .map((v) => v.id + " (" + v.impact + "): " + v.nodes.map((n) => n.target.join(" ")).join(", ")))`);
        assert.deepEqual(found, [], url.slice(0, 120));
        await tab.close();
    }
});

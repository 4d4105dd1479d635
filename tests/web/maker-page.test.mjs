// The card maker (build-web/yolka-maker.html) in headless chromium: cards typed through its own
// inputs against yolka-card's (the data files, the whole page, and frames against yolka-frame's),
// share links (made now and made earlier, kept as a fixture), the messages beside the fields, bad
// links, and a phone's width.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { mkdtemp, readFile, readdir, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { promisify } from "node:util";

import { launch } from "./chromium.mjs";
import {
    assertSamePixels, canvasRgb, nativeBuild, nativeFrame, renderedHash, root, serve, testClock, until, webBuild,
} from "./helpers.mjs";

const run = promisify(execFile);
const maker = join(webBuild, "yolka-maker.html");
const makerUrl = `file://${maker}`;
const bin = join(nativeBuild, "bin");
const cards = join(root, "tests", "card");
const fixtures = join(root, "tests", "web", "fixtures");

let browser;
let work;
before(async () => {
    browser = await launch();
    work = await mkdtemp(join(tmpdir(), "yolka-maker-"));
});
after(async () => {
    await browser?.close();
    await rm(work, { recursive: true, force: true });
});

// yolka-card's card from a description: its folder.
async function cliCard(ini, name) {
    const out = join(work, `cli-${name}`);
    await run(join(bin, "yolka-card"), [ini, "-o", out, "--web-page", join(webBuild, "yolka.html")]);
    return out;
}

// The page's frame n (its state() from `hook`) against yolka-frame's of the card in `data`.
async function assertFrame(tab, hook, data, n, what) {
    assert.equal(await tab.evaluate(`window.testClock.runTo(() => ${hook}.state(), ${n})`), n);
    assertSamePixels(Buffer.from(await tab.evaluate(canvasRgb), "base64"), await nativeFrame(data, n), `${what}, frame ${n}`);
}

const uncaught = (tab) => tab.console.filter((line) => /^uncaught|error/i.test(line));

// A tab; a browser only just started (on a busy machine) may fail to make or keep the first ones.
async function newTab() {
    for (let attempt = 1; ; ++attempt) {
        try {
            return await browser.newPage();
        } catch (error) {
            if (attempt === 20 || !/No target with given id|Failed to open a new tab/.test(error.message)) throw error;
            await new Promise((r) => setTimeout(r, 500));
        }
    }
}

async function open(url, clock = true) {
    const tab = await newTab();
    if (clock) await tab.send("Page.addScriptToEvaluateOnNewDocument", { source: testClock });
    await tab.send("Network.enable");
    await tab.goto(url);
    return tab;
}

const settled = until("!window.yolkaMaker.state().busy", 30000);

// The description's values as yolka-card reads them (quotes stripped), for typing.
function values(iniText) {
    const out = {};
    for (const line of iniText.split("\n")) {
        const m = /^([a-z0-9_]+)\s*=\s*(.*?)\s*$/.exec(line);
        if (m) out[m[1]] = m[2].length >= 2 && m[2].startsWith('"') && m[2].endsWith('"') ? m[2].slice(1, -1) : m[2];
    }
    return out;
}

// Types every value into its field, the text into the panel's field, and picks the song file.
async function typeCard(tab, iniPath) {
    const given = values(await readFile(iniPath, "utf8"));
    for (const [key, value] of Object.entries(given)) {
        if (key === "song") {
            await tab.setFiles("#songFile", [join(cards, value)]);
            continue;
        }
        const text = key === "text" ? await readFile(join(cards, value), "utf8") : value;
        await tab.evaluate(`document.getElementById("field-${key}").focus(); true`);
        await tab.send("Input.insertText", { text });
    }
    await tab.evaluate(settled);
    await tab.evaluate("new Promise((r) => setTimeout(r, 300))");
    await tab.evaluate(settled);
}

// A real click (a user's gesture) on the element's middle.
async function clickOn(tab, selector) {
    const at = await tab.evaluate(`(() => {
        const e = document.querySelector(${JSON.stringify(selector)});
        e.scrollIntoView({ block: "center" });
        const r = e.getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    })()`);
    for (const type of ["mousePressed", "mouseReleased"]) {
        await tab.send("Input.dispatchMouseEvent", { type, x: at.x, y: at.y, button: "left", buttons: type === "mousePressed" ? 1 : 0, clickCount: 1 });
    }
}

async function download(tab, buttonId) {
    const folder = await mkdtemp(join(work, "download-"));
    await tab.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder, eventsEnabled: true })
        .catch(() => browser.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder, eventsEnabled: true }));
    await clickOn(tab, `#${buttonId}`);
    for (let i = 0; i < 500; ++i) {
        const names = (await readdir(folder)).filter((name) => !name.endsWith(".crdownload"));
        if (names.length > 0) return join(folder, names[0]);
        await new Promise((r) => setTimeout(r, 20));
    }
    throw new Error(`nothing downloaded from #${buttonId}`);
}

function dataFiles(html) {
    const files = {};
    for (const [, name, base64] of html.matchAll(/<script type="application\/octet-stream" data-yolka-file="([^"]*)">([^<]*)<\/script>/g)) {
        files[name] = Buffer.from(base64, "base64");
    }
    return files;
}

for (const name of ["english", "russian"]) {
    test(`the ${name} card typed into the form: yolka-card's page and files, and its frames from file://`, async () => {
        const ini = join(cards, `${name}.ini`);
        const cli = await cliCard(ini, name);
        const tab = await open(makerUrl);
        await tab.evaluate(until("window.yolkaMaker.state().frames > 0", 30000));
        await typeCard(tab, ini);
        assert.equal((await tab.evaluate("window.yolkaMaker.state()")).errors, 0,
            await tab.evaluate(`[...document.querySelectorAll(".error")].map((e) => e.textContent).join("|")`));
        assert.equal(await tab.evaluate(`document.getElementById("downloadCard").disabled`), false);
        const saved = await download(tab, "downloadCard");
        const html = await readFile(saved);
        const files = dataFiles(html.toString("latin1"));
        for (const file of ["demo2.dat", "ReadMe.txt", "summer.xm"]) {
            assert.deepEqual(files[file], await readFile(join(cli, file)), file);
        }
        assert.ok(html.equals(await readFile(join(cli, "yolka-card.html"))), "the whole page is yolka-card's");
        // The preview draws the same card.
        await assertFrame(tab, "window.yolkaMaker", cli, 300, `${name} preview`);
        assert.deepEqual(uncaught(tab), []);
        await tab.close();

        const card = await open(`file://${saved}`);
        await card.evaluate(until("window.testClock.ready && window.yolka.state().frames > 0", 30000));
        await assertFrame(card, "window.yolka", cli, 500, `${name} downloaded page`);
        assert.deepEqual(uncaught(card), []);
        await card.close();
    });
}

// The Windows card, where this build's page carries the Windows greeting (its zip was in dist/).
// The element itself, not the page script's selector for it.
const carriesWindows = existsSync(maker) &&
    readFileSync(maker, "latin1").includes('<script type="application/octet-stream" data-maker-code="windows">');
if (carriesWindows) {
    test("the Windows card from the page holds yolka-card's Windows card's files", async () => {
        const ini = join(cards, "english.ini");
        const cli = await cliCard(ini, "windows");
        const tab = await open(makerUrl, false);
        await tab.evaluate(until("window.yolkaMaker.state().frames > 0", 30000));
        const given = values(await readFile(ini, "utf8"));
        const errors = await tab.evaluate(`window.yolkaMaker.setDescription(${JSON.stringify(await readFile(ini, "utf8"))}, {
            ${JSON.stringify(given.text)}: new Uint8Array(${JSON.stringify([...await readFile(join(cards, given.text))])}),
            ${JSON.stringify(given.song)}: new Uint8Array(${JSON.stringify([...await readFile(join(cards, given.song))])}) })`);
        assert.deepEqual(errors, []);
        const zip = await download(tab, "downloadWindows");
        const list = async (file) => (await run("unzip", ["-Z1", file])).stdout.split("\n").filter(Boolean).sort();
        const reference = join(cli, "yolka-card-windows-x64.zip");
        assert.deepEqual(await list(zip), await list(reference));
        for (const name of await list(reference)) {
            if (name.endsWith("/")) continue;
            const entry = async (file) => (await run("unzip", ["-p", file, name], { encoding: "buffer", maxBuffer: 1 << 26 })).stdout;
            assert.ok((await entry(zip)).equals(await entry(reference)), name);
        }
        await tab.close();
    });
}

test("a saved description is one yolka-card reads to the same card, and it opens again in the form", async () => {
    const ini = join(cards, "russian.ini");
    const given = values(await readFile(ini, "utf8"));
    const tab = await open(makerUrl, false);
    await tab.evaluate(until("window.yolkaMaker.state().frames > 0", 30000));
    const errors = await tab.evaluate(`window.yolkaMaker.setDescription(${JSON.stringify(await readFile(ini, "utf8"))}, {
        ${JSON.stringify(given.text)}: new Uint8Array(${JSON.stringify([...await readFile(join(cards, given.text))])}),
        ${JSON.stringify(given.song)}: new Uint8Array(${JSON.stringify([...await readFile(join(cards, given.song))])}) })`);
    assert.deepEqual(errors, []);
    const page = Buffer.from(await tab.evaluate("window.yolkaMaker.cardHtml().then((b) => new TextDecoder().decode(b))"), "latin1");
    const folder = await mkdtemp(join(work, "saved-"));
    await browser.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder });
    await clickOn(tab, "#saveDescription");
    await tab.evaluate(until(`/card\\.ini/.test(document.getElementById("status").textContent)`));
    assert.deepEqual(await tab.evaluate(`[...document.querySelectorAll("#besides a")].map((a) => a.textContent)`), ["russian.txt", "heroes07.xm"]);
    await clickOn(tab, "#besides a:nth-of-type(1)");
    await clickOn(tab, "#besides a:nth-of-type(2)");
    let names = [];
    for (let i = 0; i < 500 && names.length < 3; ++i) {
        names = (await readdir(folder)).filter((name) => !name.endsWith(".crdownload"));
        await new Promise((r) => setTimeout(r, 20));
    }
    assert.deepEqual(names.sort(), ["card.ini", "heroes07.xm", "russian.txt"]);
    const cli = await run(join(bin, "yolka-card"), [join(folder, "card.ini"), "-o", join(folder, "card")]).then(() => join(folder, "card"));
    const files = dataFiles(page.toString("latin1"));
    for (const file of ["demo2.dat", "ReadMe.txt", "summer.xm"]) {
        assert.deepEqual(files[file], await readFile(join(cli, file)), file);
    }
    // Opened again in a fresh page: the same fields, the same card.
    const again = await open(makerUrl, false);
    await again.evaluate(until("window.yolkaMaker.state().frames > 0", 30000));
    await again.setFiles("#openFiles", names.map((name) => join(folder, name)));
    await again.evaluate(until(`document.getElementById("field-header").value !== ""`));
    await again.evaluate(settled);
    for (const key of ["year", "header", "wish", "marquee1", "left", "under"]) {
        assert.equal(await again.evaluate(`document.getElementById("field-${key}").value`), given[key], key);
    }
    assert.equal(await again.evaluate(`document.getElementById("songName").textContent`), "heroes07.xm");
    assert.ok(Buffer.from(await again.evaluate("window.yolkaMaker.cardHtml().then((b) => new TextDecoder().decode(b))"), "latin1").equals(page));
    await tab.close();
    await again.close();
});

// The Russian card with the built-in song, which a link can carry.
async function linkCard() {
    const ini = join(work, "link.ini");
    await writeFile(ini, (await readFile(join(cards, "russian.ini"), "utf8")).replace(/^song.*$/m, "")
        .replace("text = russian.txt", `text = ${join(cards, "russian.txt")}`));
    return ini;
}

test("a share link, copied from a host and opened from file://, shows the same card full-window", async () => {
    const ini = await linkCard();
    const cli = await cliCard(ini, "link");
    const server = await serve();
    let address;
    try {
        const tab = await open(server.url("build-web/yolka-maker.html"), false);
        await tab.evaluate(until("window.yolkaMaker.state().frames > 0", 30000));
        const text = await readFile(join(cards, "russian.txt"));
        const errors = await tab.evaluate(`window.yolkaMaker.setDescription(${JSON.stringify(await readFile(ini, "utf8"))},
            { ${JSON.stringify(join(cards, "russian.txt"))}: new Uint8Array(${JSON.stringify([...text])}) })`);
        assert.deepEqual(errors, []);
        assert.equal(await tab.evaluate(`document.getElementById("copyLink").disabled`), false);
        await tab.evaluate(`document.getElementById("copyLink").click(); true`);
        await tab.evaluate(until(`/#y1\\./.test(document.getElementById("status").textContent)`));
        address = (await tab.evaluate(`document.getElementById("status").textContent`)).match(/\S+#y1\.\S+/)[0];
        assert.equal(address, await tab.evaluate(`window.yolkaMaker.link(location.href)`));
        assert.ok(address.startsWith(server.url("build-web/yolka-maker.html#y1.")), address);
        await tab.close();
    } finally {
        await server.close();
    }
    const shared = await open(`${makerUrl}#${address.split("#")[1]}`);
    await shared.evaluate(until("window.yolkaMaker.state().frames > 0", 30000));
    assert.equal(await shared.evaluate(`document.body.classList.contains("shared")`), true);
    assert.equal(await shared.evaluate(`getComputedStyle(document.getElementById("form")).display`), "none");
    assert.equal(await shared.evaluate(`document.getElementById("makeOwn").href`), makerUrl);
    await assertFrame(shared, "window.yolkaMaker", cli, 400, "the shared card");
    assert.deepEqual(uncaught(shared), []);
    await shared.close();
});

test("a link this version made earlier (a fixture) still opens its card", async () => {
    const fragment = (await readFile(join(fixtures, "maker-link-y1.txt"), "utf8")).trim();
    const cli = await cliCard(join(fixtures, "maker-link-y1.ini"), "fixture");
    const tab = await open(`${makerUrl}#${fragment}`);
    await tab.evaluate(until("window.yolkaMaker.state().frames > 0", 30000));
    assert.equal(await tab.evaluate(`document.body.classList.contains("shared")`), true);
    await assertFrame(tab, "window.yolkaMaker", cli, 250, "the fixture's card");
    assert.deepEqual(uncaught(tab), []);
    await tab.close();
});

test("a card with its own song offers no link, and says so", async () => {
    const server = await serve();
    try {
        const tab = await open(server.url("build-web/yolka-maker.html"), false);
        await tab.evaluate(until("window.yolkaMaker.state().frames > 0", 30000));
        await tab.setFiles("#songFile", [join(root, "tests", "data", "heroes03.xm")]);
        await tab.evaluate(settled);
        await tab.evaluate(until(`document.getElementById("songName").textContent === "heroes03.xm"`));
        assert.equal(await tab.evaluate(`document.getElementById("copyLink").disabled`), true);
        assert.match(await tab.evaluate(`document.getElementById("linkNote").textContent`), /own song cannot ride in a link/);
        await assert.rejects(tab.evaluate(`window.yolkaMaker.link(location.href)`), /own song cannot ride in a link/);
        await tab.close();
    } finally {
        await server.close();
    }
});

// yolka-card's message for one key's value (after its place, from the key on), which the page
// must show beside the field.
async function cliMessage(key, value) {
    const ini = join(work, `fault-${key}.ini`);
    await writeFile(ini, `${key} = ${value}\n`);
    const failed = await run(join(bin, "yolka-card"), [ini, "-o", join(work, `fault-${key}`)]).then(() => null, (e) => e);
    assert.notEqual(failed, null, `yolka-card takes ${key} = ${value}`);
    const line = failed.stderr.split("\n")[0];
    return line.slice(line.indexOf(`${key}: `));
}

// Each fault shows beside its field in yolka-card's words, and every download is off.
const faults = [
    { what: "a refused song", field: "song", file: join(root, "tests", "web", "maker-page.test.mjs") },
    { what: "a character no font holds", field: "header", text: "Ёлка 雪" },
    { what: "a letter the marquee's glyphs lack", field: "marquee2", text: "ЙОЛКА" },
    { what: "a caption too wide", field: "left", text: "WWWWWWWWWWWWWWWWWWWW" },
    { what: "a year that is not one", field: "year", text: "20x6" },
];
for (const fault of faults) {
    test(`${fault.what}: its message beside its field, downloads off, and the form goes on`, async () => {
        const expected = fault.file
            ? (await cliMessage("song", fault.file)).replace(fault.file, "maker-page.test.mjs")
            : await cliMessage(fault.field, fault.text);
        const tab = await open(makerUrl, false);
        await tab.evaluate(until("window.yolkaMaker.state().frames > 0", 30000));
        if (fault.file) {
            await tab.setFiles("#songFile", [fault.file]);
            await tab.evaluate(until(`document.getElementById("error-song").textContent !== ""`));
        } else {
            await tab.evaluate(`document.getElementById("field-${fault.field}").focus(); true`);
            await tab.send("Input.insertText", { text: fault.text });
            await tab.evaluate(until(`document.getElementById("error-${fault.field}").textContent !== ""`));
        }
        assert.equal(await tab.evaluate(`document.getElementById("error-${fault.field}").textContent`), expected);
        for (const id of ["downloadCard", "saveDescription", "downloadWindows", "copyLink"]) {
            assert.equal(await tab.evaluate(`document.getElementById("${id}").disabled`), true, id);
        }
        await assert.rejects(tab.evaluate("window.yolkaMaker.cardHtml()"), /errors/);
        // Mended, the card is made again.
        if (fault.file) {
            await tab.setFiles("#songFile", [join(root, "tests", "data", "heroes01.xm")]);
            await tab.evaluate(until(`document.getElementById("songName").textContent === "heroes01.xm"`));
        } else {
            await tab.evaluate(`(() => { const f = document.getElementById("field-${fault.field}"); f.value = ""; f.dispatchEvent(new Event("input")); return true; })()`);
        }
        await tab.evaluate(until(`document.getElementById("error-${fault.field}").textContent === ""`));
        await tab.evaluate(settled);
        assert.equal(await tab.evaluate(`document.getElementById("downloadCard").disabled`), false);
        assert.deepEqual(uncaught(tab), []);
        await tab.close();
    });
}

test("a refused song keeps the song before it", async () => {
    const tab = await open(makerUrl, false);
    await tab.evaluate(until("window.yolkaMaker.state().frames > 0", 30000));
    await tab.setFiles("#songFile", [join(root, "tests", "data", "heroes02.xm")]);
    await tab.evaluate(until(`document.getElementById("songName").textContent === "heroes02.xm"`));
    await tab.setFiles("#songFile", [join(root, "tests", "card", "english.txt")]);
    await tab.evaluate(until(`document.getElementById("error-song").textContent !== ""`));
    assert.equal(await tab.evaluate(`document.getElementById("songName").textContent`), "heroes02.xm");
    await tab.close();
});

// Damaged, hostile and foreign fragments: a message, and the form still makes cards.
const badLinks = [
    ["not base64url", "y1.@@@@"],
    ["cut short", null],
    ["deflated rubbish", "y1.AAECAwQFBgcICQ"],
    ["a later version", "y7.AAAA"],
    ["no version", "hello"],
    ["JSON of the wrong shape", "y1.q1bKzMtUsjKsBQA"],
];
test("bad links give a clear message and leave the form working", async () => {
    const good = await readFile(join(fixtures, "maker-link-y1.txt"), "utf8");
    for (const [what, given] of badLinks) {
        const fragment = given ?? good.trim().slice(0, Math.floor(good.trim().length * 0.6));
        const tab = await open(`${makerUrl}#${fragment}`, false);
        await tab.evaluate(until(`!document.getElementById("message").hidden`, 30000));
        assert.match(await tab.evaluate(`document.getElementById("message").textContent`),
            /link does not hold a card|newer card maker|damaged|mistakes/, what);
        assert.equal(await tab.evaluate(`document.body.classList.contains("shared")`), false, what);
        const errors = await tab.evaluate(`window.yolkaMaker.setDescription("year = 2031\\n", {})`);
        assert.deepEqual(errors, [], what);
        assert.ok(await tab.evaluate("window.yolkaMaker.cardHtml().then((page) => page.length)") > 100000, what);
        await tab.close();
    }
});

test("on a 360 x 740 touch screen the form and the preview fit without scrolling sideways", async () => {
    const tab = await newTab();
    await tab.send("Emulation.setDeviceMetricsOverride", { width: 360, height: 740, deviceScaleFactor: 3, mobile: true });
    await tab.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
    await tab.goto(makerUrl);
    await tab.evaluate(until("window.yolkaMaker.state().frames > 0", 30000));
    for (const lang of ["en", "ru"]) {
        const box = await tab.evaluate(`(() => {
            const canvas = document.getElementById("screen").getBoundingClientRect();
            return { scroll: document.documentElement.scrollWidth, inner: innerWidth,
                     canvasRight: canvas.right, canvasWidth: canvas.width };
        })()`);
        assert.ok(box.scroll <= box.inner, `${lang}: ${JSON.stringify(box)}`);
        assert.ok(box.canvasRight <= 360 && box.canvasWidth > 300, `${lang}: ${JSON.stringify(box)}`);
        await tab.evaluate(`document.getElementById("language").click(); true`);
    }
    await tab.close();
});

test("the page is one ASCII file that fetches nothing, and its language follows the browser", async () => {
    const html = await readFile(maker, "latin1");
    assert.equal(html.match(/[^\x00-\x7f]/)?.[0], undefined);
    const tab = await open(makerUrl, false);
    await tab.evaluate(until("window.yolkaMaker.state().frames > 0", 30000));
    const fetched = tab.requests.filter((url) => url !== makerUrl && !/^(blob|data):/.test(url));
    assert.deepEqual(fetched, []);
    const english = await tab.evaluate(`document.querySelector('label[for="field-header"]').textContent`);
    await tab.evaluate(`document.getElementById("language").click(); true`);
    const russian = await tab.evaluate(`document.querySelector('label[for="field-header"]').textContent`);
    assert.match(english + russian, /Lettering over the tree/);
    assert.match(english + russian, /Надпись над ёлкой/);
    await tab.close();
});

test("where a worker cannot start, the page makes the card on its own thread", async () => {
    const tab = await newTab();
    await tab.send("Page.addScriptToEvaluateOnNewDocument", { source: "delete window.Worker;" });
    await tab.goto(makerUrl);
    await tab.evaluate(until("window.yolkaMaker.state().frames > 0", 30000));
    assert.deepEqual(await tab.evaluate(`window.yolkaMaker.setDescription("year = 2031\\nheader = Hello!\\n", {})`), []);
    const errors = await tab.evaluate(`window.yolkaMaker.setDescription("year = 31\\n", {})`);
    assert.deepEqual(errors.map((e) => [e.field, e.line, e.message]), [["year", 1, 'year: "31" is not four digits']]);
    assert.deepEqual(uncaught(tab), []);
    await tab.close();
});

test("the empty form shows the greeting's own card, and a click on it plays the card's song as yolka-render renders it", async () => {
    const tab = await open(makerUrl);
    await tab.evaluate(until("window.testClock.ready && window.yolkaMaker.state().frames > 0", 30000));
    await assertFrame(tab, "window.yolkaMaker", bin, 200, "the built-in card");
    await tab.evaluate(until("!window.yolkaMaker.state().busy", 30000));
    assert.equal((await tab.evaluate("window.yolkaMaker.state()")).audioFrames, 0, "no music before a gesture");
    await clickOn(tab, "#screen");
    await tab.evaluate(until("window.yolkaMaker.state().audioHash !== null", 30000));
    const state = await tab.evaluate("window.yolkaMaker.state()");
    assert.equal(state.sampleRate, 44100);
    assert.equal(state.audioHash, await renderedHash(join(bin, "summer.xm"), 2));
    assert.deepEqual(uncaught(tab), []);
    await tab.close();
});

test("a browser set to Russian gets the page in Russian", async () => {
    const tab = await newTab();
    await tab.send("Page.addScriptToEvaluateOnNewDocument", {
        source: 'Object.defineProperty(navigator, "language", { get: () => "ru-RU" });',
    });
    await tab.goto(makerUrl);
    await tab.evaluate(until("window.yolkaMaker.state().frames > 0", 30000));
    assert.equal(await tab.evaluate("document.documentElement.lang"), "ru");
    assert.match(await tab.evaluate(`document.querySelector('label[for="field-wish"]').textContent`), /^Строка пожелания/);
    assert.equal(await tab.evaluate(`document.getElementById("downloadCard").textContent`), "Скачать открытку");
    assert.equal(await tab.evaluate(`document.getElementById("language").textContent`), "English");
    await tab.close();
});

test("a song dropped on the song's box becomes the card's song", async () => {
    const song = await readFile(join(root, "tests", "data", "heroes05.xm"));
    const tab = await open(makerUrl, false);
    await tab.evaluate(until("window.yolkaMaker.state().frames > 0", 30000));
    await tab.evaluate(`(() => {
        const data = new DataTransfer();
        data.items.add(new File([new Uint8Array(${JSON.stringify([...song])})], "heroes05.xm"));
        document.getElementById("drop").dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
        return true;
    })()`);
    await tab.evaluate(until(`document.getElementById("songName").textContent === "heroes05.xm"`));
    await tab.evaluate(settled);
    const page = await tab.evaluate("window.yolkaMaker.cardHtml().then((b) => new TextDecoder().decode(b))");
    assert.ok(dataFiles(page)["summer.xm"].equals(song));
    await tab.close();
});

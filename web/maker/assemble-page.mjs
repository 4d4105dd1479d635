// Puts the card maker page together as one file, with everything it needs inside it:
// node assemble-page.mjs OUT.html CARD.html GREETING.js GREETING.wasm YOLKA.mjs YOLKA.wasm
//                   GENERATOR.mjs GENERATOR.wasm DATA-DIR LICENCES-DIR [WINDOWS.zip]
// CARD.html is the greeting's page (web/card): the maker keeps it as a template, its three data
// elements left open for a card's files and its two code elements pointing at the maker's own
// copies of the same code, so a card page costs the maker only its markup and scripts.
// The generator (the card library, card/, compiled to WebAssembly, with the greeting's own text and song)
// runs in a worker the page makes from its script.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, truncateSync } from "node:fs";
import { readFile, readdir, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { basename, dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const [out, cardPage, glue, greetingWasm, module, playerWasm, generatorGlue, generatorWasm, data, licences,
    windowsZip] = process.argv.slice(2);
if (!licences) throw new Error("usage: assemble.mjs OUT CARD.html GREETING.js GREETING.wasm YOLKA.mjs " +
    "YOLKA.wasm GENERATOR.mjs GENERATOR.wasm DATA-DIR LICENCES-DIR [WINDOWS.zip]");
const here = dirname(fileURLToPath(import.meta.url));

function scriptText(text, what) {
    if (/<\/script/i.test(text) || /<!--/.test(text)) throw new Error(`${what} cannot sit in a script element`);
    return text.trim();
}

const base64 = async (path) => (await readFile(path)).toString("base64");
const element = (attribute, value, content) =>
    `<script type="application/octet-stream" ${attribute}="${value}">${content}</script>`;
const script = (text, type = "") => `<script${type && ` type="${type}"`}>\n${text}\n</script>`;

// The card page as a list of its text and the places where the maker puts a card's files
// ({file}) or its own copy of a piece of code ({code}).
const card = await readFile(cardPage, "utf8");
const codes = { greeting: await base64(greetingWasm), player: await base64(playerWasm) };
const template = [];
let copied = 0;
for (const match of card.matchAll(/<script type="application\/octet-stream" data-yolka-(file|code)="([^"]+)">([^<]*)<\/script>/g)) {
    const [whole, kind, name, content] = match;
    const start = match.index + whole.indexOf(">") + 1;
    template.push(card.slice(copied, start));
    if (kind === "file") {
        template.push({ file: name });
    } else {
        if (codes[name] !== content.trim()) throw new Error(`${cardPage}: its ${name} code is not ${name}'s wasm`);
        template.push({ code: name });
    }
    copied = start + content.length;
}
template.push(card.slice(copied));
if (template.filter((part) => part.file).length !== 3 || template.filter((part) => part.code).length !== 2) {
    throw new Error(`${cardPage} lacks the greeting page's three data and two code elements`);
}
const templateJson = JSON.stringify(template).replace(/</g, "\\u003c").replace(/[^\x00-\x7f]/gu,
    (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, "0")}`);

const makerScript = `(() => {\n${scriptText(await readFile(join(here, "page.js"), "utf8"), "page.js")}\n})();`;
const handOver = 'document.dispatchEvent(new CustomEvent("yolka-player", { detail: { init, loadSong, YolkaNode } }));';

// The Windows greeting rides inside the page only while the page keeps to its 4 MB; every card
// replaces the zip's data files, so they ride empty.
const budget = 4 * 1024 * 1024;
function windowsTemplate(zip) {
    const work = mkdtempSync(join(tmpdir(), "yolka-maker-"));
    try {
        execFileSync("unzip", ["-q", zip, "-d", join(work, "in")]);
        const [folder, ...others] = execFileSync("ls", [join(work, "in")], { encoding: "utf8" }).trim().split("\n");
        if (others.length > 0) throw new Error(`${zip} does not unpack to one folder`);
        for (const name of ["demo2.dat", "ReadMe.txt", "summer.xm"]) truncateSync(join(work, "in", folder, name), 0);
        execFileSync("zip", ["-qr", "-X", join(work, "out.zip"), folder], { cwd: join(work, "in") });
        return execFileSync("base64", ["-w0", join(work, "out.zip")], { encoding: "utf8", maxBuffer: 1 << 28 });
    } finally {
        rmSync(work, { recursive: true, force: true });
    }
}
const windows = windowsZip ? windowsTemplate(windowsZip) : null;

// The generator's module as a classic script for a worker made from a Blob (where a module's
// address could not resolve the wasm's; the page hands the wasm's bytes in): its exports become the
// worker's own names.
function classicScript(module) {
    const text = module.replace(/^export (async function|function|const|let) /gm, "$1 ")
        .replace(/import\.meta\.url/g, '"https://yolka.invalid/"');
    if (/^\s*(import|export)\b/m.test(text)) throw new Error(`${generatorGlue}: imports or exports left`);
    return text;
}

const parts = [
    element("data-maker-code", "greeting", codes.greeting),
    element("data-maker-code", "player", codes.player),
    element("data-maker-code", "generator", await base64(generatorWasm)),
    element("data-maker-code", "generator-glue", Buffer.from(classicScript(await readFile(generatorGlue, "utf8"))).toString("base64")),
    "<!--windows-->",
    // The greeting's own pictures and text: the empty form's card, drawn at once while the
    // generator starts (which then makes the same bytes).
    element("data-maker-file", "demo2.dat", await base64(join(data, "demo2.dat"))),
    element("data-maker-file", "ReadMe.txt", await base64(join(data, "ReadMe.txt"))),
    element("data-maker-page", "card", templateJson),
    script(scriptText(await readFile(glue, "utf8"), "the greeting's glue")),
    script(makerScript),
    script(`${scriptText(await readFile(module, "utf8"), "yolka.mjs")}\n\n${handOver}`, "module"),
];

const escapeHtml = (text) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
const licenceTexts = [];
for (const name of (await readdir(licences)).filter((n) => n.endsWith(".txt")).sort()) {
    licenceTexts.push(`<h3>${escapeHtml(basename(name, ".txt"))}</h3>\n<pre>${escapeHtml(await readFile(join(licences, name), "utf8"))}</pre>`);
}
licenceTexts.push(`<h3>Yolka (MIT)</h3>\n<pre>${escapeHtml(await readFile(join(here, "..", "..", "LICENSE"), "utf8"))}</pre>`);

const page = await readFile(join(here, "page.html"), "utf8");
for (const place of ["<!--maker-->", "<!--licences-->"]) {
    if (!page.includes(place)) throw new Error(`page.html lacks its ${place} place`);
}
// All in ASCII, as the card page, for the same reason: one other character and the browser reads
// the whole page as 16-bit text.
const escapes = (text) => text.replace(/[^\x00-\x7f]/gu, (c) => [...Array(c.length).keys()]
    .map((i) => `\\u${c.charCodeAt(i).toString(16).padStart(4, "0")}`).join(""));
const references = (text) => text.replace(/[^\x00-\x7f]/gu, (c) => `&#x${c.codePointAt(0).toString(16)};`);
const ascii = (html) => html.split(/(<script[^>]*>[\s\S]*?<\/script>)/)
    .map((part, i) => (i % 2 ? escapes(part) : references(part))).join("");

const assembled = ascii(page.replace("<!--licences-->", () => licenceTexts.join("\n"))
    .replace("<!--maker-->", () => parts.join("\n")));
const withWindows = windows === null ? null : assembled.replace("<!--windows-->", () => element("data-maker-code", "windows", windows));
if (withWindows !== null && withWindows.length <= budget) {
    await writeFile(out, withWindows);
} else {
    if (withWindows !== null) console.log(`yolka-maker.html: without the Windows greeting (${withWindows.length} bytes with it)`);
    await writeFile(out, assembled.replace("<!--windows-->", ""));
}

// Puts the greeting's page together as one file, with everything it needs inside it:
// node assemble.mjs OUT.html GREETING.js GREETING.wasm YOLKA.mjs YOLKA.wasm DATA-DIR
// The card's three data files go into three script elements of their own, one base64 line each
// (data-yolka-file="NAME"), which a card maker may swap for another card's files.
// The order is the start-up's: the drawing code, the pictures and the text, then the card's script,
// which draws the first frame while the parser reads on; the song and the player follow it.
import { readFile, writeFile } from "node:fs/promises";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const [out, glue, greetingWasm, module, playerWasm, data] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));

// Script text must not close its element early.
function scriptText(text, what) {
    if (/<\/script/i.test(text) || /<!--/.test(text)) throw new Error(`${what} cannot sit in a script element`);
    return text.trim();
}

const base64 = async (path) => (await readFile(path)).toString("base64");
const element = (attribute, value, content) =>
    `<script type="application/octet-stream" ${attribute}="${value}">${content}</script>`;
const cardFile = async (name) => element("data-yolka-file", name, await base64(join(data, name)));
const script = (text, type = "") => `<script${type && ` type="${type}"`}>\n${text}\n</script>`;

// card.js keeps its names to itself: it runs inside a function of its own.
const cardScript = `(() => {\n${scriptText(await readFile(join(here, "card.js"), "utf8"), "card.js")}\n})();`;
// The module hands the player to the card's script.
const handOver = 'document.dispatchEvent(new CustomEvent("yolka-player", { detail: { init, YolkaNode } }));';

const card = [
    element("data-yolka-code", "greeting", await base64(greetingWasm)),
    await cardFile("demo2.dat"),
    await cardFile("ReadMe.txt"),
    script(scriptText(await readFile(glue, "utf8"), "the greeting's glue")),
    script(cardScript),
];
const player = [
    await cardFile("summer.xm"),
    element("data-yolka-code", "player", await base64(playerWasm)),
    script(`${scriptText(await readFile(module, "utf8"), "yolka.mjs")}\n\n${handOver}`, "module"),
];

const template = await readFile(join(here, "card.html"), "utf8");
if (!template.includes("<!--card-->") || !template.includes("<!--player-->")) {
    throw new Error("card.html lacks its <!--card--> and <!--player--> places");
}
// All in ASCII: one other character anywhere made the browser decode and parse the whole page as
// 16-bit text, which took three to four times as long over the base64 before the first frame.
// Scripts get escapes, markup character references: the same text once parsed.
const escapes = (text) => text.replace(/[^\x00-\x7f]/gu, (c) => [...Array(c.length).keys()]
    .map((i) => `\\u${c.charCodeAt(i).toString(16).padStart(4, "0")}`).join(""));
const references = (text) => text.replace(/[^\x00-\x7f]/gu, (c) => `&#x${c.codePointAt(0).toString(16)};`);
const ascii = (html) => html.split(/(<script[^>]*>[\s\S]*?<\/script>)/)
    .map((part, i) => (i % 2 ? escapes(part) : references(part))).join("");

const page = ascii(template.replace("<!--card-->", () => card.join("\n"))
    .replace("<!--player-->", () => player.join("\n")));
await writeFile(out, page);

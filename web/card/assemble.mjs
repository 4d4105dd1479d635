// Puts the greeting's page together as one file, with everything it needs inside it:
// node assemble.mjs OUT.html GREETING.js GREETING.wasm YOLKA.mjs YOLKA.wasm DATA-DIR
// The card's three data files go into three script elements of their own, one base64 line each
// (data-yolka-file="NAME"), which a card maker may swap for another card's files.
import { readFile, writeFile } from "node:fs/promises";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const [out, glue, greetingWasm, module, playerWasm, data] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const cardFiles = ["demo2.dat", "ReadMe.txt", "summer.xm"];

// Script text must not close its element early.
function scriptText(text, what) {
    if (/<\/script/i.test(text) || /<!--/.test(text)) throw new Error(`${what} cannot sit in a script element`);
    return text.trim();
}

const base64 = async (path) => (await readFile(path)).toString("base64");
const element = (attribute, value, content) =>
    `<script type="application/octet-stream" ${attribute}="${value}">${content}</script>`;

const dataElements = [];
for (const name of cardFiles) dataElements.push(element("data-yolka-file", name, await base64(join(data, name))));
const codeElements = [
    element("data-yolka-code", "greeting", await base64(greetingWasm)),
    element("data-yolka-code", "player", await base64(playerWasm)),
    `<script>\n${scriptText(await readFile(glue, "utf8"), "the greeting's glue")}\n</script>`,
    `<script type="module">\n${scriptText(await readFile(module, "utf8"), "yolka.mjs")}\n\n` +
        `${scriptText(await readFile(join(here, "card.js"), "utf8"), "card.js")}\n</script>`,
];

const template = await readFile(join(here, "card.html"), "utf8");
if (!template.includes("<!--data-->") || !template.includes("<!--code-->")) {
    throw new Error("card.html lacks its <!--data--> and <!--code--> places");
}
const page = template.replace("<!--data-->", () => dataElements.join("\n"))
    .replace("<!--code-->", () => codeElements.join("\n"));
await writeFile(out, page);

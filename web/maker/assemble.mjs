// Puts yolka-maker-core.mjs together from emscripten's glue and maker.js, and copies the wasm
// beside it: node assemble.mjs GLUE.js CORE.wasm OUT-DIR
import { copyFile, readFile, writeFile } from "node:fs/promises";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const [glue, wasm, out] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));

// The glue is made for a JavaScript shell and looks for that shell's globals and for CommonJS
// and AMD loaders at its end; local names hide them.
const core = `function makerCore() {
    const print = undefined, printErr = undefined, read = undefined, readbuffer = undefined,
        quit = undefined, scriptArgs = undefined, exports = undefined, module = undefined,
        define = undefined;
${(await readFile(glue, "utf8")).trim()}
    return createYolkaMakerCore;
}
`;
const text =
    "// The Yolka card generator (yolka-card's) in WebAssembly. MIT licence; the fonts inside\n" +
    "// yolka-maker-core.wasm keep their own (licenses/ beside this file).\n" +
    core + "\n" + (await readFile(join(here, "maker.js"), "utf8"));
await writeFile(join(out, "yolka-maker-core.mjs"), text);
await copyFile(wasm, join(out, "yolka-maker-core.wasm"));

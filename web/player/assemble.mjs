// Puts yolka.mjs together from emscripten's glue and the module's parts, and lays out the npm
// package beside it: node assemble.mjs GLUE.js CORE.wasm OUT-DIR VERSION
import { copyFile, mkdir, readFile, writeFile } from "node:fs/promises";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const [glue, wasm, out, version] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, "..", "..");
const part = (name) => readFile(join(here, name), "utf8");

// The glue is made for a JavaScript shell ("-sENVIRONMENT=shell") and looks for that shell's
// globals, and at its end for CommonJS and AMD loaders. None of them is ours: on a page `print` is
// the print dialog, and a bundler's `module` is not the caller's. Local names hide them all.
const core = `function yolkaCore() {
    const print = undefined, printErr = undefined, read = undefined, readbuffer = undefined,
        quit = undefined, scriptArgs = undefined, exports = undefined, module = undefined,
        define = undefined;
${(await readFile(glue, "utf8")).trim()}
    return createYolkaCore;
}
`;

const text = [
    `// yolka ${version}: an XM (FastTracker 2) module player in WebAssembly, for pages and Node.\n` +
        "// MIT licence. Made by the web build from the library's sources and web/player/.\n",
    core,
    await part("library.js"),
    await part("processor.js"),
    await part("module.js"),
].join("\n");

const license = await readFile(join(root, "LICENSE"), "utf8");
// The package's README is the project README's section on it.
const projectReadme = await readFile(join(root, "README.md"), "utf8");
const section = projectReadme.match(
    /^## Using the library from JavaScript\n([\s\S]*?)^<!-- The npm package's README is this section up to here. -->$/m);
if (section === null) throw new Error("README.md has no section for the npm package");
const readme = `# yolka\n${section[1].trimEnd()}\n\nMIT licence (LICENSE).\n`;
const types = await part("yolka.d.ts");
const manifest = {
    name: "yolka",
    version,
    description: "An XM (FastTracker 2) module player: WebAssembly for Node and an AudioWorklet player for pages",
    license: "MIT",
    type: "module",
    exports: { ".": { types: "./yolka.d.ts", default: "./yolka.mjs" }, "./yolka.wasm": "./yolka.wasm" },
    types: "./yolka.d.ts",
    files: ["yolka.mjs", "yolka.wasm", "yolka.d.ts"],
    engines: { node: ">=20" },
    keywords: ["xm", "fasttracker", "module", "tracker", "audio", "audioworklet", "webassembly"],
};

await mkdir(join(out, "npm"), { recursive: true });
for (const dir of [out, join(out, "npm")]) {
    await writeFile(join(dir, "yolka.mjs"), text);
    await writeFile(join(dir, "yolka.d.ts"), types);
    await copyFile(wasm, join(dir, "yolka.wasm"));
}
await writeFile(join(out, "npm", "package.json"), JSON.stringify(manifest, null, 2) + "\n");
await writeFile(join(out, "npm", "README.md"), readme);
await writeFile(join(out, "npm", "LICENSE"), license);

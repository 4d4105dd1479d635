// The card generator in WebAssembly: the same code as yolka-card, so the same description gives
// the same three data files.
//
//   import { loadMaker } from "./yolka-maker-core.mjs";
//   const maker = await loadMaker();            // or loadMaker({ wasmBinary }) with the bytes
//   const { errors, files } = maker.makeCard(iniText, { "english.txt": bytes, ... });
//
// With { packed: false }, demo2.dat comes unpacked, which the greeting loads to the same pictures
// sooner; maker.packDatafile(it) gives the packed one, byte for byte the file a packed make gives.
//
// errors: [{field, file, line, column, message, text}], empty when the card is made; field is the
// key ("" for a fault of no one field), file the description ("card.ini") or the text file the
// line and column are in (0: none), message the fault as yolka-card words it after the place,
// text the whole line yolka-card prints. files: {"demo2.dat", "ReadMe.txt", "summer.xm"} as
// Uint8Arrays, empty while an error stands. Paths in the description are looked up in the files
// object as they are written there.

const coreUrl = new URL("./yolka-maker-core.wasm", import.meta.url);

async function wasmBytes() {
    if (typeof process === "object" && process.versions && process.versions.node) {
        const { readFile } = await import("node:fs/promises");
        return readFile(coreUrl);
    }
    const response = await fetch(coreUrl);
    if (!response.ok) throw new Error(`cannot fetch ${coreUrl}: ${response.status}`);
    return new Uint8Array(await response.arrayBuffer());
}

export const makerFiles = ["demo2.dat", "ReadMe.txt", "summer.xm"];

export async function loadMaker({ wasmBinary } = {}) {
    const core = await makerCore()({ wasmBinary: wasmBinary ?? (await wasmBytes()) });
    const utf8 = new TextEncoder();

    // Copies bytes into the module's memory; the caller frees the pointer.
    const copyIn = (bytes) => {
        const pointer = core._malloc(Math.max(bytes.length, 1));
        core.HEAPU8.set(bytes, pointer);
        return pointer;
    };
    const withString = (text, use) => {
        const bytes = utf8.encode(text + "\0");
        const pointer = copyIn(bytes);
        try {
            return use(pointer, bytes.length - 1);
        } finally {
            core._free(pointer);
        }
    };

    function makeCard(iniText, files = {}, { packed = true } = {}) {
        core._maker_clear();
        for (const [path, bytes] of Object.entries(files)) {
            const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
            const pointer = copyIn(data);
            try {
                withString(path, (name) => core._maker_add_file(name, pointer, data.length));
            } finally {
                core._free(pointer);
            }
        }
        withString(String(iniText), (text, length) => core._maker_make(text, length, packed ? 1 : 0));
        const errors = JSON.parse(core.UTF8ToString(core._maker_problems()));
        const made = {};
        if (errors.length === 0) {
            const size = core._malloc(4);
            try {
                for (const name of makerFiles) {
                    const pointer = withString(name, (n) => core._maker_file(n, size));
                    const length = core.HEAPU32[size >> 2];
                    made[name] = core.HEAPU8.slice(pointer, pointer + length);
                }
            } finally {
                core._free(size);
            }
        }
        core._maker_clear();
        return { errors, files: made };
    }

    function packDatafile(unpacked) {
        const pointer = copyIn(unpacked);
        const size = core._malloc(4);
        try {
            const packed = core._maker_pack(pointer, unpacked.length, size);
            return core.HEAPU8.slice(packed, packed + core.HEAPU32[size >> 2]);
        } finally {
            core._free(size);
            core._free(pointer);
        }
    }

    return { makeCard, packDatafile };
}

let shared = null;

// One maker for the page, loaded on first use.
export async function makeCard(iniText, files) {
    shared ??= loadMaker();
    return (await shared).makeCard(iniText, files);
}

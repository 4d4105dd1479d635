// The module's own part: finding the wasm, loading songs, and YolkaNode, the AudioWorkletNode whose
// processor plays a song in the audio thread. yolkaCore, yolkaLibrary and yolkaProcessor come
// before it in the assembled yolka.mjs.

const library = yolkaLibrary(yolkaCore());
const { describe, integer, number, songBytes, rulesNumber } = library.checks;

export const { Player, YolkaError } = library;

// The processor's script: the core's glue, the library and the processor in one piece of text
// that needs nothing fetched (a page may hand it to addModule through a Blob URL).
export const processorSource =
    `(${yolkaProcessor})((${yolkaLibrary})((${yolkaCore})()));\n`;

const inNode = typeof process === "object" && typeof process.versions?.node === "string";

// Starts the core; the first call's options count. Without options the wasm is yolka.wasm beside
// this file, read from the disk in Node and fetched on a page.
export function init(options = {}) {
    if (options === null || typeof options !== "object") {
        throw new TypeError(`init's options must be an object, not ${describe(options)}`);
    }
    return library.start(async () => {
        if (options.wasmBinary !== undefined) return options.wasmBinary;
        const url = new URL(options.wasmUrl ?? "./yolka.wasm", import.meta.url);
        if (inNode && url.protocol === "file:") {
            const { readFile } = await import(/* webpackIgnore: true */ "node:fs/promises");
            return readFile(url);
        }
        const response = await fetch(url);
        if (!response.ok) throw new Error(`cannot fetch ${url}: ${response.status} ${response.statusText}`);
        return response.arrayBuffer();
    });
}

export async function loadSong(bytes, options) {
    await init();
    return library.load(bytes, options);
}

// The processor's script is added once to each audio context, from a Blob URL; a page without an
// origin of its own (file://, a sandboxed frame) may not load a worklet from a blob: then a data:
// URL does.
const worklets = new WeakMap();
let blobUrl = null;

async function addModule(context, url) {
    if (url !== undefined) return context.audioWorklet.addModule(url);
    blobUrl ??= URL.createObjectURL(new Blob([processorSource], { type: "text/javascript" }));
    try {
        await context.audioWorklet.addModule(blobUrl);
    } catch {
        await context.audioWorklet.addModule(
            `data:text/javascript;charset=utf-8,${encodeURIComponent(processorSource)}`);
    }
}

function addProcessor(context, url) {
    let added = worklets.get(context);
    if (added === undefined) {
        added = addModule(context, url);
        added.catch(() => worklets.delete(context));
        worklets.set(context, added);
    }
    return added;
}

function rebuilt(error) {
    if (error.status !== undefined) return new YolkaError(error.status, error.message);
    return error.name === "TypeError" ? new TypeError(error.message) : new Error(error.message);
}

// The node class needs AudioWorkletNode, which Node lacks: made on first use.
let NodeClass = null;

function nodeClass() {
    NodeClass ??= class YolkaNode extends AudioWorkletNode {
        #info = null;
        #position = null;
        #levels = null;
        #muted = [];
        #digest = null;
        #paused = true;
        #freed = false;
        #requests = new Map();
        #nextRequest = 1;
        #started;

        constructor(context, setup, started) {
            super(context, "yolka-player", {
                numberOfInputs: 0,
                numberOfOutputs: 1,
                outputChannelCount: [2],
                processorOptions: setup,
            });
            this.#started = started;
            this.port.onmessage = (event) => this.#receive(event.data);
            this.addEventListener("processorerror", () =>
                this.#stop(new Error("the player's processor failed")));
        }

        #receive(message) {
            switch (message.type) {
                case "ready":
                    this.#info = message.info;
                    this.#position = message.position;
                    this.#levels = new Float32Array(message.info.channels);
                    this.#muted = new Array(message.info.channels).fill(false);
                    this.#started.resolve(this);
                    break;
                case "error":
                    this.#stop(rebuilt(message));
                    break;
                case "position":
                    this.#moved(message.position, message.levels);
                    break;
                case "reply": {
                    const request = this.#requests.get(message.id);
                    this.#requests.delete(message.id);
                    if (message.error !== undefined) {
                        request?.reject(rebuilt(message.error));
                        break;
                    }
                    request?.resolve(message);
                    this.#moved(message.position, null);
                    break;
                }
                case "digest":
                    this.#digest = { frames: message.frames, hash: message.hash.toString(16).padStart(8, "0") };
                    break;
                case "ended":
                    this.#paused = true;
                    this.dispatchEvent(new Event("ended"));
                    break;
                case "failed":
                    this.#stop(new Error(message.message));
                    break;
            }
        }

        #moved(position, levels) {
            this.#position = position;
            if (levels !== null) this.#levels = levels;
            this.dispatchEvent(new CustomEvent("position", { detail: position }));
        }

        // The processor is gone: what waits on it is told why.
        #stop(error) {
            this.#freed = true;
            this.#paused = true;
            this.#started.reject(error);
            for (const request of this.#requests.values()) request.reject(error);
            this.#requests.clear();
            if (this.#info !== null) this.dispatchEvent(new ErrorEvent("error", { error, message: error.message }));
        }

        #live() {
            if (this.#freed) throw new Error("the player has been freed");
        }

        #ask(command) {
            this.#live();
            const id = this.#nextRequest++;
            return new Promise((resolve, reject) => {
                this.#requests.set(id, { resolve, reject });
                this.port.postMessage({ ...command, id });
            });
        }

        get info() {
            return structuredClone(this.#info);
        }

        get position() {
            return { ...this.#position };
        }

        get digest() {
            return this.#digest === null ? null : { ...this.#digest };
        }

        get paused() {
            return this.#paused;
        }

        channelLevels() {
            return this.#levels.slice();
        }

        channelMuted(channel) {
            return this.#muted[integer("channel", channel)] === true;
        }

        play() {
            this.#live();
            this.#paused = false;
            this.port.postMessage({ type: "play" });
        }

        pause() {
            this.#live();
            this.#paused = true;
            this.port.postMessage({ type: "pause" });
        }

        async seekMs(ms) {
            return (await this.#ask({ type: "seekMs", ms: number("seekMs's time", ms) })).position;
        }

        async seekOrderRow(order, row) {
            const command = { type: "seekOrderRow", order: integer("order", order), row: integer("row", row) };
            return (await this.#ask(command)).position;
        }

        async setGain(gain) {
            await this.#ask({ type: "gain", gain: number("gain", gain) });
        }

        async setStereoSeparation(percent) {
            await this.#ask({ type: "separation", percent: integer("stereoSeparation", percent) });
        }

        async setRepeatCount(count) {
            const reply = await this.#ask({ type: "repeatCount", count: integer("repeatCount", count) });
            this.#info = reply.info;
        }

        async setChannelMute(channel, muted) {
            if (typeof muted !== "boolean") {
                throw new TypeError(`setChannelMute's muted must be true or false, not ${describe(muted)}`);
            }
            await this.#ask({ type: "mute", channel: integer("channel", channel), muted });
            this.#muted[channel] = muted;
        }

        // Ends the processor and releases its player; the node plays silence from then on.
        free() {
            if (this.#freed) return;
            this.port.postMessage({ type: "free" });
            this.#stop(new Error("the player has been freed"));
        }
    };
    return NodeClass;
}

export class YolkaNode {
    constructor() {
        throw new TypeError("YolkaNode.create(context, song, options) makes YolkaNodes");
    }

    static [Symbol.hasInstance](value) {
        return NodeClass !== null && value instanceof NodeClass;
    }

    static async create(context, bytes, options = {}) {
        if (typeof context?.audioWorklet?.addModule !== "function" ||
            typeof globalThis.AudioWorkletNode !== "function") {
            throw new TypeError(`YolkaNode.create needs an audio context with an audioWorklet, not ${describe(context)}`);
        }
        // A copy: the processor gets the bytes, and the caller's buffer stays the caller's.
        const song = songBytes(bytes).slice();
        if (options === null || typeof options !== "object") {
            throw new TypeError(`the options must be an object, not ${describe(options)}`);
        }
        const setup = {
            song,
            repeatCount: options.repeatCount === undefined ? 0 : integer("repeatCount", options.repeatCount),
            gain: options.gain === undefined ? undefined : number("gain", options.gain),
            stereoSeparation: options.stereoSeparation === undefined
                ? undefined : integer("stereoSeparation", options.stereoSeparation),
            rules: options.rules === undefined || rulesNumber(options.rules) === 0 ? undefined : options.rules,
            autoplay: options.autoplay === true,
            digestFrames: options.digestFrames === undefined ? 0 : integer("digestFrames", options.digestFrames),
        };
        await init();
        setup.wasm = library.wasm();
        await addProcessor(context, options.processorUrl);
        const Node = nodeClass();
        return new Promise((resolve, reject) => {
            new Node(context, setup, { resolve, reject });
        });
    }
}

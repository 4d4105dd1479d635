// The player over the library's WebAssembly core: one core per JavaScript realm (a page, Node, the
// audio thread), shared by every player in it. This function must use nothing from outside
// itself: the AudioWorklet processor runs it again from its source text.
function yolkaLibrary(createYolkaCore) {
    "use strict";

    const statuses = ["ok", "open", "read", "format", "memory", "argument", "unreadable"];
    const int32 = { min: -2147483648, max: 2147483647 };
    // Frames a render call hands the core at a time: 32 KB of float samples.
    const chunkFrames = 4096;
    // Records the core fills in (information, position, a pattern row, levels), one at a time.
    const recordBytes = 256;

    let core = null;
    let records = 0;
    let wasmBytes = null;
    let starting = null;

    class YolkaError extends Error {
        constructor(status, message) {
            super(message);
            this.name = "YolkaError";
            this.status = status;
        }
    }

    // Compiles and starts the core once; `bytes` gives the wasm when first needed. A failed start
    // may be tried again.
    function start(bytes) {
        if (starting === null) {
            starting = (async () => {
                const binary = await bytes();
                if (!(binary instanceof ArrayBuffer) && !ArrayBuffer.isView(binary)) {
                    throw new TypeError(
                        `wasmBinary must be an ArrayBuffer or a Uint8Array, not ${describe(binary)}`);
                }
                const copy = new Uint8Array(binary instanceof ArrayBuffer
                    ? binary.slice(0)
                    : binary.buffer.slice(binary.byteOffset, binary.byteOffset + binary.byteLength));
                const module = await WebAssembly.compile(copy);
                const started = await createYolkaCore({
                    instantiateWasm(imports, receive) {
                        WebAssembly.instantiate(module, imports).then((instance) =>
                            receive(instance, module));
                        return {};
                    },
                });
                const area = started._malloc(recordBytes);
                if (area === 0) throw new YolkaError("memory", "out of memory");
                records = area;
                wasmBytes = copy;
                core = started;
            })();
            starting.catch(() => {
                starting = null;
            });
        }
        return starting;
    }

    function ready() {
        if (core === null) throw new Error("the player's core has not been started: await init() first");
        return core;
    }

    function describe(value) {
        if (value === null) return "null";
        if (typeof value === "object") {
            return value[Symbol.toStringTag] ?? value.constructor?.name ?? "an object";
        }
        return typeof value === "string" ? "a string" : String(value);
    }

    function isArray(value, tag) {
        return ArrayBuffer.isView(value) && value[Symbol.toStringTag] === tag;
    }

    function integer(name, value) {
        if (typeof value !== "number" || !Number.isInteger(value)) {
            throw new TypeError(`${name} must be an integer, not ${describe(value)}`);
        }
        // Beyond a C int the library cannot even be asked; it would refuse the value anyway.
        if (value < int32.min || value > int32.max) fail(5);
        return value;
    }

    function number(name, value) {
        if (typeof value !== "number" || Number.isNaN(value)) {
            throw new TypeError(`${name} must be a number, not ${describe(value)}`);
        }
        return value;
    }

    function fail(status, message = text(ready()._yolka_status_text(status))) {
        throw new YolkaError(statuses[status] ?? "argument", message);
    }

    // A C string as the song stores it: one character per byte (old trackers wrote 8-bit code
    // pages, not UTF-8).
    function text(pointer) {
        const bytes = core.HEAPU8;
        let end = pointer;
        while (bytes[end] !== 0) ++end;
        let out = "";
        for (let at = pointer; at < end; at += 4096) {
            out += String.fromCharCode(...bytes.subarray(at, Math.min(end, at + 4096)));
        }
        return out;
    }

    function int64(at) {
        const words = core.HEAP32;
        return (words[at >> 2] >>> 0) + words[(at >> 2) + 1] * 4294967296;
    }

    const players = typeof FinalizationRegistry === "function"
        ? new FinalizationRegistry(({ handle, scratch }) => {
            core._yolka_free(handle);
            core._free(scratch);
        })
        : null;
    const constructing = Symbol("constructing");

    class Player {
        #handle;
        #scratch;
        #song;

        constructor(token, handle, scratch) {
            if (token !== constructing) throw new TypeError("players come from loadSong()");
            this.#handle = handle;
            this.#scratch = scratch;
            this.#song = null;
            players?.register(this, { handle, scratch }, this);
        }

        #live() {
            if (this.#handle === 0) throw new Error("the player has been freed");
            return this.#handle;
        }

        get info() {
            const handle = this.#live();
            core._yolka_get_song_info(handle, records);
            const words = core.HEAP32;
            const at = records >> 2;
            if (this.#song === null) {
                const instruments = [];
                for (let i = 0; i < words[at + 6]; ++i) {
                    const samples = [];
                    const count = core._yolka_instrument_sample_count(handle, i);
                    for (let j = 0; j < count; ++j) samples.push(text(core._yolka_sample_name(handle, i, j)));
                    instruments.push({ name: text(core._yolka_instrument_name(handle, i)), samples });
                }
                this.#song = {
                    title: text(words[at]),
                    format: text(core._yolka_song_format(handle)),
                    tracker: text(words[at + 1]),
                    warning: text(core._yolka_song_warning(handle)),
                    channels: words[at + 2],
                    orders: words[at + 3],
                    restartOrder: words[at + 4],
                    patterns: words[at + 5],
                    instruments,
                    samples: words[at + 7],
                    frequencyTable: words[at + 8] === 1 ? "linear" : "amiga",
                    initialSpeed: words[at + 9],
                    initialBpm: words[at + 10],
                    sampleRate: words[at + 16],
                };
            }
            const song = this.#song;
            const duration = int64(records + 56);
            return {
                ...song,
                instruments: song.instruments.map((i) => ({ name: i.name, samples: [...i.samples] })),
                passMs: int64(records + 48),
                durationMs: duration < 0 ? Infinity : duration,
            };
        }

        get position() {
            core._yolka_get_position(this.#live(), records);
            const words = core.HEAP32;
            const at = records >> 2;
            return {
                order: words[at],
                pattern: words[at + 1],
                row: words[at + 2],
                tick: words[at + 3],
                speed: words[at + 4],
                bpm: words[at + 5],
                timeMs: int64(records + 24),
                frame: int64(records + 32),
                pass: words[at + 10],
                ended: words[at + 11] !== 0,
            };
        }

        renderInt16(samples) {
            if (!isArray(samples, "Int16Array")) {
                throw new TypeError(`renderInt16 takes an Int16Array, not ${describe(samples)}`);
            }
            return this.#render(samples, core._yolka_render_s16, 1, "HEAP16");
        }

        renderFloat32(samples) {
            if (!isArray(samples, "Float32Array")) {
                throw new TypeError(`renderFloat32 takes a Float32Array, not ${describe(samples)}`);
            }
            return this.#render(samples, core._yolka_render_f32, 2, "HEAPF32");
        }

        #render(samples, render, shift, heap) {
            const handle = this.#live();
            const frames = Math.floor(samples.length / 2);
            let written = 0;
            while (written < frames) {
                const wanted = Math.min(chunkFrames, frames - written);
                const got = render(handle, this.#scratch, wanted);
                const from = this.#scratch >> shift;
                samples.set(core[heap].subarray(from, from + got * 2), written * 2);
                written += got;
                if (got < wanted) break;
            }
            return written;
        }

        seekMs(ms) {
            const handle = this.#live();
            number("seekMs's time", ms);
            // Past the ends the library clamps; Infinity means the end.
            const clamped = Math.min(Math.max(Math.floor(ms), -1), Number.MAX_SAFE_INTEGER);
            const status = core._yolka_seek_ms(handle, BigInt(clamped));
            if (status !== 0) fail(status);
        }

        seekOrderRow(order, row) {
            const handle = this.#live();
            const status = core._yolka_seek_order_row(handle, integer("order", order), integer("row", row));
            if (status !== 0) fail(status);
        }

        get repeatCount() {
            return core._yolka_repeat_count(this.#live());
        }

        set repeatCount(count) {
            const handle = this.#live();
            const status = core._yolka_set_repeat_count(handle, integer("repeatCount", count));
            if (status !== 0) fail(status);
        }

        get gain() {
            return core._yolka_gain(this.#live());
        }

        set gain(gain) {
            const handle = this.#live();
            const status = core._yolka_set_gain(handle, number("gain", gain));
            if (status !== 0) fail(status);
        }

        get stereoSeparation() {
            return core._yolka_stereo_separation(this.#live());
        }

        set stereoSeparation(percent) {
            const handle = this.#live();
            const status = core._yolka_set_stereo_separation(handle, integer("stereoSeparation", percent));
            if (status !== 0) fail(status);
        }

        // "tracker" (XM by FastTracker 2's rules) or "greeting" (XM by the greeting's); a change
        // puts the player back at the song's start.
        get rules() {
            return core._yolka_replay_rules(this.#live()) === 1 ? "greeting" : "tracker";
        }

        set rules(rules) {
            const handle = this.#live();
            const status = core._yolka_set_replay_rules(handle, rulesNumber(rules));
            if (status !== 0) fail(status);
        }

        setChannelMute(channel, muted) {
            const handle = this.#live();
            if (typeof muted !== "boolean") {
                throw new TypeError(`setChannelMute's muted must be true or false, not ${describe(muted)}`);
            }
            const status = core._yolka_set_channel_mute(handle, integer("channel", channel), muted ? 1 : 0);
            if (status !== 0) fail(status);
        }

        channelMuted(channel) {
            return core._yolka_channel_muted(this.#live(), integer("channel", channel)) !== 0;
        }

        patternRows(pattern) {
            return core._yolka_pattern_rows(this.#live(), integer("pattern", pattern));
        }

        patternRow(pattern, row) {
            const handle = this.#live();
            const channels = this.info.channels;
            const status = core._yolka_get_pattern_row(handle, integer("pattern", pattern),
                integer("row", row), records, channels);
            if (status !== 0) fail(status);
            const bytes = core.HEAPU8;
            const cells = [];
            for (let c = 0, at = records; c < channels; ++c, at += 5) {
                cells.push({
                    note: bytes[at],
                    instrument: bytes[at + 1],
                    volume: bytes[at + 2],
                    effect: bytes[at + 3],
                    parameter: bytes[at + 4],
                });
            }
            return cells;
        }

        channelLevels() {
            const handle = this.#live();
            const channels = this.#song?.channels ?? this.info.channels;
            core._yolka_get_channel_levels(handle, records, channels);
            return core.HEAPF32.slice(records >> 2, (records >> 2) + channels);
        }

        free() {
            if (this.#handle === 0) return;
            players?.unregister(this);
            core._yolka_free(this.#handle);
            core._free(this.#scratch);
            this.#handle = 0;
            this.#scratch = 0;
        }
    }

    // The bytes of a song handed in as an ArrayBuffer or a view of one (Node's Buffer too).
    function songBytes(bytes) {
        if (ArrayBuffer.isView(bytes)) return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
        if (bytes instanceof ArrayBuffer || describe(bytes) === "SharedArrayBuffer") return new Uint8Array(bytes);
        throw new TypeError(`the song must be an ArrayBuffer or a Uint8Array, not ${describe(bytes)}`);
    }

    function rulesNumber(rules) {
        if (rules === "tracker") return 0;
        if (rules === "greeting") return 1;
        throw new TypeError(`rules must be "tracker" or "greeting", not ${describe(rules)}`);
    }

    // Loads a song into a new player; the core must have been started.
    function load(bytes, options) {
        const c = ready();
        const view = songBytes(bytes);
        if (options !== undefined && (options === null || typeof options !== "object")) {
            throw new TypeError(`the options must be an object, not ${describe(options)}`);
        }
        const rate = options?.sampleRate === undefined ? 0 : integer("sampleRate", options.sampleRate);
        const repeats = options?.repeatCount === undefined ? 0 : integer("repeatCount", options.repeatCount);
        const rules = options?.rules === undefined ? 0 : rulesNumber(options.rules);
        const data = c._malloc(Math.max(view.length, 1));
        if (data === 0) fail(4);
        c.HEAPU8.set(view, data);
        const words = c.HEAP32;
        words[records >> 2] = rate;
        words[(records >> 2) + 1] = repeats;
        words[(records >> 2) + 2] = 0;
        const handle = c._yolka_load_memory(data, view.length, records, records + 8);
        c._free(data);
        const status = c.HEAP32[(records >> 2) + 2];
        // The load's own words for what is wrong with the song, which say more than the status.
        if (handle === 0) fail(status === 0 ? 4 : status, status === 0 ? undefined : text(c._yolka_load_error()));
        const scratch = c._malloc(chunkFrames * 2 * 4);
        if (scratch === 0) {
            c._yolka_free(handle);
            fail(4);
        }
        if (rules !== 0) {
            const chosen = c._yolka_set_replay_rules(handle, rules);
            if (chosen !== 0) {
                c._free(scratch);
                c._yolka_free(handle);
                fail(chosen);
            }
        }
        return new Player(constructing, handle, scratch);
    }

    return {
        start,
        load,
        Player,
        YolkaError,
        wasm: () => wasmBytes,
        checks: { describe, integer, number, songBytes, rulesNumber },
    };
}

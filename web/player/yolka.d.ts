// yolka: an XM (FastTracker 2) module player in WebAssembly, for pages and Node.
//
// The player renders a song into interleaved stereo frames (left, right, left, ...) at the rate
// you choose; at 44100 Hz its 16-bit output is the native library's, bit for bit. Seeks are exact:
// what plays after a seek equals, to the sample, what an uninterrupted render plays there.
//
// Times run along the song's timeline: it plays through once (a pass) until it comes back to a row
// it has played, then `repeatCount` more passes; milliseconds only grow, across passes too.
//
// Wrong argument types throw a TypeError; values the library refuses throw (or reject with) a
// YolkaError whose status says why.

/** Why the library refused: "format" for bytes that are not an XM, MOD, S3M or IT song, "unreadable" for a song
 * in one of those formats that the player cannot read (the message says what is wrong with it), "argument" for a
 * value out of range, "memory" when WebAssembly memory ran out ("open" and "read" are a file's, which the
 * module never opens). */
export type YolkaStatus = "open" | "read" | "format" | "unreadable" | "memory" | "argument";

export class YolkaError extends Error {
    readonly name: "YolkaError";
    readonly status: YolkaStatus;
    /** The library's text for the status, e.g. "not an XM, MOD, S3M or IT song"; for a song that does not load,
     * what is wrong with it where the library can tell, e.g. "XM version 1.01 is older than the player reads
     * (1.02 on)". */
    readonly message: string;
}

export type SongBytes = ArrayBuffer | ArrayBufferView;

export interface LoadOptions {
    /** Frames a second, 8000..192000; 44100 when left out. */
    sampleRate?: number;
    /** Passes after the first: 0 (the default) plays once, n plays n + 1 times, -1 forever. */
    repeatCount?: number;
    /** The rules XM plays by; "tracker" when left out. */
    rules?: ReplayRules;
}

/** "tracker": XM by FastTracker 2's rules (every other format by its own tracker's);
 * "greeting": XM by the compact rules the greeting Yolka plays its own song by. */
export type ReplayRules = "tracker" | "greeting";

export interface InstrumentInfo {
    name: string;
    /** The names of its samples. */
    samples: string[];
}

/** What the song is. Texts keep the file's bytes, one character per byte (old trackers wrote
 * 8-bit code pages, not UTF-8). */
export interface SongInfo {
    title: string;
    /** "XM", "MOD" or "S3M", as the file's content shows. */
    format: "XM" | "MOD" | "S3M";
    /** The tracker that made the song, as the file says it (XM's header; MOD's tag, e.g.
     * "ProTracker" for M.K., "Soundtracker" for the 15-sample form). */
    tracker: string;
    /** What of the song the player leaves unplayed, in a sentence (S3M's AdLib instruments), or
     * "" when it plays all of it. */
    warning: string;
    channels: number;
    /** Entries of the order list that play. */
    orders: number;
    restartOrder: number;
    patterns: number;
    instruments: InstrumentInfo[];
    /** Samples of all instruments together. */
    samples: number;
    frequencyTable: "amiga" | "linear";
    initialSpeed: number;
    initialBpm: number;
    /** Duration of the first pass. */
    passMs: number;
    /** Duration of every pass the repeat count asks for; Infinity when it repeats forever. */
    durationMs: number;
    sampleRate: number;
}

/** Where the next frame to be rendered lies. */
export interface Position {
    order: number;
    pattern: number;
    row: number;
    /** Tick within the row, 0 on the row's first. */
    tick: number;
    speed: number;
    bpm: number;
    /** Milliseconds rendered so far (frames * 1000 / rate, rounded down). */
    timeMs: number;
    frame: number;
    /** 0 during the first pass, 1 during the first repeat, ... */
    pass: number;
    /** True once the song has ended: renders return 0. */
    ended: boolean;
}

/** One cell of a pattern, as the song stores it. */
export interface Cell {
    /** 0 none, 1..96 (1 is C-0, 49 is C-4), 97 key off. */
    note: number;
    /** 0 none, 1..128. */
    instrument: number;
    /** The volume column's byte, 0 when empty. */
    volume: number;
    /** 0..35: 0..9, then A..Z as 10..35. */
    effect: number;
    parameter: number;
}

/** A loaded song and its playback, in this thread. Call free() when done: the player's memory is
 * WebAssembly memory, which the garbage collector frees only late, if at all. A freed player
 * throws on use. */
export class Player {
    private constructor();
    readonly info: SongInfo;
    readonly position: Position;
    /** Renders into `samples` (interleaved stereo; samples.length / 2 frames) and returns the
     * frames written: all of them unless the song ends first, 0 once it has ended. */
    renderInt16(samples: Int16Array): number;
    /** As renderInt16, in -1.0..1.0 (the 16-bit scale divided by 32768). */
    renderFloat32(samples: Float32Array): number;
    /** Moves to the frame ceil(ms * rate / 1000); below 0 is the start, past the end the end. */
    seekMs(ms: number): void;
    /** Moves to where row `row` of order position `order` first starts to play; a YolkaError
     * ("argument") when the first pass never plays it. */
    seekOrderRow(order: number, row: number): void;
    /** Passes after the first (-1: forever); takes effect at once. */
    repeatCount: number;
    /** Linear factor on the mix, 0..16; 1 leaves the samples untouched. */
    gain: number;
    /** Stereo separation in percent, 0 (mono) to 200; 100 (the default) is the song's own
     * panning, for MOD the Amiga's hard left and right. */
    stereoSeparation: number;
    /** The rules XM plays by; a change puts the player back at the song's start. */
    rules: ReplayRules;
    /** A muted channel plays on unheard, its background notes with it; the change is heard within 20 ms (at once before the first frame). */
    setChannelMute(channel: number, muted: boolean): void;
    channelMuted(channel: number): boolean;
    /** Rows of a pattern; 0 for a pattern the song lacks. */
    patternRows(pattern: number): number;
    /** One cell per channel. */
    patternRow(pattern: number, row: number): Cell[];
    /** How loud each channel plays at the current position, 0..1 (0 when muted). */
    channelLevels(): Float32Array;
    /** Releases the player; later calls do nothing. */
    free(): void;
}

export interface InitOptions {
    /** The bytes of yolka.wasm, when the page has them already (a page with everything inline):
     * nothing is fetched then. */
    wasmBinary?: ArrayBuffer | ArrayBufferView;
    /** Where yolka.wasm is, relative to this module; yolka.wasm beside it when left out. */
    wasmUrl?: string | URL;
}

/** Starts the WebAssembly core. loadSong and YolkaNode.create call it themselves; call it first
 * only to hand the wasm in or name where it is. The first call's options count. */
export function init(options?: InitOptions): Promise<void>;

/** Loads a song. Rejects with a YolkaError ("format" for bytes that are not an XM, MOD, S3M or IT song,
 * "unreadable" for one the player cannot read, "argument" for options out of range) or a TypeError. A damaged song loads as far as it can be mended. */
export function loadSong(bytes: SongBytes, options?: LoadOptions): Promise<Player>;

/** The AudioWorklet processor's script (glue, library and processor in one piece of text).
 * YolkaNode.create adds it to the context through a Blob URL; a page whose content security policy
 * forbids blob: scripts serves this text as a file and names it in `processorUrl`. */
export const processorSource: string;

export interface NodeOptions {
    /** Passes after the first: 0 (the default) plays once, -1 forever. */
    repeatCount?: number;
    /** Linear factor on the mix, 0..16. */
    gain?: number;
    /** Stereo separation in percent, 0..200 (default 100). */
    stereoSeparation?: number;
    /** The rules XM plays by; "tracker" when left out. */
    rules?: ReplayRules;
    /** Start playing as soon as the song is loaded (an OfflineAudioContext needs this). */
    autoplay?: boolean;
    /** Where the processor's script is served, instead of a Blob URL of processorSource. */
    processorUrl?: string | URL;
    /** Frames of the song's start whose samples the processor hashes (`digest`), to check that a
     * page plays exactly what the library renders elsewhere; 0 (the default) hashes nothing. */
    digestFrames?: number;
}

export interface YolkaNodeEventMap extends AudioWorkletNodeEventMap {
    /** About 25 times a second while playing, and after every seek and pause. */
    position: CustomEvent<Position>;
    /** The song has ended (its repeats used up); the node is paused. */
    ended: Event;
    /** The processor stopped (it failed, or the node was freed). */
    error: ErrorEvent;
}

/** An AudioWorkletNode (no inputs, one stereo output) whose processor plays a song in the audio
 * rendering thread, at the context's rate. It starts paused. */
export interface YolkaNode extends AudioWorkletNode {
    readonly info: SongInfo;
    /** The latest position the processor reported. */
    readonly position: Position;
    readonly paused: boolean;
    /** Once the processor has rendered the `digestFrames` asked for: their FNV-1a 32-bit hash over
     * the little-endian 16-bit samples (left, right, ...) as 8 lowercase hex digits. */
    readonly digest: { frames: number; hash: string } | null;
    /** The levels of the latest position report. */
    channelLevels(): Float32Array;
    channelMuted(channel: number): boolean;
    play(): void;
    pause(): void;
    /** Resolves with the position the seek landed on. */
    seekMs(ms: number): Promise<Position>;
    seekOrderRow(order: number, row: number): Promise<Position>;
    setGain(gain: number): Promise<void>;
    /** Stereo separation in percent, 0 (mono) to 200; 100 is the song's own panning. */
    setStereoSeparation(percent: number): Promise<void>;
    setRepeatCount(count: number): Promise<void>;
    setChannelMute(channel: number, muted: boolean): Promise<void>;
    /** Ends the processor and releases its player. */
    free(): void;
    addEventListener<K extends keyof YolkaNodeEventMap>(type: K,
        listener: (this: YolkaNode, event: YolkaNodeEventMap[K]) => unknown,
        options?: boolean | AddEventListenerOptions): void;
    addEventListener(type: string, listener: EventListenerOrEventListenerObject,
        options?: boolean | AddEventListenerOptions): void;
}

export const YolkaNode: {
    /** Throws a TypeError: nodes come from create(). */
    new (): never;
    readonly prototype: YolkaNode;
    /** Loads the song in a new processor of `context`. Rejects as loadSong does (a context whose
     * rate is outside 8000..192000 with "argument"). */
    create(context: BaseAudioContext, bytes: SongBytes, options?: NodeOptions): Promise<YolkaNode>;
};

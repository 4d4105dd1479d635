// Compiled against the installed package's declarations (package.test.mjs): the ways a program
// uses the module type-check, and the wrong ones do not.
import { init, loadSong, Player, processorSource, YolkaError, YolkaNode } from "yolka";
import type { Cell, Position, ReplayRules, SongInfo } from "yolka";

export async function inNode(bytes: Uint8Array): Promise<number> {
    const player: Player = await loadSong(bytes, { sampleRate: 48000, repeatCount: -1 });
    const info: SongInfo = player.info;
    const names: string[] = info.instruments.flatMap((instrument) => [instrument.name, ...instrument.samples]);
    const table: "amiga" | "linear" = info.frequencyTable;
    const frames: number = player.renderInt16(new Int16Array(2048)) + player.renderFloat32(new Float32Array(2048));
    player.seekMs(1500);
    player.seekOrderRow(2, 16);
    player.gain = player.gain / 2;
    player.repeatCount = 0;
    const rules: ReplayRules = player.rules;
    player.rules = rules === "tracker" ? "greeting" : "tracker";
    // @ts-expect-error: the rules are "tracker" or "greeting"
    player.rules = "ft2";
    player.setChannelMute(1, !player.channelMuted(1));
    const row: Cell[] = player.patternRow(0, player.patternRows(0) - 1);
    const levels: Float32Array = player.channelLevels();
    const at: Position = player.position;
    player.free();
    // @ts-expect-error: 16-bit renders want an Int16Array
    player.renderInt16(new Float32Array(16));
    // @ts-expect-error: a rate is a number
    await loadSong(bytes, { sampleRate: "44100" });
    await loadSong(bytes, { rules: "greeting" });
    return frames + names.length + row.length + levels.length + at.frame + table.length;
}

export async function onPage(context: AudioContext, bytes: ArrayBuffer, wasm: ArrayBuffer): Promise<void> {
    await init({ wasmBinary: wasm });
    try {
        const node: YolkaNode = await YolkaNode.create(context, bytes, { repeatCount: 1, gain: 0.8, rules: "tracker" });
        node.connect(context.destination);
        node.addEventListener("position", (event) => console.log(event.detail.timeMs, node.channelLevels()));
        node.addEventListener("ended", () => node.free());
        node.play();
        const landed: Position = await node.seekMs(30000);
        await node.setChannelMute(0, true);
        await node.setGain(1);
        await node.setRepeatCount(-1);
        node.pause();
        console.log(landed.order, node.info.durationMs, node.paused, node instanceof YolkaNode);
        // @ts-expect-error: muting takes true or false
        await node.setChannelMute(0, 1);
    } catch (error) {
        if (error instanceof YolkaError) console.log(error.status === "format", error.message);
    }
    console.log(processorSource.length);
}

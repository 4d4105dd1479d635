// The AudioWorklet processor: a player of the library inside the audio rendering thread, steered
// by messages from its YolkaNode. Like the library, it runs from its source text in the worklet's
// scope, so it uses nothing from outside itself but the library handed to it.
function yolkaProcessor(library) {
    "use strict";

    const quantum = 128;

    class YolkaProcessor extends AudioWorkletProcessor {
        constructor(options) {
            super();
            const setup = options.processorOptions;
            this.player = null;
            this.playing = false;
            this.alive = true;
            this.samples = new Int16Array(quantum * 2);
            // Position messages about 25 times a second.
            this.reportEvery = Math.round(sampleRate / 25);
            this.sinceReport = 0;
            // FNV-1a over the little-endian bytes of the first digestFrames frames rendered.
            this.digest = setup.digestFrames > 0
                ? { frames: 0, goal: setup.digestFrames, hash: 0x811c9dc5 } : null;
            this.port.onmessage = (event) => this.receive(event.data);
            library.start(async () => setup.wasm).then(() => {
                if (!this.alive) return;
                const player = library.load(setup.song,
                    { sampleRate, repeatCount: setup.repeatCount, rules: setup.rules });
                try {
                    if (setup.gain !== undefined) player.gain = setup.gain;
                    if (setup.stereoSeparation !== undefined) player.stereoSeparation = setup.stereoSeparation;
                } catch (error) {
                    player.free();
                    throw error;
                }
                this.player = player;
                this.playing = setup.autoplay;
                this.port.postMessage({ type: "ready", info: this.player.info, position: this.player.position });
            }).catch((error) => {
                this.alive = false;
                this.port.postMessage({
                    type: "error",
                    name: error.name,
                    status: error.status,
                    message: error.message,
                });
            });
        }

        // The node sends nothing before it has heard that the song is loaded.
        receive(command) {
            if (this.player === null) return;
            try {
                this.obey(command);
            } catch (error) {
                this.port.postMessage({
                    type: "reply",
                    id: command.id,
                    error: { name: error.name, status: error.status, message: error.message },
                });
            }
        }

        obey(command) {
            const player = this.player;
            switch (command.type) {
                case "play":
                    this.playing = !player.position.ended;
                    break;
                case "pause":
                    this.playing = false;
                    this.report();
                    break;
                case "seekMs":
                    player.seekMs(command.ms);
                    break;
                case "seekOrderRow":
                    player.seekOrderRow(command.order, command.row);
                    break;
                case "gain":
                    player.gain = command.gain;
                    break;
                case "separation":
                    player.stereoSeparation = command.percent;
                    break;
                case "mute":
                    player.setChannelMute(command.channel, command.muted);
                    break;
                case "repeatCount":
                    player.repeatCount = command.count;
                    break;
                case "free":
                    this.playing = false;
                    this.alive = false;
                    player.free();
                    return;
            }
            if (command.id !== undefined) {
                const reply = { type: "reply", id: command.id, position: player.position };
                if (command.type === "repeatCount") reply.info = player.info;
                this.port.postMessage(reply);
            }
        }

        addToDigest(samples, got) {
            const digest = this.digest;
            const frames = Math.min(got, digest.goal - digest.frames);
            let hash = digest.hash;
            for (let i = 0; i < frames * 2; ++i) {
                hash = Math.imul(hash ^ (samples[i] & 0xff), 0x01000193);
                hash = Math.imul(hash ^ ((samples[i] >> 8) & 0xff), 0x01000193);
            }
            digest.hash = hash >>> 0;
            digest.frames += frames;
            if (digest.frames === digest.goal) {
                this.digest = null;
                this.port.postMessage({ type: "digest", frames: digest.frames, hash: digest.hash });
            }
        }

        report() {
            this.sinceReport = 0;
            this.port.postMessage({
                type: "position",
                position: this.player.position,
                levels: this.player.channelLevels(),
            });
        }

        process(inputs, outputs) {
            if (!this.playing) return this.alive;
            const output = outputs[0];
            let got = 0;
            try {
                got = this.player.renderInt16(this.samples);
            } catch (error) {
                // The core is in no state to go on; the node says why, and the thread lives on.
                this.playing = false;
                this.alive = false;
                this.port.postMessage({ type: "failed", message: String(error?.message ?? error) });
                return false;
            }
            // Exactly the library's 16-bit samples, as the output's floats carry them.
            const samples = this.samples;
            const [left, right] = output;
            for (let i = 0; i < got; ++i) {
                left[i] = samples[2 * i] / 32768;
                right[i] = samples[2 * i + 1] / 32768;
            }
            if (this.digest !== null) this.addToDigest(samples, got);
            this.sinceReport += got;
            if (got < quantum) {
                this.playing = false;
                this.report();
                this.port.postMessage({ type: "ended" });
            } else if (this.sinceReport >= this.reportEvery) {
                this.report();
            }
            return this.alive;
        }
    }

    registerProcessor("yolka-player", YolkaProcessor);
}

// The audio thread's cost of a YolkaNode in headless chromium: an OfflineAudioContext renders a
// stretch of a song through the node as fast as it can, and the same context with nothing in it;
// the difference over the number of 128-frame blocks is what the processor costs a block, shown
// against a block's playing time. The rounds' median, and their least: on a busy machine the
// rendering thread waits for a core now and then, which only ever adds.
//   node bench/web_audio_thread.mjs [SONG.xm] [SECONDS] [ROUNDS]
import { relative, resolve } from "node:path";

import { launch } from "../tests/web/chromium.mjs";
import { root, serve, songs, webBuild } from "../tests/web/helpers.mjs";

const song = resolve(process.argv[2] || (await songs())[0]);
const seconds = Number(process.argv[3] ?? 60);
const rounds = Number(process.argv[4] ?? 5);
const rate = 44100;

const browser = await launch();
const server = await serve();
try {
    const page = await browser.newPage();
    await page.goto(server.url("examples/web/player.html"));
    const times = await page.evaluate(`(async () => {
        const { YolkaNode } = await import(${JSON.stringify("/" + relative(root, webBuild) + "/yolka.mjs")});
        const response = await fetch(${JSON.stringify("/" + relative(root, song))});
        if (!response.ok) throw new Error("cannot fetch the song: " + response.status);
        const song = await response.arrayBuffer();
        async function time(withPlayer) {
            const context = new OfflineAudioContext(2, ${rate * seconds}, ${rate});
            if (withPlayer) {
                const node = await YolkaNode.create(context, song, { autoplay: true, repeatCount: -1 });
                node.connect(context.destination);
            }
            const start = performance.now();
            await context.startRendering();
            return performance.now() - start;
        }
        await time(true);
        const rounds = [];
        for (let i = 0; i < ${rounds}; ++i) rounds.push([await time(true), await time(false)]);
        return rounds;
    })()`, 600000);
    const blocks = (rate * seconds) / 128;
    const perBlock = times.map(([withPlayer, without]) => (withPlayer - without) / blocks).sort((a, b) => a - b);
    const blockMs = (128 / rate) * 1000;
    const show = (ms) => `${(ms * 1000).toFixed(1)} µs (${((ms / blockMs) * 100).toFixed(2)} %)`;
    console.log(`audio thread, ${seconds} s of ${relative(root, song)} at ${rate} Hz: the processor takes ` +
        `${show(perBlock[perBlock.length >> 1])} of a block's ${(blockMs * 1000).toFixed(0)} µs, median of ` +
        `${rounds} rounds; least ${show(perBlock[0])}`);
} finally {
    await browser.close();
    await server.close();
}

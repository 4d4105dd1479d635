// Headless Firefox driven over WebDriver BiDi (its own protocol, JSON over a WebSocket), as
// chromium.mjs drives chromium: tabs, navigation, scripts run before the page's, evaluation, file
// inputs, console lines. The WebSocket client is Debian's node-ws.
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";

const firefoxPath = "/usr/bin/firefox-esr";

// Debian installs node modules in /usr/share/nodejs, where a node of its own looks on its own and
// another node only with NODE_PATH.
function webSocketClass() {
    const require = createRequire(import.meta.url);
    for (const name of ["ws", "/usr/share/nodejs/ws"]) {
        try {
            return require(name);
        } catch {
            // the next place
        }
    }
    throw new Error("No WebSocket client: Debian's node-ws is missing (scripts/setup.sh --web installs it)");
}

// A profile that keeps the browser to the page: no first-run pages, updates or reports, and sound
// without a gesture as the chromium checks have it.
const prefs = {
    "app.update.disabledForTesting": true,
    "browser.shell.checkDefaultBrowser": false,
    "browser.startup.homepage_override.mstone": "ignore",
    "datareporting.policy.dataSubmissionEnabled": false,
    "media.autoplay.default": 0,
    "media.autoplay.blocking_policy": 0,
    "toolkit.telemetry.reportingpolicy.firstRun": false,
};

// A test process that ends without closing what it started (an uncaught error) takes it along:
// unlike chromium on its pipe, Firefox and PulseAudio would stay.
function tiedToUs(child, exited) {
    const orphaned = () => child.kill("SIGKILL");
    process.once("exit", orphaned);
    exited.then(() => process.off("exit", orphaned));
}

// Firefox plays only through a sound server (chromium falls back to a silent output of its own):
// a PulseAudio of the browser's own, with one null sink, in a private runtime folder.
async function soundServer(folder) {
    if (!existsSync("/usr/bin/pulseaudio")) throw new Error("No pulseaudio: scripts/setup.sh --web installs it");
    const run = join(folder, "run");
    await mkdir(run, { mode: 0o700 });
    const child = spawn("/usr/bin/pulseaudio", ["-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
        "--disallow-exit", "--log-target=stderr", "--load=module-native-protocol-unix",
        "--load=module-null-sink sink_name=yolka rate=44100 channels=2 format=s16le"], {
        stdio: ["ignore", "ignore", "pipe"],
        env: { ...process.env, HOME: folder, XDG_RUNTIME_DIR: run },
    });
    let log = "";
    child.stderr.on("data", (data) => (log += data));
    const exited = new Promise((resolve) => child.on("exit", resolve));
    tiedToUs(child, exited);
    for (let i = 0; !existsSync(join(run, "pulse", "native")); ++i) {
        if (i === 200 || child.exitCode !== null) {
            child.kill();
            throw new Error(`PulseAudio did not start:\n${log}`);
        }
        await new Promise((r) => setTimeout(r, 50));
    }
    return {
        env: { XDG_RUNTIME_DIR: run },
        async stop() {
            child.kill();
            await exited;
        },
    };
}

// A value the protocol serialised (its RemoteValue) as a plain one.
function plain(remote) {
    switch (remote.type) {
    case "undefined": return undefined;
    case "null": return null;
    case "string": case "boolean": return remote.value;
    case "bigint": return BigInt(remote.value);
    case "number":
        return { NaN: NaN, "-0": -0, Infinity: Infinity, "-Infinity": -Infinity }[remote.value] ?? remote.value;
    case "array": return remote.value.map(plain);
    case "object": return Object.fromEntries(remote.value.map(([key, value]) => [typeof key === "string" ? key : plain(key), plain(value)]));
    default: return { type: remote.type };
    }
}

// With `sound`, pages play into a sound server of their own that nobody hears.
export async function launch({ sound = false } = {}) {
    if (!existsSync(firefoxPath)) throw new Error(`No ${firefoxPath}: scripts/setup.sh --web installs firefox-esr`);
    const WebSocket = webSocketClass();
    const folder = await mkdtemp(join(tmpdir(), "yolka-firefox-"));
    const profile = join(folder, "profile");
    await mkdir(profile);
    const server = sound ? await soundServer(folder) : null;
    await writeFile(join(profile, "user.js"),
        Object.entries(prefs).map(([key, value]) => `user_pref(${JSON.stringify(key)}, ${JSON.stringify(value)});\n`).join(""));
    const child = spawn(firefoxPath, ["--headless", "--no-remote", "--profile", profile, "--remote-debugging-port=0", "about:blank"], {
        stdio: ["ignore", "ignore", "pipe"],
        env: { ...process.env, MOZ_CRASHREPORTER_DISABLE: "1", ...server?.env },
    });
    let stderr = "";
    const exited = new Promise((resolve) => child.on("exit", resolve));
    tiedToUs(child, exited);
    // Nothing of it is left behind when it does not start.
    const abandon = async (error) => {
        if (child.exitCode === null) child.kill("SIGKILL");
        await exited;
        await server?.stop();
        await rm(folder, { recursive: true, force: true });
        throw error;
    };
    const address = await new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`firefox did not listen within 60 s:\n${stderr}`)), 60000);
        child.stderr.on("data", (data) => {
            stderr += data;
            const m = /WebDriver BiDi listening on (ws:\/\/\S+)/.exec(stderr);
            if (m) {
                clearTimeout(timer);
                resolve(m[1]);
            }
        });
        exited.then((code) => {
            clearTimeout(timer);
            reject(new Error(`firefox ended (${code}) before it listened:\n${stderr}`));
        });
    }).catch(abandon);

    const socket = new WebSocket(`${address}/session`, { perMessageDeflate: false });
    await new Promise((resolve, reject) => {
        socket.once("open", resolve);
        socket.once("error", reject);
    }).catch(abandon);
    const waiting = new Map();
    const listeners = new Set();
    let nextId = 1;
    socket.on("message", (data) => {
        const message = JSON.parse(data.toString("utf8"));
        if (message.id !== undefined) {
            const call = waiting.get(message.id);
            waiting.delete(message.id);
            if (message.type === "error") call?.reject(new Error(`${call.method}: ${message.error}: ${message.message}`));
            else call?.resolve(message.result);
        } else if (message.type === "event") {
            for (const listener of listeners) listener(message);
        }
    });
    const lost = (why) => {
        for (const call of waiting.values()) call.reject(new Error(`firefox ${why} during ${call.method}:\n${stderr}`));
        waiting.clear();
    };
    socket.on("close", () => lost("closed the connection"));
    exited.then((code) => lost(`ended (${code})`));

    function send(method, params = {}) {
        const id = nextId++;
        return new Promise((resolve, reject) => {
            waiting.set(id, { resolve, reject, method });
            socket.send(JSON.stringify({ id, method, params }));
        });
    }

    await send("session.new", { capabilities: {} });
    await send("session.subscribe", { events: ["log.entryAdded"] });

    // A new tab; `preload` runs in each of its documents before the page's own scripts.
    async function newPage({ preload } = {}) {
        const { context } = await send("browsingContext.create", { type: "tab" });
        // Its console lines, and its uncaught exceptions as "uncaught: ...", as chromium.mjs has them.
        const console = [];
        const logged = (message) => {
            const entry = message.params;
            if (message.method !== "log.entryAdded" || entry.source?.context !== context) return;
            const words = entry.type === "javascript" ? `uncaught: ${entry.text}` : entry.text;
            console.push(entry.level === "error" && entry.type !== "javascript" ? `error: ${words}` : words);
        };
        listeners.add(logged);
        if (preload !== undefined) {
            await send("script.addPreloadScript", { functionDeclaration: `() => { ${preload} }`, contexts: [context] });
        }
        const target = { context };
        // A reference to the element, brought into view.
        async function element(selector) {
            const answer = await send("script.evaluate", {
                expression: `(() => {
                    const element = document.querySelector(${JSON.stringify(selector)});
                    element?.scrollIntoView({ block: "center" });
                    return element;
                })()`,
                target, awaitPromise: false, resultOwnership: "root",
            });
            if (answer.type === "exception" || answer.result.type !== "node") throw new Error(`no ${selector}`);
            return { sharedId: answer.result.sharedId };
        }
        async function evaluate(expression, timeoutMs = 60000) {
            let timer;
            const timeout = new Promise((_, reject) => {
                timer = setTimeout(() => reject(new Error(`no answer within ${timeoutMs} ms to ${expression.slice(0, 200)}`)), timeoutMs);
            });
            try {
                const answer = await Promise.race([timeout, send("script.evaluate", {
                    expression, target, awaitPromise: true, resultOwnership: "none",
                })]);
                if (answer.type === "exception") throw new Error(answer.exceptionDetails.text);
                return plain(answer.result);
            } finally {
                clearTimeout(timer);
            }
        }
        return {
            console,
            context,
            send,
            async goto(url) {
                await send("browsingContext.navigate", { context, url, wait: "complete" });
            },
            // The value of an expression (awaited when a promise); its exception as an Error.
            evaluate,
            // Picks files in a file input, as a user would (its input and change events follow).
            async setFiles(selector, files) {
                await send("input.setFiles", { context, element: await element(selector), files });
            },
            // A real click (a user's gesture) on the element's middle.
            async click(selector) {
                const origin = { type: "element", element: await element(selector) };
                await send("input.performActions", { context, actions: [{ type: "pointer", id: "mouse", actions: [
                    { type: "pointerMove", x: 0, y: 0, origin }, { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 },
                ] }] });
            },
            async setViewport(width, height) {
                await send("browsingContext.setViewport", { context, viewport: { width, height } });
            },
            // Closes the tab: a page left open goes on running (and playing) in the background.
            async close() {
                await send("browsingContext.close", { context });
                listeners.delete(logged);
            },
        };
    }

    async function close() {
        try {
            await Promise.race([send("browser.close"), exited]);
        } catch {
            // it may end before it answers
        }
        socket.terminate();
        const ended = await Promise.race([exited, new Promise((r) => setTimeout(() => r("timeout"), 10000))]);
        if (ended === "timeout") {
            child.kill("SIGKILL");
            await exited;
        }
        await server?.stop();
        await rm(folder, { recursive: true, force: true });
    }

    return { newPage, close, send };
}

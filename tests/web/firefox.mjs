// Headless Firefox driven over WebDriver BiDi (its own protocol, JSON over a WebSocket), as
// chromium.mjs drives chromium: tabs, navigation, scripts run before the page's, evaluation, file
// inputs, console lines. The WebSocket client is Debian's node-ws.
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const firefoxPath = "/usr/bin/firefox-esr";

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

export async function launch() {
    if (!existsSync(firefoxPath)) throw new Error(`No ${firefoxPath}: scripts/setup.sh --web installs firefox-esr`);
    const WebSocket = webSocketClass();
    const profile = await mkdtemp(join(tmpdir(), "yolka-firefox-"));
    await writeFile(join(profile, "user.js"),
        Object.entries(prefs).map(([key, value]) => `user_pref(${JSON.stringify(key)}, ${JSON.stringify(value)});\n`).join(""));
    const child = spawn(firefoxPath, ["--headless", "--no-remote", "--profile", profile, "--remote-debugging-port=0", "about:blank"], {
        stdio: ["ignore", "ignore", "pipe"],
        env: { ...process.env, MOZ_CRASHREPORTER_DISABLE: "1" },
    });
    let stderr = "";
    const exited = new Promise((resolve) => child.on("exit", resolve));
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
    });

    const socket = new WebSocket(`${address}/session`, { perMessageDeflate: false });
    await new Promise((resolve, reject) => {
        socket.once("open", resolve);
        socket.once("error", reject);
    });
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
        const console = [];
        listeners.add((message) => {
            const entry = message.params;
            if (message.method !== "log.entryAdded" || entry.source?.context !== context) return;
            const words = entry.type === "javascript" ? `uncaught: ${entry.text}` : entry.text;
            console.push(entry.level === "error" && entry.type !== "javascript" ? `error: ${words}` : words);
        });
        if (preload !== undefined) {
            await send("script.addPreloadScript", { functionDeclaration: `() => { ${preload} }`, contexts: [context] });
        }
        const target = { context };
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
                const answer = await send("script.evaluate", {
                    expression: `document.querySelector(${JSON.stringify(selector)})`,
                    target, awaitPromise: false, resultOwnership: "root",
                });
                if (answer.type === "exception" || answer.result.type !== "node") throw new Error(`no ${selector}`);
                await send("input.setFiles", { context, element: { sharedId: answer.result.sharedId }, files });
            },
            async setViewport(width, height) {
                await send("browsingContext.setViewport", { context, viewport: { width, height } });
            },
            // Closes the tab: a page left open goes on running (and playing) in the background.
            async close() {
                await send("browsingContext.close", { context });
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
        await rm(profile, { recursive: true, force: true });
    }

    return { newPage, close, send };
}

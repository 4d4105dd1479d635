// Headless chromium driven over the DevTools protocol on a pipe: NUL-terminated JSON messages,
// ours on its fd 3, its own on fd 4. Enough of the protocol for the page checks.
import { spawn } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";

export async function launch(extraArgs = []) {
    const profile = await mkdtemp(join(tmpdir(), "yolka-chromium-"));
    const child = spawn("/usr/bin/chromium", [
        "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--hide-scrollbars", "--autoplay-policy=no-user-gesture-required",
        `--user-data-dir=${profile}`, "--remote-debugging-pipe", ...extraArgs, "about:blank",
    ], { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
    let stderr = "";
    child.stderr.on("data", (data) => (stderr += data));
    const exited = new Promise((resolve) => child.on("exit", resolve));

    const waiting = new Map();
    const listeners = new Set();
    let nextId = 1;
    let pending = Buffer.alloc(0);
    child.stdio[4].on("data", (data) => {
        pending = Buffer.concat([pending, data]);
        let end;
        while ((end = pending.indexOf(0)) >= 0) {
            const message = JSON.parse(pending.subarray(0, end).toString("utf8"));
            pending = pending.subarray(end + 1);
            if (message.id !== undefined) {
                const call = waiting.get(message.id);
                waiting.delete(message.id);
                if (message.error) call?.reject(new Error(`${call.method}: ${message.error.message}`));
                else call?.resolve(message.result);
            } else {
                for (const listener of listeners) listener(message);
            }
        }
    });
    exited.then((code) => {
        for (const call of waiting.values()) {
            call.reject(new Error(`chromium ended (${code}) during ${call.method}:\n${stderr}`));
        }
    });

    function send(method, params = {}, sessionId = undefined) {
        const id = nextId++;
        return new Promise((resolve, reject) => {
            waiting.set(id, { resolve, reject, method });
            child.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + "\0");
        });
    }

    // Waits for an event of one session that `test` accepts.
    function event(sessionId, method, test = () => true, timeoutMs = 30000) {
        return new Promise((resolve, reject) => {
            const timer = setTimeout(() => {
                listeners.delete(listener);
                reject(new Error(`no ${method} within ${timeoutMs} ms`));
            }, timeoutMs);
            const listener = (message) => {
                if (message.sessionId === sessionId && message.method === method && test(message.params)) {
                    clearTimeout(timer);
                    listeners.delete(listener);
                    resolve(message.params);
                }
            };
            listeners.add(listener);
        });
    }

    async function newPage() {
        const { targetId } = await send("Target.createTarget", { url: "about:blank" });
        const { sessionId } = await send("Target.attachToTarget", { targetId, flatten: true });
        const page = (method, params) => send(method, params, sessionId);
        const console = [];
        // What the page asked the network for, once Network.enable has been sent.
        const requests = [];
        listeners.add((message) => {
            if (message.sessionId !== sessionId) return;
            if (message.method === "Network.requestWillBeSent") {
                requests.push(message.params.request.url);
            } else if (message.method === "Runtime.consoleAPICalled") {
                console.push(message.params.args.map((a) => a.value ?? a.description).join(" "));
            } else if (message.method === "Runtime.exceptionThrown") {
                console.push(`uncaught: ${message.params.exceptionDetails.exception?.description}`);
            }
        });
        await page("Page.enable");
        await page("Runtime.enable");
        return {
            console,
            requests,
            send: page,
            async goto(url) {
                const loaded = event(sessionId, "Page.loadEventFired");
                const { errorText } = await page("Page.navigate", { url });
                if (errorText) throw new Error(`${url}: ${errorText}`);
                await loaded;
            },
            // The value of an expression (awaited when a promise); its exception as an Error.
            async evaluate(expression, timeoutMs = 60000) {
                const { result, exceptionDetails } = await page("Runtime.evaluate", {
                    expression, awaitPromise: true, returnByValue: true, timeout: timeoutMs,
                });
                if (exceptionDetails) {
                    throw new Error(exceptionDetails.exception?.description ?? exceptionDetails.text);
                }
                return result.value;
            },
            async setFiles(selector, files) {
                const { result } = await page("Runtime.evaluate", {
                    expression: `document.querySelector(${JSON.stringify(selector)})`,
                });
                await page("DOM.setFileInputFiles", { files, objectId: result.objectId });
            },
            // Closes the tab: a page left open goes on running (and playing) in the background.
            async close() {
                await send("Target.closeTarget", { targetId });
            },
            async screenshot() {
                const { data } = await page("Page.captureScreenshot", { format: "png" });
                return Buffer.from(data, "base64");
            },
        };
    }

    async function close() {
        try {
            await Promise.race([send("Browser.close"), exited]);
        } catch {
            // it may end before it answers
        }
        const ended = await Promise.race([exited, new Promise((r) => setTimeout(() => r("timeout"), 10000))]);
        if (ended === "timeout") {
            child.kill("SIGKILL");
            await exited;
        }
        await rm(profile, { recursive: true, force: true });
    }

    return { newPage, close, send };
}

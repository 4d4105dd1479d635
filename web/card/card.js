// The greeting's page: the desktop greeting's frames from its own drawing code in WebAssembly
// (createYolkaGreeting, viewer/web), stepped by a 20 ms clock made from animation frames, fed with
// the page's keys, wheel, mouse and touches, and its song through the player's AudioWorklet node
// (YolkaNode, from yolka.mjs). Everything comes from the page itself: the code's bytes and the
// three data files sit in its script elements.
// It runs as a classic script as soon as the parser reaches it, with the drawing code and the
// pictures above it and the song and the player below: the first frame is drawn while the rest of
// the page is still being read. The player's module script, last in the page, hands the player
// over with the "yolka-player" event; the music needs it only after a gesture.
"use strict";

const width = 640;
const height = 570;
const stepMs = 20;
// After a stall or a hidden tab the clock goes on from where it is: at most this many steps are
// made up at once, never a burst.
const mostSteps = 5;
// Frames of the song's start whose samples the player hashes, for window.yolka.state().
const digestFrames = 88200;
// The window rows of the arrow bars (inside their outlines) and of the panel between them.
const bars = [[236, 244], [531, 539]];
const panel = [246, 530];
const linePitch = 15;

const $ = (id) => document.getElementById(id);
const canvas = $("screen");
const hint = $("hint");
const text = {
    greeting: "New Year greeting · Новогодняя открытка",
    sound: "♪ Click, tap or press a key for music · Нажмите — зазвучит музыка",
    soundless: "This browser plays the card without music (it has no AudioWorklet; a page served over " +
        "plain http has none either). · Этот браузер покажет открытку без музыки.",
    noSound: "The music could not start. · Музыка не запустилась.",
    ended: "The card has ended. · Открытка закрыта.",
    again: "Open it again · Открыть снова",
    noWasm: "This browser cannot show the card: it has no WebAssembly. · Этот браузер не может " +
        "показать открытку: в нём нет WebAssembly.",
};

const card = {
    greeting: null,
    running: false,
    ended: false,
    last: null,
    wheel: 0,
    touch: null,
    sound: null,        // { context, node } once the music plays
    soundState: "waiting",
    audioFrames: 0,
    sampleRate: 0,
    audioHash: null,
};

// The player, once the page's last script has run.
const player = new Promise((resolve) => {
    document.addEventListener("yolka-player", (event) => resolve(event.detail), { once: true });
});

function bytes(base64) {
    // Decoded natively where the browser can; else through a string of byte-sized characters.
    if (typeof Uint8Array.fromBase64 === "function") return Uint8Array.fromBase64(base64.trim());
    const chars = atob(base64.trim());
    const out = new Uint8Array(chars.length);
    for (let i = 0; i < chars.length; ++i) out[i] = chars.charCodeAt(i);
    return out;
}

function embedded(selector) {
    const element = document.querySelector(selector);
    if (element === null) throw new Error(`the page lacks ${selector}`);
    return bytes(element.textContent);
}

// The card's own files, each in a script element that names it (found by its data set, so that
// this script does not read as one of them to whatever swaps them).
function cardFile(name) {
    for (const element of document.querySelectorAll('script[type="application/octet-stream"]')) {
        if (element.dataset.yolkaFile === name) return bytes(element.textContent);
    }
    throw new Error(`the page lacks its ${name}`);
}

function show(message, action = null) {
    const box = $("message");
    box.replaceChildren();
    const line = document.createElement("p");
    line.textContent = message;
    box.append(line);
    if (action !== null) {
        const button = document.createElement("button");
        button.textContent = action.label;
        button.addEventListener("click", action.run);
        box.append(button);
        button.focus();
    }
    box.hidden = false;
}

// --- the canvas: 640 x 570 logical pixels, as large as the window allows, aspect kept; sized in
// whole device pixels, so scaled pixels stay sharp. Where the page scrolls (card.html says when:
// its stage is then no longer fixed to the window), as wide as the page, at most its own size.
function fit() {
    const ratio = window.devicePixelRatio || 1;
    const stageElement = $("stage");
    const stage = stageElement.getBoundingClientRect();
    const scrolls = getComputedStyle(stageElement).position !== "fixed";
    const scale = (scrolls ? Math.min(stage.width / width, 1)
        : Math.min(stage.width / width, stage.height / height)) * ratio;
    const deviceWidth = Math.max(1, Math.floor(width * scale));
    const deviceHeight = Math.max(1, Math.round((deviceWidth * height) / width));
    canvas.style.width = `${deviceWidth / ratio}px`;
    canvas.style.height = `${deviceHeight / ratio}px`;
    // Shrunk below its size, dropping rows would lose the thin lines: smooth it then.
    canvas.classList.toggle("smooth", scale < 1);
}

const context2d = canvas.getContext("2d", { alpha: false });
// The frame's RGBA pixels where the greeting keeps them, as an image without a copy; made again
// when the greeting's memory grows, which replaces the buffer under it.
let frame = null;

function present() {
    const at = card.greeting._card_pixels();
    if (at === 0) return;
    const memory = card.greeting.HEAPU8.buffer;
    if (frame === null || frame.data.buffer !== memory || frame.data.byteOffset !== at) {
        frame = new ImageData(new Uint8ClampedArray(memory, at, width * height * 4), width, height);
    }
    context2d.putImageData(frame, 0, 0);
}

// After anything that may have moved the card on.
function settle() {
    present();
    if (!card.ended && card.greeting._card_ended()) finish();
}

// --- the clock: fifty steps a second of real time, whatever the display's rate.
function animate(now) {
    if (!card.running) return;
    requestAnimationFrame(animate);
    if (card.last === null) card.last = now;
    let steps = Math.floor((now - card.last) / stepMs);
    if (steps > mostSteps) {
        steps = 1;
        card.last = now;
    } else {
        card.last += steps * stepMs;
    }
    for (let i = 0; i < steps && !card.ended; ++i) card.greeting._card_tick();
    settle();
}

document.addEventListener("visibilitychange", () => {
    card.last = null;
});

// --- input
const modifiers = new Set(["Shift", "Control", "Alt", "AltGraph", "Meta", "CapsLock", "NumLock",
    "ScrollLock", "Fn", "OS", "Super", "Hyper", "Dead", "Unidentified", "Process"]);
const pageKeys = new Set(["PageUp", "PageDown", "ArrowUp", "ArrowDown", "Home", "End", "Space",
    "Escape"]);

function onKey(event) {
    if (!card.running || event.ctrlKey || event.altKey || event.metaKey || modifiers.has(event.key)) {
        return;
    }
    if (pageKeys.has(event.code)) event.preventDefault();
    startSound();
    card.greeting.ccall("card_key", null, ["string"], [event.code]);
    settle();
}

// Whatever unit the browser counts in: a mouse's notch is 100 pixels, 3 lines or a page. Where
// the page scrolls, the wheel moves the panel over the greeting and the page elsewhere.
function onWheel(event) {
    if (event.target !== canvas && getComputedStyle($("stage")).position !== "fixed") return;
    event.preventDefault();
    if (!card.running) return;
    const perNotch = [100, 3, 1][event.deltaMode] ?? 100;
    card.wheel += event.deltaY / perNotch;
    const notches = Math.trunc(card.wheel);
    if (notches === 0) return;
    card.wheel -= notches;
    card.greeting._card_wheel(notches);
    settle();
}

function windowPoint(event) {
    const box = canvas.getBoundingClientRect();
    return {
        x: Math.floor(((event.clientX - box.left) * width) / box.width),
        y: Math.floor(((event.clientY - box.top) * height) / box.height),
    };
}

const onBar = (y) => bars.some(([top, bottom]) => y >= top && y <= bottom);
const onPanel = (y) => onBar(y) || (y >= panel[0] && y < panel[1]);

// One finger on the panel or a bar moves the panel, not the page; elsewhere, and with two fingers,
// the page scrolls and zooms as any page does.
function onTouchStart(event) {
    if (card.running && event.touches.length === 1 && onPanel(windowPoint(event.touches[0]).y)) {
        event.preventDefault();
    }
}

// A mouse acts as on the desktop. A touch held on an arrow bar is the held left button; a touch
// dragged over the panel moves the text with the finger.
function onPointer(event) {
    if (!card.running) return;
    const { x, y } = windowPoint(event);
    if (event.type === "pointerdown") canvas.setPointerCapture(event.pointerId);
    // What the browser counts as the gesture sound may follow: a mouse press, a touch let go.
    if (event.type === (event.pointerType === "mouse" ? "pointerdown" : "pointerup")) startSound();
    if (event.pointerType === "mouse") {
        card.greeting._card_pointer(x, y, event.buttons & 7);
    } else if (event.type === "pointerdown" && card.touch === null) {
        if (!onPanel(y)) return;
        const bar = onBar(y);
        card.touch = { id: event.pointerId, bar, y };
        if (bar) card.greeting._card_pointer(x, y, 1);
    } else if (card.touch?.id === event.pointerId) {
        const ends = event.type === "pointerup" || event.type === "pointercancel";
        if (card.touch.bar) {
            card.greeting._card_pointer(x, y, ends ? 0 : 1);
        } else {
            const exact = ((event.clientY - canvas.getBoundingClientRect().top) * height) /
                canvas.getBoundingClientRect().height;
            card.greeting._card_drag((card.touch.y - exact) / linePitch);
            card.touch.y = exact;
        }
        if (ends) card.touch = null;
    }
    settle();
}

// --- music: after the first gesture, from the song's start, at 44100 Hz where the browser
// allows it (else at its own rate, which the player renders at).
const canPlay = typeof AudioWorkletNode === "function" && typeof AudioContext === "function" &&
    "audioWorklet" in AudioContext.prototype;

// The card's words as its frames draw them: the greeting's own decoding of the card's data, so
// that the text copy says exactly what the picture does.
const cp1251 = new TextDecoder("windows-1251");

function cardText(greeting, index) {
    const heap = greeting.HEAPU8;
    const at = greeting._card_text(index);
    let end = at;
    while (heap[end] !== 0) ++end;
    return cp1251.decode(heap.subarray(at, end)).trim();
}

// The canvas is an image named by its captions and wish; below it (or only for readers, where the
// greeting is large enough to read) the words in the picture's order, top to bottom.
function showWords(greeting, readme) {
    const joined = (indices) => indices.map((i) => cardText(greeting, i)).filter((t) => t !== "").join(" ");
    const captions = joined([0, 1, 2, 3]);
    const wish = cardText(greeting, 4);
    const panelText = cp1251.decode(readme).replace(/\r\n?/g, "\n").replace(/\n$/, "");
    const marquee = joined([5, 6, 7]);
    canvas.setAttribute("aria-label", `${text.greeting}: ${[captions, wish].filter((t) => t !== "").join(". ")}`);
    const parts = [["captions", captions], ["wish", wish], ["panel", panelText], ["marquee", marquee]];
    $("words").replaceChildren(...parts.filter(([, words]) => words.trim() !== "").map(([name, words]) => {
        const paragraph = document.createElement("p");
        paragraph.className = name;
        paragraph.textContent = words;
        return paragraph;
    }));
    $("words").hidden = false;
}

function musicButton() {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = text.sound;
    button.addEventListener("click", startSound);
    return button;
}

async function startSound() {
    if (card.soundState !== "waiting") return;
    card.soundState = "starting";
    hint.textContent = "";
    try {
        let context;
        try {
            context = new AudioContext({ sampleRate: 44100, latencyHint: "playback" });
        } catch {
            context = new AudioContext({ latencyHint: "playback" });
        }
        const { init, YolkaNode } = await player;
        await init({ wasmBinary: embedded('script[data-yolka-code="player"]') });
        // The greeting's song by the greeting's rules, as the desktop greeting plays it.
        const node = await YolkaNode.create(context, cardFile("summer.xm"), { digestFrames, rules: "greeting" });
        node.connect(context.destination);
        node.addEventListener("position", () => {
            // A position already on its way when the card ended is not the card's any more.
            if (card.sound?.node !== node) return;
            card.audioFrames = node.position.frame;
            if (card.audioHash === null && node.digest !== null) card.audioHash = node.digest.hash;
        });
        card.sound = { context, node };
        card.sampleRate = context.sampleRate;
        if (card.ended) {
            stopSound();
            return;
        }
        await context.resume();
        node.play();
        card.soundState = "playing";
    } catch (error) {
        console.warn("the music did not start:", error);
        card.soundState = "failed";
        hint.textContent = text.noSound;
    }
}

function stopSound() {
    const sound = card.sound;
    card.sound = null;
    if (sound === null) return;
    sound.node.pause();
    sound.node.free();
    sound.context.close();
    card.soundState = "stopped";
}

// --- Escape: the music stops and the card ends, as the desktop greeting ends.
function finish() {
    card.ended = true;
    card.running = false;
    stopSound();
    show(text.ended, { label: text.again, run: openAgain });
}

function openAgain() {
    $("message").hidden = true;
    card.greeting._card_restart();
    card.ended = false;
    card.last = null;
    card.wheel = 0;
    card.touch = null;
    card.audioFrames = 0;
    card.running = true;
    requestAnimationFrame(animate);
    card.soundState = canPlay ? "waiting" : "unavailable";
    // The click that opens it again is the gesture the music needs.
    startSound();
}

// The test hook: read only.
window.yolka = Object.freeze({
    state() {
        const greeting = card.greeting;
        return {
            frames: greeting === null ? 0 : greeting._card_frames(),
            scroll: greeting === null ? 0 : greeting._card_scroll(),
            audioFrames: card.audioFrames,
            sampleRate: card.sampleRate,
            audioHash: card.audioHash,
            ended: card.ended,
        };
    },
});

// The drawing code, compiled and instantiated. At once where the browser compiles code of its
// size on the main thread (the first frame then follows before the parser goes on), else in the
// background.
function greetingCode() {
    let failed;
    const failure = new Promise((resolve, reject) => (failed = reject));
    const started = createYolkaGreeting({
        print: () => {},
        printErr: (line) => console.warn(line),
        instantiateWasm(imports, receive) {
            const code = embedded('script[data-yolka-code="greeting"]');
            let module = null;
            try {
                module = new WebAssembly.Module(code);
            } catch {
                // Too large for this browser's main thread, or faulty: the background
                // compilation says which.
            }
            if (module === null) {
                WebAssembly.instantiate(code, imports).then(({ instance }) => receive(instance), failed);
                return {};
            }
            try {
                receive(new WebAssembly.Instance(module, imports));
            } catch (error) {
                failed(error);
            }
            return {};
        },
    });
    return Promise.race([started, failure]);
}

async function start() {
    fit();
    window.addEventListener("resize", fit);
    // A scroll bar that comes or goes changes the page's width without resizing the window.
    if (typeof ResizeObserver === "function") new ResizeObserver(fit).observe($("stage"));
    if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
        show(text.noWasm);
        return;
    }
    const greeting = await greetingCode();
    // The song waits for the music in its element: the frames do not need it.
    greeting.FS.mkdir("/card");
    for (const name of ["demo2.dat", "ReadMe.txt"]) {
        greeting.FS.writeFile(`/card/${name}`, cardFile(name));
    }
    // The desktop's start-up messages for what is missing.
    const missing = greeting.ccall("card_start", "string", ["string"], ["/card"]);
    if (missing) {
        show(missing);
        return;
    }
    card.greeting = greeting;
    card.running = true;
    window.addEventListener("keydown", onKey);
    window.addEventListener("wheel", onWheel, { passive: false });
    for (const type of ["pointerdown", "pointermove", "pointerup", "pointercancel"]) {
        canvas.addEventListener(type, onPointer);
    }
    canvas.addEventListener("touchstart", onTouchStart, { passive: false });
    canvas.addEventListener("contextmenu", (event) => event.preventDefault());
    if (canPlay) {
        hint.replaceChildren(musicButton());
    } else {
        card.soundState = "unavailable";
        hint.textContent = text.soundless;
    }
    // The first frame at once; the clock's steps follow from the next animation frame on.
    greeting._card_tick();
    present();
    requestAnimationFrame(animate);
    showWords(greeting, cardFile("ReadMe.txt"));
}

start().catch((error) => {
    console.error(error);
    show(`The card could not start: ${error.message} · Открытка не открылась.`);
});

// The card maker: a form with every key of the card description, a live preview drawn by the
// greeting's own code in WebAssembly, and the card taken away as a file, a description or a link.
// The card's data files come from the card generator (the code yolka-card runs, in WebAssembly),
// which runs in a worker so that typing never waits for it. Everything comes from the page itself:
// code, built-in data, and the card page's other parts sit in its script elements.
"use strict";

const width = 640;
const height = 570;
const stepMs = 20;
const mostSteps = 5;
const digestFrames = 88200;
const bars = [[236, 244], [531, 539]];
const panel = [246, 530];
const linePitch = 15;
// A card is packed for taking away once typing has paused this long.
const packPauseMs = 250;
// What a file from the device may weigh before it is read at all.
const largestText = 1 << 20;
const largestSong = 32 << 20;
const largestDescription = 1 << 20;
// A link's description, inflated, stays below this: more is not a card.
const largestLinkText = 1 << 20;
// The link's version: links made by this page start "#" + linkVersion + ".".
const linkVersion = "y1";

const $ = (id) => document.getElementById(id);

// --- words, in English and Russian
const words = {
    en: {
        title: "Make a New Year card",
        language: "Русский",
        picture: "The picture",
        captions: "Captions",
        marquee: "The running line",
        panel: "The panel's text",
        song: "The song",
        takeAway: "Take it away",
        year: "Year (four digits)",
        left_initial: "Left initial (one letter)",
        right_initial: "Right initial (one letter)",
        header: "Lettering over the tree",
        left: "Left caption",
        middle: "Middle caption",
        right: "Right caption",
        under: "Word under the captions",
        wish: "Wish line",
        marquee1: "Running line, part 1",
        marquee2: "Running line, part 2",
        marquee3: "Running line, part 3",
        text: "Text of the panel (Latin and Cyrillic letters, digits, ASCII signs)",
        emptyKeeps: "Left empty, the built-in one stays.",
        pickSong: "Choose a song (.xm)…",
        builtinSong: "Built-in song",
        songHint: "Or drop an XM file here. The player checks it at once.",
        builtinName: "The built-in song",
        downloadCard: "Download the card",
        downloadWindows: "Download for Windows",
        copyLink: "Copy link",
        saveDescription: "Save the description",
        openDescription: "Open a description…",
        descriptionHint: "The description is the .ini file yolka-card reads. Its text and its own song are " +
            "saved as files beside it (text and song keys name them): keep them in one folder. To open, " +
            "choose the .ini together with its text and song files.",
        licences: "Licences of the fonts and of this page",
        previewNote: "The card as it will be. Click or tap it for music; keys, wheel and touch scroll its panel.",
        sharedSound: "♪ Click, tap or press a key for music",
        greeting: "New Year greeting",
        words: "The card's words",
        makeOwn: "Make your own",
        linkFromFile: "Links work when this page is on a web host (the link is this page's address with " +
            "the card after #); opened from a file it has no address to share.",
        linkOwnSong: "A card with its own song cannot ride in a link (the song is too big): download the card " +
            "and send the file instead.",
        linkCopied: "The link is copied:",
        linkHere: "The link:",
        windowsNote: "",
        madeIn: (ms) => `Made in ${ms} ms.`,
        making: "Making the card…",
        errorsStand: "Correct the marked fields; nothing can be taken away until then.",
        saved: (names) => `Saved: ${names}.`,
        besides: "Save these beside it, in the same folder:",
        songTooLarge: (size) => `${size} bytes: larger than any song the card plays`,
        textTooLarge: (size) => `${size} bytes: larger than any text the panel shows`,
        descriptionTooLarge: "The description is larger than any card's description.",
        noIni: "Choose the description (.ini) among the files.",
        missingFile: (key, name) => `${key}: ${name} was not among the chosen files`,
        badLink: "This link does not hold a card: ",
        newerLink: "This link was made by a newer card maker than this page.",
        cutLink: "the link is damaged or cut short",
        noStreams: "This browser cannot unpack links (it lacks CompressionStream).",
        noWasm: "This browser cannot make cards: it has no WebAssembly.",
        failed: "The card maker could not start: ",
        close: "Close",
        linkErrors: "The card in this link has mistakes; it opens in the form:",
    },
    ru: {
        title: "Сделать новогоднюю открытку",
        language: "English",
        picture: "Картинка",
        captions: "Подписи",
        marquee: "Бегущая строка",
        panel: "Текст панели",
        song: "Мелодия",
        takeAway: "Забрать открытку",
        year: "Год (четыре цифры)",
        left_initial: "Левая буква (одна)",
        right_initial: "Правая буква (одна)",
        header: "Надпись над ёлкой",
        left: "Левая подпись",
        middle: "Средняя подпись",
        right: "Правая подпись",
        under: "Слово под подписями",
        wish: "Строка пожелания",
        marquee1: "Бегущая строка, часть 1",
        marquee2: "Бегущая строка, часть 2",
        marquee3: "Бегущая строка, часть 3",
        text: "Текст панели (латиница, кириллица, цифры, знаки ASCII)",
        emptyKeeps: "Если оставить пустым, останется встроенное.",
        pickSong: "Выбрать мелодию (.xm)…",
        builtinSong: "Встроенная мелодия",
        songHint: "Или перетащите сюда файл XM. Проигрыватель сразу его проверит.",
        builtinName: "Встроенная мелодия",
        downloadCard: "Скачать открытку",
        downloadWindows: "Скачать для Windows",
        copyLink: "Копировать ссылку",
        saveDescription: "Сохранить описание",
        openDescription: "Открыть описание…",
        descriptionHint: "Описание — это файл .ini, который читает yolka-card. Текст и своя мелодия " +
            "сохраняются файлами рядом с ним (их называют ключи text и song): держите их в одной папке. " +
            "Чтобы открыть, выберите .ini вместе с файлами текста и мелодии.",
        licences: "Лицензии шрифтов и этой страницы",
        previewNote: "Открытка как она будет. Нажмите на неё — зазвучит музыка; клавиши, колесо и касание листают панель.",
        sharedSound: "♪ Нажмите — зазвучит музыка",
        greeting: "Новогодняя открытка",
        words: "Слова открытки",
        makeOwn: "Сделать свою",
        linkFromFile: "Ссылки работают, когда страница лежит на веб-сервере (ссылка — её адрес с открыткой " +
            "после #); открытой из файла ей нечем поделиться.",
        linkOwnSong: "Открытка со своей мелодией в ссылку не поместится: скачайте открытку и отправьте файл.",
        linkCopied: "Ссылка скопирована:",
        linkHere: "Ссылка:",
        windowsNote: "",
        madeIn: (ms) => `Готово за ${ms} мс.`,
        making: "Открытка делается…",
        errorsStand: "Исправьте отмеченные поля; до тех пор забрать открытку нельзя.",
        saved: (names) => `Сохранено: ${names}.`,
        besides: "Сохраните рядом с ним, в ту же папку:",
        songTooLarge: (size) => `${size} байт: больше любой мелодии открытки`,
        textTooLarge: (size) => `${size} байт: больше любого текста панели`,
        descriptionTooLarge: "Описание больше любого описания открытки.",
        noIni: "Выберите среди файлов описание (.ini).",
        missingFile: (key, name) => `${key}: файла ${name} нет среди выбранных`,
        badLink: "В этой ссылке нет открытки: ",
        newerLink: "Эту ссылку сделал более новый конструктор, чем эта страница.",
        cutLink: "ссылка повреждена или обрезана",
        noStreams: "Этот браузер не умеет распаковывать ссылки (нет CompressionStream).",
        noWasm: "Этот браузер не может делать открытки: в нём нет WebAssembly.",
        failed: "Конструктор не запустился: ",
        close: "Закрыть",
        linkErrors: "В открытке из ссылки есть ошибки; она открыта в форме:",
    },
};

// The card description's keys, in yolka-card's order, with what the form lets in at most (a
// bound against runaway pastes; the card's own limits are the generator's checks).
const fields = [
    { key: "year", size: 16 },
    { key: "left_initial", size: 8 },
    { key: "right_initial", size: 8 },
    { key: "header", size: 200 },
    { key: "left", size: 200 },
    { key: "middle", size: 200 },
    { key: "right", size: 200 },
    { key: "under", size: 200 },
    { key: "wish", size: 400 },
    { key: "marquee1", size: 4000 },
    { key: "marquee2", size: 4000 },
    { key: "marquee3", size: 4000 },
    { key: "text", area: true },
];
const keys = [...fields.map((f) => f.key), "song"];

let language = (navigator.language || "en").toLowerCase().startsWith("ru") ? "ru" : "en";
const say = (name, ...args) => {
    const word = words[language][name];
    return typeof word === "function" ? word(...args) : word;
};

// --- the page's own bytes
function bytes(base64) {
    if (typeof Uint8Array.fromBase64 === "function") return Uint8Array.fromBase64(base64.trim());
    const chars = atob(base64.trim());
    const out = new Uint8Array(chars.length);
    for (let i = 0; i < chars.length; ++i) out[i] = chars.charCodeAt(i);
    return out;
}

function element(kind, name) {
    for (const e of document.querySelectorAll('script[type="application/octet-stream"]')) {
        if (e.dataset[kind] === name) return e;
    }
    throw new Error(`the page lacks its ${name}`);
}
const code = (name) => bytes(element("makerCode", name).textContent);
const builtinFile = (name) => bytes(element("makerFile", name).textContent);

function base64(data) {
    if (typeof data.toBase64 === "function") return data.toBase64();
    let text = "";
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return btoa(text);
}

const utf8 = new TextEncoder();
const fromUtf8 = new TextDecoder("utf-8");

// --- the form
const inputs = new Map();
const errorLines = new Map();

function buildForm() {
    for (const box of document.querySelectorAll(".fields")) {
        for (const key of box.dataset.keys.split(",")) {
            const field = fields.find((f) => f.key === key);
            const wrap = document.createElement("div");
            wrap.className = "field";
            wrap.dataset.field = key;
            const label = document.createElement("label");
            label.htmlFor = `field-${key}`;
            const name = document.createElement("span");
            name.dataset.text = key;
            const keyName = document.createElement("span");
            keyName.className = "key";
            keyName.textContent = ` ${key}`;
            label.append(name, keyName);
            const input = document.createElement(field.area ? "textarea" : "input");
            input.id = `field-${key}`;
            input.name = key;
            if (!field.area) input.type = "text";
            input.maxLength = field.area ? largestText : field.size;
            input.spellcheck = false;
            input.setAttribute("autocapitalize", "off");
            const error = document.createElement("p");
            error.className = "error";
            error.id = `error-${key}`;
            error.setAttribute("role", "alert");
            input.setAttribute("aria-describedby", error.id);
            wrap.append(label, input, error);
            box.append(wrap);
            inputs.set(key, input);
            errorLines.set(key, error);
            input.addEventListener("input", () => {
                if (key === "text") maker.text = null;
                schedule();
            });
        }
    }
    errorLines.set("song", $("error-song"));
}

function translate() {
    document.documentElement.lang = language;
    document.title = language === "ru" ? "ёлка: сделать открытку" : "yolka: make a card";
    for (const e of document.querySelectorAll("[data-text]")) e.textContent = say(e.dataset.text);
    $("language").textContent = say("language");
    for (const [key, input] of inputs) if (key !== "text") input.placeholder = say("emptyKeeps");
    inputs.get("text").placeholder = say("emptyKeeps");
    $("previewNote").textContent = say("previewNote");
    $("words").setAttribute("aria-label", say("words"));
    nameCanvas();
    showSongName();
    showTakeAway();
}

// --- what the form holds, as a description and its files
const maker = {
    text: null,             // the text file's raw bytes as opened, until the text is edited
    textName: "text.txt",
    song: null,             // { name, bytes } of a song from the device; null: the built-in one
    songError: "",
    made: null,             // { files, ini, description } of the last good card
    errors: [],
    generation: 0,
    timer: 0,
    pending: false,         // the generator is making a card
    again: false,           // the form changed while it was: make the card again after it
    packing: 0,             // the generation whose demo2.dat is being packed (0: none)
    checking: 0,            // songs the player is checking
    makeMs: 0,
};

// A value written so that yolka-card reads it back unchanged.
function iniValue(value) {
    const bare = value.trim() === value && !value.startsWith('"') && !value.endsWith('"');
    return bare ? value : `"${value}"`;
}

function currentText() {
    if (maker.text !== null) return maker.text;
    const typed = inputs.get("text").value;
    return typed === "" ? null : utf8.encode(typed);
}

// The description of what is typed: only the keys given, in the table's order.
function description() {
    const lines = ["; A New Year card, made with yolka-maker.html. yolka-card reads it too.", "[card]"];
    const files = {};
    for (const { key, area } of fields) {
        if (area) continue;
        const value = inputs.get(key).value.replace(/[\r\n]/g, " ");
        if (value !== "") lines.push(`${key} = ${iniValue(value)}`);
    }
    const text = currentText();
    if (text !== null) {
        lines.push(`text = ${iniValue(maker.textName)}`);
        files[maker.textName] = text;
    }
    if (maker.song !== null) {
        lines.push(`song = ${iniValue(maker.song.name)}`);
        files[maker.song.name] = maker.song.bytes;
    }
    return { ini: lines.join("\n") + "\n", files };
}

// Reads a description as yolka-card does, enough to fill the form (its faults are the
// generator's to report).
function parseIni(text) {
    const values = {};
    let lines = text.split("\n");
    if (lines[0].startsWith("\ufeff")) lines[0] = lines[0].slice(1);
    for (const raw of lines) {
        const line = raw.replace(/^[ \t\r]+|[ \t\r]+$/g, "");
        if (line === "" || line[0] === "#" || line[0] === ";" || line[0] === "[") continue;
        const equals = line.indexOf("=");
        if (equals < 0) continue;
        const key = line.slice(0, equals).replace(/[ \t\r]+$/, "");
        if (!keys.includes(key) || key in values) continue;
        let value = line.slice(equals + 1).replace(/^[ \t\r]+/, "");
        if (value.length >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.slice(1, -1);
        values[key] = value;
    }
    return values;
}

// A path the description names, found among the files given (by its whole path, or its name).
function fileFor(files, path) {
    if (path in files) return files[path];
    const name = path.split(/[\\/]/).pop();
    for (const [given, data] of Object.entries(files)) if (given.split(/[\\/]/).pop() === name) return data;
    return null;
}

// --- errors beside their fields
function showErrors(errors) {
    maker.errors = errors;
    for (const [key, line] of errorLines) {
        const mine = errors.filter((e) => e.field === key).map((e) => e.message);
        if (key === "song" && maker.songError) mine.unshift(maker.songError);
        line.textContent = mine.join("\n");
        inputs.get(key)?.setAttribute("aria-invalid", mine.length > 0 ? "true" : "false");
    }
    const general = errors.filter((e) => !keys.includes(e.field))
        .map((e) => e.text ?? (e.line > 0 ? `line ${e.line}: ${e.message}` : e.message));
    $("general").textContent = general.join("\n");
    showTakeAway();
}

const busy = () => maker.timer !== 0 || maker.pending || maker.again || maker.packing !== 0 || maker.checking > 0;
const blocked = () => maker.made === null || maker.errors.length > 0 || maker.songError !== "" || busy();

function showTakeAway() {
    const off = blocked();
    $("downloadCard").disabled = off;
    $("saveDescription").disabled = off;
    $("downloadWindows").disabled = off || !windows.available;
    $("windowsNote").textContent = windows.note();
    const hosted = location.protocol === "http:" || location.protocol === "https:";
    $("copyLink").disabled = off || !hosted || maker.song !== null;
    $("linkNote").textContent = !hosted ? say("linkFromFile") : maker.song !== null ? say("linkOwnSong") : "";
    if (maker.errors.length > 0 || maker.songError) setStatus(say("errorsStand"), true);
}

function setStatus(message, bad = false) {
    $("status").textContent = message;
    $("status").classList.toggle("bad", bad);
}

// --- the song
function showSongName() {
    $("songName").textContent = maker.song === null ? say("builtinName") : maker.song.name;
    $("builtinSong").hidden = maker.song === null;
}

// Checked by the player at once; a refused song keeps the one before it.
async function takeSong(name, data) {
    ++maker.checking;
    try {
        return await checkSong(name, data);
    } finally {
        --maker.checking;
        showTakeAway();
    }
}

async function checkSong(name, data) {
    let reason = "";
    if (data.length > largestSong) {
        reason = say("songTooLarge", data.length);
    } else {
        try {
            const { init, loadSong } = await player;
            await init({ wasmBinary: code("player") });
            const song = await loadSong(data);
            song.free();
        } catch (error) {
            reason = error.message;
        }
    }
    maker.songError = reason === "" ? "" : `song: ${name}: the player refuses it: ${reason}`;
    if (reason === "") maker.song = { name: safeName(name, ".xm"), bytes: data };
    showSongName();
    showErrors(maker.errors);
    if (reason === "") schedule();
    return reason;
}

// A file name the description can hold on one line and a folder can keep.
function safeName(name, ending) {
    const cleaned = name.split(/[\\/]/).pop().replace(/[\x00-\x1f"]/g, "_").trim();
    return cleaned === "" ? `song${ending}` : cleaned;
}

async function songFromFile(file) {
    if (file.size > largestSong) {
        maker.songError = `song: ${file.name}: the player refuses it: ${say("songTooLarge", file.size)}`;
        showErrors(maker.errors);
        return;
    }
    await takeSong(file.name, new Uint8Array(await file.arrayBuffer()));
}

// --- the generator, in a worker of its own; on the main thread where a worker cannot start
const generator = (() => {
    let worker = null;
    let failed = false;
    let direct = null;
    let next = 1;
    const waiting = new Map();
    function start() {
        const source = fromUtf8.decode(code("generator-glue"));
        const body = `${source}\n;(${workerMain.toString()})(self);`;
        try {
            worker = new Worker(URL.createObjectURL(new Blob([body], { type: "text/javascript" })));
            worker.onmessage = ({ data }) => {
                const call = waiting.get(data.id);
                waiting.delete(data.id);
                if (data.failure !== undefined) call.reject(new Error(data.failure));
                else call.resolve(data.result);
            };
            // A worker that cannot run here (some browsers refuse them on file:// pages): the
            // calls go to the page's own thread instead.
            worker.onerror = (event) => {
                event.preventDefault();
                worker = null;
                failed = true;
                for (const call of waiting.values()) call.resolve(this.call(call.message));
                waiting.clear();
            };
            worker.postMessage({ id: 0, wasm: code("generator") });
        } catch {
            worker = null;
            failed = true;
        }
    }
    return {
        // Starts compiling the generator before the first card is asked for.
        warm() {
            if (worker === null && !failed) start.call(this);
        },
        // A card from a description: { errors, files }, demo2.dat unpacked unless packed.
        make(ini, files, packed = false) {
            return this.call({ ini, files, packed });
        },
        // The packed demo2.dat of an unpacked one.
        pack(datafile) {
            return this.call({ pack: datafile });
        },
        call(message) {
            if (worker === null && !failed) start.call(this);
            if (worker !== null) {
                const id = next++;
                return new Promise((resolve, reject) => {
                    waiting.set(id, { resolve, reject, message });
                    worker.postMessage({ id, ...message });
                });
            }
            direct ??= directGenerator();
            return direct.then((module) => message.pack !== undefined ? module.packDatafile(message.pack)
                : module.makeCard(message.ini, message.files, { packed: message.packed }));
        },
    };
})();

// The generator's side of the worker: the generator's script defines loadMaker above it.
function workerMain(scope) {
    let ready = null;
    scope.onmessage = async ({ data }) => {
        if (data.wasm !== undefined) {
            ready = loadMaker({ wasmBinary: data.wasm });
            return;
        }
        try {
            const module = await ready;
            const result = data.pack !== undefined ? module.packDatafile(data.pack)
                : module.makeCard(data.ini, data.files, { packed: data.packed });
            scope.postMessage({ id: data.id, result });
        } catch (error) {
            scope.postMessage({ id: data.id, failure: String(error?.message ?? error) });
        }
    };
}

function directGenerator() {
    return new Promise((resolve, reject) => {
        const script = document.createElement("script");
        script.textContent = fromUtf8.decode(code("generator-glue"));
        document.head.append(script);
        // eslint-disable-next-line no-undef
        loadMaker({ wasmBinary: code("generator") }).then(resolve, reject);
    });
}

// --- making the card: the newest description wins; an older answer arriving late is dropped.
// A change is made at once when the generator is idle; changes while it works are gathered into
// one card made after it, so typing never queues up cards.
function schedule() {
    $("besides").replaceChildren();
    clearTimeout(maker.timer);
    maker.timer = setTimeout(() => {
        maker.timer = 0;
        if (maker.pending) maker.again = true;
        else make();
    }, 0);
    showTakeAway();
}

// The generator has answered: true when the form changed meanwhile and the card is made again.
function answered() {
    maker.pending = false;
    if (!maker.again) return false;
    maker.again = false;
    make();
    return true;
}

// Only the empty form's first card comes packed: the preview already shows the same bytes.
async function make(packed = false) {
    const generation = ++maker.generation;
    const { ini, files } = description();
    maker.pending = true;
    const started = performance.now();
    let result;
    try {
        result = await generator.make(ini, files, packed);
    } catch (error) {
        if (generation !== maker.generation || answered()) return null;
        showErrors([{ field: "", line: 0, column: 0, message: `the generator failed: ${error.message}` }]);
        return maker.errors;
    }
    if (generation !== maker.generation || answered()) return null;
    const errors = result.errors ?? [];
    if (errors.length === 0) {
        await preview.show(result.files);
        maker.makeMs = Math.round(performance.now() - started);
        setStatus(say("madeIn", maker.makeMs));
    }
    showErrors(errors);
    if (errors.length === 0) await keep(generation, { files: result.files, ini, description: files });
    return errors;
}

// The card shown, with its demo2.dat packed as the card carries it: what is taken away. The
// preview does not wait for the packing, and the packing waits for a pause in typing, so that it
// never holds up the next card; taking away waits for it (busy meanwhile).
async function keep(generation, made) {
    madeOnce(made);
    const datafile = made.files["demo2.dat"];
    if (datafile[3] !== 0x21) {
        maker.packing = generation;
        await new Promise((resolve) => setTimeout(resolve, packPauseMs));
        if (generation !== maker.generation) {
            if (maker.packing === generation) maker.packing = 0;
            showTakeAway();
            return;
        }
        let packed;
        try {
            packed = await generator.pack(datafile);
        } catch (error) {
            if (maker.packing === generation) maker.packing = 0;
            if (generation === maker.generation) {
                showErrors([{ field: "", line: 0, column: 0, message: `the generator failed: ${error.message}` }]);
            }
            return;
        }
        if (maker.packing === generation) maker.packing = 0;
        if (generation !== maker.generation) {
            showTakeAway();
            return;
        }
        made.files = { ...made.files, "demo2.dat": packed };
    }
    maker.made = made;
    showTakeAway();
}

// --- the preview: the greeting's drawing code, one instance showing card after card
const preview = {
    module: null,        // the compiled code, once
    starting: null,      // the instance, once
    shown: 0,            // cards shown so far
    files: null,         // the data files it shows
    greeting: null,
    canvas: null,
    context: null,
    frame: null,
    running: false,
    ended: false,
    last: null,
    wheel: 0,
    touch: null,
    sound: null,
    soundState: "waiting",
    soundSong: null,
    audioFrames: 0,
    sampleRate: 0,
    audioHash: null,

    async compile() {
        this.module ??= WebAssembly.compile(code("greeting"));
        return this.module;
    },

    // One instance for every card: card_start takes the next card's files from its first frame,
    // as a new instance would.
    prepare() {
        this.starting ??= this.compile().then(async (module) => {
            const made = await createYolkaGreeting({
                print: () => {},
                printErr: (line) => console.warn(line),
                instantiateWasm(imports, receive) {
                    WebAssembly.instantiate(module, imports).then((instance) => receive(instance));
                    return {};
                },
            });
            made.FS.mkdir("/card");
            return made;
        });
        return this.starting;
    },

    // For a link: while the generator makes the card, the drawing code draws the built-in card
    // once, unseen, so that the card's own first frame does not wait for the code to warm up.
    async warmUp() {
        const greeting = await this.prepare();
        if (this.greeting !== null || this.shown > 0) return;
        greeting.FS.writeFile("/card/demo2.dat", builtinFile("demo2.dat"));
        greeting.FS.writeFile("/card/ReadMe.txt", builtinFile("ReadMe.txt"));
        if (greeting.ccall("card_start", "string", ["string"], ["/card"])) return;
        greeting._card_tick();
        greeting._card_pixels();
    },

    async show(files) {
        if (this.greeting !== null && same(this.files?.["demo2.dat"], files["demo2.dat"]) &&
            same(this.files?.["ReadMe.txt"], files["ReadMe.txt"])) {
            if (this.sound !== null && this.soundSong !== files["summer.xm"]) this.restartSound(files["summer.xm"]);
            return;
        }
        const greeting = await this.prepare();
        greeting.FS.writeFile("/card/demo2.dat", files["demo2.dat"]);
        greeting.FS.writeFile("/card/ReadMe.txt", files["ReadMe.txt"]);
        const missing = greeting.ccall("card_start", "string", ["string"], ["/card"]);
        if (missing) {
            // What it held is gone with the failed start: the next card starts a new instance.
            this.greeting = null;
            this.starting = null;
            throw new Error(missing);
        }
        this.greeting = greeting;
        this.files = files;
        showWords(greeting, files["ReadMe.txt"]);
        this.frame = null;
        this.ended = false;
        this.last = null;
        this.wheel = 0;
        this.touch = null;
        $("message").hidden = true;
        greeting._card_tick();
        this.present();
        ++this.shown;
        if (!this.running) {
            this.running = true;
            requestAnimationFrame((now) => this.animate(now));
        }
        if (this.sound !== null && this.soundSong !== files["summer.xm"]) this.restartSound(files["summer.xm"]);
    },

    present() {
        const at = this.greeting._card_pixels();
        if (at === 0) return;
        const memory = this.greeting.HEAPU8.buffer;
        if (this.frame === null || this.frame.data.buffer !== memory || this.frame.data.byteOffset !== at) {
            this.frame = new ImageData(new Uint8ClampedArray(memory, at, width * height * 4), width, height);
        }
        this.context.putImageData(this.frame, 0, 0);
    },

    settle() {
        this.present();
        if (!this.ended && this.greeting._card_ended()) this.finish();
    },

    animate(now) {
        if (!this.running) return;
        requestAnimationFrame((t) => this.animate(t));
        if (this.ended) return;
        if (this.last === null) this.last = now;
        let steps = Math.floor((now - this.last) / stepMs);
        if (steps > mostSteps) {
            steps = 1;
            this.last = now;
        } else {
            this.last += steps * stepMs;
        }
        for (let i = 0; i < steps && !this.ended; ++i) this.greeting._card_tick();
        this.settle();
    },

    finish() {
        this.ended = true;
        this.stopSound();
        const box = $("message");
        box.replaceChildren();
        const line = document.createElement("p");
        line.textContent = "The card has ended. · Открытка закрыта.";
        const again = document.createElement("button");
        again.textContent = "Open it again · Открыть снова";
        again.addEventListener("click", () => {
            box.hidden = true;
            this.greeting._card_restart();
            this.ended = false;
            this.last = null;
            this.audioFrames = 0;
            this.soundState = "waiting";
            this.startSound();
        });
        box.append(line, again);
        box.hidden = false;
    },

    async startSound() {
        if (this.soundState !== "waiting" || this.greeting === null) return;
        if (!canPlay) {
            this.soundState = "unavailable";
            return;
        }
        this.soundState = "starting";
        const song = (await firstMade).files["summer.xm"];
        try {
            let context;
            try {
                context = new AudioContext({ sampleRate: 44100, latencyHint: "playback" });
            } catch {
                context = new AudioContext({ latencyHint: "playback" });
            }
            this.sound = { context, node: null };
            this.sampleRate = context.sampleRate;
            await this.playSong(song);
            await context.resume();
            this.soundState = "playing";
        } catch (error) {
            console.warn("the music did not start:", error);
            this.soundState = "failed";
        }
    },

    async playSong(song) {
        const { init, YolkaNode } = await player;
        await init({ wasmBinary: code("player") });
        const sound = this.sound;
        if (sound === null) return;
        // The card will play it by the greeting's rules: so does the preview.
        const node = await YolkaNode.create(sound.context, song, { digestFrames, rules: "greeting" });
        node.connect(sound.context.destination);
        node.addEventListener("position", () => {
            if (sound.node !== node) return;
            this.audioFrames = node.position.frame;
            if (this.audioHash === null && node.digest !== null) this.audioHash = node.digest.hash;
        });
        sound.node?.pause();
        sound.node?.free();
        sound.node = node;
        this.soundSong = song;
        this.audioFrames = 0;
        this.audioHash = null;
        node.play();
    },

    restartSound(song) {
        if (this.sound === null) return;
        this.playSong(song).catch((error) => console.warn("the music did not change:", error));
    },

    stopSound() {
        const sound = this.sound;
        this.sound = null;
        if (sound === null) return;
        sound.node?.pause();
        sound.node?.free();
        sound.context.close();
        this.soundState = "stopped";
    },
};

// --- the card's words as its frames draw them: the greeting's own decoding of the card's data, so
// that the text copy says exactly what the picture does
const cp1251 = new TextDecoder("windows-1251");
let shownWords = null;

function cardText(greeting, index) {
    const heap = greeting.HEAPU8;
    const at = greeting._card_text(index);
    let end = at;
    while (heap[end] !== 0) ++end;
    return cp1251.decode(heap.subarray(at, end)).trim();
}

// The canvas is an image named by its captions and wish.
function nameCanvas() {
    const words = shownWords === null ? "" : [shownWords.captions, shownWords.wish].filter((t) => t !== "").join(". ");
    $("screen").setAttribute("aria-label", words === "" ? say("greeting") : `${say("greeting")}: ${words}`);
}

// A shared card's words in the picture's order, top to bottom, below it (or only for readers, where
// the greeting is large enough to read).
function showWords(greeting, readme) {
    const joined = (indices) => indices.map((i) => cardText(greeting, i)).filter((t) => t !== "").join(" ");
    shownWords = {
        captions: joined([0, 1, 2, 3]),
        wish: cardText(greeting, 4),
        panel: cp1251.decode(readme).replace(/\r\n?/g, "\n").replace(/\n$/, ""),
        marquee: joined([5, 6, 7]),
    };
    nameCanvas();
    $("words").replaceChildren(...Object.entries(shownWords).filter(([, words]) => words.trim() !== "")
        .map(([name, words]) => {
            const paragraph = document.createElement("p");
            paragraph.className = name;
            paragraph.textContent = words;
            return paragraph;
        }));
    $("words").hidden = false;
}

// The first card the generator made (the song comes from it).
let madeOnce;
const firstMade = new Promise((resolve) => (madeOnce = resolve));

function same(a, b) {
    if (a === b) return true;
    if (!a || !b || a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
}

const canPlay = typeof AudioWorkletNode === "function" && typeof AudioContext === "function" &&
    "audioWorklet" in AudioContext.prototype;

// The player, once the page's module script has run.
const player = new Promise((resolve) => {
    document.addEventListener("yolka-player", (event) => resolve(event.detail), { once: true });
});

// --- the canvas's input, as on the card page
const modifiers = new Set(["Shift", "Control", "Alt", "AltGraph", "Meta", "CapsLock", "NumLock",
    "ScrollLock", "Fn", "OS", "Super", "Hyper", "Dead", "Unidentified", "Process"]);
const pageKeys = new Set(["PageUp", "PageDown", "ArrowUp", "ArrowDown", "Home", "End", "Space", "Escape"]);

function onKey(event) {
    const target = event.target;
    const onCard = target === preview.canvas || document.body.classList.contains("shared");
    if (!onCard || preview.greeting === null || preview.ended || event.ctrlKey || event.altKey ||
        event.metaKey || modifiers.has(event.key)) {
        return;
    }
    if (pageKeys.has(event.code)) event.preventDefault();
    preview.startSound();
    preview.greeting.ccall("card_key", null, ["string"], [event.code]);
    preview.settle();
}

function onWheel(event) {
    if (preview.greeting === null || preview.ended) return;
    event.preventDefault();
    const perNotch = [100, 3, 1][event.deltaMode] ?? 100;
    preview.wheel += event.deltaY / perNotch;
    const notches = Math.trunc(preview.wheel);
    if (notches === 0) return;
    preview.wheel -= notches;
    preview.greeting._card_wheel(notches);
    preview.settle();
}

function windowPoint(event) {
    const box = preview.canvas.getBoundingClientRect();
    return {
        x: Math.floor(((event.clientX - box.left) * width) / box.width),
        y: Math.floor(((event.clientY - box.top) * height) / box.height),
    };
}

const onBar = (y) => bars.some(([top, bottom]) => y >= top && y <= bottom);
const onPanel = (y) => onBar(y) || (y >= panel[0] && y < panel[1]);

// On a shared card one finger on the panel or a bar moves the panel, not the page; elsewhere,
// and with two fingers, the page scrolls and zooms as any page does.
function onTouchStart(event) {
    if (document.body.classList.contains("shared") && preview.greeting !== null && !preview.ended &&
        event.touches.length === 1 && onPanel(windowPoint(event.touches[0]).y)) {
        event.preventDefault();
    }
}

function onPointer(event) {
    if (preview.greeting === null || preview.ended) return;
    const canvas = preview.canvas;
    const { x, y } = windowPoint(event);
    if (event.type === (event.pointerType === "mouse" ? "pointerdown" : "pointerup")) preview.startSound();
    if (event.pointerType === "mouse") {
        if (event.type === "pointerdown") canvas.setPointerCapture(event.pointerId);
        preview.greeting._card_pointer(x, y, event.buttons & 7);
    } else if (event.type === "pointerdown" && preview.touch === null) {
        if (!onPanel(y)) return;
        const bar = onBar(y);
        canvas.setPointerCapture(event.pointerId);
        preview.touch = { id: event.pointerId, bar, y };
        if (bar) preview.greeting._card_pointer(x, y, 1);
    } else if (preview.touch?.id === event.pointerId) {
        const ends = event.type === "pointerup" || event.type === "pointercancel";
        if (preview.touch.bar) {
            preview.greeting._card_pointer(x, y, ends ? 0 : 1);
        } else {
            const box = canvas.getBoundingClientRect();
            const exact = ((event.clientY - box.top) * height) / box.height;
            preview.greeting._card_drag((preview.touch.y - exact) / linePitch);
            preview.touch.y = exact;
        }
        if (ends) preview.touch = null;
    }
    preview.settle();
}

// A shared card fills the window in whole device pixels; in the form, CSS sizes it.
function fit() {
    const canvas = preview.canvas;
    if (!document.body.classList.contains("shared")) {
        canvas.style.width = "";
        canvas.style.height = "";
        canvas.classList.toggle("smooth", canvas.getBoundingClientRect().width < width);
        return;
    }
    const ratio = window.devicePixelRatio || 1;
    const stage = $("previewBox").getBoundingClientRect();
    // Where the page scrolls (page.html says when), as wide as the page, at most its own size.
    const scrolls = getComputedStyle($("previewBox")).position !== "fixed";
    const scale = (scrolls ? Math.min(stage.width / width, 1) : Math.min(stage.width / width, stage.height / height)) *
        ratio;
    const deviceWidth = Math.max(1, Math.floor(width * scale));
    const deviceHeight = Math.max(1, Math.round((deviceWidth * height) / width));
    canvas.style.width = `${deviceWidth / ratio}px`;
    canvas.style.height = `${deviceHeight / ratio}px`;
    canvas.classList.toggle("smooth", scale < 1);
}

// --- taking it away
function save(name, data, type) {
    const url = URL.createObjectURL(new Blob([data], { type }));
    const a = document.createElement("a");
    a.href = url;
    a.download = name;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// The card page: the greeting's page with the card's three files in its data elements, byte for
// byte what yolka-card writes from the same page.
function cardPage(files) {
    const template = JSON.parse(element("makerPage", "card").textContent);
    let page = "";
    for (const part of template) {
        if (typeof part === "string") page += part;
        else if (part.file !== undefined) page += base64(files[part.file]);
        else page += element("makerCode", part.code).textContent.trim();
    }
    return utf8.encode(page);
}

// The Windows card needs the Windows greeting, which this page carries only when it fits.
const windows = {
    get available() {
        return document.querySelector('script[data-maker-code="windows"]') !== null;
    },
    note() {
        return this.available ? "" : windowsWhere[language];
    },
};
const windowsWhere = {
    en: "This copy of the page was built without the Windows greeting inside. For a Windows card, save " +
        "the description and run yolka-card on it (Debian package yolka-tools), or put the three files of " +
        "the downloaded web card into the greeting's Windows zip from the project's releases.",
    ru: "Эта копия страницы собрана без приветствия для Windows. Для открытки под Windows сохраните " +
        "описание и запустите на нём yolka-card (пакет Debian yolka-tools) или положите три файла " +
        "открытки в zip-архив приветствия для Windows из выпусков проекта.",
};

// --- the Windows card: the greeting's zip with the card's files in place of its own and its one
// folder named yolka-card, as yolka-card writes it
const crcTable = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
        let c = n;
        for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        table[n] = c >>> 0;
    }
    return table;
})();

function crc32(data) {
    let c = 0xffffffff;
    for (let i = 0; i < data.length; ++i) c = crcTable[(c ^ data[i]) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
}

async function windowsZip(files) {
    const zip = code("windows");
    const view = new DataView(zip.buffer, zip.byteOffset, zip.byteLength);
    let end = zip.length - 22;
    while (end >= 0 && view.getUint32(end, true) !== 0x06054b50) --end;
    if (end < 0) throw new Error("the Windows greeting's zip is damaged");
    const count = view.getUint16(end + 10, true);
    let at = view.getUint32(end + 16, true);
    const entries = [];
    for (let i = 0; i < count; ++i) {
        const nameLength = view.getUint16(at + 28, true);
        const skip = nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
        const name = fromUtf8.decode(zip.subarray(at + 46, at + 46 + nameLength));
        const local = view.getUint32(at + 42, true);
        const dataAt = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
        entries.push({
            name, time: view.getUint32(at + 12, true), method: view.getUint16(at + 10, true),
            crc: view.getUint32(at + 16, true), size: view.getUint32(at + 24, true),
            attributes: view.getUint32(at + 38, true), made: view.getUint16(at + 4, true),
            data: zip.subarray(dataAt, dataAt + view.getUint32(at + 20, true)),
        });
        at += 46 + skip;
    }
    const top = entries[0]?.name.split("/")[0];
    if (!top || entries.some((e) => e.name.split("/")[0] !== top)) throw new Error("the Windows zip is not one folder");
    for (const e of entries) {
        const own = files[e.name.slice(top.length + 1)];
        if (own !== undefined) {
            e.crc = crc32(own);
            e.size = own.length;
            e.method = typeof CompressionStream === "function" ? 8 : 0;
            e.data = e.method === 8 ? await squeeze(own, new CompressionStream("deflate-raw")) : own;
        }
        e.name = utf8.encode("yolka-card" + e.name.slice(top.length));
    }
    const parts = [];
    const central = [];
    let offset = 0;
    const header = (size, fill) => {
        const out = new Uint8Array(size);
        fill(new DataView(out.buffer));
        return out;
    };
    for (const e of entries) {
        const fixed = (v, signature, extra) => {
            v.setUint32(0, signature, true);
            let p = 4 + extra;
            v.setUint16(p, 20, true);
            v.setUint16(p + 2, 0x800, true);
            v.setUint16(p + 4, e.method, true);
            v.setUint32(p + 6, e.time, true);
            v.setUint32(p + 10, e.crc, true);
            v.setUint32(p + 14, e.data.length, true);
            v.setUint32(p + 18, e.size, true);
            v.setUint16(p + 22, e.name.length, true);
        };
        const local = header(30, (v) => fixed(v, 0x04034b50, 0));
        central.push(header(46, (v) => {
            fixed(v, 0x02014b50, 2);
            v.setUint16(4, e.made, true);
            v.setUint32(38, e.attributes, true);
            v.setUint32(42, offset, true);
        }), e.name);
        parts.push(local, e.name, e.data);
        offset += 30 + e.name.length + e.data.length;
    }
    const centralSize = central.reduce((sum, part) => sum + part.length, 0);
    const last = header(22, (v) => {
        v.setUint32(0, 0x06054b50, true);
        v.setUint16(8, entries.length, true);
        v.setUint16(10, entries.length, true);
        v.setUint32(12, centralSize, true);
        v.setUint32(16, offset, true);
    });
    return new Blob([...parts, ...central, last]);
}

function takeAway() {
    $("downloadCard").addEventListener("click", () => {
        if (blocked()) return;
        save("yolka-card.html", cardPage(maker.made.files), "text/html");
        setStatus(say("saved", "yolka-card.html"));
    });
    $("saveDescription").addEventListener("click", () => {
        if (blocked()) return;
        const { ini, files } = description();
        save("card.ini", utf8.encode(ini), "text/plain");
        setStatus(say("saved", "card.ini"));
        // The files it names, one link each: a browser lets a page start one download per click.
        const box = $("besides");
        for (const a of box.querySelectorAll("a")) URL.revokeObjectURL(a.href);
        box.replaceChildren();
        if (Object.keys(files).length === 0) return;
        box.append(say("besides"));
        for (const [name, data] of Object.entries(files)) {
            const a = document.createElement("a");
            a.href = URL.createObjectURL(new Blob([data], { type: "application/octet-stream" }));
            a.download = name;
            a.textContent = name;
            a.className = "button";
            box.append(" ", a);
        }
    });
    $("openFiles").addEventListener("change", async (event) => {
        const chosen = [...event.target.files];
        event.target.value = "";
        await openDescription(chosen);
    });
    $("copyLink").addEventListener("click", async () => {
        if (blocked()) return;
        try {
            const address = await link(location.href.split("#")[0]);
            let copied = false;
            try {
                await navigator.clipboard.writeText(address);
                copied = true;
            } catch {
                // no clipboard here: the address is shown to copy by hand
            }
            setStatus(`${say(copied ? "linkCopied" : "linkHere")} ${address}`);
        } catch (error) {
            setStatus(error.message, true);
        }
    });
    $("downloadWindows").addEventListener("click", () => {
        if (blocked() || !windows.available) return;
        windowsZip(maker.made.files).then((zip) => {
            save("yolka-card-windows-x64.zip", zip, "application/zip");
            setStatus(say("saved", "yolka-card-windows-x64.zip"));
        }, (error) => setStatus(error.message, true));
    });
}

async function openDescription(chosen) {
    const ini = chosen.find((f) => /\.ini$/i.test(f.name)) ?? (chosen.length === 1 ? chosen[0] : null);
    if (ini === null) {
        setStatus(say("noIni"), true);
        return null;
    }
    if (chosen.some((f) => f.size > largestSong)) {
        setStatus(say("descriptionTooLarge"), true);
        return null;
    }
    if (ini.size > largestDescription) {
        setStatus(say("descriptionTooLarge"), true);
        return null;
    }
    const files = {};
    for (const f of chosen) if (f !== ini) files[f.name] = new Uint8Array(await f.arrayBuffer());
    return setDescription(new Uint8Array(await ini.arrayBuffer()), files);
}

// Fills the form from a description and its files and makes the card: its errors.
async function setDescription(iniBytes, files = {}) {
    const text = typeof iniBytes === "string" ? iniBytes : fromUtf8.decode(iniBytes);
    const values = parseIni(text);
    for (const { key, area } of fields) if (!area) inputs.get(key).value = values[key] ?? "";
    const missing = [];
    maker.text = null;
    inputs.get("text").value = "";
    if (values.text !== undefined) {
        const data = fileFor(files, values.text);
        if (data === null) {
            missing.push({ field: "text", line: 0, column: 0, message: say("missingFile", "text", values.text) });
        } else if (data.length > largestText) {
            missing.push({ field: "text", line: 0, column: 0, message: `text: ${say("textTooLarge", data.length)}` });
        } else {
            maker.textName = safeName(values.text, ".txt");
            maker.text = data;
            inputs.get("text").value = fromUtf8.decode(data).replace(/^\ufeff/, "").replace(/\r\n/g, "\n");
        }
    }
    maker.songError = "";
    maker.song = null;
    if (values.song !== undefined) {
        const data = fileFor(files, values.song);
        if (data === null) {
            missing.push({ field: "song", line: 0, column: 0, message: say("missingFile", "song", values.song) });
        } else {
            await takeSong(values.song, data);
        }
    }
    showSongName();
    clearTimeout(maker.timer);
    maker.timer = 0;
    if (missing.length > 0) {
        ++maker.generation;
        maker.made = null;
        showErrors(missing);
        return missing;
    }
    // The generator sees the description as it was given, so its lines and columns are the file's.
    const generation = ++maker.generation;
    maker.pending = true;
    maker.again = false;
    const given = { ...files };
    if (values.text !== undefined) given[values.text] = maker.text;
    if (values.song !== undefined && maker.song !== null) given[values.song] = maker.song.bytes;
    let result;
    try {
        result = await generator.make(text, given);
    } catch (error) {
        const failure = [{ field: "", line: 0, column: 0, message: `the generator failed: ${error.message}` }];
        if (generation === maker.generation && !answered()) showErrors(failure);
        return failure;
    }
    if (generation !== maker.generation || answered()) return result.errors;
    const errors = result.errors ?? [];
    if (errors.length === 0) await preview.show(result.files);
    showErrors(errors);
    if (errors.length === 0) await keep(generation, { files: result.files, ini: text, description: given });
    return errors;
}

// --- share links: "#y1." and the description (with its text) deflated, in base64url
async function squeeze(data, stream) {
    const out = new Blob([data]).stream().pipeThrough(stream);
    return new Uint8Array(await new Response(out).arrayBuffer());
}

function toBase64url(data) {
    return base64(data).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function fromBase64url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) throw new Error(say("cutLink"));
    const padded = text.replace(/-/g, "+").replace(/_/g, "/") + "===".slice((text.length + 3) % 4);
    return bytes(padded);
}

// Inflates at most largestLinkText bytes: a hostile link cannot fill the memory.
async function inflate(data) {
    const reader = new Blob([data]).stream().pipeThrough(new DecompressionStream("deflate-raw")).getReader();
    const parts = [];
    let size = 0;
    try {
        for (;;) {
            const { done, value } = await reader.read();
            if (done) break;
            size += value.length;
            if (size > largestLinkText) {
                reader.cancel();
                throw new Error(say("cutLink"));
            }
            parts.push(value);
        }
    } catch {
        throw new Error(say("cutLink"));
    }
    const out = new Uint8Array(size);
    let at = 0;
    for (const part of parts) {
        out.set(part, at);
        at += part.length;
    }
    return out;
}

async function link(base) {
    if (maker.song !== null) throw new Error(say("linkOwnSong"));
    if (typeof CompressionStream !== "function") throw new Error(say("noStreams"));
    const { ini } = description();
    const text = currentText();
    const payload = { ini };
    if (text !== null) payload.text = fromUtf8.decode(text);
    const packed = await squeeze(utf8.encode(JSON.stringify(payload)), new CompressionStream("deflate-raw"));
    return `${base.split("#")[0]}#${linkVersion}.${toBase64url(packed)}`;
}

// The description a fragment carries, or an Error saying why not.
async function readLink(fragment) {
    const dot = fragment.indexOf(".");
    const version = dot < 0 ? fragment : fragment.slice(0, dot);
    if (!/^y\d+$/.test(version)) throw new Error(say("badLink") + say("cutLink"));
    if (version !== linkVersion) throw new Error(say("newerLink"));
    if (typeof DecompressionStream !== "function") throw new Error(say("noStreams"));
    const data = await inflate(fromBase64url(fragment.slice(dot + 1)));
    let payload;
    try {
        payload = JSON.parse(fromUtf8.decode(data));
    } catch {
        throw new Error(say("badLink") + say("cutLink"));
    }
    if (payload === null || typeof payload !== "object" || typeof payload.ini !== "string" ||
        (payload.text !== undefined && typeof payload.text !== "string")) {
        throw new Error(say("badLink") + say("cutLink"));
    }
    return payload;
}

function message(text, action = null) {
    const box = $("message");
    box.replaceChildren();
    const line = document.createElement("p");
    line.textContent = text;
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

function leaveShared() {
    document.body.classList.remove("shared");
    fit();
}

async function openLink(fragment) {
    document.body.classList.add("shared");
    fit();
    let payload;
    try {
        payload = await readLink(fragment);
    } catch (error) {
        leaveShared();
        message(error.message, { label: say("close"), run: () => ($("message").hidden = true) });
        return [{ field: "", line: 0, column: 0, message: error.message }];
    }
    const files = {};
    let ini = payload.ini;
    if (payload.text !== undefined) {
        // The text rides under the name the description gives it.
        const name = parseIni(ini).text ?? "text.txt";
        files[name] = utf8.encode(payload.text);
    }
    if (parseIni(ini).song !== undefined) ini = ini.replace(/^[ \t]*song[ \t]*=.*$/m, "");
    const errors = await setDescription(ini, files);
    if (errors.length > 0) {
        leaveShared();
        message(`${say("linkErrors")} ${errors.map((e) => e.message).join("; ")}`,
            { label: say("close"), run: () => ($("message").hidden = true) });
    }
    fit();
    return errors;
}

// --- the test hook
window.yolkaMaker = Object.freeze({
    setDescription: (iniText, files = {}) => setDescription(iniText, files),
    async cardHtml() {
        while (busy()) await new Promise((r) => setTimeout(r, 10));
        if (blocked()) throw new Error("the card has errors");
        return cardPage(maker.made.files);
    },
    link: (baseAddress) => link(baseAddress),
    state() {
        const g = preview.greeting;
        return {
            frames: g === null ? 0 : g._card_frames(),
            scroll: g === null ? 0 : g._card_scroll(),
            audioFrames: preview.audioFrames,
            sampleRate: preview.sampleRate,
            audioHash: preview.audioHash,
            ended: preview.ended,
            errors: maker.errors.length + (maker.songError ? 1 : 0),
            busy: busy(),
            makeMs: maker.makeMs,
            cards: preview.shown,
        };
    },
});

// --- start
async function start() {
    preview.canvas = $("screen");
    preview.context = preview.canvas.getContext("2d", { alpha: false });
    buildForm();
    translate();
    $("language").addEventListener("click", () => {
        language = language === "ru" ? "en" : "ru";
        translate();
        showErrors(maker.errors);
    });
    window.addEventListener("resize", fit);
    // A scroll bar that comes or goes changes the page's width without resizing the window.
    if (typeof ResizeObserver === "function") new ResizeObserver(fit).observe($("previewBox"));
    window.addEventListener("keydown", onKey);
    preview.canvas.addEventListener("wheel", onWheel, { passive: false });
    for (const type of ["pointerdown", "pointermove", "pointerup", "pointercancel"]) {
        preview.canvas.addEventListener(type, onPointer);
    }
    preview.canvas.addEventListener("touchstart", onTouchStart, { passive: false });
    preview.canvas.addEventListener("contextmenu", (event) => event.preventDefault());
    $("sharedSound").addEventListener("click", () => preview.startSound());
    document.addEventListener("pointerup", () => {
        if (document.body.classList.contains("shared")) preview.startSound();
    });
    $("songFile").addEventListener("change", async (event) => {
        const file = event.target.files[0];
        event.target.value = "";
        if (file) await songFromFile(file);
    });
    $("builtinSong").addEventListener("click", () => {
        maker.song = null;
        maker.songError = "";
        showSongName();
        schedule();
    });
    const drop = $("drop");
    drop.addEventListener("dragover", (event) => {
        event.preventDefault();
        drop.classList.add("over");
    });
    drop.addEventListener("dragleave", () => drop.classList.remove("over"));
    drop.addEventListener("drop", async (event) => {
        event.preventDefault();
        drop.classList.remove("over");
        const file = event.dataTransfer.files[0];
        if (file) await songFromFile(file);
    });
    $("makeOwn").href = location.href.split("#")[0];
    window.addEventListener("hashchange", () => location.reload());
    takeAway();
    fit();
    if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
        message(say("noWasm"));
        return;
    }
    preview.compile();
    const fragment = location.hash.slice(1);
    if (fragment !== "") {
        // A link's card waits on the generator: it compiles while the link is read, and the
        // preview gets ready meanwhile.
        generator.warm();
        preview.warmUp().catch(() => {});
        await openLink(fragment);
        return;
    }
    // The empty form's card is the greeting's own: drawn at once, while the generator starts.
    const making = make(true);
    await preview.show({ "demo2.dat": builtinFile("demo2.dat"), "ReadMe.txt": builtinFile("ReadMe.txt") });
    await making;
}

start().catch((error) => {
    console.error(error);
    message(say("failed") + error.message);
});

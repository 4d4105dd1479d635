// The card generator in WebAssembly (yolka-maker-core.mjs) against the native yolka-card: the same
// description gives the same three data files, and a wrong one the same messages.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { promisify } from "node:util";

import { nativeBuild, root, webBuild } from "./helpers.mjs";

const { loadMaker, makerFiles } = await import(`file://${join(webBuild, "yolka-maker-core.mjs")}`);
const yolkaCard = join(nativeBuild, "bin", "yolka-card");
const cards = join(root, "tests", "card");
const run = promisify(execFile);

let maker, work;
before(async () => {
    maker = await loadMaker();
    work = await mkdtemp(join(tmpdir(), "yolka-maker-"));
});
after(() => rm(work, { recursive: true, force: true }));

// What yolka-card made of a description: its files, or its messages (the last line, "the card is
// not made", left out).
async function native(description, folder) {
    const out = join(work, folder);
    try {
        await run(yolkaCard, [description, "-o", out]);
    } catch (error) {
        return { errors: error.stderr.trimEnd().split("\n").slice(0, -1) };
    }
    const files = {};
    for (const name of makerFiles) files[name] = await readFile(join(out, name));
    return { files };
}

for (const [name, song] of [["english", "heroes03.xm"], ["russian", "heroes07.xm"]]) {
    test(`the ${name} test card's files are yolka-card's byte for byte`, async () => {
        const { files: expected } = await native(join(cards, `${name}.ini`), name);
        const made = maker.makeCard(await readFile(join(cards, `${name}.ini`), "utf8"), {
            [`${name}.txt`]: await readFile(join(cards, `${name}.txt`)),
            [`../data/${song}`]: await readFile(join(cards, "..", "data", song)),
        });
        assert.deepEqual(made.errors, []);
        assert.deepEqual(Object.keys(made.files).sort(), [...makerFiles].sort());
        for (const file of makerFiles) {
            assert.ok(Buffer.from(made.files[file]).equals(expected[file]), `${file} differs`);
        }
    });
}

test("an empty description gives the greeting's own data", () => {
    const made = maker.makeCard("", {});
    assert.deepEqual(made.errors, []);
    return Promise.all(makerFiles.map(async (file) => {
        const own = await readFile(join(nativeBuild, "bin", file));
        assert.ok(Buffer.from(made.files[file]).equals(own), `${file} differs`);
    }));
});

test("cards made one after the other, the pictures kept or not, are each yolka-card's", async () => {
    const descriptions = ["", "wish = Hi", "left = Ann\nwish = Hi", "wish = Hi", "year = 2031", ""];
    for (const [i, description] of descriptions.entries()) {
        await writeFile(join(work, `row${i}.ini`), description);
        const { files: expected } = await native(join(work, `row${i}.ini`), `row${i}`);
        const made = maker.makeCard(description);
        assert.deepEqual(made.errors, []);
        for (const file of makerFiles) {
            assert.ok(Buffer.from(made.files[file]).equals(expected[file]), `${i}: ${file} differs`);
        }
    }
});

// The preview's way: demo2.dat made unpacked, packed afterwards (sometimes after the next card is
// made), each packed file yolka-card's. Header, fonts and texts change from card to card.
test("cards made unpacked and packed afterwards are yolka-card's, whatever came between", async () => {
    const descriptions = ["wish = Hi", "header = Hi", "header = Ho\nleft = Ёлка", "header = Ho\nleft = Ёлка\nwish = x", ""];
    const made = [];
    for (const [i, description] of descriptions.entries()) {
        await writeFile(join(work, `unpacked${i}.ini`), description);
        const { files: expected } = await native(join(work, `unpacked${i}.ini`), `unpacked${i}`);
        const card = maker.makeCard(description, {}, { packed: false });
        assert.deepEqual(card.errors, []);
        assert.equal(Buffer.from(card.files["demo2.dat"].subarray(0, 8)).toString("latin1"), "slh.ALL.", `${i}: unpacked`);
        for (const file of ["ReadMe.txt", "summer.xm"]) {
            assert.ok(Buffer.from(card.files[file]).equals(expected[file]), `${i}: ${file} differs`);
        }
        made.push({ unpacked: card.files["demo2.dat"], expected: expected["demo2.dat"] });
    }
    // Packed in an order the page may ask: the third before the second, the rest in turn.
    for (const i of [0, 2, 1, 3, 4]) {
        const packed = maker.packDatafile(made[i].unpacked);
        assert.ok(Buffer.from(packed).equals(made[i].expected), `${i}: packed demo2.dat differs`);
    }
    // A packed file comes back as it is.
    assert.ok(Buffer.from(maker.packDatafile(made[0].expected)).equals(made[0].expected));
});

// Letters drawn from the fonts only as far as a card uses them: the header's and the initials'.
// Every Cyrillic letter and a row of Latin ones, ten to a header, the first two as initials.
test("headers and initials of every Cyrillic and many Latin letters are drawn as yolka-card draws them", async () => {
    let letters = "ЁЂЃЄЅІЇЈЉЊЋЌЎЏ";
    for (let c = 0x410; c < 0x450; ++c) letters += String.fromCodePoint(c);
    letters += "ёђѓєѕіїјљњћќўџҐґ&@%?ÆØÅßæøåŒœŁłŽžĞğŞşŰűĐđ";
    for (let at = 0, i = 0; at < letters.length; at += 10, ++i) {
        const chunk = [...letters.slice(at, at + 10)];
        const description = `header = ${chunk.join("")}\nleft_initial = ${chunk[0]}\nright_initial = ${chunk.at(-1)}`;
        await writeFile(join(work, `letters${i}.ini`), description);
        const { files: expected, errors } = await native(join(work, `letters${i}.ini`), `letters${i}`);
        assert.equal(errors, undefined, `yolka-card refused ${chunk.join("")}: ${errors}`);
        const made = maker.makeCard(description);
        assert.deepEqual(made.errors, []);
        assert.ok(Buffer.from(made.files["demo2.dat"]).equals(expected["demo2.dat"]), `${chunk.join("")}: demo2.dat differs`);
    }
});

test("a wrong card gives yolka-card's messages, by field and place, and no files", async () => {
    const text = "fine\nthe euro \u20ac sign\n";
    const description = [
        "year = 20x8",
        "left = Snow\u2603",
        "colour = red",
        "header = Happy New Year to everyone!",
        "text = euro.txt",
        "song = missing.xm",
        "wish = caf\u00e9 \u03b1",
        "right_initial = \u03a9",
    ].join("\n");
    await writeFile(join(work, "card.ini"), description);
    await writeFile(join(work, "euro.txt"), text);
    // Run from the description's folder, so that yolka-card names it card.ini as the maker does.
    let said;
    try {
        await run(yolkaCard, ["card.ini", "-o", "wrong"], { cwd: work });
        assert.fail("yolka-card made a wrong card");
    } catch (error) {
        said = error.stderr.trimEnd().split("\n").slice(0, -1);
    }
    const made = maker.makeCard(description, { "euro.txt": new TextEncoder().encode(text) });
    assert.deepEqual(made.files, {});
    assert.deepEqual(made.errors.map((e) => e.text), said);
    assert.deepEqual(made.errors.map((e) => [e.field, e.file, e.line]), [
        ["", "card.ini", 3],
        ["year", "card.ini", 1],
        ["right_initial", "card.ini", 8],
        ["header", "card.ini", 4],
        ["left", "card.ini", 2],
        ["wish", "card.ini", 7],
        ["text", "euro.txt", 2],
        ["song", "card.ini", 6],
    ]);
    for (const e of made.errors) assert.ok(e.text.endsWith(e.message));
});

test("a file handed over as an ArrayBuffer serves as well, and the maker keeps no files between cards", () => {
    const song = maker.makeCard("song = s.xm", { "s.xm": new ArrayBuffer(8) });
    assert.equal(song.errors.length, 1);
    assert.match(song.errors[0].message, /^song: s\.xm: the player refuses it: /);
    const again = maker.makeCard("song = s.xm");
    assert.equal(again.errors[0].message, "song: cannot read s.xm: No such file or directory");
});

/*
 * Checks the parsed description against what the greeting can show and fills a Card from it. The
 * parser's faults are copied first, then the built-in texts are put in place and the fonts opened,
 * since later checks measure and look up characters in them. A text is tested character by
 * character, then for its room, and only then stored as Windows-1251 bytes. Faults go through
 * Checker to the caller's list and do not stop the other fields; only fonts that cannot be opened
 * end the work early. The card is fit for use only when that list is empty, so the caller must
 * look there first.
 */
#include <yolka/yolka.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "card.h"
#include "code_page.h"
#include "grabber_fonts.h"
#include "psf_font.h"

namespace yolka::card {

namespace {

// Where a message points: the file, and a line and column in it (0: none).
struct Place {
    std::string file;
    int line = 0, column = 0;
};

// Pads to at least four digits: Ж gives U+0416, while a code point past U+FFFF takes five or six.
std::string hex(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

// A control character (below U+0020, U+007F to U+009F) is named by its code alone, so that it
// never lands raw in a message: a tab gives U+0009, but Й gives "Й" (U+0419).
std::string describe(char32_t c) {
    const bool printable = c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0);
    return printable ? "\"" + encode_utf8(std::u32string(1, c)) + "\" (" + hex(c) + ")" : hex(c);
}

std::string quoted(const std::u32string& text) {
    return "\"" + encode_utf8(text) + "\"";
}

// The code page turned round, from Unicode to byte. If the table cannot be had the map stays empty
// and byte() finds nothing, so the fields that ask it refuse their characters.
class Windows1251 {
  public:
    Windows1251() {
        if (auto table = datagen::code_page_to_unicode("CP1251")) {
            for (int b = 0x20; b < 0x100; ++b)
                if ((*table)[b] != 0) bytes_[(*table)[b]] = static_cast<char>(b);
        }
    }
    // The byte of a printable character, or nothing.
    std::optional<char> byte(char32_t c) const {
        auto it = bytes_.find(c);
        if (it == bytes_.end()) return std::nullopt;
        return it->second;
    }
    // Gives one byte for each character, so a length checked in characters is also the length in
    // bytes. Callers test the characters beforehand; the '?' only keeps that count for one without
    // a byte.
    std::string encode(const std::u32string& text) const {
        std::string out;
        for (char32_t c : text) out += byte(c).value_or('?');
        return out;
    }

  private:
    std::map<char32_t, char> bytes_;
};

bool cyrillic_letter(char32_t c) {
    // Ё (U+0401) and ё (U+0451) lie outside the unbroken run from А (U+0410) to я (U+044F) and
    // need their own tests.
    return (c >= U'А' && c <= U'я') || c == U'Ё' || c == U'ё';
}
bool ascii_printable(char32_t c) {
    return c >= 0x20 && c < 0x7F;
}

// What a field can show, and why not when it cannot (nullopt: it can).
using CanShow = std::function<std::optional<std::string>(char32_t)>;

// Holds references to check_card's arguments and so must not outlive that call. Only the code page
// table is its own.
class Checker {
  public:
    Checker(const std::string& file, const CardFile& parsed, const CardDefaults& defaults,
            std::vector<CardProblem>& problems)
        : file_(file), parsed_(parsed), defaults_(defaults), problems_(problems) {}

    const CardValue* value(const std::string& key) const {
        auto it = parsed_.values.find(key);
        return it == parsed_.values.end() ? nullptr : &it->second;
    }
    // Without an offset the place is the whole line, with column 0. With one, it is counted from
    // the value's first character: a value at column 8 and offset 2 give column 10.
    Place place(const CardValue& v, int column_offset = -1) const {
        return {file_, v.line, column_offset < 0 ? 0 : v.column + column_offset};
    }
    // Puts the key before the message, so callers pass the bare reason.
    void fail(const Place& where, const std::string& key, const std::string& message) {
        problems_.push_back({key, where.file, where.line, where.column, key + ": " + message});
    }

    // The first character the field cannot show, reported; true when there is none.
    bool shows(const std::string& key, const CardValue& v, const CanShow& can_show) {
        // Stops at the first bad character: a text in the wrong alphabet gives one message, not
        // one for each letter. The index serves as the column offset because both count
        // characters, not bytes.
        for (std::size_t i = 0; i < v.text.size(); ++i) {
            if (auto why = can_show(v.text[i])) {
                fail(place(v, static_cast<int>(i)), key,
                     describe(v.text[i]) + " cannot be shown: " + *why);
                return false;
            }
        }
        return true;
    }

    // A path in the card, relative to the card's folder.
    std::string path_of(const CardValue& v) const {
        // With the description at cards/my.txt, song.xm becomes cards/song.xm. A description given
        // without a folder has an empty parent path, which leaves the name as it is.
        const std::filesystem::path given(encode_utf8(v.text));
        if (given.is_absolute()) return given.string();
        return (std::filesystem::path(file_).parent_path() / given).string();
    }

    const std::string& file_;
    const CardFile& parsed_;
    const CardDefaults& defaults_;
    std::vector<CardProblem>& problems_;
    Windows1251 cp1251;
};

}  // namespace

// Drops the parts that are 0 or empty: a full place gives "my.txt:3:9: message", column 0 gives
// "my.txt:3: message", and no file gives the message alone.
std::string worded(const CardProblem& problem) {
    if (problem.file.empty()) return problem.message;
    std::string place = problem.file;
    if (problem.line > 0) place += ":" + std::to_string(problem.line);
    if (problem.column > 0) place += ":" + std::to_string(problem.column);
    return place + ": " + problem.message;
}

Card check_card(const std::string& file, const CardFile& parsed, const CardDefaults& defaults,
                const ReadNamedFile& read_named, std::vector<CardProblem>& problems) {
    // The parser's messages are taken as worded and get the file's name; they point to a line,
    // with column 0.
    for (const CardError& e : parsed.errors)
        problems.push_back({e.key, file, e.line, 0, e.message});
    // Faults of the program's own parts, not of a field.
    auto failed = [&](const std::string& message) { problems.push_back({"", "", 0, 0, message}); };
    Checker c(file, parsed, defaults, problems);
    Card card;
    // Fields that are absent or faulty keep these texts. card_datafile compares against the same
    // set to decide whether a texts object is needed at all.
    card.texts = builtin_card_texts();

    auto caption_face = datagen::open_caption_face(defaults.fonts.sans_bold);
    auto under_face = datagen::open_under_face(defaults.fonts.sans_bold);
    auto lettering_face = datagen::open_lettering_face(defaults.fonts.serif_bold);
    std::string console_error;
    auto console = datagen::load_console_font(defaults.fonts.console, console_error);
    // The checks below use these faces without testing them again, so none may run when one is
    // missing. The problem just added tells the caller that the card returned is unfinished.
    if (!caption_face || !under_face || !lettering_face || !console) {
        failed("cannot open the fonts the card is made from (" + defaults.fonts.sans_bold + ", " +
               defaults.fonts.serif_bold + ", " + defaults.fonts.console + ")");
        return card;
    }

    if (const CardValue* v = c.value("year")) {
        const std::u32string& y = v->text;
        // Only ASCII 0 to 9 pass the loop, and an empty value fails on its size, so "04" and
        // "20O4" are both refused.
        bool digits = y.size() == 4;
        for (char32_t ch : y) digits = digits && ch >= U'0' && ch <= U'9';
        if (digits)
            card.art.header.year = encode_utf8(y);
        else
            c.fail(c.place(*v), "year", quoted(y) + " is not four digits");
    }

    auto in_face = [](const datagen::TrueTypeFont& face, const char* name) {
        // The lambda keeps a reference to the face and the bare name pointer; the faces live to
        // the end of check_card, and the names are literals. A space passes without a glyph
        // lookup.
        return [&face, name](char32_t ch) -> std::optional<std::string> {
            if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) return std::string("a control character");
            if (ch != U' ' && !face.glyph(ch))
                return std::string("the ") + name + " has no such letter";
            return std::nullopt;
        };
    };
    // The lettering's font is shipped to the maker page with these characters only, so the
    // header and the initials hold no others here either.
    auto in_lettering = [&](char32_t ch) -> std::optional<std::string> {
        // Ж passes for its Windows-1251 byte and ő (U+0151) for its range, while Ω (U+03A9) has
        // neither and is refused. A character that passes must still have a glyph in the face.
        if (ch >= 0xA0 && !c.cp1251.byte(ch) && ch > 0x17F)
            return std::string("the header shows Windows-1251 text and Latin letters up to U+017F");
        return in_face(*lettering_face, "header's font")(ch);
    };
    for (const char* key : {"left_initial", "right_initial"}) {
        const CardValue* v = c.value(key);
        if (!v) continue;
        // The size is tested first, so text[0] is not read from an empty value. An empty initial
        // is a fault, not a way to leave the letter out.
        if (v->text.size() != 1 || v->text[0] == U' ') {
            c.fail(c.place(*v), key, quoted(v->text) + " is not one letter");
            continue;
        }
        if (!c.shows(key, *v, in_lettering)) continue;
        (std::string(key) == "left_initial" ? card.art.header.left_initial
                                            : card.art.header.right_initial) = v->text[0];
    }
    if (const CardValue* v = c.value("header")) {
        if (c.shows("header", *v, in_lettering)) {
            int baseline = 0;
            // The line is measured as a whole by the face; the baseline is required by the call
            // and not used here. A width equal to the room still fits.
            const int width = lettering_face->line(v->text, baseline).width;
            if (width > datagen::lettering_room)
                c.fail(c.place(*v), "header",
                       quoted(v->text) + " is " + std::to_string(width) +
                           " pixels wide; the place over the tree has room for " +
                           std::to_string(datagen::lettering_room));
            else
                card.art.header.lettering = v->text;
        }
    }

    // Captions and the word under them: Windows-1251 text in fonts rendered from a TrueType face.
    auto caption_field = [&](const char* key, std::string& out, int room, bool under) {
        // An absent key leaves the built-in text in out, and so does a fault below.
        const CardValue* v = c.value(key);
        if (!v) return;
        const datagen::TrueTypeFont& face = under ? *under_face : *caption_face;
        auto can_show = [&](char32_t ch) -> std::optional<std::string> {
            // Both tests are needed: the text is stored as single bytes, so a character needs a
            // code there, and it needs a glyph in the face to be drawn.
            if (!c.cp1251.byte(ch)) return std::string("the captions are Windows-1251 text");
            return in_face(face, "captions' font")(ch);
        };
        if (!c.shows(key, *v, can_show)) return;
        // The room is compared with the sum of the cells, not of the ink. For the left caption it
        // reaches to the middle caption's start, so a wider text would run into its neighbour.
        int width = 0;
        for (char32_t ch : v->text)
            width +=
                under ? datagen::mono_cell_width(face, ch) : datagen::caption_cell_width(face, ch);
        if (width > room) {
            c.fail(c.place(*v), key,
                   quoted(v->text) + " is " + std::to_string(width) +
                       " pixels wide; its place has room for " + std::to_string(room));
            return;
        }
        out = c.cp1251.encode(v->text);
    };
    // These calls must come before the two flags below, which are taken from the final texts.
    caption_field("left", card.texts.left, left_room, false);
    caption_field("middle", card.texts.middle, middle_room, false);
    caption_field("right", card.texts.right, right_room, false);
    caption_field("under", card.texts.under, under_room, true);
    auto beyond_ascii = [](const std::string& s) {
        // The cast matters where char is signed: there bytes from 0x80 up are negative and would
        // never compare as 0x80 or more.
        for (char ch : s)
            if (static_cast<unsigned char>(ch) >= 0x80) return true;
        return false;
    };
    // Despite the name, one byte of 0x80 or more sets the flag, be it a Cyrillic letter or another
    // sign. Built-in captions still in place count too, as the fonts must hold them as well.
    // card_objects makes the fonts again when a flag changes.
    card.art.cyrillic_captions =
        beyond_ascii(card.texts.left + card.texts.middle + card.texts.right);
    card.art.cyrillic_under = beyond_ascii(card.texts.under);

    if (const CardValue* v = c.value("wish")) {
        auto can_show = [&](char32_t ch) -> std::optional<std::string> {
            // A wish needs a Windows-1251 byte to be stored and a glyph in the console font to be
            // drawn.
            if (!c.cp1251.byte(ch)) return std::string("the wish is Windows-1251 text");
            if (!console->find(ch)) return std::string("the wish's font has no such letter");
            return std::nullopt;
        };
        if (c.shows("wish", *v, can_show)) {
            // Glyphs are all 8 pixels wide, so counting characters is enough and no widths are
            // added up.
            if (static_cast<int>(v->text.size()) > wish_room)
                c.fail(c.place(*v), "wish",
                       std::to_string(v->text.size()) + " characters; the line has room for " +
                           std::to_string(wish_room));
            else
                card.texts.wish = c.cp1251.encode(v->text);
        }
    }

    // The marquee draws Cyrillic capitals and three signs from its glyph sheet, and ASCII letters,
    // digits and a few more signs in the default font.
    for (int i = 0; i < 3; ++i) {
        // Keys count from 1 and the array from 0: marquee1 fills marquee[0].
        const std::string key = "marquee" + std::to_string(i + 1);
        const CardValue* v = c.value(key);
        if (!v) continue;
        auto can_show = [](char32_t ch) -> std::optional<std::string> {
            // The glyph sheet has no cells for Й and Ё; the greeting's own texts write И and Е.
            if (ch == U'Й' || ch == U'й') return std::string("the marquee has no Й; write И");
            if (ch == U'Ё' || ch == U'ё') return std::string("the marquee has no Ё; write Е");
            // Й lies inside А to Я and would pass here if it were not refused above; Ё lies
            // outside and would get only the general message.
            if ((ch >= U'А' && ch <= U'Я') || (ch >= U'A' && ch <= U'Z') ||
                (ch >= U'a' && ch <= U'z') || (ch >= U'0' && ch <= U'9'))
                return std::nullopt;
            if (std::u32string_view(U" .,-/:\\_~").find(ch) != std::u32string_view::npos)
                return std::nullopt;
            // Lower case has its own answer, so the user learns that capitals would do. It must
            // follow the test for й, which is in this range too.
            if (ch >= U'а' && ch <= U'я')
                return std::string("the marquee shows Cyrillic in capitals");
            return std::string("the marquee shows letters, digits, spaces and . , - / : \\ _ ~");
        };
        if (!c.shows(key, *v, can_show)) continue;
        if (static_cast<int>(v->text.size()) > marquee_segment_limit) {
            c.fail(c.place(*v), key,
                   std::to_string(v->text.size()) + " characters; a segment holds at most " +
                       std::to_string(marquee_segment_limit));
            continue;
        }
        card.texts.marquee[i] = c.cp1251.encode(v->text);
    }

    // The panel's text, from a UTF-8 file; the greeting keeps only ended lines, so the last is
    // ended here.
    std::string readme_error;
    if (const CardValue* v = c.value("text")) {
        // Once the key is given, the greeting's own text is no fallback: a file that cannot be
        // read is a fault.
        const std::string path = c.path_of(*v);
        std::string bytes;
        if (!read_named(path, bytes, readme_error)) {
            c.fail(c.place(*v), "text", "cannot read " + path + ": " + readme_error);
        } else {
            if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
            std::string out;
            int number = 0;
            bool ok = true;
            std::size_t start = 0;
            // A last line without a newline is taken up to the end of the bytes, and a final
            // newline starts no further line: "a\nb" and "a\nb\n" both give "a\nb\n". An empty
            // file gives an empty text.
            while (ok && start < bytes.size()) {
                std::size_t end = bytes.find('\n', start);
                if (end == std::string::npos) end = bytes.size();
                std::string raw = bytes.substr(start, end - start);
                start = end + 1;
                ++number;
                // Files with CR LF line ends come out with LF alone; a CR elsewhere in the line is
                // refused below.
                if (!raw.empty() && raw.back() == '\r') raw.pop_back();
                std::size_t bad = 0;
                auto line = decode_utf8(raw, &bad);
                if (!line) {
                    // bad is a byte offset, but columns count characters, so the good part is
                    // decoded for its length. With Жx (three bytes) before the fault, bad is 3 and
                    // the column is 4 - 1 = 3.
                    auto before = decode_utf8(raw.substr(0, bad), nullptr);
                    // Faults in the text's content point into the text file, unlike a failed read,
                    // which points to the key in the description.
                    c.fail({path, number, static_cast<int>(before ? before->size() : 0) + 1},
                           "text", "not UTF-8 text");
                    ok = false;
                    break;
                }
                for (std::size_t i = 0; i < line->size(); ++i) {
                    const char32_t ch = (*line)[i];
                    // A tab is refused here as well, since the printable range starts at the
                    // space.
                    if (ascii_printable(ch) || cyrillic_letter(ch)) continue;
                    c.fail({path, number, static_cast<int>(i) + 1}, "text",
                           describe(ch) +
                               " cannot be shown: the panel shows Latin and Cyrillic letters, "
                               "digits and ASCII signs");
                    ok = false;
                    // This leaves only the inner loop; ok then skips the length test and the
                    // append, and ends the outer loop.
                    break;
                }
                if (ok && static_cast<int>(line->size()) > readme_line_room) {
                    c.fail({path, number, 0}, "text",
                           "the line has " + std::to_string(line->size()) +
                               " characters; the panel keeps " + std::to_string(readme_line_room));
                    ok = false;
                }
                if (ok) out += c.cp1251.encode(*line) + "\n";
            }
            // A text with a fault anywhere is not stored, not even its good lines.
            if (ok) card.readme = out;
        }
    } else if (!read_file(defaults.readme_path, card.readme, readme_error)) {
        // With no "text" key the description is not at fault, so the problem carries no field or
        // place. The default file is already in Windows-1251 and is taken as it is.
        failed("cannot read the greeting's own text " + defaults.readme_path + ": " + readme_error);
    }

    std::string song_path = defaults.song_path, song_error;
    const CardValue* song = c.value("song");
    if (song) song_path = c.path_of(*song);
    // A song the description names comes through the caller's reader, the greeting's own straight
    // from its path.
    if (song ? !read_named(song_path, card.song, song_error)
             : !read_file(song_path, card.song, song_error)) {
        if (song)
            c.fail(c.place(*song), "song", "cannot read " + song_path + ": " + song_error);
        else
            failed("cannot read the greeting's own song " + song_path + ": " + song_error);
    } else {
        yolka_status status = YOLKA_OK;
        // The song is loaded only to learn whether the player accepts it, and the player is freed
        // at once; the card keeps the file's bytes. The greeting's own song takes the same test.
        yolka_player* player =
            yolka_load_memory(card.song.data(), card.song.size(), nullptr, &status);
        if (player) {
            yolka_free(player);
        } else if (song) {
            c.fail(c.place(*song), "song",
                   song_path + ": the player refuses it: " + yolka_load_error());
        } else {
            failed(song_path + ": the player refuses it: " + yolka_load_error());
        }
    }
    return card;
}

}  // namespace yolka::card

/*
 * Turns a console font file into glyph bitmaps plus a map from code point to glyph index. The
 * whole file is read into memory first, and its leading bytes then choose between the PSF1 and
 * PSF2 branches. Each branch checks the header and the glyph data size before copying glyphs, then
 * walks the Unicode table to fill the map. Lookups go through that map, so a glyph without a code
 * point of its own can't be found by one.
 */
#include "psf_font.h"

#include <zlib.h>

#include <cstring>

namespace yolka::datagen {

namespace {

// Collects the unpacked bytes in chunks until gzread returns 0; a negative count is a read or
// decompression error and drops what was read.
std::optional<std::vector<std::uint8_t>> read_gzip_or_plain(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");  // reads plain files unchanged too
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[16384];
    for (;;) {
        int n = gzread(file, chunk, sizeof chunk);
        if (n < 0) {
            gzclose(file);
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    gzclose(file);
    return bytes;
}

std::uint32_t le32(const std::uint8_t* p) {
    // The top byte is widened before the shift, since a value of 0x80 or more shifted by 24 would
    // not fit a signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

// Decodes one UTF-8 sequence at `p`; returns the number of bytes used, 0 when malformed.
std::size_t decode_utf8(const std::uint8_t* p, const std::uint8_t* end, char32_t& out) {
    std::uint8_t b = p[0];
    // The lead byte gives the length. A continuation byte, 0x80 to 0xBF, can't start a sequence
    // and yields 0. The caller makes sure that p is before end.
    std::size_t len = b < 0x80             ? 1
                      : (b & 0xE0) == 0xC0 ? 2
                      : (b & 0xF0) == 0xE0 ? 3
                      : (b & 0xF8) == 0xF0 ? 4
                                           : 0;
    if (len == 0 || std::size_t(end - p) < len) return 0;
    // The shifted mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. For 0xD0 0x96 that leaves 0x10, and the loop makes it (0x10 << 6) | 0x16 = 0x416.
    out = len == 1 ? b : b & (0x7F >> len);
    for (std::size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        out = (out << 6) | (p[i] & 0x3F);
    }
    return len;
}

}  // namespace

// Returns a copy of the glyph, so the result stays valid after the font is gone.
std::optional<Glyph> ConsoleFont::find(char32_t code_point) const {
    auto it = by_code_point.find(code_point);
    if (it == by_code_point.end()) return std::nullopt;
    return glyphs[it->second];
}

std::optional<ConsoleFont> load_console_font(const std::string& path, std::string& error) {
    auto data = read_gzip_or_plain(path);
    if (!data) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    const std::uint8_t* bytes = data->data();
    const std::uint8_t* end = bytes + data->size();
    ConsoleFont font;
    auto add_mapping = [&](char32_t cp, std::size_t glyph) {
        font.by_code_point.emplace(cp, glyph);  // the first glyph listed for a code point wins
    };

    // PSF1: two magic bytes, then mode and height. The size test covers all four.
    if (data->size() >= 4 && bytes[0] == 0x36 && bytes[1] == 0x04) {
        std::uint8_t mode = bytes[2];
        std::size_t height = bytes[3];
        std::size_t count = (mode & 1) ? 512 : 256;
        if (height != 16) {
            error = "not an 8x16 font";
            return std::nullopt;
        }
        // Either of these two mode bits announces a Unicode table.
        if (!(mode & 0x06)) {
            error = "font has no Unicode table";
            return std::nullopt;
        }
        const std::uint8_t* p = bytes + 4;
        if (std::size_t(end - p) < count * 16) {
            error = "truncated glyph data";
            return std::nullopt;
        }
        font.glyphs.resize(count);
        for (std::size_t g = 0; g < count; ++g, p += 16) std::memcpy(font.glyphs[g].data(), p, 16);
        // Each glyph has a list of little-endian 16-bit values ended by 0xFFFF. After 0xFFFE come
        // sequences of several code points; they are read past but not mapped, because none of
        // their members alone stands for the glyph.
        for (std::size_t g = 0; g < count; ++g) {
            bool in_sequence = false;
            for (;;) {
                if (end - p < 2) {
                    error = "truncated Unicode table";
                    return std::nullopt;
                }
                unsigned v = p[0] | (p[1] << 8);
                p += 2;
                if (v == 0xFFFF) break;
                if (v == 0xFFFE)
                    in_sequence = true;
                else if (!in_sequence)
                    add_mapping(v, g);
            }
        }
        return font;
    }

    // PSF2: the fields read here take up the first 32 bytes, all little-endian.
    if (data->size() >= 32 && le32(bytes) == 0x864AB572u) {
        std::uint32_t header_size = le32(bytes + 8), flags = le32(bytes + 12);
        std::uint32_t count = le32(bytes + 16), glyph_bytes = le32(bytes + 20);
        std::uint32_t height = le32(bytes + 24), width = le32(bytes + 28);
        if (width != 8 || height != 16 || glyph_bytes != 16) {
            error = "not an 8x16 font";
            return std::nullopt;
        }
        if (!(flags & 1)) {
            error = "font has no Unicode table";
            return std::nullopt;
        }
        // The header size is checked first so that the subtraction can't go below zero. Dividing
        // the remaining bytes by 16, instead of multiplying count, keeps a huge count from
        // wrapping round.
        if (header_size > data->size() || (data->size() - header_size) / 16 < count) {
            error = "truncated glyph data";
            return std::nullopt;
        }
        const std::uint8_t* p = bytes + header_size;
        font.glyphs.resize(count);
        for (std::size_t g = 0; g < count; ++g, p += 16) std::memcpy(font.glyphs[g].data(), p, 16);
        for (std::size_t g = 0; g < count && p < end; ++g) {
            bool in_sequence = false;
            // PSF2 entries are UTF-8 text. The bytes 0xFE and 0xFF never occur in UTF-8, so they
            // can mark the start of a sequence and the end of an entry.
            while (p < end && *p != 0xFF) {
                if (*p == 0xFE) {
                    in_sequence = true;
                    ++p;
                    continue;
                }
                char32_t cp;
                std::size_t n = decode_utf8(p, end, cp);
                if (n == 0) {
                    error = "malformed Unicode table";
                    return std::nullopt;
                }
                if (!in_sequence) add_mapping(cp, g);
                p += n;
            }
            ++p;  // the entry's end mark
        }
        return font;
    }

    error = "not a PSF font";
    return std::nullopt;
}

}  // namespace yolka::datagen

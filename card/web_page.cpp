/*
 * Builds the web card by copying the page through and putting fresh base64 between the tags of
 * each data element. The page is scanned once from front to back, with copied marking how much of
 * it has been dealt with. The result is returned only if the final counts agree.
 */
#include "web_page.h"

#include <set>
#include <string_view>

namespace yolka::card {

std::string base64(const std::string& bytes) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Without the unsigned casts a byte from 0x80 up could turn negative and spoil the bits
        // above it, and the index v >> 18 could pass 63.
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += digits[v & 63];
    }
    // One byte left over gives two digits and "==", two give three digits and "=". For "M" (0x4D)
    // the digits are 19 and 16, so "TQ==".
    if (const std::size_t left = bytes.size() - i; left > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (left == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += left == 2 ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> card_page(const std::string& page,
                                     const std::map<std::string, std::string>& files,
                                     std::string& error) {
    constexpr std::string_view opening =
        "<script type=\"application/octet-stream\" data-yolka-file=\"";
    constexpr std::string_view closing = "</script>";
    // Any mention of the attribute must be one of the three elements, in exactly that form.
    std::size_t mentions = 0;
    for (std::size_t at = page.find("data-yolka-file"); at != std::string::npos;
         at = page.find("data-yolka-file", at + 1))
        ++mentions;

    std::string out;
    std::set<std::string> seen;
    std::size_t copied = 0;
    for (std::size_t at = page.find(opening); at != std::string::npos;
         at = page.find(opening, at + 1)) {
        const std::size_t name_start = at + opening.size();
        const std::size_t name_end = page.find("\">", name_start);
        if (name_end == std::string::npos) break;
        const std::string name = page.substr(name_start, name_end - name_start);
        const std::size_t content = name_end + 2;
        const std::size_t end = page.find(closing, content);
        // The first character outside the base64 alphabet must be the '<' of the closing tag. Even
        // a line break in the old content is refused; empty content passes.
        const bool encoded =
            end != std::string::npos &&
            page.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=", content) >=
                end;
        if (!encoded || !files.count(name) || !seen.insert(name).second) {
            error = "its element for \"" + name + "\" is not one of the three data elements";
            return std::nullopt;
        }
        // Copies up to and including the opening tag. The old content is skipped by moving copied
        // to end, and the closing tag goes out with the next append.
        out.append(page, copied, content - copied);
        out += base64(files.at(name));
        copied = end;
        at = end;
    }
    // Names in seen are distinct and all come from files, so equal sizes mean every file was
    // placed. The mention count catches the attribute written in some other form.
    if (seen.size() != files.size() || mentions != files.size()) {
        error =
            "it does not hold exactly the three data elements (demo2.dat, ReadMe.txt, "
            "summer.xm)";
        return std::nullopt;
    }
    out.append(page, copied, std::string::npos);
    return out;
}

}  // namespace yolka::card

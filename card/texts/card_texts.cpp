/*
 * Supplies the greeting's built-in texts and converts a CardTexts to a line-based object and back.
 * Writer and parser walk keys and fields() in step, which is what keeps their formats the same.
 * The parser is strict: header, then each key in order, then nothing more.
 */
#include "card_texts.h"

#include "cp1251_text.h"

namespace yolka {

namespace {

constexpr auto wish = cp1251("С Новым годом! Пусть все ваши желания сбудутся в новом году!");
static_assert(wish.size == 60);

// One line a text, in this order, after the first line; a value is every byte of its line.
constexpr std::string_view object_header = "yolka card texts 1";
// keys[i] names the member that fields()[i] points to, so both lists must change together. A new
// order or name also makes objects written earlier fail to parse.
constexpr std::array<std::string_view, 8> keys = {"left", "middle",   "right",    "under",
                                                  "wish", "marquee1", "marquee2", "marquee3"};

std::array<std::string*, 8> fields(CardTexts& t) {
    return {&t.left, &t.middle,     &t.right,      &t.under,
            &t.wish, &t.marquee[0], &t.marquee[1], &t.marquee[2]};
}

}  // namespace

const std::string_view greeting_line = wish.view();

const CardTexts& builtin_card_texts() {
    static const CardTexts texts{"Tolvene",
                                 "and",
                                 "Vantoro",
                                 "team",
                                 std::string(greeting_line),
                                 {std::string(marquee_texts[0]), std::string(marquee_texts[1]),
                                  std::string(marquee_texts[2])}};
    return texts;
}

std::string card_texts_object(const CardTexts& texts) {
    // fields() hands out pointers to non-const strings, so it works on a copy.
    CardTexts copy = texts;
    std::string object(object_header);
    object += '\n';
    auto values = fields(copy);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        object.append(keys[i]).append("=").append(*values[i]).append("\n");
    }
    return object;
}

std::optional<CardTexts> parse_card_texts(std::string_view object) {
    // Each line must end in a newline, the last one too; an unfinished line gives nullopt.
    auto take_line = [&object]() -> std::optional<std::string_view> {
        const std::size_t end = object.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view line = object.substr(0, end);
        object.remove_prefix(end + 1);
        return line;
    };
    // An empty optional compares unequal to the header, so this also rejects an object without a
    // newline.
    if (take_line() != object_header) return std::nullopt;
    CardTexts texts;
    auto values = fields(texts);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto line = take_line();
        // The size test comes first so that the '=' lookup stays inside the line: "left" has 4
        // characters and fails, "left=" has 5 and gives an empty value.
        if (!line || line->size() <= keys[i].size() || line->substr(0, keys[i].size()) != keys[i] ||
            (*line)[keys[i].size()] != '=')
            return std::nullopt;
        const std::string_view value = line->substr(keys[i].size() + 1);
        // A NUL would end the text early where it is drawn.
        if (value.find('\0') != std::string_view::npos) return std::nullopt;
        *values[i] = std::string(value);
    }
    if (!object.empty()) return std::nullopt;
    return texts;
}

}  // namespace yolka

// What the marquee says. Only capitals (И stands in for Й, which the glyph sheet lacks),
// spaces, commas, full stops and hyphens; each segment starts with blank space of its own.
#include "card_texts.h"
#include "cp1251_text.h"

namespace yolka {
namespace {

constexpr auto remark = cp1251(
    "              "
    "УЖЕ ПОЗДНИИ ВЕЧЕР, ЧАИ ДАВНО ОСТЫЛ, А Я ВСЕ ДОПИСЫВАЮ ЭТУ БЕГУЩУЮ СТРОКУ. "
    "ПРИВЕТ ВСЕМ, КТО МЕНЯ ЗНАЕТ, И ОСОБЕННО - СНЕЖОК, ВЬЮГА, МОРОЗКО, ИНЕИ, СОСУЛЬКА, ПУРГА, "
    "ГИРЛЯНДА, МЕТЕЛЬ, ХЛОПУШКА, ПРЯНИК, КОРИЦА, ЛЕДОК И ФОНАРИК. "
    "ПРИВЕТ ВСЕИ ДЕМОСЦЕНЕ РОССИИ. С НОВЫМ ГОДОМ, ПУСТЬ ОН БУДЕТ ТЕПЛЫМ И ДОБРЫМ.");

constexpr auto credits = cp1251(
    "           "
    "ПРОГРАММА - ТОЛВЕНЕ, ГРАФИКА - ВАНТОРО, МУЗЫКА - ДЕДУШКА ШИШКИН.");

constexpr auto visit = cp1251(
    "         "
    "ЗАГЛЯДЫВАИТЕ НА НАШ САИТ, МЫ ВАС ЖДЕМ.");

static_assert(remark.size == 314 && credits.size == 75 && visit.size == 47);

}  // namespace

const std::array<std::string_view, 3> marquee_texts = {remark.view(), credits.view(), visit.view()};

}  // namespace yolka

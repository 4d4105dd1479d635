// The web card: the built page with the card's data files in its three data elements.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "web_page.h"

namespace {

using yolka::card::base64;
using yolka::card::card_page;

// Both the input pages and the expected ones are built with this, so a test also shows that the
// tags around the content are kept.
std::string element(const std::string& name, const std::string& content) {
    return "<script type=\"application/octet-stream\" data-yolka-file=\"" + name + "\">" + content +
           "</script>";
}

// The length is given because the first byte is zero, which would otherwise end the string at
// once.
const std::map<std::string, std::string> files = {
    {"demo2.dat", std::string("\0\xFF\x10", 3)}, {"ReadMe.txt", "ab"}, {"summer.xm", "x"}};

// One, two and three bytes cover both paddings and none. The bytes 00 FF 10 split into the six-bit
// values 0, 15, 60 and 16, which are A, P, 8 and Q.
TEST(WebPage, Base64) {
    EXPECT_EQ(base64(""), "");
    EXPECT_EQ(base64("f"), "Zg==");
    EXPECT_EQ(base64("fo"), "Zm8=");
    EXPECT_EQ(base64("foo"), "Zm9v");
    EXPECT_EQ(base64(std::string("\0\xFF\x10", 3)), "AP8Q");
}

// The closing tag inside the script's string must not confuse the search. The elements stand in
// another order than the map's, and one starts out empty, so each has to be filled by its name.
TEST(WebPage, ReplacesTheThreeDataElementsAndNothingElse) {
    const std::string page = "<html><script>var a = '</script>';</script>\n" +
                             element("ReadMe.txt", "T0xE") + "\n" + element("demo2.dat", "AAAA") +
                             element("summer.xm", "") + "\n<p>end</p>";
    std::string error;
    const auto made = card_page(page, files, error);
    ASSERT_TRUE(made.has_value()) << error;
    EXPECT_EQ(*made, "<html><script>var a = '</script>';</script>\n" +
                         element("ReadMe.txt", "YWI=") + "\n" + element("demo2.dat", "AP8Q") +
                         element("summer.xm", "eA==") + "\n<p>end</p>");
}

TEST(WebPage, RefusesPagesWithoutExactlyTheThree) {
    const std::string three =
        element("demo2.dat", "") + element("ReadMe.txt", "") + element("summer.xm", "");
    // In turn: no elements, one missing, one twice, an unknown name, the attribute on another tag,
    // content with a space in it, and an element never closed.
    const std::string pages[] = {
        "<html></html>",
        element("demo2.dat", "") + element("ReadMe.txt", ""),
        three + element("summer.xm", ""),
        three + element("other.bin", ""),
        three + "<div data-yolka-file=\"summer.xm\"></div>",
        element("demo2.dat", "AA AA") + element("ReadMe.txt", "") + element("summer.xm", ""),
        element("ReadMe.txt", "") + element("summer.xm", "") +
            "<script type=\"application/octet-stream\" data-yolka-file=\"demo2.dat\">AAAA",
    };
    for (const std::string& page : pages) {
        std::string error;
        EXPECT_FALSE(card_page(page, files, error).has_value()) << page;
        // A refusal must also say why.
        EXPECT_NE(error, "") << page;
    }
}

}  // namespace

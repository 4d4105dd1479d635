// The card generator as a library: the same bytes as yolka-card's from a description and the
// files it names handed over in memory, and its faults by field and place.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "card_data.h"
#include "card_file.h"

namespace {

using namespace yolka::card;

// What a description leaves unnamed is taken from here: the built folder's text and song, and
// three fonts whose order in the list counts.
CardDefaults defaults() {
    CardDefaults d;
    d.readme_path = YOLKA_BIN_DIR "/ReadMe.txt";
    d.song_path = YOLKA_BIN_DIR "/summer.xm";
    d.fonts = {YOLKA_CONSOLE_FONT, YOLKA_SANS_BOLD_FONT, YOLKA_SERIF_BOLD_FONT};
    return d;
}

// A file that cannot be read marks the test failed but does not stop it; the caller goes on with
// whatever bytes came back, so the first failure reported is the one to look at.
std::string file(const std::string& path) {
    std::string bytes, error;
    EXPECT_TRUE(read_file(path, bytes, error)) << path << ": " << error;
    return bytes;
}

// Only the files in the map exist, under the names the description gives them.
ReadNamedFile from(const std::map<std::string, std::string>& files) {
    // The map is captured by value, since callers pass a temporary and the reader must not depend
    // on how long that lives.
    return [files](const std::string& path, std::string& bytes, std::string& error) {
        auto it = files.find(path);
        if (it == files.end()) {
            // This text comes back word for word at the end of the song fault expected in the last
            // test, so the two must change together.
            error = "No such file or directory";
            return false;
        }
        bytes = it->second;
        return true;
    };
}

class CardDataLikeTheTool : public ::testing::TestWithParam<const char*> {};

// For "english" the reader knows just two names, english.txt and ../data/heroes03.xm. Lookup is by
// exact string, so the keys must be spelled as the description spells them, while the bytes come
// from the source folder.
TEST_P(CardDataLikeTheTool, GivesTheFilesYolkaCardWrote) {
    const std::string name = GetParam(), here = YOLKA_CARD_SOURCE_TEST_DIR "/";
    const std::string song = name == "english" ? "heroes03.xm" : "heroes07.xm";
    const CardData data =
        make_card_data("card.ini", file(here + name + ".ini"), defaults(),
                       from({{name + ".txt", file(here + name + ".txt")},
                             {"../data/" + song, file(here + "../data/" + song)}}));
    // Problems are reported before the count is asserted, so that a failed card shows its reasons
    // and not merely a wrong number of files.
    for (const CardProblem& p : data.problems) ADD_FAILURE() << worded(p);
    ASSERT_EQ(data.files.size(), 3u);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing whole binary files; the file's
    // name is enough.
    for (const std::string& f : card_data_files)
        EXPECT_TRUE(data.files.at(f) == file(YOLKA_CARD_TEST_DIR "/" + name + "/" + f)) << f;
}

INSTANTIATE_TEST_SUITE_P(TestCards, CardDataLikeTheTool, ::testing::Values("english", "russian"));

// The reader refuses every name here, so the test passes only if the defaults are read without it.
// The result must match the files built for the greeting itself.
TEST(CardData, EmptyDescriptionGivesTheGreetingsOwnData) {
    const CardData data = make_card_data("card.ini", "", defaults(), from({}));
    ASSERT_TRUE(data.problems.empty());
    for (const std::string& f : card_data_files)
        EXPECT_TRUE(data.files.at(f) == file(YOLKA_BIN_DIR "/" + f)) << f;
}

// The preview's way: demo2.dat unpacked ("slh." and the objects as they are), packed afterwards to
// the bytes a packed make gives, the header, the fonts or only the texts changed between cards.
TEST(CardData, UnpackedThenPackedIsThePackedCard) {
    // The order matters, because each card is packed in the same process after the one before. The
    // second changes the header's letters, the third adds a caption, the fourth adds only a wish,
    // and the empty one goes back to the greeting's own data.
    const char* descriptions[] = {"wish = Hi\n", "header = Hi\n", "header = Ho\nleft = Ann\n",
                                  "header = Ho\nleft = Ann\nwish = x\n", ""};
    for (const char* description : descriptions) {
        const CardData unpacked = make_card_data("card.ini", description, defaults(), from({}),
                                                 DatafilePacking::unpacked);
        ASSERT_TRUE(unpacked.problems.empty()) << description;
        const std::string& datafile = unpacked.files.at("demo2.dat");
        // Allegro's mark for a file that is not compressed, followed by its mark for a datafile.
        EXPECT_EQ(datafile.substr(0, 8), "slh.ALL.") << description;
        // Packed before the packed make, so the packer resumes from the card before.
        const std::string repacked = pack_card_datafile(datafile);
        const CardData packed = make_card_data("card.ini", description, defaults(), from({}));
        ASSERT_TRUE(packed.problems.empty()) << description;
        EXPECT_TRUE(repacked == packed.files.at("demo2.dat")) << description;
        // Packing a datafile that is already packed must give it back unchanged.
        EXPECT_TRUE(pack_card_datafile(packed.files.at("demo2.dat")) ==
                    packed.files.at("demo2.dat"));
        // The packing choice concerns demo2.dat alone; the text and the song must come out the
        // same either way.
        for (const char* f : {"ReadMe.txt", "summer.xm"})
            EXPECT_TRUE(unpacked.files.at(f) == packed.files.at(f)) << description << f;
    }
}

TEST(CardData, FaultsComeByFieldAndPlaceAndNothingIsMade) {
    // One fault on each of four description lines and one in the text file it names, to show that
    // a fault does not hide the later ones. The unknown key and the missing song are found in the
    // same run as the bad characters.
    const CardData data = make_card_data(
        "card.ini",
        "year = 20x8\nleft = Snow\xe2\x98\x83\ncolour = red\nsong = missing.xm\ntext = t.txt\n",
        defaults(), from({{"t.txt", "fine\nthe euro \xe2\x82\xac sign\n"}}));
    EXPECT_TRUE(data.files.empty());
    struct Expected {
        const char *field, *file;
        int line, column;
        const char* worded;
    };
    const Expected expected[] = {
        {"", "card.ini", 3, 0, "card.ini:3: unknown key \"colour\""},
        {"year", "card.ini", 1, 0, "card.ini:1: year: \"20x8\" is not four digits"},
        {"left", "card.ini", 2, 12,
         "card.ini:2:12: left: \"\xe2\x98\x83\" (U+2603) cannot be shown: the captions are "
         "Windows-1251 text"},
        {"text", "t.txt", 2, 10,
         "t.txt:2:10: text: \"\xe2\x82\xac\" (U+20AC) cannot be shown: the panel shows Latin and "
         "Cyrillic letters, digits and ASCII signs"},
        {"song", "card.ini", 4, 0,
         "card.ini:4: song: cannot read missing.xm: No such file or directory"},
    };
    // Has to stop the test on a mismatch, as the loop indexes problems by the expected count.
    ASSERT_EQ(data.problems.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const CardProblem& p = data.problems[i];
        EXPECT_EQ(p.field, expected[i].field) << i;
        EXPECT_EQ(p.file, expected[i].file) << i;
        EXPECT_EQ(p.line, expected[i].line) << i;
        EXPECT_EQ(p.column, expected[i].column) << i;
        EXPECT_EQ(worded(p), expected[i].worded) << i;
    }
}

}  // namespace

/*
 * Checks how a command line becomes a play::Options, a play::Parsed verdict and a message. Each
 * test hands its words to parse, which builds an argv the way main would receive it, calls
 * play::parse_options and returns all three results together. Accepted lines are checked through
 * the option fields, refused ones through the verdict and the message text. No state is shared
 * between tests, so they can run in any order.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Outcome {
    play::Parsed parsed;
    play::Options options;
    std::string message;
};

Outcome parse(std::vector<std::string> words) {
    // Index 0 holds the program's name, as in main. It must go in before the pointers below are
    // taken, since inserting moves the strings.
    words.insert(words.begin(), "yolka-play");
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    // C guarantees that argv[argc] is null. The count passed below comes from words, so it
    // includes the program's name but not this entry.
    argv.push_back(nullptr);
    Outcome run;
    run.parsed =
        play::parse_options(static_cast<int>(words.size()), argv.data(), run.options, run.message);
    return run;
}

TEST(PlayOptions, LongAndShortFormsSetTheSameThings) {
    // Four spellings of one command line. In "-lnr2" the flags l and n share a dash with r, which
    // takes the rest of the word, "2", as its value. The last line puts options between and after
    // the files, whose order must still hold.
    for (const auto& words : std::vector<std::vector<std::string>>{
             {"--loop", "--repeat", "2", "--seconds", "1.5", "--rate", "48000", "--volume", "50",
              "--no-screen", "a.xm", "b.xm"},
             {"-l", "-r", "2", "-t", "1.5", "-f", "48000", "-v", "50", "-n", "a.xm", "b.xm"},
             {"-lnr2", "-t1.5", "--rate=48000", "--volume=50", "a.xm", "b.xm"},
             {"a.xm", "--loop", "-r", "2", "b.xm", "-t", "1.5", "-f", "48000", "-v50", "-n"}}) {
        const Outcome run = parse(words);
        // The first word differs in all four lines, so it tells which spelling failed.
        SCOPED_TRACE(words[0]);
        ASSERT_EQ(run.parsed, play::Parsed::run) << run.message;
        EXPECT_TRUE(run.options.loop);
        EXPECT_EQ(run.options.repeat, 2);
        EXPECT_DOUBLE_EQ(run.options.seconds, 1.5);
        EXPECT_EQ(run.options.rate, 48000);
        EXPECT_EQ(run.options.volume_percent, 50);
        EXPECT_TRUE(run.options.no_screen);
        EXPECT_FALSE(run.options.quiet);
        EXPECT_EQ(run.options.songs, (std::vector<std::string>{"a.xm", "b.xm"}));
    }
}

TEST(PlayOptions, DefaultsPlayEachSongOnceAt44100) {
    const Outcome run = parse({"song.xm"});
    ASSERT_EQ(run.parsed, play::Parsed::run);
    EXPECT_FALSE(run.options.loop);
    EXPECT_EQ(run.options.repeat, 0);
    // EdgesOfTheRanges has 0 refused as a --seconds value, so 0 here cannot be confused with a
    // length the user asked for.
    EXPECT_EQ(run.options.seconds, 0);
    EXPECT_EQ(run.options.rate, 44100);
    EXPECT_EQ(run.options.volume_percent, 100);
    EXPECT_FALSE(run.options.greeting);
}

TEST(PlayOptions, RulesAreTheTrackersOrTheGreetings) {
    EXPECT_TRUE(parse({"--rules", "greeting", "a.xm"}).options.greeting);
    EXPECT_TRUE(parse({"-g", "greeting", "a.xm"}).options.greeting);
    EXPECT_FALSE(parse({"--rules=tracker", "a.xm"}).options.greeting);
    const Outcome bad = parse({"--rules", "ft2", "a.xm"});
    EXPECT_EQ(bad.parsed, play::Parsed::error);
    EXPECT_EQ(bad.message, "--rules wants tracker or greeting, not 'ft2'");
}

TEST(PlayOptions, EdgesOfTheRanges) {
    struct Case {
        std::vector<std::string> words;
        bool accepted;
    };
    // Limits are tried on both sides where they matter: rate 7999 fails and 8000 passes, 192000
    // passes and 192001 fails. "44100Hz" shows that a number with text after it is refused whole.
    // "nan" needs its own case because it compares false with any bound.
    for (const Case& c : std::vector<Case>{
             {{"--repeat", "-1"}, true},
             {{"--repeat", "-2"}, false},
             {{"--repeat", "x"}, false},
             {{"--rate", "8000"}, true},
             {{"--rate", "7999"}, false},
             {{"--rate", "192000"}, true},
             {{"--rate", "192001"}, false},
             {{"--rate", "44100Hz"}, false},
             {{"--seconds", "0"}, false},
             {{"--seconds", "-1"}, false},
             {{"--seconds", "nan"}, false},
             {{"--seconds", "inf"}, false},
             {{"--seconds", "0.01"}, true},
             {{"--seconds", "86401"}, false},
             {{"--volume", "0"}, true},
             {{"--volume", "400"}, true},
             {{"--volume", "401"}, false},
             {{"--volume", ""}, false},
         }) {
        auto words = c.words;
        words.push_back("song.xm");
        const Outcome run = parse(words);
        SCOPED_TRACE(c.words[0] + " " + c.words[1]);
        EXPECT_EQ(run.parsed, c.accepted ? play::Parsed::run : play::Parsed::error);
        if (!c.accepted) {
            // Only the option's name is looked for, so the wording can change without breaking
            // this table.
            EXPECT_NE(run.message.find(c.words[0]), std::string::npos) << run.message;
        }
    }
}

TEST(PlayOptions, MistakesAreNamed) {
    struct Case {
        std::vector<std::string> words;
        std::string says;
    };
    // Here the whole message must match. An unknown letter in a group is named alone, "-lx" giving
    // '-x'; an unknown long option is named without its "=3"; a missing value is reported under
    // the form typed, '-t' or '--seconds'.
    for (const Case& c : std::vector<Case>{
             {{}, "no file to play"},
             {{"--loop"}, "no file to play"},
             {{"--bogus", "a.xm"}, "unknown option '--bogus'"},
             {{"-x", "a.xm"}, "unknown option '-x'"},
             {{"--loop", "-lx", "a.xm"}, "unknown option '-x'"},
             {{"--bogus=3", "a.xm"}, "unknown option '--bogus'"},
             {{"a.xm", "--seconds"}, "option '--seconds' needs a value"},
             {{"a.xm", "-t"}, "option '-t' needs a value"},
         }) {
        const Outcome run = parse(c.words);
        EXPECT_EQ(run.parsed, play::Parsed::error);
        EXPECT_EQ(run.message, c.says);
    }
}

TEST(PlayOptions, HelpAndVersionWinOverFiles) {
    EXPECT_EQ(parse({"a.xm", "--help"}).parsed, play::Parsed::help);
    // With no file given, this must still be help and not the "no file to play" error.
    EXPECT_EQ(parse({"-h"}).parsed, play::Parsed::help);
    EXPECT_EQ(parse({"-V", "a.xm"}).parsed, play::Parsed::version);
    // After "--", everything is a file.
    const Outcome run = parse({"--", "--help"});
    ASSERT_EQ(run.parsed, play::Parsed::run);
    EXPECT_EQ(run.options.songs, std::vector<std::string>{"--help"});
}

}  // namespace

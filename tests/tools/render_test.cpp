/*
 * Runs the yolka-render tool on small songs with a known length and checks its exit codes, its
 * messages and the WAV files it writes. The songs are built in memory, saved to the test's folder
 * and rendered, and the result is parsed here byte by byte, so lengths can be compared to the
 * exact frame. Two tests also load the song in this process and hold the tool's samples against
 * the engine's own. Exit code 2 stands for a wrong command line and 1 for a song that cannot be
 * read. The JSON checks need python3.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "offline_render.h"
#include "player/player.h"
#include "render_tool_run.h"
#include "song_bytes.h"
#include "songwriter/s3m.h"
#include "songwriter/xm.h"

namespace {

namespace fs = std::filesystem;

using render_tool_run::render_tool;
using render_tool_run::ToolResult;

class RenderTool : public render_tool_run::ToolFolderTest {
  protected:
    // Returns the full path so that a test can put it straight into a command line. The temporary
    // stream closes at the end of its statement, so the file is complete by then.
    fs::path write_song(const std::string& name, const xmwriter::Song& song) const {
        const fs::path file = path(name);
        const std::vector<uint8_t> bytes = xmwriter::write_xm(song);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
        return file;
    }
};

// The samples of a 44100 Hz 16-bit stereo WAV file, after checking its header says so.
std::vector<int16_t> read_wav(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    // Little-endian, whatever the machine. The cast to uint8_t matters where char is signed: a
    // byte of 0xAC would otherwise fill the upper bits with ones.
    auto u16 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) |
                                     static_cast<uint8_t>(bytes[at + 1]) << 8);
    };
    // Two 16-bit halves, the low one first: the bytes 44 AC 00 00 give 0xAC44, which is 44100.
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    EXPECT_GE(bytes.size(), 44u);
    // EXPECT_GE lets the function go on, and the header reads below would run past the end of a
    // shorter file.
    if (bytes.size() < 44) return {};
    EXPECT_EQ(std::string(bytes.data(), 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes, and the data size further down leaves out the
    // whole 44-byte header. A file cut short, or a header never filled in, fails both.
    EXPECT_EQ(u32(4), bytes.size() - 8);
    EXPECT_EQ(std::string(bytes.data() + 8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(16), 16u);
    // Format 1 is plain PCM. A frame is two channels of two bytes, hence 4 bytes a frame and
    // 176400 bytes a second.
    EXPECT_EQ(u16(20), 1u);
    EXPECT_EQ(u16(22), 2u);
    EXPECT_EQ(u32(24), 44100u);
    EXPECT_EQ(u32(28), 44100u * 4);
    EXPECT_EQ(u16(32), 4u);
    EXPECT_EQ(u16(34), 16u);
    EXPECT_EQ(std::string(bytes.data() + 36, 4), "data");
    EXPECT_EQ(u32(40), bytes.size() - 44);
    std::vector<int16_t> samples((bytes.size() - 44) / 2);
    // The cast brings back the sign: 0xFFFF becomes -1.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(u16(44 + 2 * i));
    return samples;
}

// A short song that sounds: speed 1, so every tick is a row tick of 882 frames at 125 BPM.
xmwriter::Song one_pattern_song(uint16_t rows) {
    xmwriter::Song song;
    song.channel_count = 2;
    song.speed = 1;
    song.bpm = 125;
    song.orders = {0};
    song.add_pattern(rows).at(0, 0) = {49, 1, 0, 0, 0};
    std::vector<int16_t> wave(256);
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<int16_t>(i < 128 ? 9000 : -9000);
    song.add_instrument("square").samples.push_back(
        xmwriter::Sample::from_frames16(wave).with_loop(xmwriter::Loop::forward, 0, 256));
    return song;
}

// A tick lasts 2.5 / 125 s = 20 ms, and 44100 * 0.02 = 882. The figure holds only for 125 BPM at
// 44100 Hz.
constexpr size_t tick_frames = 882;

TEST_F(RenderTool, BadArgumentsPrintTheUsageAndExitWithTwo) {
    const std::string song = write_song("song.xm", one_pattern_song(4)).string();
    const std::string out = path("out.wav").string();
    // The values for --seconds show that the whole text must be a number in range: "2x" starts
    // well but has a tail, "nan" parses but is no length, and 1e12 is too long. Giving the same
    // option twice is refused too.
    const std::string cases[] = {
        "",
        song,
        song + " " + out + " extra",
        song + " " + out + " --seconds",
        song + " " + out + " --seconds -1",
        song + " " + out + " --seconds abc",
        song + " " + out + " --seconds 2x",
        song + " " + out + " --seconds nan",
        song + " " + out + " --seconds 1 --seconds 2",
        song + " " + out + " --loud",
        song + " " + out + " --seconds 1e12",
        song + " " + out + " --rules",
        song + " " + out + " --rules ft2",
        song + " " + out + " --rules greeting --rules tracker",
    };
    for (const std::string& arguments : cases) {
        const ToolResult result = run(arguments);
        EXPECT_EQ(result.exit_code, 2) << arguments;
        EXPECT_EQ(result.errors.rfind("usage: yolka-render SONG OUT [OPTION...]", 0), 0u)
            << arguments;
        // Arguments must be checked in full before the output is opened, or a wrong command line
        // would leave an empty file behind.
        EXPECT_FALSE(fs::exists(out)) << arguments;
    }
}

TEST_F(RenderTool, HelpAndVersionGoToStandardOutputWherever) {
    const std::string song = write_song("song.xm", one_pattern_song(4)).string();
    const std::string out = path("out.wav").string();
    const struct {
        // `starts` is only the beginning of the expected output, so the usage can go on after its
        // first line.
        std::string arguments, starts;
    } cases[] = {
        {"--version", std::string("yolka-render ") + YOLKA_PROJECT_VERSION + "\n"},
        {song + " " + out + " --version", std::string("yolka-render ") + YOLKA_PROJECT_VERSION},
        {"--help", "usage: yolka-render SONG OUT [OPTION...]"},
        {song + " --help --info", "usage: yolka-render SONG OUT [OPTION...]"},
    };
    for (const auto& c : cases) {
        const fs::path printed = path("stdout.txt");
        const ToolResult result = run(c.arguments + " >'" + printed.string() + "'");
        std::ifstream in(printed);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(result.exit_code, 0) << c.arguments;
        EXPECT_EQ(result.errors, "") << c.arguments;
        EXPECT_EQ(text.rfind(c.starts, 0), 0u) << c.arguments << ": " << text;
        // --help and --version win over the rest of the command line: even with a song and an
        // output named, nothing is rendered.
        EXPECT_FALSE(fs::exists(out)) << c.arguments;
    }
}

TEST_F(RenderTool, UnloadableSongGivesOneLineNamingTheFile) {
    const fs::path junk = path("not-a-song.xm");
    std::ofstream(junk) << "This is plain text, not an XM module.\n";
    for (const fs::path& song : {junk, path("missing.xm")}) {
        const ToolResult result = run(song.string() + " " + path("out.wav").string());
        EXPECT_NE(result.exit_code, 0);
        EXPECT_NE(result.errors.find(song.string()), std::string::npos) << result.errors;
        // Exactly one newline, so the usage text must not follow the message.
        EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
    }
}

TEST_F(RenderTool, FixedLengthIsTheFloorOfSecondsTimesTheRate) {
    const std::string song = write_song("song.xm", one_pattern_song(4)).string();
    // The fraction is dropped: 0.0201 * 44100 = 886.41 gives 886 frames, and 0.00001 s comes to
    // 0.44 and gives none. The song itself lasts only 3528 frames, so the longer cases go on past
    // its end.
    const std::pair<const char*, size_t> cases[] = {
        {"1.5", 66150}, {"0", 0}, {"0.00001", 0}, {"0.0201", 886}, {"3", 132300}};
    for (const auto& [seconds, frames] : cases) {
        const fs::path out = path("out.wav");
        const ToolResult result = run(song + " " + out.string() + " --seconds " + seconds);
        ASSERT_EQ(result.exit_code, 0) << result.errors;
        EXPECT_EQ(result.errors, "");  // stderr is not a terminal: no progress line
        EXPECT_EQ(read_wav(out).size(), frames * 2) << seconds << " s";
    }
}

TEST_F(RenderTool, OnceThroughStopsWhereTheSongFirstComesBack) {
    struct Case {
        const char* name;
        xmwriter::Song song;
        // Rows played until a position comes round again. Each lasts one tick, so the expected
        // length is this times tick_frames.
        size_t row_ticks;
    };
    std::vector<Case> cases;
    cases.push_back({"plain", one_pattern_song(4), 4});
    {
        // Rows 1..2 looped twice more: 0 1 2 1 2 1 2 3.
        xmwriter::Song song = one_pattern_song(4);
        // E60 marks the start of the loop and E62 sends play back to it twice. Rows 1 and 2 come
        // up again inside the loop, and that must not be taken for the end of the song.
        song.patterns[0].at(1, 1) = {0, 0, 0, 0x0E, 0x60};
        song.patterns[0].at(2, 1) = {0, 0, 0, 0x0E, 0x62};
        cases.push_back({"pattern loop", song, 8});
    }
    {
        // Order 1 jumps back to order 0 on its second row: 4 + 2 rows.
        xmwriter::Song song = one_pattern_song(4);
        song.orders = {0, 1};
        song.add_pattern(3).at(1, 0) = {0, 0, 0, 0x0B, 0x00};
        cases.push_back({"jump back", song, 6});
    }
    {
        // Order 1 breaks to row 2 of order 2 (the same pattern as order 0): rows 2 and 3 of
        // that order are new positions, then the song restarts at order 0.
        xmwriter::Song song = one_pattern_song(4);
        song.orders = {0, 1, 0};
        song.add_pattern(2).at(0, 1) = {0, 0, 0, 0x0D, 0x02};
        cases.push_back({"break", song, 4 + 1 + 2});
    }
    for (Case& c : cases) {
        const std::string song = write_song("song.xm", c.song).string();
        const fs::path out = path("out.wav");
        const ToolResult result = run(song + " " + out.string());
        ASSERT_EQ(result.exit_code, 0) << c.name << ": " << result.errors;
        EXPECT_EQ(result.errors, "") << c.name;
        EXPECT_EQ(read_wav(out).size(), c.row_ticks * tick_frames * 2) << c.name;
    }
}

TEST_F(RenderTool, ShowsProgressOnlyOnATerminal) {
    // `script` runs the tool on a pseudo-terminal; every other test sees stderr as a file.
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
    const std::string song = write_song("song.xm", one_pattern_song(64)).string();
    const fs::path shown = path("terminal.txt");
    const std::string command = "script -qec \"'" + render_tool + "' '" + song + "' '" +
                                path("out.wav").string() + "' --seconds 3\" /dev/null >'" +
                                shown.string() + "'";
    // With -e, script returns the tool's own exit code.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(shown);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // The song is 64 rows of 20 ms, 1.28 s long, so by 2.0 s it has started over and is in order 0
    // again.
    EXPECT_NE(text.find("2.0 s  order   0  row "), std::string::npos) << text;
    EXPECT_EQ(read_wav(path("out.wav")).size(), 3u * 44100 * 2);
}

TEST_F(RenderTool, RendersEveryCorpusSongAsTheEngineDoes) {
    const std::vector<fs::path> songs = song_bytes::corpus_songs();
    ASSERT_FALSE(songs.empty()) << "no songs in " << YOLKA_CORPUS_DIR;
    for (const fs::path& song : songs) {
        const fs::path out = path("out.wav");
        // The engine render below plays by the greeting's rules, which are not the tool's default.
        const ToolResult result = run(song.string() + " " + out.string() + " --rules greeting");
        ASSERT_EQ(result.exit_code, 0) << song << ": " << result.errors;
        const std::vector<int16_t> rendered = read_wav(out);
        const size_t frames = rendered.size() / 2;
        EXPECT_GT(frames, 44100u * 10) << song;
        // Twenty minutes at most: a song whose return to an earlier position went unnoticed would
        // exceed it.
        EXPECT_LE(frames, 44100u * 60 * 20) << song;

        // The file holds what the engine's block fill makes, from block 0 on.
        Module* module = song_bytes::load(song_bytes::read_file(song));
        ASSERT_NE(module, nullptr) << song;
        // At most the first ten seconds, 441000 frames, are compared. The minimum keeps std::equal
        // inside `rendered` if the file is shorter.
        const size_t compared = std::min<size_t>(frames, 44100 * 10);
        const std::vector<int16_t> expected = yolka::render_song(*module, compared);
        // Freed before the assertion, which would leave the function on failure without releasing
        // the module.
        module_free(module);
        ASSERT_EQ(expected.size(), compared * 2);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), rendered.begin())) << song;
    }
}

// Rate and frame count of a 16-bit stereo WAV file, from its header.
std::pair<uint32_t, size_t> wav_rate_and_frames(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    // Too short for a header: the zeros fail the callers' comparisons, and no byte is read out of
    // bounds.
    if (bytes.size() < 44) return {0, 0};
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        // Goes from the highest byte down: 80 BB 00 00 builds 0xBB80, which is 48000.
        for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(bytes[at + k]);
        return v;
    };
    EXPECT_EQ(u32(40), bytes.size() - 44) << file;
    return {u32(24), (bytes.size() - 44) / 4};
}

TEST_F(RenderTool, RulesChooseFastTracker2sOrTheGreetings) {
    // A centred sample: FastTracker 2's equal-power law plays it louder than the greeting's.
    const std::string song = write_song("song.xm", one_pattern_song(8)).string();
    std::vector<int16_t> renders[3];
    const char* choices[] = {"", " --rules tracker", " --rules greeting"};
    for (int i = 0; i < 3; ++i) {
        const fs::path out = path("out.wav");
        const ToolResult result = run(song + " " + out.string() + choices[i]);
        ASSERT_EQ(result.exit_code, 0) << choices[i] << ": " << result.errors;
        renders[i] = read_wav(out);
    }
    EXPECT_EQ(renders[0], renders[1]);
    // The rules change how loud the sample plays but not how long the song is, so the sizes must
    // agree while the samples differ.
    ASSERT_EQ(renders[0].size(), renders[2].size());
    EXPECT_NE(renders[0], renders[2]);
    Module* module = song_bytes::load(song_bytes::read_file(song));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(yolka::render_song(*module, renders[2].size() / 2), renders[2]);
    module_free(module);
}

TEST_F(RenderTool, RateSetsTheHeaderAndKeepsTheSongsLength) {
    const std::string song = write_song("song.xm", one_pattern_song(8)).string();
    for (const uint32_t rate : {8000u, 22050u, 44100u, 48000u, 192000u}) {
        const fs::path once = path("once.wav");
        ToolResult result = run(song + " " + once.string() + " --rate " + std::to_string(rate));
        ASSERT_EQ(result.exit_code, 0) << result.errors;
        const auto [once_rate, once_frames] = wav_rate_and_frames(once);
        EXPECT_EQ(once_rate, rate);
        // Eight rows of one 20 ms tick: 160 ms within a tick.
        EXPECT_NEAR(static_cast<double>(once_frames) / rate, 0.16, 0.02) << rate;

        // Here the option comes before the file names and above after them; both orders must work.
        const fs::path fixed = path("fixed.wav");
        result = run("--rate " + std::to_string(rate) + " " + song + " " + fixed.string() +
                     " --seconds 1.5");
        ASSERT_EQ(result.exit_code, 0) << result.errors;
        // 1.5 s in whole numbers: 8000 * 3 / 2 = 12000 frames.
        EXPECT_EQ(wav_rate_and_frames(fixed), std::make_pair(rate, size_t{rate} * 3 / 2));
    }
    // The first two lie just outside the range whose ends, 8000 and 192000, are accepted above.
    // The empty one leaves --rate as the last word, without a value.
    for (const char* bad : {"7999", "192001", "44.1k", "", "--seconds"}) {
        EXPECT_EQ(run(song + " " + path("x.wav").string() + " --rate " + bad).exit_code, 2) << bad;
    }
}

TEST_F(RenderTool, DashWritesTheSameFileToStandardOutput) {
    const std::string song = write_song("song.xm", one_pattern_song(16)).string();
    ASSERT_EQ(run(song + " " + path("file.wav").string()).exit_code, 0);
    ASSERT_EQ(run(song + " - >'" + path("piped.wav").string() + "'").exit_code, 0);
    // Through a pipe too: the header cannot be rewritten there, so it is right from the start.
    FILE* pipe = popen(("'" + render_tool + "' '" + song + "' -").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string piped_through;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) piped_through.append(chunk, n);
    // The pipe was read to its end first, so the tool could finish writing; pclose then gives its
    // exit status.
    ASSERT_EQ(pclose(pipe), 0);
    std::ifstream a(path("file.wav"), std::ios::binary);
    std::ifstream b(path("piped.wav"), std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(a)), {});
    // More than a bare header, so the comparisons below are about real audio.
    EXPECT_GT(file.size(), 44u);
    EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(b)), {}) == file);
    EXPECT_TRUE(piped_through == file);
}

TEST_F(RenderTool, InfoPrintsTheSongAsJson) {
    xmwriter::Song written = one_pattern_song(4);
    // The quote and the backslash both have to be escaped in JSON; if they are not, json.load
    // fails or gives another title.
    written.name = "Quote \" and slash \\";
    written.instruments[0].samples[0].name = "wave";
    const std::string song = write_song("song.xm", written).string();
    const fs::path json = path("info.json");
    const ToolResult result = run(song + " --info --rate 48000 >'" + json.string() + "'");
    ASSERT_EQ(result.exit_code, 0) << result.errors;
    std::ifstream in(json);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // Valid JSON, with the fields a program looks for.
    const std::string check =
        "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
        "sys.exit(0 if d[\"title\"]==\"Quote \\\" and slash \\\\\" and "
        "d[\"channels\"]==2 and d[\"sample_rate\"]==48000 and "
        "d[\"pass_ms\"]==80 and d[\"instruments\"][0][\"name\"]==\"square\" "
        "and d[\"instruments\"][0][\"samples\"]==[\"wave\"] else 1)' '" +
        json.string() + "'";
    // pass_ms is 80 because four rows of 20 ms make one pass, and sample_rate repeats the --rate
    // given.
    EXPECT_EQ(std::system(check.c_str()), 0) << text;
    // Every name is a song to describe: a second one that is not there is named, not a usage.
    const ToolResult missing = run(song + " " + path("out.wav").string() + " --info >/dev/null");
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.errors.find("cannot open " + path("out.wav").string()), std::string::npos);
    // A length makes no sense for a description, so the combination counts as a wrong command
    // line.
    EXPECT_EQ(run(song + " --info --seconds 3").exit_code, 2);
}

TEST_F(RenderTool, InfoNamesTheFormatAndWhatIsNotPlayed) {
    // An S3M song with one PCM and one AdLib instrument.
    s3mwriter::Song s3m;
    s3m.orders = {0};
    s3m.add_pattern().at(0, 0) = {s3mwriter::note(4, 0), 1, 40, 0, 0};
    s3m.instruments.push_back(s3mwriter::Instrument::pcm8(std::vector<int16_t>(64, 30)));
    // An AdLib instrument is played by a synthesizer chip and has no PCM data, so the description
    // must carry a warning that names it.
    s3m.instruments.emplace_back().type = s3mwriter::InstrumentType::adlib_melody;
    const fs::path song = path("adlib.s3m");
    ASSERT_TRUE(s3mwriter::write_s3m_file(s3m, song.string()));
    const fs::path json = path("adlib.json");
    ASSERT_EQ(run(song.string() + " --info >'" + json.string() + "'").exit_code, 0);
    const std::string check =
        "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
        "sys.exit(0 if d[\"format\"]==\"S3M\" and d[\"tracker\"]==\"ScreamTracker 3.20\" and "
        "\"AdLib\" in d[\"warning\"] else 1)' '" +
        json.string() + "'";
    EXPECT_EQ(std::system(check.c_str()), 0);
}

TEST_F(RenderTool, LoadErrorsSayWhy) {
    const fs::path junk = path("not-a-song.xm");
    std::ofstream(junk) << "This is plain text, not an XM module.\n";
    xmwriter::Song old;
    // The high byte is the major version and the low byte the minor, which the message shows as
    // 1.01.
    old.version = 0x0101;
    const fs::path old_song = path("version-1.01.xm");
    ASSERT_TRUE(xmwriter::write_xm_file(old, old_song.string()));
    const std::pair<fs::path, std::string> cases[] = {
        {junk, junk.string() + " is not an XM, MOD, S3M or IT file"},
        {old_song, "cannot load " + old_song.string() +
                       ": XM version 1.01 is older than the player reads (1.02 on)"},
        {path("missing.xm"), "cannot open " + path("missing.xm").string() + ": No such file"},
        {path(""), "Is a directory"},
    };
    for (const auto& [song, why] : cases) {
        const ToolResult result = run(song.string() + " " + path("out.wav").string());
        // The command line is right in all four cases, so the code is 1 and not the 2 of a usage
        // error. path("") is the test's folder itself, which gives the directory case.
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_NE(result.errors.find(why), std::string::npos) << result.errors;
    }
}

}  // namespace

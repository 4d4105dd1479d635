// yolka-render's audio formats read back, and its runs over collections of songs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "render_tool_run.h"
#include "song_bytes.h"
#include "songwriter/xm.h"

namespace {

namespace fs = std::filesystem;

using render_tool_run::read_text;
using render_tool_run::render_tool;
using render_tool_run::ToolResult;

// TEST_F takes the suite's name from the fixture class, so the empty class gives these tests a
// name of their own; path() and run() come from its base.
class RenderFiles : public render_tool_run::ToolFolderTest {};

// A small song that sounds, named and with named instruments: `rows` rows of one 20 ms tick.
xmwriter::Song small_song(const std::string& title, uint16_t rows, uint8_t note) {
    xmwriter::Song song;
    song.name = title;
    song.channel_count = 2;
    // A tick lasts 2.5 / bpm seconds, so 125 BPM gives 20 ms, and speed 1 makes each row one tick:
    // 64 rows last 1.28 s, which is 56448 frames at 44100 Hz. Length checks in the tests count on
    // this.
    song.speed = 1;
    song.bpm = 125;
    song.orders = {0};
    // The pattern's only note. The sample below loops over its whole length, which keeps the note
    // sounding through the remaining rows.
    song.add_pattern(rows).at(0, 0) = {note, 1, 0, 0, 0};
    std::vector<int16_t> wave(256);
    for (size_t i = 0; i < wave.size(); ++i) {
        // Sine and step peak together at i = 64, 9000 + 3000 = 12000, and at i = 192 with -12000,
        // well inside 16 bits.
        wave[i] =
            static_cast<int16_t>(9000 * std::sin(i * 2 * M_PI / 256) + (i < 128 ? 3000 : -3000));
    }
    song.add_instrument("made by us")
        .samples.push_back(
            xmwriter::Sample::from_frames16(wave).with_loop(xmwriter::Loop::forward, 0, 256));
    // An empty name between two named instruments, so that a list of the names has a gap to deal
    // with.
    song.add_instrument("");
    song.add_instrument("hello there");
    return song;
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so the tool can be run on it as soon as this returns.
void write_song(const fs::path& file, const xmwriter::Song& song) {
    const std::vector<uint8_t> bytes = xmwriter::write_xm(song);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

// One file's audio held twice, interleaved left and right: floats for measuring noise, 16-bit
// samples for exact comparison. The number of frames is therefore size() / 2. A file that cannot
// be opened leaves everything at zero or empty.
struct Decoded {
    int rate = 0;
    int format = 0;
    std::vector<float> samples;
    std::vector<int16_t> shorts;
    std::string title, comment, software, artist;
};

// The file read back through libsndfile.
Decoded decode(const fs::path& file) {
    Decoded out;
    SF_INFO info{};
    SNDFILE* in = sf_open(file.string().c_str(), SFM_READ, &info);
    EXPECT_NE(in, nullptr) << file << ": " << sf_strerror(nullptr);
    // EXPECT_NE records the failure but goes on, and the ASSERT macros cannot be used in a
    // function that returns a value, so the null handle has to be stopped here.
    if (in == nullptr) return out;
    EXPECT_EQ(info.channels, 2);
    out.rate = info.samplerate;
    out.format = info.format;
    // sf_get_string gives null for a tag the file does not have, and a std::string must not be
    // made from null. A missing tag and an empty one thus look the same to the tests.
    auto text = [&](int type) {
        const char* value = sf_get_string(in, type);
        return std::string(value != nullptr ? value : "");
    };
    out.title = text(SF_STR_TITLE);
    out.comment = text(SF_STR_COMMENT);
    out.software = text(SF_STR_SOFTWARE);
    out.artist = text(SF_STR_ARTIST);
    // Room for 4096 stereo frames. The sf_readf calls count frames, not samples, hence the 2 * got
    // when the block is appended.
    std::vector<float> block(2 * 4096);
    sf_count_t got;
    while ((got = sf_readf_float(in, block.data(), 4096)) > 0) {
        out.samples.insert(out.samples.end(), block.begin(), block.begin() + 2 * got);
    }
    // The float pass has left the file at its end; without going back, the 16-bit pass would read
    // nothing.
    sf_seek(in, 0, SEEK_SET);
    std::vector<int16_t> shorts(2 * 4096);
    while ((got = sf_readf_short(in, shorts.data(), 4096)) > 0) {
        out.shorts.insert(out.shorts.end(), shorts.begin(), shorts.begin() + 2 * got);
    }
    sf_close(in);
    return out;
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// the bytes of non-ASCII text can have where char is signed.
std::string lower_case(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Signal to noise of `decoded` against `reference` over the whole song, in dB.
double snr_db(const std::vector<float>& reference, const std::vector<float>& decoded) {
    double signal = 0, noise = 0;
    // Sample i is set against sample i over the common length. Extra frames at the end of either
    // side do not count, but a decode that starts late would show up as noise.
    const size_t count = std::min(reference.size(), decoded.size());
    for (size_t i = 0; i < count; ++i) {
        signal += static_cast<double>(reference[i]) * reference[i];
        const double error = static_cast<double>(reference[i]) - decoded[i];
        noise += error * error;
    }
    // The floor keeps the division defined when the two are identical. Noise with a hundredth of
    // the signal's energy gives 10 * log10(100) = 20 dB.
    return 10 * std::log10(signal / std::max(noise, 1e-20));
}

TEST_F(RenderFiles, EveryFormatDecodesBackToTheRenderWithTheSongsTags) {
    const std::vector<fs::path> corpus = song_bytes::corpus_songs();
    ASSERT_FALSE(corpus.empty());
    // The tag checks below look for the words of an XM module made with FastTracker v2.00, so the
    // first corpus song has to be one.
    const fs::path song = corpus.front();
    // What the song says of itself, to find in the tags.
    const fs::path json = path("info.json");
    ASSERT_EQ(run("'" + song.string() + "' --info >'" + json.string() + "'").exit_code, 0);
    const std::string info = read_text(json);

    struct Case {
        const char* extension;
        const char* arguments;
        int rate;
        int major;
        double least_snr_db;  // 0: bit-exact
        size_t frames_off;    // frames the decoder may add or lose at the ends
        // The format's own Debian tools: decoding IN to OUT, and printing the tags of IN.
        const char* tool_decode;
        const char* tool_tags;
    };
    // A case with 0 dB must match sample for sample, and the others only have to stay above their
    // ratio. A null tool command skips that check: WAV has neither, and MP3 has a decoder but no
    // tag reader.
    const Case cases[] = {
        {"wav", "", 44100, SF_FORMAT_WAV, 0, 0, nullptr, nullptr},
        {"flac", "", 44100, SF_FORMAT_FLAC, 0, 0, "flac -s -d -f -o OUT IN",
         "metaflac --export-tags-to=- IN"},
        {"ogg", "", 44100, SF_FORMAT_OGG, 20, 0, "oggdec -Q -o OUT IN", "vorbiscomment -l IN"},
        {"opus", "", 48000, SF_FORMAT_OGG, 10, 0, "opusdec --quiet IN OUT", "opusinfo IN"},
        {"mp3", "", 44100, SF_FORMAT_MPEG, 20, 1152, "lame --quiet --decode IN OUT", nullptr},
    };
    // A command of a table above, on these files.
    auto command = [](std::string text, const fs::path& in, const fs::path& out) {
        // Puts the quoted paths in place of the words IN and OUT, so "oggdec -Q -o OUT IN" gets
        // the decoded file's path first and the encoded file's path last. A word that is not in
        // the text changes nothing, which is why the tag commands can be called with an empty OUT
        // path.
        for (const auto& [name, file] : {std::pair{"IN", in}, std::pair{"OUT", out}}) {
            const size_t at = text.find(name);
            if (at != std::string::npos)
                text.replace(at, std::strlen(name), "'" + file.string() + "'");
        }
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        const fs::path reference =
            path(std::string("reference-") + std::to_string(c.rate) + ".wav");
        // One reference serves all cases of the same rate: the wav case renders
        // reference-44100.wav, flac, ogg and mp3 reuse it, and opus makes reference-48000.wav.
        if (!fs::exists(reference)) {
            ASSERT_EQ(run("'" + song.string() + "' '" + reference.string() +
                          "' --seconds 20 --rate " + std::to_string(c.rate))
                          .exit_code,
                      0);
        }
        const Decoded wav = decode(reference);
        const fs::path out = path(std::string("song.") + c.extension);
        const ToolResult result =
            run("'" + song.string() + "' '" + out.string() + "' --seconds 20 " + c.arguments);
        ASSERT_EQ(result.exit_code, 0) << result.errors;
        const Decoded back = decode(out);
        // The mask leaves only the container type, so the ogg and opus cases both expect
        // SF_FORMAT_OGG; the rate on the next line is what differs between them.
        EXPECT_EQ(back.format & SF_FORMAT_TYPEMASK, c.major);
        EXPECT_EQ(back.rate, c.rate);
        const double frames = static_cast<double>(back.samples.size() / 2);
        // Twenty seconds at 44100 Hz are 882000 frames. Only MP3 has slack, and passes with 880848
        // to 883152 frames.
        EXPECT_NEAR(frames, 20.0 * c.rate, static_cast<double>(c.frames_off));
        if (c.least_snr_db == 0) {
            EXPECT_TRUE(back.shorts == wav.shorts);
        } else {
            const double snr = snr_db(wav.samples, back.samples);
            EXPECT_GT(snr, c.least_snr_db);
            // Each side as loud as in the render, within 0.5 dB.
            for (size_t side = 0; side < 2; ++side) {
                double rendered = 0, decoded = 0;
                for (size_t i = side; i < std::min(wav.samples.size(), back.samples.size());
                     i += 2) {
                    rendered += static_cast<double>(wav.samples[i]) * wav.samples[i];
                    decoded += static_cast<double>(back.samples[i]) * back.samples[i];
                }
                // The overall ratio can miss a lost side: one with less than 1% of the energy
                // could vanish and still leave 20 dB. Here each side's power ratio has to lie
                // between about 0.89 and 1.12. Samples are interleaved, so side 0 takes the even
                // indexes and side 1 the odd ones.
                EXPECT_NEAR(10 * std::log10(decoded / rendered), 0, 0.5) << "side " << side;
            }
            std::printf("%s: %.1f dB signal to noise against the WAV render\n", c.extension, snr);
        }
        if (c.tool_decode != nullptr) {
            // The format's own decoder hears the same.
            const fs::path decoded = path(std::string("tool-") + c.extension + ".wav");
            // The shell's status is also non-zero when the program is not installed, so these
            // command line tools are required for the test to pass.
            ASSERT_EQ(std::system(command(c.tool_decode, out, decoded).c_str()), 0);
            const Decoded tool = decode(decoded);
            EXPECT_NEAR(static_cast<double>(tool.samples.size() / 2), 20.0 * c.rate,
                        static_cast<double>(c.frames_off));
            if (c.least_snr_db == 0) {
                EXPECT_TRUE(tool.shorts == wav.shorts);
            } else {
                EXPECT_GT(snr_db(wav.samples, tool.samples), c.least_snr_db);
            }
        }
        if (c.tool_tags != nullptr) {
            // Its tag reader finds the title.
            const fs::path tags = path("tags.txt");
            ASSERT_EQ(
                std::system((command(c.tool_tags, out, {}) + " >'" + tags.string() + "'").c_str()),
                0);
            // The listing and the title are both lower-cased, so the search does not depend on how
            // a tool spells the field names. The newline at the end of each searched text means
            // the line must end there: a longer title that merely starts the same does not match.
            const std::string listed = lower_case(read_text(tags));
            EXPECT_NE(listed.find("title=" + lower_case(back.title) + "\n"), std::string::npos)
                << listed;
            EXPECT_NE(listed.find("comment=xm module, fasttracker v2.00\n"), std::string::npos)
                << listed;
        }
        if (std::string(c.extension) == "wav") {
            EXPECT_EQ(back.title, "");  // the bare render
            continue;
        }
        // The title, the format and tracker, and the instrument names, where messages are.
        // (A song without a title is called by its file's name.)
        const bool untitled = info.find("\"title\": \"\"") != std::string::npos;
        // The title is compared with the raw JSON text. The eleven characters on top of its length
        // are the ten of the key, colon, space and opening quote, and one closing quote: a title
        // of three letters is checked against 14 characters of the description.
        EXPECT_EQ(untitled ? back.title : "\"title\": \"" + back.title + "\"",
                  untitled ? song.stem().string()
                           : info.substr(info.find("\"title\""), back.title.size() + 11));
        // rfind with position 0 can match only at the very start, so this tests what the text
        // begins with. The instrument names come after the blank line.
        EXPECT_EQ(back.comment.rfind("XM module, FastTracker v2.00\n\n", 0), 0u) << back.comment;
        const size_t name_at = info.find("{\"name\": \"");
        ASSERT_NE(name_at, std::string::npos);
        // The text searched for is ten characters long, so the name begins at name_at + 10 and
        // runs up to the next quote.
        const std::string first_name =
            info.substr(name_at + 10, info.find('"', name_at + 10) - name_at - 10);
        EXPECT_NE(back.comment.find(first_name), std::string::npos) << first_name;
        // libsndfile reads no encoder back from MP3 (lame names itself there).
        if (std::string(c.extension) != "mp3") {
            EXPECT_EQ(back.software.rfind("FastTracker v2.00", 0), 0u) << back.software;
        }
    }
}

TEST_F(RenderFiles, FloatWavHoldsTheMixBeforeRounding) {
    write_song(path("song.xm"), small_song("float", 64, 49));
    ASSERT_EQ(run(path("song.xm").string() + " " + path("short.wav").string()).exit_code, 0);
    ASSERT_EQ(
        run(path("song.xm").string() + " " + path("float.wav").string() + " --float").exit_code, 0);
    const Decoded shorts = decode(path("short.wav"));
    const Decoded floats = decode(path("float.wav"));
    EXPECT_EQ(floats.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // The loop below indexes both vectors with one counter, so a difference in length has to end
    // the test here.
    ASSERT_EQ(floats.samples.size(), shorts.shorts.size());
    size_t inexact = 0;
    for (size_t i = 0; i < floats.samples.size(); ++i) {
        // Times 32768, a float sample is measured in 16-bit steps. Rounding to the nearest step
        // moves it by half a step at most: 0.25001 becomes 8192.33, and the 16-bit file holds
        // 8192. The extra 0.001 leaves room for float precision.
        const double scaled = static_cast<double>(floats.samples[i]) * 32768;
        EXPECT_LE(std::fabs(scaled - shorts.shorts[i]), 0.5 + 1e-3) << i;
        // Counts the samples that are not a whole number of steps. A float file made from already
        // rounded 16-bit samples would pass the check above but count 0 here.
        inexact += scaled != std::round(scaled);
    }
    EXPECT_GT(inexact, floats.samples.size() / 4);  // fractions the 16-bit file rounds away
    // Standard output gets the same file.
    ASSERT_EQ(run(path("song.xm").string() + " - --float >'" + path("piped.wav").string() + "'")
                  .exit_code,
              0);
    // Compared as a bool, so that a mismatch does not print two binary files into the test's log.
    EXPECT_TRUE(read_text(path("piped.wav")) == read_text(path("float.wav")));
}

TEST_F(RenderFiles, TagsAndBitRatesFromTheCommandLine) {
    // 250 rows of 20 ms are exactly the five seconds that the bit rates below are measured over.
    write_song(path("song.xm"), small_song("", 250, 61));  // no title: the file's name
    const std::string song = path("song.xm").string();
    ASSERT_EQ(run(song + " " + path("named.flac").string()).exit_code, 0);
    EXPECT_EQ(decode(path("named.flac")).title, "song");
    // ARTIST in capitals must land in the same tag as artist would. The empty value has to replace
    // the comment the tool otherwise writes about the module.
    ASSERT_EQ(run(song + " " + path("tagged.flac").string() +
                  " --tag title=Ёлка --tag ARTIST=Us --tag comment=")
                  .exit_code,
              0);
    const Decoded tagged = decode(path("tagged.flac"));
    EXPECT_EQ(tagged.title, "Ёлка");
    EXPECT_EQ(tagged.artist, "Us");
    EXPECT_EQ(tagged.comment, "");
    // The format's own tool reads the same tags, and the same samples.
    const std::string tags = path("tags.txt").string();
    ASSERT_EQ(std::system(("metaflac --export-tags-to='" + tags + "' '" +
                           path("tagged.flac").string() + "'")
                              .c_str()),
              0);
    EXPECT_NE(read_text(tags).find("title=Ёлка\n"), std::string::npos) << read_text(tags);
    ASSERT_EQ(std::system(("flac -s -d -f -o '" + path("flac-tool.wav").string() + "' '" +
                           path("tagged.flac").string() + "'")
                              .c_str()),
              0);
    ASSERT_EQ(run(song + " " + path("plain.wav").string()).exit_code, 0);
    // FLAC is lossless, so the tagged file must decode to the same samples as the plain WAV
    // render: tags leave the audio alone.
    EXPECT_TRUE(decode(path("flac-tool.wav")).shorts == decode(path("plain.wav")).shorts);

    // Bit rates over the whole file, from its size: five seconds of song.
    struct Rate {
        const char* file;
        const char* arguments;
        double kbps, within;
    };
    // The rows without an option pin the defaults, 192 kbps for MP3 and 128 for Opus. `within` is
    // a fraction of the expected rate.
    const Rate rates[] = {
        {"a.mp3", "", 192, 0.03},
        {"b.mp3", "--bitrate 96", 96, 0.03},
        {"c.opus", "", 128, 0.25},
        {"d.opus", "--bitrate 48", 48, 0.25},
    };
    for (const Rate& r : rates) {
        const ToolResult result =
            run(song + " " + path(r.file).string() + " --seconds 5 " + r.arguments);
        ASSERT_EQ(result.exit_code, 0) << r.file << ": " << result.errors;
        // Bytes to kilobits a second: 192 kbps over five seconds is 120000 bytes, and 3% accepts
        // 116400 to 123600. Headers and tags are in the file's size too.
        const double kbps = static_cast<double>(fs::file_size(path(r.file))) * 8 / 5 / 1000;
        EXPECT_NEAR(kbps, r.kbps, r.kbps * r.within) << r.file << " " << r.arguments;
    }
    ASSERT_EQ(run(song + " " + path("low.ogg").string() + " --seconds 5 --quality 1").exit_code, 0);
    ASSERT_EQ(run(song + " " + path("high.ogg").string() + " --seconds 5 --quality 9").exit_code,
              0);
    // Quality has no fixed size to compare with, so only the order is checked: the file at 9 must
    // be more than twice as large as the one at 1.
    EXPECT_LT(fs::file_size(path("low.ogg")) * 2, fs::file_size(path("high.ogg")));

    // Options that do not fit the format are a wrong command line, and write nothing.
    const std::pair<const char*, const char*> misfits[] = {
        {"x.flac", "--float"},         {"x.wav", "--bitrate 128"}, {"x.mp3", "--quality 3"},
        {"x.mp3", "--bitrate 100"},    {"x.opus", "--rate 44100"}, {"x.xyz", ""},
        {"x.wav", "--tag colour=red"}, {"x.wav", "--tag title"},   {"x.wav", "--format aiff"},
    };
    // Some of these give an option to a format that does not take it, others a value the format
    // does not have: 100 kbps is no MP3 bit rate and 44100 Hz no Opus rate. The rest are an
    // unknown format or tag name, or a tag without its value.
    for (const auto& [file, arguments] : misfits) {
        const ToolResult result = run(song + " " + path(file).string() + " " + arguments);
        // 2 means a wrong command line, in contrast to the 1 that a song failing to load or be
        // written gives.
        EXPECT_EQ(result.exit_code, 2) << file << " " << arguments;
        EXPECT_NE(result.errors, "") << file << " " << arguments;
        EXPECT_FALSE(fs::exists(path(file))) << file << " " << arguments;
    }
}

// The files under `dir`, relative to it, sorted.
std::vector<std::string> files_in(const fs::path& dir) {
    // Directories are left out, but hidden files are listed, so a leftover temporary file shows up
    // in every comparison. Sorting is needed because directory iteration has no set order and two
    // folders are compared by these lists.
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), dir).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST_F(RenderFiles, AFolderIsConvertedAndItsBadSongsNamed) {
    const fs::path songs = path("songs");
    fs::create_directories(songs / "sub");
    // 40 rows last 0.8 s, which the report checked below shows as (0:00).
    write_song(songs / "one.xm", small_song("one", 40, 49));
    write_song(songs / "two.xm", small_song("two", 30, 53));
    write_song(songs / "no-extension", small_song("three", 20, 56));  // a song by its content
    write_song(songs / "sub" / "deep.xm", small_song("deep", 20, 61));
    // Its extension claims a song, so the failure must be reported, while notes.txt is a song
    // neither by name nor by content and must not be mentioned.
    std::ofstream(songs / "broken.xm") << "not a song at all, whatever its name says";
    std::ofstream(songs / "notes.txt") << "a file that is no song is passed over";
    // Songs from sub/ cannot be written: a file stands where their folder would be.
    const fs::path out = path("out");
    fs::create_directories(out);
    std::ofstream(out / "sub") << "in the way";
    std::ofstream(out / "two.flac") << "kept";

    const ToolResult result =
        run(songs.string() + " --recursive -o " + out.string() + " --format flac --jobs 3");
    // 1 says that some songs failed. The checks that follow show the others were still converted.
    EXPECT_EQ(result.exit_code, 1) << result.errors;
    EXPECT_NE(result.errors.find("yolka-render: " + (songs / "broken.xm").string() +
                                 " is not an XM, MOD, S3M or IT file\n"),
              std::string::npos)
        << result.errors;
    EXPECT_NE(result.errors.find("yolka-render: cannot write " +
                                 (out / "sub" / "deep.flac").string() + ": Not a directory\n"),
              std::string::npos)
        << result.errors;
    EXPECT_NE(result.errors.find("kept " + (out / "two.flac").string()), std::string::npos);
    EXPECT_EQ(result.errors.find("notes.txt"), std::string::npos);
    // Without a terminal, one line for each song written.
    EXPECT_NE(result.errors.find((songs / "one.xm").string() + " -> " +
                                 (out / "one.flac").string() + " (0:00)\n"),
              std::string::npos)
        << result.errors;
    // `sub` is the plain file standing in the way. The list is complete, so a temporary file left
    // by the failed write would break it as well.
    EXPECT_EQ(files_in(out),
              (std::vector<std::string>{"no-extension.flac", "one.flac", "sub", "two.flac"}));
    EXPECT_EQ(read_text(out / "two.flac"), "kept");
    EXPECT_EQ(decode(out / "one.flac").title, "one");
    // 20 rows of 882 frames with two samples each, 35280 in all.
    EXPECT_EQ(decode(out / "no-extension.flac").samples.size(), 20u * 882 * 2);

    // --overwrite replaces the kept file; the same songs named one by one, the same output.
    fs::remove(out / "sub");
    const ToolResult again =
        run(songs.string() + " --recursive -o " + out.string() + " --format flac --overwrite");
    EXPECT_EQ(again.exit_code, 1);  // broken.xm still
    EXPECT_EQ(decode(out / "two.flac").title, "two");
    // With the blocking file gone, the tool has to create the sub folder itself.
    EXPECT_EQ(decode(out / "sub" / "deep.flac").title, "deep");

    // Descriptions of all of them, a JSON object a line.
    const fs::path json = path("info.jsonl");
    const ToolResult info = run(songs.string() + " --recursive --info >'" + json.string() + "'");
    EXPECT_EQ(info.exit_code, 1);
    // Songs come in order of their paths: no-extension, one.xm, sub/deep.xm, two.xm. Their titles
    // are therefore three, one, deep, two. The broken file must not add a line to the output.
    const std::string check =
        "python3 -c 'import json,sys; d=[json.loads(l) for l in open(sys.argv[1])]; "
        "sys.exit(0 if [x[\"title\"] for x in d]==[\"three\",\"one\",\"deep\",\"two\"] and "
        "d[1][\"path\"].endswith(\"one.xm\") else 1)' '" +
        json.string() + "'";
    EXPECT_EQ(std::system(check.c_str()), 0) << read_text(json);
}

TEST_F(RenderFiles, ParallelRunsWriteWhatOneJobWrites) {
    const fs::path songs = path("songs");
    fs::create_directories(songs);
    for (int i = 0; i < 8; ++i) {
        // Length, title and note differ from song to song, 0.8 s for the first and 4.3 s for the
        // last, so output that ended up under another song's name would not compare equal.
        write_song(songs / ("song" + std::to_string(i) + ".xm"),
                   small_song("song " + std::to_string(i), static_cast<uint16_t>(40 + 25 * i),
                              static_cast<uint8_t>(40 + i)));
    }
    // (Float WAV too: libsndfile's peak chunk would hold the time of day.)
    const std::pair<const char*, const char*> formats[] = {{"flac", "--format flac"},
                                                           {"wav", "--format wav"},
                                                           {"float", "--format wav --float"},
                                                           {"mp3", "--format mp3"}};
    for (const auto& [name, format] : formats) {
        SCOPED_TRACE(format);
        const fs::path one = path(std::string("one-") + name);
        const fs::path many = path(std::string("many-") + name);
        const ToolResult a = run(songs.string() + " -o " + one.string() + " --jobs 1 " + format);
        // A second later, should anything hold the time.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        const ToolResult b = run(songs.string() + " -o " + many.string() + " --jobs 5 " + format);
        ASSERT_EQ(a.exit_code, 0) << a.errors;
        ASSERT_EQ(b.exit_code, 0) << b.errors;
        ASSERT_EQ(files_in(one), files_in(many));
        // Two empty folders would pass the comparison above, so the count is checked too.
        ASSERT_EQ(files_in(one).size(), 8u);
        for (const std::string& file : files_in(one)) {
            EXPECT_TRUE(read_text(one / file) == read_text(many / file)) << file;
        }
        // The lines come in the songs' order whatever order they finish in.
        std::string expected = a.errors;
        // The two runs' messages differ only in the output folder's name. The replacement does not
        // contain the text searched for, so the loop comes to an end.
        for (size_t at; (at = expected.find(one.string())) != std::string::npos;) {
            expected.replace(at, one.string().size(), many.string());
        }
        EXPECT_EQ(b.errors, expected);
    }
    // An Ogg stream's serial number is libsndfile's random pick, each run its own; what the
    // streams hold is the same.
    for (const char* format : {"ogg", "opus"}) {
        SCOPED_TRACE(format);
        const fs::path one = path(std::string("one-") + format);
        const fs::path many = path(std::string("many-") + format);
        ASSERT_EQ(
            run(songs.string() + " -o " + one.string() + " --jobs 1 --format " + format).exit_code,
            0);
        ASSERT_EQ(
            run(songs.string() + " -o " + many.string() + " --jobs 5 --format " + format).exit_code,
            0);
        ASSERT_EQ(files_in(one), files_in(many));
        for (const std::string& file : files_in(one)) {
            const Decoded a = decode(one / file);
            // An unreadable file decodes to no samples, and two of those would compare equal on
            // the next line.
            EXPECT_FALSE(a.samples.empty()) << file;
            EXPECT_TRUE(a.samples == decode(many / file).samples) << file;
        }
    }
}

TEST_F(RenderFiles, InterruptedRunLeavesNoPartialFileUnderAFinalName) {
    const fs::path songs = path("songs");
    fs::create_directories(songs);
    for (int i = 0; i < 4; ++i) {
        write_song(songs / ("long" + std::to_string(i) + ".xm"), small_song("long", 64, 49));
    }
    const fs::path out = path("out");
    // Twenty minutes of each: seconds of work, so the signal comes in the middle.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string songs_arg = songs.string(), out_arg = out.string();
        std::freopen("/dev/null", "w", stderr);
        // Started without a shell in between, so `child` is the tool's own process and the SIGINT
        // below goes straight to it.
        execl(render_tool.c_str(), render_tool.c_str(), songs_arg.c_str(), "-o", out_arg.c_str(),
              "--format", "flac", "--seconds", "1200", "--jobs", "2", static_cast<char*>(nullptr));
        // Reached only when execl fails. Returning instead would let the child go on running the
        // test program alongside its parent.
        _exit(127);
    }
    // Once a song is done and the next ones are being written.
    bool writing = false;
    // Up to 3000 looks 10 ms apart, so about 30 seconds before the test gives up.
    for (int i = 0; i < 3000 && !writing; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::error_code error;
        bool partial = false, whole = false;
        // The output folder may not exist yet at an early look; with the error code, that counts
        // as nothing found instead of throwing.
        if (fs::exists(out, error)) {
            for (const auto& entry : fs::directory_iterator(out, error)) {
                // A file still being written has a name that starts with a dot. Seeing both kinds
                // at once shows that one song is finished while another is in progress.
                const bool hidden = entry.path().filename().string()[0] == '.';
                partial = partial || hidden;
                whole = whole || !hidden;
            }
        }
        writing = partial && whole;
    }
    ASSERT_TRUE(writing);
    kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The tool must catch the signal, clean up and exit by itself; a process killed by SIGINT
    // would not count as exited. Its code follows the shell's convention, 128 + 2 = 130.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
    // Nothing half-written: no temporary file, and a file under its name is whole.
    for (const std::string& file : files_in(out)) {
        EXPECT_NE(file[0], '.') << file;
        // Twenty minutes in full: 1200 * 44100 frames of two samples, 105840000.
        EXPECT_EQ(decode(out / file).samples.size(), 1200u * 44100 * 2) << file;
    }
    EXPECT_GE(files_in(out).size(), 1u);
    // If all four songs were there, the signal would have come too late to test anything.
    EXPECT_LT(files_in(out).size(), 4u);
}

}  // namespace

namespace {

TEST_F(RenderFiles, ATerminalSeesOneLineOfProgress) {
    const fs::path songs = path("songs");
    fs::create_directories(songs);
    for (int i = 0; i < 3; ++i) {
        write_song(songs / ("song" + std::to_string(i) + ".xm"), small_song("s", 64, 49));
    }
    std::ofstream(songs / "z-broken.xm") << "no song";
    const fs::path shown = path("terminal.txt");
    // `script` runs the tool on a pseudo-terminal and, with -e, hands on its exit code. The single
    // quotes inside the double ones are for the shell that script starts.
    const std::string command =
        "script -qec \"'" + render_tool + "' '" + songs.string() + "' -o '" + path("out").string() +
        "' --format flac --seconds 600\" /dev/null >'" + shown.string() + "'";
    EXPECT_NE(std::system(command.c_str()), 0);  // z-broken.xm
    const std::string text = read_text(shown);
    // Repainted in place; the song that failed is named on a line of its own; the last state
    // says all four are done, with the audio rendered and the speed.
    EXPECT_EQ(text.find((songs / "song0.xm").string() + " -> "), std::string::npos) << text;
    // The carriage return and the erase code clear the progress line before the message, so no
    // remains of it are left beside the error.
    EXPECT_NE(text.find("\r\033[Kyolka-render: " + (songs / "z-broken.xm").string() + " is not"),
              std::string::npos)
        << text;
    // The failed song counts as done but adds no audio: three songs of 600 s make 30:00. rfind
    // picks the last repaint.
    const size_t last = text.rfind("\r4/4 songs  30:00 of audio  ");
    ASSERT_NE(last, std::string::npos) << text;
    // The terminal turns a newline into \r\n, so this also checks that the final state ends its
    // line.
    EXPECT_NE(text.find("\u00d7 real time\033[K\r\n", last), std::string::npos)
        << text.substr(last);
    // A carriage return right after the erase code means that a state showing the time left was
    // painted over later.
    EXPECT_NE(text.find(" left\033[K\r"), std::string::npos) << text;
}

}  // namespace

namespace {

TEST_F(RenderFiles, RunSettingsApplyToEverySong) {
    const fs::path songs = path("songs");
    fs::create_directories(songs);
    write_song(songs / "a.xm", small_song("a", 10, 49));
    write_song(songs / "b.xm", small_song("b", 16, 52));
    // Once through at 22050 Hz, as one song alone gives it.
    ASSERT_EQ(run((songs / "a.xm").string() + " " + path("a-once.wav").string() + " --rate 22050")
                  .exit_code,
              0);
    // Frames of one pass at this rate, the measure for the repeated render at the end of the test.
    const size_t once = decode(path("a-once.wav")).shorts.size() / 2;
    // Panned hard left, the songs sound on both sides only as mono.
    for (const char* name : {"a.xm", "b.xm"}) {
        xmwriter::Song left = small_song(name, name[0] == 'a' ? 10 : 16, 49);
        left.instruments[0].samples[0].pan = 0;
        // Overwrites the songs written above. The row counts stay the same, so `once` still holds
        // for a.xm.
        write_song(songs / name, left);
    }
    const ToolResult result = run(songs.string() + " -o " + path("out").string() +
                                  " --rate 22050 --repeat 2 --separation 0");
    ASSERT_EQ(result.exit_code, 0) << result.errors;
    for (const auto& [name, rows] : {std::pair<const char*, size_t>{"a.wav", 10}, {"b.wav", 16}}) {
        SCOPED_TRACE(name);
        const Decoded wav = decode(path("out") / name);
        EXPECT_EQ(wav.rate, 22050);
        // Three passes of rows ticks of 20 ms (441 frames at this rate, within a frame a tick).
        EXPECT_NEAR(static_cast<double>(wav.shorts.size() / 2), 3.0 * rows * 441, 3.0 * rows);
        size_t differ = 0;
        for (size_t i = 0; i + 1 < wav.shorts.size(); i += 2) {
            // Left and right lie next to each other. Separation 0 must make them equal in each
            // frame, although the sample is panned to one side.
            differ += wav.shorts[i] != wav.shorts[i + 1];
        }
        EXPECT_EQ(differ, 0u);  // mono
    }
    // --repeat 2 means two passes after the first, and they must add up exactly, with no frames
    // gained or lost where the song starts over.
    EXPECT_EQ(decode(path("out") / "a.wav").shorts.size() / 2, 3 * once);
}

TEST_F(RenderFiles, ADeviceIsWrittenAsItIsAndAFolderIsNotAnOutput) {
    write_song(path("song.xm"), small_song("s", 10, 49));
    const std::string song = path("song.xm").string();
    ToolResult result = run(song + " /dev/null");
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    // Renaming a finished temporary file over the output would turn the device into a regular
    // file, so a device has to be written directly.
    EXPECT_FALSE(fs::is_regular_file("/dev/null"));
    // On Linux, writes to /dev/full fail for lack of space, which tests a failed write without
    // filling a disk.
    result = run(song + " /dev/full");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.errors, "yolka-render: cannot write /dev/full: No space left on device\n");
    fs::create_directories(path("folder.wav"));
    result = run(song + " " + path("folder.wav").string());
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.errors,
              "yolka-render: cannot write " + path("folder.wav").string() + ": Is a directory\n");
    EXPECT_TRUE(fs::is_empty(path("folder.wav")));
    for (const auto& entry : fs::directory_iterator(path(""))) {
        // No failed run may leave a temporary file behind in the test's folder, hidden or not.
        EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos);
    }
}

}  // namespace

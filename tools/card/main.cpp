// yolka-card CARD.ini -o DIR: makes a greeting card from a card description.
#include <getopt.h>
#include <sys/stat.h>
#include <yolka/yolka.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "card_data.h"
#include "card_file.h"
#include "make_card.h"
#include "resources.h"

namespace fs = std::filesystem;
using namespace yolka::card;

namespace {

// card_wrong also covers a folder that cannot be made or renamed, while a description that cannot
// be read counts as bad_command_line.
constexpr int done = 0, card_wrong = 1, bad_command_line = 2;

const char usage[] =
    "Usage: yolka-card CARD.ini -o DIR\n"
    "Makes a New Year card from a card description: the greeting's data (demo2.dat, ReadMe.txt,\n"
    "summer.xm) in DIR, which the Linux greeting shows when started there, the Windows zip and\n"
    "the single-file web card, each where its program is at hand.\n"
    "\n"
    "  -o, --output DIR      the folder to make; it must not exist, or be empty\n"
    "      --windows-zip ZIP the greeting's Windows zip to make the Windows card from\n"
    "      --web-page HTML   the greeting's single-file web page to make the web card from\n"
    "  -h, --help            show this help and exit\n"
    "  -V, --version         show the version and exit\n"
    "\n"
    "The description is UTF-8 text of `key = value` lines, every key optional:\n"
    "year, left_initial, right_initial, header, left, middle, right, under, wish,\n"
    "marquee1, marquee2, marquee3, text (a UTF-8 text file), song (an XM, MOD, S3M or IT file).\n"
    "Paths are relative to the description. Exit codes: 0 done, 1 the card is wrong or\n"
    "cannot be made, 2 bad command line. See yolka-card(1).\n";

// Returns the exit code, so that main can report and leave in one statement.
int command_line_error(const std::string& message) {
    std::fprintf(stderr, "yolka-card: %s\nTry 'yolka-card --help' for more information.\n",
                 message.c_str());
    return bad_command_line;
}

// A folder that cannot be read counts as not empty, so main refuses it rather than replacing it.
bool empty_folder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error) && fs::is_empty(path, error) && !error;
}

}  // namespace

// The steps run from cheap to lasting: the command line and output path are checked, the
// description is read, the data is made in memory, and only then is a folder created. Each failure
// before that point can return without cleaning up.
int main(int argc, char** argv) {
    std::string output;
    // This comes before the options are read, so that --windows-zip and --web-page replace what
    // was found.
    Resources resources = find_resources();
    // The letters w and p are missing from the short option string below, so those two options
    // work only in their long form.
    static const option options[] = {{"output", required_argument, nullptr, 'o'},
                                     {"windows-zip", required_argument, nullptr, 'w'},
                                     {"web-page", required_argument, nullptr, 'p'},
                                     {"help", no_argument, nullptr, 'h'},
                                     {"version", no_argument, nullptr, 'V'},
                                     {nullptr, 0, nullptr, 0}};
    // Keeps getopt_long from printing its own messages; the default case below words them instead.
    opterr = 0;
    int option_code = 0;
    while ((option_code = getopt_long(argc, argv, "o:hV", options, nullptr)) != -1) {
        switch (option_code) {
            case 'o':
                output = optarg;
                break;
            case 'w':
            case 'p': {
                std::error_code error;
                // Checked as the option is read, so a wrong path ends the run before any card is
                // made.
                if (!fs::is_regular_file(optarg, error))
                    return command_line_error(std::string("no such file: ") + optarg);
                (option_code == 'w' ? resources.windows_zip : resources.web_page) = optarg;
                (option_code == 'w' ? resources.windows_where : resources.web_where) = optarg;
                break;
            }
            case 'h':
                // Options act in the order given: a bad --web-page path before --help still ends
                // in an error.
                std::fputs(usage, stdout);
                return done;
            case 'V':
                std::printf("yolka-card %s\n", yolka_version());
                return done;
            default:
                // optopt is 0 for an unknown long option, so its name is taken from argv, where
                // optind has already moved past it. For an option lacking its argument, optopt
                // holds its letter.
                return command_line_error(
                    optopt ? std::string("unknown or incomplete option -") + char(optopt)
                           : std::string("unknown option ") + argv[optind - 1]);
        }
    }
    // GNU getopt_long moves the operands behind the options, so CARD.ini may come before -o and is
    // still found at optind.
    if (optind >= argc) return command_line_error("no card description given");
    if (argc - optind > 1) return command_line_error("one card description at a time");
    if (output.empty()) return command_line_error("no output folder given (-o DIR)");
    const std::string card_path = argv[optind];

    // DIR is made whole at the end, from a folder beside it: an error leaves nothing behind.
    const fs::path target = fs::absolute(output).lexically_normal();
    // A trailing slash leaves the path without a file name: "/home/out/" has the parent path
    // "/home/out", so one more step up is needed to reach "/home". The name below is picked by the
    // same test.
    const fs::path parent =
        target.has_filename() ? target.parent_path() : target.parent_path().parent_path();
    const std::string name = (target.has_filename() ? target : target.parent_path()).filename();
    std::error_code fs_error;
    // The root folder, for one, has no name of its own to build the temporary name from.
    if (name.empty() || name == "." || name == "..")
        return command_line_error("cannot use " + output + " as the output folder");
    if (fs::exists(target, fs_error) && !empty_folder(target))
        return command_line_error(output + " exists and is not an empty folder");
    // Only the last folder of the path is made; its parent must already be there, since the
    // temporary folder goes into it too.
    if (!fs::is_directory(parent, fs_error))
        return command_line_error("no folder " + parent.string() + " to make " + output + " in");

    std::string bytes, read_error;
    if (!read_file(card_path, bytes, read_error))
        return command_line_error("cannot read " + card_path + ": " + read_error);

    // read_file also serves as the callback for the files the card names, so those must be plain
    // files as well.
    const CardData data = make_card_data(card_path, bytes, resources.defaults, read_file);
    if (!data.problems.empty()) {
        // Every problem is printed, so that the card can be corrected in one go.
        for (const CardProblem& p : data.problems) std::fprintf(stderr, "%s\n", worded(p).c_str());
        std::fprintf(stderr, "yolka-card: the card is not made; nothing was written\n");
        return card_wrong;
    }

    // Being in the same parent keeps the later rename within one folder. For "out" the pattern is
    // ".out.card-XXXXXX"; mkdtemp writes the real name over the six X's, so the string must be
    // writable and holds the path from then on.
    std::string temporary = (parent / ("." + name + ".card-XXXXXX")).string();
    if (!mkdtemp(temporary.data())) {
        std::fprintf(stderr, "yolka-card: cannot make a folder in %s: %s\n", parent.c_str(),
                     std::strerror(errno));
        return card_wrong;
    }
    std::vector<std::string> notes;
    std::string error;
    bool made = make_card(data.files, resources, temporary, notes, error);
    if (made) {
        // mkdtemp's folder is private; the card's is as any new folder.
        const mode_t mask = umask(0);
        // The mask can be read only by setting it, so it is put back at once. With a mask of 022
        // the folder gets 0755.
        umask(mask);
        fs::permissions(temporary, static_cast<fs::perms>(0777 & ~mask), fs_error);
        // Rename can replace an empty folder but not a filled one, so files that appeared in the
        // target since the check make it fail instead of being lost.
        fs::rename(temporary, target, fs_error);
        if (fs_error) {
            made = false;
            error = "cannot make " + output + ": " + fs_error.message();
        }
    }
    if (!made) {
        // Reached when either make_card or the rename failed. The message is already in error, so
        // reusing fs_error here loses nothing.
        fs::remove_all(temporary, fs_error);
        std::fprintf(stderr,
                     "yolka-card: %s\nyolka-card: the card is not made; nothing was written\n",
                     error.c_str());
        return card_wrong;
    }
    std::printf("Made the card in %s\n", output.c_str());
    // The notes make_card collected are shown only now, once the card is in its final place.
    for (const std::string& note : notes) std::printf("  %s\n", note.c_str());
    return done;
}

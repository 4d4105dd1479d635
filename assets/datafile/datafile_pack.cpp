/*
 * Builds the datafile in a working file, packed.dat, by running the outside tool once per source,
 * and moves it to the output only after the last step has succeeded. Between adding and
 * compressing, the file is read back, walked object by object and rewritten with the palettes'
 * unused bytes zeroed. That walk needs stored, uncompressed data, so it cannot trade places with
 * the final compressing run. The runs share one log in the same folder, and the first failing step
 * ends the work with its reason in error.
 */
#include "datafile_pack.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

extern char** environ;

namespace yolka::datagen {

namespace {

// Runs the tool with its output in log; true when it ended with 0.
bool run(const std::vector<std::string>& args, const std::string& log, std::string& error) {
    // The pointers borrow the strings of args, which outlive the call, and the list has to end
    // with a null pointer.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Appending gathers the output of successive runs in one log, so a failure message also quotes
    // what earlier runs printed.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // This has to follow the opening of descriptor 1: it copies whatever 1 refers to at that
    // moment, which is by then the log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so args[0] must be a path to the tool. It returns the
    // error number itself instead of setting errno.
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        error = "cannot run " + args[0] + ": " + std::strerror(started);
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) break;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    std::ifstream in(log);
    std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    error = args[0] + " failed: " + said;
    return false;
}

// Reads four bytes, highest first: 00 00 04 00 gives 1024. The caller must make sure that at + 4
// lies within bytes. The cast keeps bytes above 0x7F from being sign-extended over the higher
// bits.
uint32_t big_endian(const std::string& bytes, std::size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// `dat` stores a palette as 256 entries of red, green, blue and a fourth byte that it never
// sets, so that byte holds whatever its memory held. Clears it in an uncompressed datafile.
bool clear_palette_padding(const std::string& path, std::string& error) {
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Set in advance as the reason for every format check below that returns false; it is cleared
    // on success.
    error = path + ": not an uncompressed datafile";
    if (bytes.size() < 12 || bytes.compare(0, 8, "slh.ALL.") != 0) return false;
    const uint32_t count = big_endian(bytes, 8);
    std::size_t at = 12;
    for (uint32_t n = 0; n < count; ++n) {
        // Properties stand before the object they belong to and are not counted in count. Each has
        // a 12-byte head with its body's length in the last four bytes.
        while (at + 12 <= bytes.size() && bytes.compare(at, 4, "prop") == 0) {
            at += 12 + big_endian(bytes, at + 8);
        }
        if (at + 12 > bytes.size()) return false;
        const uint32_t size = big_endian(bytes, at + 4);
        const std::size_t data = at + 12;
        // The head holds two lengths, and they are equal only when the object is stored
        // uncompressed; otherwise the offsets below would point into packed data.
        if (size != big_endian(bytes, at + 8) || data + size > bytes.size()) return false;
        if (bytes.compare(at, 4, "PAL ") == 0) {
            if (size != 256 * 4) return false;
            // Visits offsets 3, 7 and so on up to 1023, one for each of the 256 entries.
            for (std::size_t i = 3; i < size; i += 4) bytes[data + i] = 0;
        }
        at = data + size;
    }
    // Bytes left over after the last object mean the walk misread the layout, so the file is left
    // untouched.
    if (at != bytes.size()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        error = "cannot write " + path;
        return false;
    }
    error.clear();
    return true;
}

}  // namespace

bool pack_datafile(const std::string& dat_tool, const std::string& folder,
                   const std::vector<DatafileSource>& sources, const std::string& output,
                   std::string& error) {
    const std::string packed = folder + "/packed.dat", log = folder + "/dat.log";
    std::error_code ignored;
    // The tool adds to a file that already exists, so objects from an earlier attempt would stay
    // in front of the new ones.
    std::filesystem::remove(packed, ignored);
    // -n0 keeps the order of adding, -s1 leaves out the grabber's extra object and the files'
    // dates and paths; compression comes last, once the palette is cleared.
    for (const DatafileSource& source : sources) {
        if (!run({dat_tool, "-n0", "-s1", "-c0", packed, "-a", "-t", source.kind,
                  folder + "/" + source.name},
                 log, error))
            return false;
    }
    if (!clear_palette_padding(packed, error)) return false;
    if (!run({dat_tool, "-n0", "-s1", "-c2", packed}, log, error)) return false;
    std::error_code renamed;
    // A rename replaces an existing output in one step, but works only when folder and output are
    // on the same file system.
    std::filesystem::rename(packed, output, renamed);
    if (renamed) {
        error = "cannot write " + output + ": " + renamed.message();
        return false;
    }
    return true;
}

}  // namespace yolka::datagen

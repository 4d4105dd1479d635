/*
 * Writes a finished card into a folder: the card's own files, the font licences, a Windows zip and
 * a web page. The steps run in that order and the first failure ends the run with a reason in
 * error, leaving earlier output in place. A missing Windows zip or web page is no failure; notes
 * then says what was skipped and where it was looked for.
 */
#include "make_card.h"

#include <filesystem>
#include <fstream>
#include <map>

#include "card_file.h"
#include "web_page.h"
#include "windows_zip.h"

namespace yolka::card {

namespace fs = std::filesystem;

namespace {

// A failed open isn't tested separately: writing to such a stream does nothing, and the flush
// below then reports the failure. An existing file is replaced.
bool write_file(const fs::path& path, const std::string& bytes, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (out.flush()) return true;
    error = "cannot write " + path.string();
    return false;
}

}  // namespace

bool make_card(const std::map<std::string, std::string>& files, const Resources& resources,
               const std::string& folder, std::vector<std::string>& notes, std::string& error) {
    // The folder must already exist, since opening a file doesn't create it.
    const fs::path out(folder);
    for (const auto& [name, bytes] : files)
        if (!write_file(out / name, bytes, error)) return false;
    std::error_code fs_error;
    // The fonts' licences travel with data made from them.
    if (!resources.licenses.empty()) {
        // With an error_code the copy reports file system errors there instead of throwing, so
        // they can be returned as text.
        fs::copy(resources.licenses, out / "licenses", fs::copy_options::recursive, fs_error);
        if (fs_error) {
            error = "cannot copy " + resources.licenses + ": " + fs_error.message();
            return false;
        }
    }
    notes.push_back("Linux: the folder itself; start yolka in it");

    if (resources.windows_zip.empty()) {
        notes.push_back("Windows: skipped, no Windows zip of the greeting at " +
                        resources.windows_where);
    } else {
        if (!write_card_zip(resources.windows_zip, (out / windows_card_name).string(), "yolka-card",
                            files, error))
            return false;
        notes.push_back(std::string("Windows: ") + windows_card_name + " (from " +
                        resources.windows_zip + ")");
    }

    if (resources.web_page.empty()) {
        notes.push_back("web: skipped, no web page of the greeting at " + resources.web_where);
    } else {
        // The page is read whole, because card_page takes it as a string together with the card's
        // files.
        std::string page, read_error;
        if (!read_file(resources.web_page, page, read_error)) {
            error = "cannot read " + resources.web_page + ": " + read_error;
            return false;
        }
        auto card_html = card_page(page, files, error);
        if (!card_html) {
            // The reason left by card_page gets the page's path put before it.
            error = resources.web_page + ": " + error;
            return false;
        }
        if (!write_file(out / web_card_name, *card_html, error)) return false;
        notes.push_back(std::string("web: ") + web_card_name + " (from " + resources.web_page +
                        ")");
    }
    return true;
}

}  // namespace yolka::card

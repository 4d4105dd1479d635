/*
 * Works out from the running program's own location whether it runs inside the build tree or from
 * an installation, then fills a Resources with paths from that layout. The text and song paths are
 * stored without a look at the disk, while the licences, zip and page stay empty when not found.
 */
#include "resources.h"

#include <filesystem>

namespace yolka::card {

namespace fs = std::filesystem;

namespace {

// The one file of the folder named yolka-*-windows-x64.zip; empty when there is none or several.
std::string windows_zip_in(const fs::path& folder) {
    std::string found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // The prefix has 6 characters and the suffix 16, so the minimum of 22 stops them sharing
        // the hyphen: "yolka-windows-x64.zip" has 21 and is passed over.
        if (name.rfind("yolka-", 0) != 0 || name.size() < 22 ||
            name.compare(name.size() - 16, 16, "-windows-x64.zip") != 0)
            continue;
        if (!found.empty()) return {};
        found = entry.path().string();
    }
    return found;
}

std::string if_present(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error) ? path.string() : std::string();
}

}  // namespace

Resources find_resources() {
    std::error_code error;
    const fs::path program = fs::canonical("/proc/self/exe", error);
    const fs::path bin = program.parent_path();
    const fs::path share = bin.parent_path() / "share" / "yolka-card";
    // This compares the folders themselves, not their spelling. An error, such as a build folder
    // that no longer exists, gives false and so selects the installed layout.
    const bool in_build = fs::equivalent(bin, YOLKA_CARD_BUILD_BIN, error);

    Resources r;
    r.defaults.fonts = {YOLKA_CONSOLE_FONT, YOLKA_SANS_BOLD_FONT, YOLKA_SERIF_BOLD_FONT};
    const fs::path data = in_build ? bin : share;
    r.defaults.readme_path = (data / "ReadMe.txt").string();
    r.defaults.song_path = (data / "summer.xm").string();
    if (fs::is_directory(data / "licenses", error)) r.licenses = (data / "licenses").string();
    const fs::path zips = in_build ? fs::path(YOLKA_CARD_SOURCE_DIR) / "dist" : share;
    r.windows_zip = windows_zip_in(zips);
    r.windows_where = (zips / "yolka-*-windows-x64.zip").string();
    const fs::path page = in_build ? fs::path(YOLKA_CARD_SOURCE_DIR) / "build-web" / "yolka.html"
                                   : share / "yolka.html";
    r.web_page = if_present(page);
    r.web_where = page.string();
    return r;
}

}  // namespace yolka::card

/*
 * Makes the Windows card by copying the template zip to output and editing that copy through
 * libzip. The entries are checked first, then the data is replaced, then everything is renamed.
 * libzip only notes the changes until zip_close writes them, so giving up earlier leaves output as
 * a plain copy of the template.
 */
#include "windows_zip.h"

#include <zip.h>

#include <filesystem>
#include <vector>

namespace yolka::card {

namespace {

std::string archive_error(zip_t* archive) {
    return zip_error_strerror(zip_get_error(archive));
}

}  // namespace

bool write_card_zip(const std::string& template_zip, const std::string& output,
                    const std::string& folder, const std::map<std::string, std::string>& files,
                    std::string& error) {
    std::error_code copied;
    std::filesystem::copy_file(template_zip, output,
                               std::filesystem::copy_options::overwrite_existing, copied);
    if (copied) {
        error = "cannot copy " + template_zip + ": " + copied.message();
        return false;
    }
    int code = 0;
    zip_t* archive = zip_open(output.c_str(), 0, &code);
    if (!archive) {
        zip_error_t opened;
        zip_error_init_with_code(&opened, code);
        error = template_zip + ": " + zip_error_strerror(&opened);
        zip_error_fini(&opened);
        return false;
    }
    // Callers build why before the call, because the archive's error text cannot be read once
    // zip_discard has freed it.
    auto give_up = [&](const std::string& why) {
        error = why;
        zip_discard(archive);
        return false;
    };

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    std::string top;
    std::vector<std::string> names;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!name) return give_up(template_zip + ": " + archive_error(archive));
        const std::string entry = name;
        const std::size_t slash = entry.find('/');
        // The whole of top is compared with the part before the slash, so "card2/x" does not pass
        // for folder "card". Entries outside a folder are refused.
        if (slash == std::string::npos || (!top.empty() && entry.compare(0, slash, top) != 0))
            return give_up(template_zip + " does not unpack to one folder");
        top = entry.substr(0, slash);
        names.push_back(entry);
    }
    for (const char* needed : {"yolka.exe", "demo2.dat", "ReadMe.txt", "summer.xm"}) {
        if (zip_name_locate(archive, (top + "/" + needed).c_str(), 0) < 0)
            return give_up(template_zip + " holds no " + needed + " in its folder");
    }
    for (const auto& [name, bytes] : files) {
        const zip_int64_t index = zip_name_locate(archive, (top + "/" + name).c_str(), 0);
        // The 0 leaves the bytes owned by files, without a copy. They are read in zip_close, so
        // files must stay unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (index < 0 || !source ||
            zip_file_replace(archive, static_cast<zip_uint64_t>(index), source, 0) < 0) {
            // After a successful replace the archive owns the source, so it is freed here only on
            // failure.
            if (source) zip_source_free(source);
            return give_up("cannot replace " + name + ": " + archive_error(archive));
        }
    }
    // names holds every entry in archive order and replacing keeps the indexes, so i fits both.
    // This comes last because the lookups above use the old folder name.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string renamed = folder + names[i].substr(top.size());
        if (zip_file_rename(archive, i, renamed.c_str(), ZIP_FL_ENC_UTF_8) < 0)
            return give_up("cannot rename " + names[i] + ": " + archive_error(archive));
    }
    // A failed zip_close leaves the archive open, so give_up can still read its error and discard
    // it.
    if (zip_close(archive) < 0)
        return give_up("cannot write " + output + ": " + archive_error(archive));
    return true;
}

}  // namespace yolka::card

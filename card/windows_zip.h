// The Windows card: the greeting's Windows zip with the card's data in place of its own.
#pragma once

#include <map>
#include <string>

namespace yolka::card {

// The zip's single top folder is renamed to `folder` and its data files (keyed by name) are
// replaced; everything else stays as packed. False, with the reason, when template_zip is not
// the greeting's zip (one folder holding yolka.exe and the data files) or cannot be written.
bool write_card_zip(const std::string& template_zip, const std::string& output,
                    const std::string& folder, const std::map<std::string, std::string>& files,
                    std::string& error);

}  // namespace yolka::card

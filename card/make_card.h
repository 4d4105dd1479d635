// Making a checked card's files: its data, and the card for each platform whose program is
// at hand.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "resources.h"

namespace yolka::card {

inline constexpr const char* windows_card_name = "yolka-card-windows-x64.zip";
inline constexpr const char* web_card_name = "yolka-card.html";

// Writes the card's data files (by name) and everything made from them into folder (empty,
// made by the caller). notes gets one line per platform: what was made, or why it was skipped.
// False, with the reason, when the card cannot be made.
bool make_card(const std::map<std::string, std::string>& files, const Resources& resources,
               const std::string& folder, std::vector<std::string>& notes, std::string& error);

}  // namespace yolka::card

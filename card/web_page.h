// The single-file web card: the built page with its three data files replaced.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace yolka::card {

// The page carries each data file in one element
//   <script type="application/octet-stream" data-yolka-file="NAME">BASE64</script>
// for NAME demo2.dat, ReadMe.txt and summer.xm. Returns the page with those three contents
// replaced by files' (keyed by NAME); nullopt, with the reason, for a page that does not hold
// exactly those three elements.
std::optional<std::string> card_page(const std::string& page,
                                     const std::map<std::string, std::string>& files,
                                     std::string& error);

std::string base64(const std::string& bytes);

}  // namespace yolka::card

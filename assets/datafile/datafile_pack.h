// Packing the objects' source files into demo2.dat with Allegro's `dat` tool, so that the same
// sources always give the same file.
#pragma once

#include <string>
#include <vector>

#include "datafile_sources.h"

namespace yolka::datagen {

// Adds the sources (files in folder) in their order, names kept and nothing else, then
// compresses the whole file, which ends up at output. False, with the reason, on failure; a
// failing `dat` may leave a broken file, so nothing is written at output then.
bool pack_datafile(const std::string& dat_tool, const std::string& folder,
                   const std::vector<DatafileSource>& sources, const std::string& output,
                   std::string& error);

}  // namespace yolka::datagen

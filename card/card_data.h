// A card's three data files made in memory from its description and the files it names: the
// one generator behind yolka-card and the maker page (compiled to WebAssembly).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "card.h"

namespace yolka::card {

inline const std::vector<std::string> card_data_files = {"demo2.dat", "ReadMe.txt", "summer.xm"};

struct CardData {
    std::vector<CardProblem> problems;         // empty when the card is made
    std::map<std::string, std::string> files;  // demo2.dat, ReadMe.txt, summer.xm; empty on faults
};

// How demo2.dat comes out: packed, as the card carries it, or unpacked ("slh."), which the
// greeting loads to the same objects; a preview shows it before the packing is done.
enum class DatafilePacking { packed, unpacked };

// Checks the description (its text; name is its path, for messages and relative paths) and
// makes the data: the header pictures, the fonts holding the card's characters and the texts
// object packed into demo2.dat, the text as ReadMe.txt and the song. The description's text and
// song files come through read_named; the greeting's own and the fonts from defaults.
CardData make_card_data(const std::string& name, const std::string& description,
                        const CardDefaults& defaults, const ReadNamedFile& read_named,
                        DatafilePacking packing = DatafilePacking::packed);

// The data's demo2.dat from a checked card.
std::string card_datafile(const Card& card, const CardDefaults& defaults, std::string& error,
                          DatafilePacking packing = DatafilePacking::packed);

// The packed demo2.dat of an unpacked one (a packed one comes back as it is): byte for byte
// what a packed make gives.
std::string pack_card_datafile(const std::string& unpacked);

}  // namespace yolka::card

// Where the test songs go when a test program writes them out as files (player_tests under
// YOLKA_WRITE_FIXTURES=DIR, see tests/player/fixtures/fixture_out.cpp): the helpers that turn a
// song into a player hand its bytes here once it has loaded. Does nothing in other programs.
#ifndef YOLKA_TESTS_FIXTURE_OUT_H
#define YOLKA_TESTS_FIXTURE_OUT_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fixture_out {

inline void (*sink)(const void* data, size_t size) = nullptr;

inline void keep(const std::vector<uint8_t>& bytes) {
    if (sink != nullptr) sink(bytes.data(), bytes.size());
}

}  // namespace fixture_out

#endif

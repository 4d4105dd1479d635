// Players are independent: four threads each render a different corpus song through their own
// player at the same time, and each gets what the song gives rendered alone. Run under the
// thread sanitizer too.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "library_songs.h"
#include "song_bytes.h"

namespace {

TEST(LibraryThreads, FourSongsAtOnceEqualEachRenderedAlone) {
    const auto songs = song_bytes::corpus_songs();
    ASSERT_GE(songs.size(), 4u);
    const size_t frames = 44100 * 15;
    std::vector<std::vector<uint8_t>> bytes;
    std::vector<std::vector<int16_t>> alone;
    for (size_t i = 0; i < 4; ++i) {
        bytes.push_back(song_bytes::read_file(songs[i]));
        library_songs::Player p = library_songs::load(bytes[i], 0, -1);
        ASSERT_NE(p, nullptr) << songs[i];
        alone.push_back(library_songs::render(p.get(), frames, 4096));
    }

    std::vector<std::vector<int16_t>> together(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            // Each loads, seeks and renders on its own thread, in pieces of its own size.
            library_songs::Player p = library_songs::load(bytes[i], 0, -1);
            if (p == nullptr) return;
            yolka_seek_ms(p.get(), 5000);
            yolka_seek_ms(p.get(), 0);
            together[i] = library_songs::render(p.get(), frames, 1000 + 357 * i);
        });
    }
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(together[i], alone[i]) << songs[i];
}

}  // namespace

/*
 * Defines the placeholders and counters that loaders share, and the allocation pair that keeps the
 * live-block count balanced.
 */
#include <cstdlib>

#include "player/player.h"
#include "song_records.h"

// Shared placeholders: instrument slots without a sample of their own point here.
Instrument empty_instrument{};
Sample empty_sample{};

namespace yolka {

std::atomic<size_t> loader_allocated_bytes{0};
std::atomic<int64_t> song_live_blocks{0};
NoteCell empty_pattern_cells[max_rows * track_limit]{};
NoteCell missing_pattern_cells[missing_pattern_rows * track_limit]{};

void* song_alloc(size_t bytes) {
    // calloc may return null for zero bytes; asking for one keeps null meaning failure, though the
    // byte count grows by 0.
    void* block = std::calloc(1, bytes == 0 ? 1 : bytes);
    if (block) {
        loader_allocated_bytes.fetch_add(bytes, std::memory_order_relaxed);
        song_live_blocks.fetch_add(1, std::memory_order_relaxed);
    }
    return block;
}

void song_free(void* block) {
    // Null was never counted, so it must not lower the count.
    if (!block) return;
    song_live_blocks.fetch_sub(1, std::memory_order_relaxed);
    std::free(block);
}

}  // namespace yolka

/*
 * Compares record sizes and a field offset computed by functions compiled as C with the values C++
 * sees, so a header change that makes the two languages disagree fails here.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "player/player.h"

extern "C" {
size_t c_sizeof_module(void);
size_t c_offsetof_sample_loader(void);
size_t c_sizeof_instrument(void);
size_t c_sizeof_sample(void);
size_t c_sizeof_note_cell(void);
}

TEST(PublicHeader, RecordsHaveTheSameLayoutInCAndCpp) {
    EXPECT_EQ(c_sizeof_module(), sizeof(Module));
    EXPECT_EQ(c_offsetof_sample_loader(), offsetof(Module, sample_loader));
    EXPECT_EQ(c_sizeof_instrument(), sizeof(Instrument));
    EXPECT_EQ(c_sizeof_sample(), sizeof(Sample));
    EXPECT_EQ(c_sizeof_note_cell(), 5u);  // cells are stored packed, five bytes each
}

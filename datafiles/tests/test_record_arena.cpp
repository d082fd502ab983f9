#include "datafiles/RecordArena.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Arrays taken one after another from one arena each have room for all
// their elements and share none: requests just within a fresh block's
// room, just beyond it, between it and a quarter of the largest block, and
// beyond the largest block, each followed by small ones in what is left.
// The second round's arena takes the blocks the first one's arrays let go.
TEST(RecordArena, EveryRequestGetsRoomOfItsOwn)
{
    const size_t room = (CRecordArena::FirstBlockSize - sizeof(RecordStorage::Block)) / sizeof(double);
    const size_t counts[] = {room, 1, room + 1, 3, 10000, room - 1, 2, 40000, 262144, 5, 300000, 1100000, 7};
    for (int round = 0; round < 2; ++round) {
        CRecordArena arena;
        std::vector<CRecordArray<double>> arrays(std::size(counts));
        for (size_t k = 0; k < arrays.size(); ++k) {
            arrays[k].SetSizeIn(arena, counts[k]);
            ASSERT_EQ(arrays[k].size(), counts[k]);
            for (size_t i = 0; i < counts[k]; ++i)
                arrays[k][static_cast<INT_PTR>(i)] = static_cast<double>(k) * 1e7 + static_cast<double>(i);
        }
        for (size_t k = 0; k < arrays.size(); ++k)
            for (size_t i = 0; i < counts[k]; ++i)
                ASSERT_EQ(arrays[k][static_cast<INT_PTR>(i)],
                          static_cast<double>(k) * 1e7 + static_cast<double>(i))
                    << round << " " << k << " " << i;
    }
}

} // namespace

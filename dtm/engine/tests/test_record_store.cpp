// The record store: records by index across its blocks, their arrays in the
// store's pool, copies, moves and truncation.
#include "engine_test_support.h"

#include <optional>

namespace {

using dtm_engine::block_store;
using dtm_engine::record;

using store = block_store<record>;
constexpr size_t kBlock = store::per_block;

// Record k's content: its arrays of sizes that take every path of the pool,
// where the store pools them (small pieces; a piece of a quarter block and
// more; one of more than a block), a text too long for a string's own room.
size_t vertex_count(size_t k)
{
    if (k == 5) return 70'000;   // 560 KB: memory of its own, from the heap
    if (k == 9) return 300'000;  // 2.4 MB: a mapping of its own
    return k % 7 * 3;
}

record make(size_t k)
{
    record r;
    r.type = static_cast<int32_t>(k % 13);
    r.ptnum = static_cast<int32_t>(k);
    r.text = "record number " + std::to_string(k) + " with a text on the heap";
    for (size_t j = 0; j < vertex_count(k); ++j) r.geo.push_back(static_cast<double>(k) + 1e-3 * j);
    r.dv.assign(k % 10, 0.5 * k);
    r.iv.assign(k % 4 + 1, static_cast<int32_t>(k));
    return r;
}

// make(k), made once.
const record& made(size_t k)
{
    static std::vector<record> records;
    while (records.size() <= k) records.push_back(make(records.size()));
    return records[k];
}

void expect_records(const store& s, size_t n, const char* legend)
{
    ASSERT_EQ(s.size(), n) << legend;
    for (size_t k = 0; k < n; ++k) {
        const record& expected = made(k);
        const record& r = s[k];
        ASSERT_EQ(r.ptnum, expected.ptnum) << legend << " at " << k;
        ASSERT_EQ(r.text, expected.text) << legend << " at " << k;
        ASSERT_EQ(r.geo, expected.geo) << legend << " at " << k;
        ASSERT_EQ(r.dv, expected.dv) << legend << " at " << k;
        ASSERT_EQ(r.iv, expected.iv) << legend << " at " << k;
    }
    size_t seen = 0;
    for (const record& r : s) ASSERT_EQ(r.ptnum, static_cast<int32_t>(seen++)) << legend;
    EXPECT_EQ(seen, n) << legend;
}

TEST(record_store, records_stay_whole_across_the_first_block_growing_and_full_blocks)
{
    // Counts at the first block's growth steps and at full blocks' edges.
    for (size_t n : {size_t{0}, size_t{1}, size_t{16}, size_t{17}, size_t{1025}, kBlock, kBlock + 1,
                     3 * kBlock + 5}) {
        const std::string legend = std::to_string(n) + " records";
        store s;
        std::vector<const record*> places;
        for (size_t k = 0; k < n; ++k) {
            s.push_back(made(k));
            places.push_back(&s[k]);
        }
        expect_records(s, n, legend.c_str());
        // Once the first block is full, no record moves again.
        for (size_t k = std::min(n, kBlock); k < n; ++k) ASSERT_EQ(&s[k], places[k]) << legend;
    }
}

TEST(record_store, copies_moves_and_truncation_keep_each_record_and_its_arrays)
{
    const size_t n = 2 * kBlock + 10;
    std::optional<store> s(std::in_place);
    for (size_t k = 0; k < n; ++k) s->push_back(made(k));

    store copy(*s);
    expect_records(copy, n, "copy");
    // A record copied out takes its arrays from the heap: it outlives the
    // store and the store's pool.
    const record out = (*s)[9];
    store moved(std::move(*s));
    s.reset();
    expect_records(moved, n, "moved");
    EXPECT_EQ(out.geo, make(9).geo);

    // Truncated to a block's edge, past one, and within the first block;
    // then grown again over the freed places.
    for (size_t keep : {2 * kBlock, kBlock - 1, size_t{3}}) {
        const std::string legend = "truncated to " + std::to_string(keep);
        moved.truncate(keep);
        expect_records(moved, keep, legend.c_str());
    }
    for (size_t k = 3; k < kBlock + 20; ++k) moved.push_back(made(k));
    expect_records(moved, kBlock + 20, "grown again");

    // A record of the store added to it again, also while its block grows.
    store grown;
    for (size_t k = 0; k < 300; ++k) grown.push_back(k < 16 ? made(k) : grown[k - 16]);
    for (size_t k = 0; k < 300; ++k) ASSERT_EQ(grown[k].text, made(k % 16).text) << k;

    // Assignment over a store that holds records of its own pool.
    copy = moved;
    expect_records(copy, kBlock + 20, "copy assigned");
    copy = std::move(moved);
    expect_records(copy, kBlock + 20, "move assigned");
    copy.clear();
    EXPECT_TRUE(copy.empty());
}

TEST(record_store, a_record_edited_in_the_store_grows_and_shrinks_its_arrays)
{
    store s;
    for (size_t k = 0; k < 40; ++k) s.push_back(make(k));
    record& r = s[3];
    for (int j = 0; j < 200'000; ++j) r.geo.push_back(j);  // through every size up to a mapping of its own
    r.geo.erase(r.geo.begin() + 9, r.geo.end());
    r.geo.shrink_to_fit();
    r.iv.insert(r.iv.begin(), {7, 8, 9});
    r = dtm_engine::tombstone();
    EXPECT_TRUE(s[3].deleted);
    EXPECT_TRUE(s[3].geo.empty());
    s[3] = make(3);
    expect_records(s, 40, "after the edits");
}

// The pool itself (which a sanitizer build's stores leave to the heap):
// arrays of every size, freed in another order than made, and made again
// where others were freed, keep their elements.
TEST(record_store, the_array_pool_keeps_arrays_of_every_size_whole)
{
    auto pool = dtm_engine::make_array_pool();
    std::pmr::memory_resource* arrays = dtm_engine::resource_of(*pool);
    std::vector<std::pmr::vector<double>> kept;
    auto fill = [&](size_t k) {
        // Small pieces, pieces of a quarter block and more, pieces over a block.
        const size_t n = k % 50 == 7 ? 70'000 + k : k % 50 == 9 ? 300'000 + k : k % 37;
        std::pmr::vector<double> v(arrays);
        for (size_t j = 0; j < n; ++j) v.push_back(static_cast<double>(k) + 1e-6 * j);
        return v;
    };
    auto check = [&](size_t k, const std::pmr::vector<double>& v) {
        const std::pmr::vector<double> want = fill(k);
        ASSERT_EQ(v, want) << "array " << k;
    };
    for (size_t k = 0; k < 200; ++k) kept.push_back(fill(k));
    for (size_t k = 0; k < kept.size(); k += 3) kept[k] = std::pmr::vector<double>(arrays);
    for (size_t k = 0; k < kept.size(); k += 3) kept[k] = fill(k);
    for (size_t k = 0; k < kept.size(); ++k) check(k, kept[k]);
    kept.clear();
}

class record_store_test : public engine_test::engine_fixture {};

// The undo level copies the project and puts the copy back: records in full
// blocks and their pooled arrays come back as they were.
TEST_F(record_store_test, undo_gives_back_a_project_of_several_blocks)
{
    const int n = static_cast<int>(kBlock) + 100;
    for (int k = 0; k < n; ++k) {
        if (k % 2) {
            engine_test::new_point(k, 2.0 * k, 0.5);
        } else {
            const double xy[6] = {1.0 * k, 2.0, 3.0 * k, 4.0, 5.0, 6.0 * k};
            int rec = 0;
            ASSERT_EQ(TM_NewPlineRec(0, 0, 3, xy, &rec), TM_OK);
        }
    }
    const std::string before = engine_test::dump();
    int command = 0;
    ASSERT_EQ(TM_SetUndoCmd(0, &command), TM_OK);
    for (int rec = 1; rec <= n; rec += 3) ASSERT_EQ(TM_DeleteRecs(rec), TM_OK);
    // A PLINE (odd number) that stays (not one more than a multiple of 3), in the second block.
    ASSERT_EQ(TM_PlineAddCp(9.0, 9.0, 6 * (n / 6) - 3, 1), TM_OK);
    ASSERT_NE(engine_test::dump(), before);
    ASSERT_EQ(TM_UndoCommand(0), TM_OK);
    EXPECT_EQ(engine_test::dump(), before);
}

}  // namespace

/*
 * Runs the bit array and the number tables against plain standard vectors. The long tests draw
 * random operations from a fixed seed, apply each to the table and to its model, and compare both
 * after every step, while a test allocator makes some of the requests fail. A failed operation
 * must leave the table as it was, so the model moves on only when the operation reports success.
 * The short tests pin down searching, thinning out and sorting with small tables written in place.
 */
#include "support/TestAllocator.h"
#include "vyr/objects/Tables.h"

#include <gmock/gmock.h>

#include <cmath>
#include <random>
#include <vector>

namespace Vyr::Objects {
namespace {

using testing::ElementsAre;

// The element type is read off the table's own index operator, so one helper serves tables of
// whole numbers and of floats.
template <class Table>
Table TableOf(std::initializer_list<std::remove_cvref_t<decltype(Table()[0])>> values) {
    Table table;
    for (const auto value : values) {
        table.Append(value);
    }
    return table;
}

std::vector<bool> Bits(const BitArray& bits) {
    std::vector<bool> values;
    for (int i = 0; i < bits.Length(); ++i) {
        values.push_back(bits[i]);
    }
    return values;
}

TEST(BitArray, AgreesWithAVectorOfBoolAlsoWhenMemoryRunsOut) {
    std::mt19937 random(4);
    Vyr::Test::TestAllocator allocator;
    BitArray bits;
    std::vector<bool> model;
    for (int step = 0; step < 1000; ++step) {
        const unsigned choice = random() % 10;
        const bool outOfMemory = random() % 4 == 0;
        allocator.Fail(outOfMemory);
        // An empty array goes here whatever the choice, since picking an index below would divide
        // by a size of zero.
        if (choice == 0 || model.empty()) {
            // Yields 0, 64, 128 or 192, and half the time adds up to 63, so that lengths on a
            // multiple of 64 come up as often as those between, such as 2 * 64 + 5 = 133.
            const int length = static_cast<int>(random() % 4 * 64 + random() % 2 * (random() % 64));
            const bool keep = random() % 4 != 0;
            if (bits.Length(length, keep)) {
                // Without keep the model is emptied first, so that the second resize fills all of
                // it with false. With keep only the bits beyond the old length are new, and those
                // are false as well.
                model.resize(keep ? length : 0);
                model.resize(length);
            } else {
                // A refusal is accepted only while the allocator fails. The model stays untouched,
                // so the comparison below also proves that the bits did.
                ASSERT_TRUE(outOfMemory);
            }
        } else if (choice == 1) {
            model.flip();
            bits.Invert();
        } else if (choice == 2) {
            model.assign(model.size(), true);
            bits.SetAll();
        } else if (choice == 3) {
            model.assign(model.size(), false);
            bits.ClearAll();
        } else if (!model.empty()) {
            const int index = static_cast<int>(random() % model.size());
            // The inner assignment updates the model and hands the same value on to the array.
            // Choices 4 to 9 land here: even ones set the bit, odd ones clear it.
            bits.Set(index, model[index] = choice % 2 == 0);
        }
        // A constructor cannot answer false, so a copy that found no memory is recognised by its
        // length of 0.
        const BitArray copy(bits);
        ASSERT_TRUE(copy == bits || (outOfMemory && copy.Length() == 0));
        allocator.Fail(false);
        ASSERT_EQ(bits.NumberSet(), std::count(model.begin(), model.end(), true));
        ASSERT_EQ(Bits(bits), model) << "step " << step;
    }

    // Growth that finds no memory answers false and leaves the bits as they were.
    BitArray grown(3);
    grown.Set(1, true);
    allocator.Fail(true);
    EXPECT_FALSE(grown.Length(1000, true));
    allocator.Fail(false);
    EXPECT_EQ(Bits(grown), (std::vector<bool>{false, true, false}));

    // An assignment takes the other's bits, or, finding no memory, leaves them as they were.
    BitArray assigned(5);
    assigned = grown;
    EXPECT_EQ(Bits(assigned), Bits(grown));
    BitArray large(1000);
    allocator.Fail(true);
    assigned = large;
    allocator.Fail(false);
    EXPECT_EQ(Bits(assigned), Bits(grown));
}

// Each operation either does what the vector does, or answers false and changes nothing.
TEST(IntTable, AgreesWithAVectorAlsoWhenMemoryRunsOut) {
    std::mt19937 random(5);
    Vyr::Test::TestAllocator allocator;
    IntTable table;
    std::vector<int> model;
    for (int step = 0; step < 3000; ++step) {
        const int count = static_cast<int>(random() % 40);
        const bool outOfMemory = random() % 4 == 0;
        // Each case turns this into what the operation should leave behind. It becomes the model
        // only if the operation succeeds.
        std::vector<int> expected = model;
        allocator.Fail(outOfMemory);
        bool done = true;
        switch (random() % 6) {
            case 0:
                done = table.Count(count);
                expected.resize(count);
                break;
            case 1: done = table.Reserve(count); break;
            case 2: {
                // The source is built with memory at hand, so that only the copy itself can fail.
                allocator.Fail(false);
                IntTable source;
                expected.assign(count, step);
                for (const int value : expected) {
                    source.Append(value);
                }
                allocator.Fail(outOfMemory);
                done = table.CopyFrom(source);
                break;
            }
            case 3:
                // The table is source and target at once, so its old values must survive until
                // they have been carried over.
                done = table.CloneAndResize(count, table);
                expected.resize(count);
                break;
            case 4: {
                allocator.Fail(false);
                BitArray deleted(int(model.size()));
                expected.clear();
                for (std::size_t i = 0; i < model.size(); ++i) {
                    deleted.Set(int(i), random() % 3 == 0);
                    if (!deleted[int(i)]) {
                        expected.push_back(model[i]);
                    }
                }
                // What is left is then cut or padded with zeros to the count: 4, 5, 6 without the
                // 5 and with a count of 4 becomes 4, 6, 0, 0.
                expected.resize(count);
                allocator.Fail(outOfMemory);
                done = table.CloneAndDelete(deleted, count, table);
                break;
            }
            default:
                done = table.Append(count);
                expected.push_back(count);
                break;
        }
        allocator.Fail(false);
        // An operation may well succeed while the allocator fails, because it may need no new
        // memory, but it may not fail while memory is there.
        ASSERT_TRUE(done || outOfMemory) << "step " << step;
        if (done) {
            model = expected;
        }
        ASSERT_EQ(std::vector(table.begin(), table.end()), model) << "step " << step;
        ASSERT_GE(table.Capacity(), table.Count());
    }
}

TEST(IntTable, SearchesAndThinsOut) {
    const IntTable table = TableOf<IntTable>({2, 5, 9, 14});
    EXPECT_EQ(table.Lookup(9), 2);
    for (const int absent : {1, 6, 15}) {
        EXPECT_EQ(table.Lookup(absent), -1);
    }
    // A value that is absent gets the position where it would be inserted: 6 belongs before the 9
    // at index 2.
    EXPECT_EQ(table.FindPosition(6), 2);

    BitArray deleted(2);
    deleted.Set(1);
    IntTable kept;
    // The array of bits is shorter than the table. Elements past its end count as kept, so only
    // the 5 at index 1 goes.
    table.CloneAndDelete(deleted, 3, kept);
    EXPECT_THAT(std::vector(kept.begin(), kept.end()), ElementsAre(2, 9, 14));
}

TEST(FloatTable, SortsStablyAndSurvivesNotANumber) {
    IntTable order;
    // The order lists indices, not values: -1 is at 2 and 0 at 4, the two equal threes stay in the
    // order 0, 3, and the one that is not a number goes last.
    TableOf<FloatTable>({3.0f, NAN, -1.0f, 3.0f, 0.0f}).GetSortingPermutation(order);
    EXPECT_THAT(std::vector(order.begin(), order.end()), ElementsAre(2, 4, 0, 3, 1));
}

} // namespace
} // namespace Vyr::Objects

#include "vyr/objects/Tables.h"

#include <gmock/gmock.h>

#include <cmath>
#include <random>

namespace Vyr::Objects {
namespace {

using testing::ElementsAre;

template <class Table>
Table TableOf(std::initializer_list<std::remove_cvref_t<decltype(Table()[0])>> values) {
    Table table;
    for (const auto value : values) {
        table.Append(value);
    }
    return table;
}

TEST(BitArray, AgreesWithAVectorOfBool) {
    std::mt19937 random(4);
    BitArray bits;
    std::vector<bool> model;
    for (int step = 0; step < 1000; ++step) {
        const unsigned choice = random() % 10;
        if (choice == 0 || model.empty()) {
            model.resize(random() % 4 * 64 + random() % 2 * (random() % 64));
            bits.Length(static_cast<int>(model.size()));
        } else if (choice == 1) {
            model.flip();
            bits.Invert();
        } else if (choice == 2) {
            model.assign(model.size(), true);
            bits.SetAll();
        } else {
            const int index = static_cast<int>(random() % model.size());
            bits.Set(index, model[index] = choice % 2 == 0);
        }
        ASSERT_EQ(bits.NumberSet(), std::count(model.begin(), model.end(), true));
        for (int i = 0; i < bits.Length(); ++i) {
            ASSERT_EQ(bits[i], model[i]);
        }
    }
}

TEST(IntTable, SearchesAndThinsOut) {
    const IntTable table = TableOf<IntTable>({2, 5, 9, 14});
    EXPECT_EQ(table.Lookup(9), 2);
    for (const int absent : {1, 6, 15}) {
        EXPECT_EQ(table.Lookup(absent), -1);
    }
    EXPECT_EQ(table.FindPosition(6), 2);

    BitArray deleted(2);
    deleted.Set(1);
    IntTable kept;
    table.CloneAndDelete(deleted, 3, kept);
    EXPECT_THAT(std::vector(kept.begin(), kept.end()), ElementsAre(2, 9, 14));
}

TEST(FloatTable, SortsStablyAndSurvivesNotANumber) {
    IntTable order;
    TableOf<FloatTable>({3.0f, NAN, -1.0f, 3.0f, 0.0f}).GetSortingPermutation(order);
    EXPECT_THAT(std::vector(order.begin(), order.end()), ElementsAre(2, 4, 0, 3, 1));
}

} // namespace
} // namespace Vyr::Objects

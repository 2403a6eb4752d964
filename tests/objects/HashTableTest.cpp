/*
 * Drives a hash map through random additions, removals and changes of capacity under failing
 * allocations, comparing it after each step with a sorted vector. Further tests pin down null and
 * empty keys and a map that got no buckets. The vector holds plain pointers, so it adds nothing to
 * the reference counts being checked.
 */
#include "support/TestAllocator.h"
#include "vyr/objects/HashTable.h"
#include "vyr/objects/Tables.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <random>
#include <vector>

namespace Vyr::Objects {
namespace {

using Pairs = std::vector<std::pair<int, ListOfFloats*>>;
using Map = _HashMap<AutoPtr<ListOfFloats>, int>;

Pairs Entries(const Map& map) {
    Pairs entries;
    for (const auto& [key, value] : map) {
        entries.emplace_back(key, value);
    }
    return entries;
}

// The model is one sequence, kept in bucket order by a stable sort.
TEST(HashMap, AgreesWithAModelInContentsOrderAndReferences) {
    std::mt19937 random(3);
    Vyr::Test::TestAllocator allocator;
    const AutoPtr<ListOfFloats> values[] = {new ListOfFloats, new ListOfFloats, new ListOfFloats};
    Map map;
    Pairs model;
    int buckets = 41;

    for (int step = 0; step < 1500; ++step) {
        const int key = static_cast<int>(random() % 60) - 30;
        ListOfFloats* value = values[random() % 3];
        // Keys may repeat: adding one again appends another entry, while Find and Remove take the
        // first.
        const auto found = std::ranges::find(model, key, &Pairs::value_type::first);
        ASSERT_EQ(map.Find(key) ? map.Find(key)->Get() : nullptr,
                  found != model.end() ? found->second : nullptr);

        const bool outOfMemory = random() % 4 == 0;
        allocator.Fail(outOfMemory);
        if (const unsigned choice = random() % 20; choice == 0) {
            const int wanted = 1 + static_cast<int>(random() % 50);
            // Without memory a change of capacity succeeds only if it changes nothing; otherwise
            // the old buckets must stay in place.
            ASSERT_EQ(map.SetCapacity(wanted), !outOfMemory || wanted == buckets);
            buckets = outOfMemory ? buckets : wanted;
        } else if (choice < 11) {
            ASSERT_EQ(map.Remove(key), found != model.end());
            if (found != model.end()) {
                model.erase(found);
            }
        } else if (map.Add(key, value)) {
            model.emplace_back(key, value);
        } else {
            ASSERT_TRUE(outOfMemory);
        }
        allocator.Fail(false);

        // Entries of one bucket keep their relative order, also when the number of buckets
        // changes. Negative keys wrap to 64 bits: with 50 buckets, -1 becomes 2^64 - 1 and falls
        // into bucket 15.
        std::ranges::stable_sort(model, {}, [&](auto entry) { return std::uint64_t(entry.first) % buckets; });
        ASSERT_EQ(Entries(map), model);
        ASSERT_EQ(map.Count(), static_cast<int>(model.size()));
        // The extra one is the reference held by the array of values.
        ASSERT_EQ(value->RefCount(), 1 + std::ranges::count(model, value, &Pairs::value_type::second));
    }

    const std::unique_ptr<IClone> clone(map.Clone());
    EXPECT_EQ(Entries(static_cast<const Map&>(*clone)), model);
    for (int i = 0; i < map.Count(); ++i) {
        EXPECT_EQ(std::pair(*map.KeyAt(i), map.ValueAt(i)->Get()), model[i]);
    }
    EXPECT_EQ(map.ValueAt(map.Count()), nullptr);
    EXPECT_EQ(map.KeyAt(-1), nullptr);

    map.Clear();
    EXPECT_EQ(map.Capacity(), buckets);
    EXPECT_THAT(Entries(map), testing::IsEmpty());
}

TEST(HashMap, StoresANullNameButNeverFindsIt) {
    _HashMap<int, UString*> names;
    names[nullptr] = 7;
    EXPECT_EQ(names.Count(0), 1);
    EXPECT_TRUE(names.Contains(nullptr));
    EXPECT_EQ(names.Find(nullptr), nullptr);

    _HashMap<int, UStringPair, UStringPairHasher> pairs;
    pairs[{}] = 7;
    // The empty pair falls into the last of the 41 default buckets, so another hash or default
    // capacity would move it.
    EXPECT_EQ(pairs.Count(40), 1);
    EXPECT_THAT(pairs.Find({}), testing::Pointee(7));
}

TEST(HashMap, StaysEmptyWhenItGotNoBuckets) {
    Vyr::Test::TestAllocator allocator;
    allocator.Fail(true);
    _HashMap<int, int> map;
    // The operator must still return something to write to, though nothing is stored.
    map[1] = 2;
    EXPECT_EQ(map.Count(), 0);
    EXPECT_EQ(map.Find(1), nullptr);
    EXPECT_FALSE(map.GetIterator().MoveNext());
}

} // namespace
} // namespace Vyr::Objects

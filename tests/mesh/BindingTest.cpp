#include "support/TestAllocator.h"
#include "vyr/mesh/MeshBinding.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace Vyr::Devices {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

std::vector<int> Entries(const MeshBinding& binding) {
    std::vector<int> entries;
    for (int bound = 0; bound < binding.NumBoundVertices(); ++bound) {
        entries.push_back(binding[bound]);
    }
    return entries;
}

std::vector<int> Chain(const MeshBinding& binding, int bound) {
    IntTable chain;
    chain.Append(99);
    binding.GetChain(bound, chain);
    return {chain.begin(), chain.end()};
}

/// Chains 0 → 2 → 4, 1 → 5, and 3 alone.
MeshBinding ThreeChains() {
    MeshBinding binding(6, false);
    EXPECT_TRUE(binding.MakeSpecificFromEmpty());
    EXPECT_THAT(Entries(binding), ElementsAre(0, 1, 2, 3, 4, 5));
    for (const auto& [from, to] : {std::pair(0, 2), {2, 4}, {4, 0}, {1, 5}, {5, 1}}) {
        binding.Set(from, to);
    }
    return binding;
}

TEST(MeshBindings, WalkTheirChains) {
    const MeshBinding binding = ThreeChains();
    EXPECT_FALSE(binding.Trivial());
    const struct {
        int bound;
        std::vector<int> chain;
        int previous;
    } cases[] = {{0, {0, 2, 4}, 4}, {2, {2, 4, 0}, 0}, {5, {5, 1}, 1}, {3, {3}, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bound);
        EXPECT_EQ(Chain(binding, c.bound), c.chain);
        EXPECT_EQ(binding.GetChainPrev(c.bound), c.previous);
        EXPECT_EQ(binding.GetChainLength(c.bound), static_cast<int>(c.chain.size()));
        for (int other = 0; other < 6; ++other) {
            EXPECT_EQ(binding.ChainContains(c.bound, other), std::ranges::count(c.chain, other) == 1)
                << other;
        }

        std::vector<int> written(5, 7);
        binding.GetChain(c.bound, 5, written.data());
        std::vector<int> padded = c.chain;
        padded.resize(5, -1);
        EXPECT_EQ(written, padded);
        written.assign(5, 7);
        binding.GetChain(c.bound, 1, written.data());
        EXPECT_THAT(written, ElementsAre(c.bound, 7, 7, 7, 7));
    }
    for (const int outside : {-1, 6}) {
        EXPECT_THAT(Chain(binding, outside), ElementsAre(99));
        EXPECT_EQ(binding[outside], -1);
    }
    std::vector<int> untouched(2, 7);
    binding.GetChain(-1, 2, untouched.data());
    EXPECT_THAT(untouched, ElementsAre(7, 7));

    // A table that is no set of cycles still ends.
    MeshBinding tail = ThreeChains();
    tail.Set(3, 1);
    EXPECT_THAT(Chain(tail, 3), ElementsAre(3, 1, 5, 1, 5, 1));
    EXPECT_EQ(tail.GetChainLength(3), 6);
}

TEST(MeshBindings, WithoutATableChainsHoldOneIndex) {
    for (const bool full : {false, true}) {
        MeshBinding binding(4, full);
        EXPECT_EQ(std::pair(binding.Empty(), binding.Full()), std::pair(!full, full));
        binding.Set(1, 2);
        EXPECT_THAT(Entries(binding), ElementsAre(-1, -1, -1, -1));
        EXPECT_THAT(Chain(binding, 2), ElementsAre(2));
        EXPECT_EQ(binding.GetChainPrev(2), 2);
        EXPECT_EQ(binding.GetChainLength(2), 1);
        std::vector<int> written(3, 7);
        binding.GetChain(2, 3, written.data());
        EXPECT_THAT(written, ElementsAre(2, 7, 7)) << "no padding without a table";

        EXPECT_TRUE(binding.NumBoundVertices(9));
        EXPECT_EQ(binding.NumBoundVertices(), 9);
        MeshBinding copy;
        ASSERT_TRUE(binding.CloneAndResize(3, copy));
        EXPECT_EQ(std::tuple(copy.Trivial(), copy.Full(), copy.NumBoundVertices()),
                  std::tuple(true, full, 3));
        ASSERT_TRUE(binding.CloneAndDeleteEntries(BitArray(9), 5, copy));
        EXPECT_EQ(std::tuple(copy.Trivial(), copy.Full(), copy.NumBoundVertices()),
                  std::tuple(true, full, 5));
    }
}

TEST(MeshBindings, TablesAreMadeResizedCopiedAndDropped) {
    MeshBinding binding = ThreeChains();
    EXPECT_TRUE(binding.AllocateCycle()) << "keeps the table it has";
    EXPECT_THAT(Entries(binding), ElementsAre(2, 5, 4, 3, 0, 1));

    BitArray deleted(6);
    deleted.Set(1);
    deleted.Set(3);
    MeshBinding copy;
    ASSERT_TRUE(binding.CloneAndDeleteEntries(deleted, 5, copy));
    EXPECT_THAT(Entries(copy), ElementsAre(2, 4, 0, 1, 0)) << "the caller renumbers";
    ASSERT_TRUE(binding.CloneAndResize(7, copy));
    EXPECT_THAT(Entries(copy), ElementsAre(2, 5, 4, 3, 0, 1, 0));
    ASSERT_TRUE(binding.CloneAndResize(2, copy));
    EXPECT_THAT(Entries(copy), ElementsAre(2, 5));
    EXPECT_FALSE(copy.Trivial());

    EXPECT_TRUE(binding.NumBoundVertices(8));
    EXPECT_THAT(Entries(binding), ElementsAre(2, 5, 4, 3, 0, 1, 0, 0));
    binding.MakeFull();
    EXPECT_EQ(std::pair(binding.Full(), binding.NumBoundVertices()), std::pair(true, 8));
    EXPECT_TRUE(binding.AllocateCycle());
    EXPECT_THAT(Entries(binding), ElementsAre(0, 0, 0, 0, 0, 0, 0, 0));
    binding.MakeEmpty();
    EXPECT_EQ(std::pair(binding.Empty(), binding.NumBoundVertices()), std::pair(true, 8));
    EXPECT_TRUE(binding.MakeSpecificFromEmpty());
    binding.FreeCycle();
    EXPECT_TRUE(binding.Trivial());
}

TEST(MeshBindings, KeepWhatTheyHadWhenMemoryRunsOut) {
    MeshBinding binding = ThreeChains(), copy(3, true), empty(6, false);
    Vyr::Test::TestAllocator allocator;
    allocator.Fail(true);
    EXPECT_FALSE(binding.NumBoundVertices(1000));
    EXPECT_FALSE(empty.MakeSpecificFromEmpty());
    EXPECT_FALSE(empty.AllocateCycle());
    EXPECT_FALSE(binding.CloneAndResize(1000, copy));
    EXPECT_FALSE(binding.CloneAndDeleteEntries(BitArray(), 1000, copy));
    allocator.Fail(false);
    EXPECT_THAT(Entries(binding), ElementsAre(2, 5, 4, 3, 0, 1));
    EXPECT_TRUE(empty.Empty());
    EXPECT_EQ(std::pair(copy.Full(), copy.NumBoundVertices()), std::pair(true, 3));
}

TEST(MeshBoundVertices, MapBoundIndicesAndVertices) {
    MeshBoundVertex bound;
    EXPECT_EQ(bound.ObjectSize(), 28u);
    ASSERT_TRUE(bound.NumBoundVertices(3));
    EXPECT_EQ(bound.ObjectSize(), 28 + sizeof(int) * bound.Capacity());
    for (const auto& [index, vertex] : {std::pair(0, 10), {1, 20}, {2, 30}}) {
        bound.Set(index, vertex);
    }
    EXPECT_EQ(bound[3], -1);
    EXPECT_EQ(bound[-1], -1);

    std::vector<int> chain = {2, 0, 1};
    bound.Chain2Vertices(2, chain.data());
    EXPECT_THAT(chain, ElementsAre(30, 10, 1));
    bound.Chain2Vertices(2, nullptr);

    std::vector<int> lookup(31, 7);
    bound.GenerateLookupTable(30, lookup.data());
    std::vector<int> expected(31, -1);
    expected[10] = 0;
    expected[20] = 1;
    expected[30] = 7;
    EXPECT_THAT(lookup, ElementsAreArray(expected)) << "vertex 30 lies past the count";

    MeshBoundVertex kept;
    EXPECT_FALSE(bound.CloneAndDeleteEntries(BitArray(2), 2, kept));
    EXPECT_EQ(kept.Count(), 0);
    BitArray deleted(3);
    deleted.Set(1);
    ASSERT_TRUE(bound.CloneAndDeleteEntries(deleted, 2, kept));
    EXPECT_THAT(std::vector(kept.begin(), kept.end()), ElementsAre(10, 30));
}

} // namespace
} // namespace Vyr::Devices

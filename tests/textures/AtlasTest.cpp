/*
 * Exercises two ways of packing charts into an atlas: NonUniformAtlas stacks charts of differing
 * sizes on columns, and UniformAtlas hands out equal grid cells. An atlas takes its size from its
 * owner raster, and Add answers null when it finds no place. A long random run checks the packing
 * rule as a whole, while small layouts pin exact origins. Lookup by each kind of key, cloning and
 * a change of owner are checked on both packers.
 */
#include "textures/TextureFixture.h"
#include "vyr/textures/Atlas.h"

namespace Vyr::Test {
namespace {

using namespace Devices;

// Passes no name and no user data. The answer is null when there is no room, so callers that read
// Origin straight from it count on success.
Chart* Add(AAtlas& atlas, int width, int height, int id = 0) {
    const vec2<int> size(width, height);
    return atlas.Add(nullptr, &size, id, nullptr);
}

/// Paints every chart, and fails when one leaves the atlas or comes within a guard band of another.
void ExpectDisjoint(AAtlas& atlas) {
    std::vector<bool> painted(atlas.Width() * atlas.Height());
    const int guard = atlas.GuardBand();
    for (int i = 0; i < atlas.ChartCount(); ++i) {
        // Extending each chart by the guard on its far sides is enough to catch a pair that is too
        // close. With a guard of 1, a 2 by 2 chart at (1, 1) paints x from 1 to 3, so a neighbour
        // may start at 4.
        const vec2<int> first = atlas[i]->Origin(), end = first + atlas[i]->Size() + guard;
        ASSERT_TRUE(first.x >= guard && first.y >= guard && end.x <= atlas.Width() &&
                    end.y <= atlas.Height());
        for (int y = first.y; y < end.y; ++y) {
            for (int x = first.x; x < end.x; ++x) {
                ASSERT_FALSE(painted[y * atlas.Width() + x]) << "at " << x << ", " << y;
                painted[y * atlas.Width() + x] = true;
            }
        }
    }
}

TEST(Atlas, ChartsNeverOverlapOrLeaveIt) {
    // The width is no multiple of the column width, so the last column hangs over the edge.
    const AutoPtr<DummyOwner> owner = new DummyOwner(45, 40);
    const AutoPtr<AAtlas> atlases[] = {new NonUniformAtlas(owner, 4, 1), new NonUniformAtlas(owner, 7, 0),
                                       new UniformAtlas(owner, {6, 9}, 2)};
    // The seed is fixed, so a failing step comes back on the next run.
    std::minstd_rand random(5);
    for (const AutoPtr<AAtlas>& atlas : atlases) {
        int added = 0;
        for (int step = 0; step < 400; ++step) {
            if (step % 100 == 99) {
                atlas->ClearCharts();
            } else if (random() % 3 == 0 && atlas->ChartCount() > 0) {
                ASSERT_TRUE(atlas->RemoveAt(random() % atlas->ChartCount()));
            } else {
                added += Add(*atlas, 1 + random() % 12, 1 + random() % 12) != nullptr;
            }
            // A fatal failure inside ExpectDisjoint only returns from that function; this wrapper
            // ends the test as well.
            ASSERT_NO_FATAL_FAILURE(ExpectDisjoint(*atlas));
        }
        // Without this, a run that placed almost nothing would pass.
        EXPECT_GT(added, 100);
    }
}

TEST(Atlas, StacksOnTheLowestColumnAndReusesCoveredCharts) {
    const AutoPtr<DummyOwner> owner = new DummyOwner(16, 16);
    const AutoPtr<AAtlas> atlas = new NonUniformAtlas(owner, 4, 1);
    // A chart takes up its size plus a guard on both sides: 2 + 2 is 4, just one column. The
    // second chart therefore starts in the column at 4, with its origin at 4 + 1.
    EXPECT_EQ(Add(*atlas, 2, 2)->Origin(), vec2<int>(1, 1));
    EXPECT_EQ(Add(*atlas, 2, 2)->Origin(), vec2<int>(5, 1));
    EXPECT_TRUE(atlas->RemoveAt(1));
    EXPECT_EQ(Add(*atlas, 10, 4, 7)->Origin(), vec2<int>(5, 1)) << "the top chart gave its column back";
    // Width 14 + 2 spans the whole atlas, so the chart rests on the highest column. That one ends
    // at 1 + 4 + 1 = 6, and one more guard gives y = 7.
    EXPECT_EQ(Add(*atlas, 14, 8)->Origin(), vec2<int>(1, 7));

    // This chart lies under the wide one, so its columns cannot be lowered. Its 10 by 4 space is
    // kept as a free chart instead.
    EXPECT_TRUE(atlas->Remove(*atlas->GetChart(atlas->IndexOf(7, 0))));
    EXPECT_FALSE(Add(*atlas, 3, 3)) << "with its guard it is higher than the free chart";
    // Fits exactly, 8 + 2 by 2 + 2 in the free 10 by 4, whereas the height of 3 + 2 was more than
    // 4.
    const Chart* reused = Add(*atlas, 8, 2);
    EXPECT_EQ(reused->Origin(), vec2<int>(5, 1));
    EXPECT_EQ(reused->Size(), vec2<int>(8, 2)) << "the free chart takes the size asked for";
    // Removal goes by the chart object itself, so an equal copy is refused.
    EXPECT_FALSE(atlas->Remove(Chart(*atlas->GetChart(0))));

    const AutoPtr<AAtlas> empty = new NonUniformAtlas(owner, 4, 1);
    for (const vec2<int> size : {vec2<int>(-1, 2), vec2<int>(2, -1), vec2<int>(17, 2), vec2<int>(2, 17)}) {
        EXPECT_FALSE(empty->Add(nullptr, &size, 0, nullptr)) << size.x << ", " << size.y;
    }
    EXPECT_FALSE(empty->Add(nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(Add(*empty, 14, 14)->Origin(), vec2<int>(1, 1)) << "as large as it can hold with its guard";
    // Columns are at least one texel wide.
    const AutoPtr<AAtlas> narrow = new NonUniformAtlas(owner, 0, 0);
    EXPECT_EQ(Add(*narrow, 3, 2)->Origin(), vec2<int>(0, 0));
    EXPECT_EQ(Add(*narrow, 3, 2)->Origin(), vec2<int>(3, 0));
}

TEST(Atlas, GridFillsUpAndReusesCells) {
    const AutoPtr<DummyOwner> owner = new DummyOwner(64, 64);
    const AutoPtr<AAtlas> atlas = new UniformAtlas({16, 16}, 0);
    // Without an owner the atlas has no size and therefore no cells.
    EXPECT_FALSE(Add(*atlas, 1, 1));
    atlas->Owner(owner);
    for (int id = 0; id < 16; ++id) {
        ASSERT_TRUE(Add(*atlas, 1, 1, id));
    }
    EXPECT_FALSE(Add(*atlas, 1, 1));
    EXPECT_FALSE(Add(*AutoPtr<AAtlas>(new UniformAtlas(owner, {0, 0}, 0)), 1, 1)) << "cells of no size";

    // Frees column 1, row 2 of the 4 by 4 grid, since 9 = 2 * 4 + 1. The next Add gets that cell,
    // which starts at 16 / 64 = 0.25 across and 32 / 64 = 0.5 down.
    atlas->RemoveAt(9);
    UString* name = Intern(L"late");
    const Chart* chart = atlas->Add(name, nullptr, 99, nullptr);
    EXPECT_EQ((*atlas)[name], chart);
    EXPECT_EQ(chart->UV(atlas->Size()), _Box2(0.25f, 0.5f, 0.5f, 0.75f));
    EXPECT_EQ(std::pair(atlas->Contains(0), atlas->Contains(9)), std::pair(true, false));

    // A host's grid may change the size of the cells it lays out next.
    struct HostGrid : UniformAtlas {
        using UniformAtlas::SetSize;
        using UniformAtlas::UniformAtlas;
    };
    const AutoPtr<HostGrid> grid = new HostGrid(owner, {16, 16}, 0);
    Add(*grid, 1, 1);
    grid->SetSize({4, 8});
    const Chart* small = Add(*grid, 1, 1);
    EXPECT_EQ(std::pair(small->Origin(), small->Size()), std::pair(vec2<int>(4, 0), vec2<int>(4, 8)));
}

TEST(Atlas, ChartsAreFoundByEveryKeyAndCopiedWithTheirAtlas) {
    int first = 0, second = 0;
    UString* name = Intern(L"chart");
    const Chart chart(name, {2, 4}, {6, 2}, 7, &first);
    EXPECT_EQ(chart.Viewport(), _Box2(2, 4, 8, 6));
    // The far corner is (8, 6), and 8 / 4 gives 2 across: coordinates are not clamped to 1 when
    // the given size is smaller.
    EXPECT_EQ(chart.UV({4, 8}), _Box2(0.5f, 0.5f, 2, 0.75f));
    EXPECT_TRUE(*AutoPtr(chart.Clone()) == chart);
    const std::function<void(Chart&)> changes[] = {[](Chart& c) {
                                                       c.Origin({2, 5});
                                                   },
                                                   [](Chart& c) {
                                                       c.Size({7, 2});
                                                   },
                                                   [](Chart& c) { c.UserID(8); },
                                                   [&](Chart& c) { c.UserData(&second); },
                                                   [](Chart& c) { c.Name(Intern(L"other")); }};
    for (const auto& change : changes) {
        // Each change starts from a fresh copy, so exactly one field differs and equality has to
        // look at all five.
        Chart changed = chart;
        change(changed);
        EXPECT_FALSE(changed == chart) << &change - changes;
    }

    const AutoPtr<DummyOwner> owner = new DummyOwner(32, 32);
    const vec4<float> clear(1, 0, 0, 1);
    const AutoPtr<AAtlas> atlases[] = {new UniformAtlas(owner, {8, 8}, 0), new NonUniformAtlas(owner, 4, 1)};
    for (const AutoPtr<AAtlas>& atlas : atlases) {
        SCOPED_TRACE(&atlas - atlases);
        const vec2<int> size(3, 3);
        atlas->Add(nullptr, &size, 1, &first);
        atlas->Add(name, &size, 2, &second);
        atlas->Add(nullptr, &size, 1, &second);
        const Chart* named = (*atlas)[name]; // What `Add` answered moves as the list grows.
        // The second argument is the index where the search begins: id 1 is found at 0 when
        // starting from 0, and at 2 when starting from 1.
        EXPECT_EQ(std::tuple(atlas->IndexOf(1, 0), atlas->IndexOf(1, 1), atlas->IndexOf(3, 0)),
                  std::tuple(0, 2, -1));
        EXPECT_EQ(
            std::tuple(atlas->IndexOf(&second, 0), atlas->IndexOf(&second, 2), atlas->IndexOf(&clear, 0)),
            std::tuple(1, 2, -1));
        EXPECT_EQ(std::pair(atlas->IndexOf(name), atlas->IndexOf(*named)), std::pair(1, 1));
        EXPECT_EQ(std::tuple(atlas->Contains(2), atlas->Contains(3), atlas->Contains(&first),
                             atlas->Contains(&clear), atlas->Contains(name), atlas->Contains(Intern(L"x")),
                             atlas->Contains(*atlas->GetChart(0)), atlas->Contains(chart)),
                  std::tuple(true, false, true, false, true, false, true, false));
        EXPECT_EQ((*atlas)[Intern(L"x")], nullptr);
        EXPECT_FALSE(atlas->RemoveAt(3) || atlas->RemoveAt(-1));

        const AutoPtr<AAtlas> copy = static_cast<AAtlas*>(atlas->Clone());
        ASSERT_EQ(copy->ChartCount(), 3);
        for (int index = 0; index < 3; ++index) {
            EXPECT_TRUE(*copy->GetChart(index) == *atlas->GetChart(index));
        }
        EXPECT_EQ(std::pair(copy->Owner(), copy->Size()),
                  std::pair(static_cast<IBaseRaster*>(owner.Get()), vec2<int>(32)));
        atlas->ClearColor(clear);
        EXPECT_EQ(atlas->ClearColor(), clear);

        // A new owner starts the atlas afresh.
        const AutoPtr<DummyOwner> larger = new DummyOwner(64, 16);
        atlas->Owner(larger);
        EXPECT_EQ(std::pair(atlas->ChartCount(), atlas->Size()), std::pair(0, vec2<int>(64, 16)));
        // The first place is free again, so the origin equals the guard band on both axes: 0 for
        // the grid, 1 for the columns.
        EXPECT_EQ(atlas->Add(nullptr, &size, 1, nullptr)->Origin(), vec2<int>(atlas->GuardBand()));
    }
    EXPECT_EQ(NonUniformAtlas().GuardBand(), 1);

    // A host's own atlas may start with a clear colour, or without one.
    struct HostAtlas : AAtlas {
        HostAtlas(IBaseRaster* owner, const vec4<float>* clear) : AAtlas(owner, 3, clear) {}
        using AAtlas::Owner;
        using AAtlas::SetSize;
        void Owner(IBaseRaster* raster) override { AdoptOwner(raster); }
        Chart* Add(UString*, const vec2<int>*, int, void*) override { return nullptr; }
        bool RemoveAt(int) override { return false; }
        void ClearCharts() override {}
        HostAtlas* Clone() const override { return nullptr; }
        int CurObjectCount() const override { return NetObjectCount(); }
    };
    const AutoPtr<HostAtlas> tinted = new HostAtlas(owner, &clear), plain = new HostAtlas(owner, nullptr);
    EXPECT_EQ(std::tuple(tinted->ClearColor(), tinted->GuardBand(), tinted->Size()),
              std::tuple(clear, 3, vec2<int>(32)));
    EXPECT_EQ(plain->ClearColor(), vec4<float>(0));
    plain->SetSize({5, 6});
    EXPECT_EQ(plain->Size(), vec2<int>(5, 6));
    // Without a raster the size goes to 0, replacing the 5 by 6 set by hand.
    plain->Owner(nullptr);
    EXPECT_EQ(std::pair(plain->Size(), plain->Owner()),
              std::pair(vec2<int>(0), static_cast<IBaseRaster*>(nullptr)));
}

} // namespace
} // namespace Vyr::Test

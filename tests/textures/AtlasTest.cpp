#include "textures/TextureFixture.h"
#include "vyr/textures/Atlas.h"

namespace Vyr::Test {
namespace {

using namespace Devices;

Chart* Add(AAtlas& atlas, int width, int height, int id = 0) {
    const vec2<int> size(width, height);
    return atlas.Add(nullptr, &size, id, nullptr);
}

/// Paints every chart, and fails when one leaves the atlas or comes within a guard band of another.
void ExpectDisjoint(AAtlas& atlas) {
    std::vector<bool> painted(atlas.Width() * atlas.Height());
    const int guard = atlas.GuardBand();
    for (int i = 0; i < atlas.ChartCount(); ++i) {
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
            ASSERT_NO_FATAL_FAILURE(ExpectDisjoint(*atlas));
        }
        EXPECT_GT(added, 100);
    }
}

TEST(Atlas, StacksOnTheLowestColumnAndReusesCoveredCharts) {
    const AutoPtr<DummyOwner> owner = new DummyOwner(16, 16);
    const AutoPtr<AAtlas> atlas = new NonUniformAtlas(owner, 4, 1);
    EXPECT_EQ(Add(*atlas, 2, 2)->Origin(), vec2<int>(1, 1));
    EXPECT_EQ(Add(*atlas, 2, 2)->Origin(), vec2<int>(5, 1));
    EXPECT_TRUE(atlas->RemoveAt(1));
    EXPECT_EQ(Add(*atlas, 10, 4, 7)->Origin(), vec2<int>(5, 1)) << "the top chart gave its column back";
    EXPECT_EQ(Add(*atlas, 14, 8)->Origin(), vec2<int>(1, 7));

    EXPECT_TRUE(atlas->Remove(*atlas->GetChart(atlas->IndexOf(7, 0))));
    EXPECT_FALSE(Add(*atlas, 3, 3)) << "with its guard it is higher than the free chart";
    const Chart* reused = Add(*atlas, 8, 2);
    EXPECT_EQ(reused->Origin(), vec2<int>(5, 1));
    EXPECT_EQ(reused->Size(), vec2<int>(8, 2)) << "the free chart takes the size asked for";
    EXPECT_FALSE(atlas->Remove(Chart(*atlas->GetChart(0))));
}

TEST(Atlas, GridFillsUpAndReusesCells) {
    const AutoPtr<DummyOwner> owner = new DummyOwner(64, 64);
    const AutoPtr<AAtlas> atlas = new UniformAtlas({16, 16}, 0);
    EXPECT_FALSE(Add(*atlas, 1, 1));
    atlas->Owner(owner);
    for (int id = 0; id < 16; ++id) {
        ASSERT_TRUE(Add(*atlas, 1, 1, id));
    }
    EXPECT_FALSE(Add(*atlas, 1, 1));

    atlas->RemoveAt(9);
    UString* name = Intern(L"late");
    const Chart* chart = atlas->Add(name, nullptr, 99, nullptr);
    EXPECT_EQ((*atlas)[name], chart);
    EXPECT_EQ(chart->UV(atlas->Size()), _Box2(0.25f, 0.5f, 0.5f, 0.75f));
    EXPECT_FALSE(atlas->Contains(9));
}

} // namespace
} // namespace Vyr::Test

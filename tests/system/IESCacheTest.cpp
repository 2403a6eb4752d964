/*
 * Checks how the cache of IES profiles loads files, packs the profiles' webs into one layered
 * atlas and lets superseded profiles go. The tests write small files to a scratch folder, acquire
 * profiles and then sets of them through the device's cache, and compare the atlas with the
 * profiles' own samples. The device's recorded calls show how many textures a step made, so a test
 * empties that record just before the step it measures. A chart's place is asked for after a set
 * has been acquired, because the answer describes the last atlas.
 */
#include "lights/IESFiles.h"
#include "support/ScratchFolder.h"
#include "support/SystemFixture.h"
#include "vyr/lights/LightingMode.h"
#include "vyr/objects/UString.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/IESCache.h"
#include "vyr/textures/MappableRaster.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace Vyr::Test {
namespace {

using namespace Objects;

using namespace Devices;
using testing::IsEmpty;

class IESCacheTest : public DeviceTest {
protected:
    IESCache& Cache() { return mDevice->Caches().IESLightingModes(); }

    /// A profile whose web texture has a size of its own, from the counts of its angles.
    AutoPtr<IESLightingMode> Profile(int verticalStep, int horizontalStep) {
        IESFile file;
        file.vertical = Angles(0, 90, verticalStep);
        file.horizontal = Angles(0, 90, horizontalStep);
        // Each pair of whole angles gets a value of its own, since the vertical part stays below
        // 1000: 30 and 10 degrees give 10031. A chart that is shifted or has its axes swapped
        // therefore shows in the texels.
        file.candela = [](double v, double h) { return 1 + v + 1000 * h; };
        // Both steps are in the name, so profiles of different steps never overwrite each other's
        // file.
        const std::string name =
            "p" + std::to_string(verticalStep) + "_" + std::to_string(horizontalStep) + ".ies";
        AutoPtr<IESLightingMode> mode;
        // An ASSERT would not compile here, as it returns without a value. After a failure the
        // caller gets whatever the cache left in the pointer.
        EXPECT_TRUE(Cache().Acquire(mFolder.Write(name, file.Text()), mode));
        return mode;
    }

    // A chart's place in whole texels, without its border.
    struct Rectangle {
        int layer, x, y, width, height;
    };

    Rectangle Where(IESLightingMode* mode) {
        int layer = -1;
        vec2<float> origin, size;
        EXPECT_TRUE(Cache().GetAtlasInfo(mode, layer, origin, size));
        // Origin and size come as fractions of the atlas. The width serves both axes because the
        // atlas is square, and rounding to the nearest texel keeps a product such as 12.9999 from
        // becoming 12.
        const float side = static_cast<float>(Cache().AtlasWidth());
        return {layer, static_cast<int>(std::lround(origin.x * side)),
                static_cast<int>(std::lround(origin.y * side)), static_cast<int>(std::lround(size.x * side)),
                static_cast<int>(std::lround(size.y * side))};
    }

    ScratchFolder mFolder;
};

TEST_F(IESCacheTest, ReadsAFileOncePerContent) {
    IESFile file;
    const KString name = mFolder.Write("lamp.ies", file.Text());
    TakeCalls(mDevice);
    AutoPtr<IESLightingMode> first, second;
    ASSERT_TRUE(Cache().Acquire(name, first));
    ASSERT_TRUE(Cache().Acquire(name, second));
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_TRUE(first->GetTextureInstance());
    // Two acquisitions and a request for the texture together cost one creation.
    EXPECT_EQ(TakeCalls(mDevice, "CreateTexture").size(), 1u);
    EXPECT_EQ(Cache().Count(), 1);

    const std::string path = ToUtf8(name.View());
    // Only the time of modification moves, by an hour, while the bytes stay the same. That alone
    // makes the cache load the file anew and create one more texture.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::hours(1));
    AutoPtr<IESLightingMode> touched;
    ASSERT_TRUE(Cache().Acquire(name, touched));
    EXPECT_NE(touched.Get(), first.Get());
    EXPECT_EQ(TakeCalls(mDevice, "CreateTexture").size(), 1u);

    AutoPtr<IESLightingMode> missing;
    // Both failures leave the pointer empty, but only the file that exists and cannot be parsed is
    // reported: a message for the missing one would be a second element in the list below.
    EXPECT_FALSE(Cache().Acquire(mFolder.Path("none.ies"), missing));
    mFolder.Write("bad.ies", "TILT=NONE\n0 0 0\n");
    EXPECT_FALSE(Cache().Acquire(mFolder.Path("bad.ies"), missing));
    EXPECT_THAT(Messages(), testing::ElementsAre(testing::StartsWith(
                                "Error Reading IES File! " + ToUtf8(mFolder.Path("bad.ies").View()))));
    EXPECT_FALSE(missing);
    // The two are the profile that `first` still holds and the one loaded after the touch. The
    // failed files left no entry.
    EXPECT_EQ(Cache().Count(), 2);
}

// Charts and their one-texel borders never overlap, stay inside their layer, and hold the web's samples,
// the borders those of the nearest edge.
TEST_F(IESCacheTest, AtlasHoldsEveryWebApart) {
    std::vector<AutoPtr<IESLightingMode>> profiles;
    IESModeSet set;
    // The steps mix square webs with long ones in both directions, such as 5 by 30 and 30 by 5, so
    // that the packing has unlike shapes to fit.
    for (const auto& [v, h] : {std::pair(10, 10), std::pair(5, 30), std::pair(30, 5), std::pair(15, 15),
                               std::pair(45, 45), std::pair(5, 5), std::pair(10, 45), std::pair(3, 9),
                               std::pair(9, 3), std::pair(18, 18), std::pair(6, 10), std::pair(30, 30)}) {
        profiles.push_back(Profile(v, h));
        set.insert(profiles.back());
    }
    // Drops the calls made while the profiles were loaded, so that the count below is the atlas's
    // alone.
    TakeCalls(mDevice);
    AutoPtr<TextureInstance> atlas;
    ASSERT_TRUE(Cache().Acquire(set, atlas));
    ASSERT_TRUE(atlas);
    EXPECT_EQ(TakeCalls(mDevice, "CreateTexture").size(), 1u);
    int largest = 0;
    for (const auto& profile : profiles) {
        const vec3<int> size = profile->SimpleTexture()->LevelSize(0);
        largest = std::max({largest, size.x, size.y});
    }
    const int side = Cache().AtlasWidth();
    // The side follows from the longest edge of any web in the set: 91 texels would give 95. The
    // chart's own border takes two of the four extra texels.
    EXPECT_EQ(side, largest + 4);
    EXPECT_EQ(Cache().AtlasHeight(), side);

    auto* texture = InterfaceCast<ASimpleTexture>(atlas->TheTexture());
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->ArraySlices(), Cache().AtlasLayers());
    EXPECT_EQ(texture->MipLevels(), 1) << "charts of a level of their own";
    std::vector<Rectangle> placed;
    for (const auto& profile : profiles) {
        const Rectangle r = Where(profile);
        const vec3<int> size = profile->SimpleTexture()->LevelSize(0);
        EXPECT_EQ(r.width, size.x);
        EXPECT_EQ(r.height, size.y);
        // The border counts as part of the chart, so the smallest origin allowed is 1, with the
        // border at 0.
        EXPECT_GE(r.x - 1, 0);
        EXPECT_GE(r.y - 1, 0);
        EXPECT_LE(r.x + r.width + 1, side);
        EXPECT_LE(r.y + r.height + 1, side);
        EXPECT_GE(r.layer, 0);
        EXPECT_LT(r.layer, Cache().AtlasLayers());
        for (const Rectangle& o : placed) {
            // On one layer, two charts are apart if their bordered extents are disjoint along
            // either axis. A chart at x = 1 of width 10 covers 0 to 11 with its border, so the
            // next one beside it may start at 13, its border at 12.
            const bool apart = o.layer != r.layer || r.x + r.width + 1 <= o.x - 1 ||
                               o.x + o.width + 1 <= r.x - 1 || r.y + r.height + 1 <= o.y - 1 ||
                               o.y + o.height + 1 <= r.y - 1;
            EXPECT_TRUE(apart);
        }
        placed.push_back(r);

        const AutoPtr<AMappableRaster> layer =
            texture->FaceRaster(ASimpleTexture::SubTextureIndex(0, r.layer, 1));
        ASSERT_TRUE(layer);
        const MappedRaster mapped(*layer, EAccessFlags::Read);
        ASSERT_TRUE(mapped);
        // Runs one texel past the chart on each side, so the border is compared as well.
        for (int row = -1; row <= r.height; ++row) {
            for (int column = -1; column <= r.width; ++column) {
                float texel;
                // A texel is one float of four bytes. Copying it out avoids reading a float
                // through a pointer to bytes.
                std::memcpy(&texel, mapped.Row(r.y + row) + 4 * (r.x + column), sizeof texel);
                // A border texel is compared with the nearest edge sample: row -1 with row 0,
                // column `width` with `width - 1`, and the corner at -1, -1 with the first sample.
                const int sourceRow = std::clamp(row, 0, r.height - 1),
                          sourceColumn = std::clamp(column, 0, r.width - 1);
                ASSERT_EQ(texel, profile->SampleData()[sourceRow * r.width + sourceColumn])
                    << row << " " << column;
            }
        }
    }

    AutoPtr<TextureInstance> again;
    // The same set again must give the same texture instance without creating anything.
    ASSERT_TRUE(Cache().Acquire(set, again));
    EXPECT_EQ(again.Get(), atlas.Get());
    EXPECT_THAT(TakeCalls(mDevice, "CreateTexture"), IsEmpty());
}

TEST_F(IESCacheTest, RecoversAfterAFailedAtlas) {
    // Both profiles are loaded before creation is made to fail, so the failure hits the atlas and
    // not a profile.
    const AutoPtr<IESLightingMode> a = Profile(10, 10), b = Profile(5, 15);
    AutoPtr<TextureInstance> atlas;
    ASSERT_TRUE(Cache().Acquire(IESModeSet{a}, atlas));
    const AutoPtr<TextureInstance> first = atlas;
    const Rectangle before = Where(a);
    const int side = Cache().AtlasWidth();

    Diag(mDevice).FailCalls("CreateTexture");
    AutoPtr<TextureInstance> answered;
    // A failed build returns false but still hands out the atlas built before. The size and the
    // places must go on describing that atlas, or lights would sample it at the wrong spots.
    EXPECT_FALSE(Cache().Acquire(IESModeSet{a, b}, answered));
    Messages();
    EXPECT_EQ(answered.Get(), first.Get()) << "the last atlas";
    EXPECT_EQ(Cache().AtlasWidth(), side);
    const Rectangle kept = Where(a);
    EXPECT_EQ(kept.x, before.x);
    EXPECT_EQ(kept.y, before.y);
    int layer = 0;
    vec2<float> origin, size;
    // The atlas that is still in use was built without `b`, so `b` has no place in it.
    EXPECT_FALSE(Cache().GetAtlasInfo(b, layer, origin, size));

    Diag(mDevice).FailCalls("CreateTexture", false);
    TakeCalls(mDevice);
    // The set that failed is tried again in full: the cache must not take it for the one already
    // built.
    ASSERT_TRUE(Cache().Acquire(IESModeSet{a, b}, atlas));
    EXPECT_NE(atlas.Get(), first.Get());
    EXPECT_EQ(TakeCalls(mDevice, "CreateTexture").size(), 1u);
    EXPECT_TRUE(Cache().GetAtlasInfo(b, layer, origin, size));
}

TEST_F(IESCacheTest, ProfilesWithoutWebsKeepTheLastAtlas) {
    // A mode made without a file has no web, so a set of it alone succeeds with no atlas at all.
    const AutoPtr<IESLightingMode> bare = new IESLightingMode;
    AutoPtr<TextureInstance> atlas;
    ASSERT_TRUE(Cache().Acquire(IESModeSet{bare}, atlas));
    EXPECT_FALSE(atlas);
    // Values other than zero, so that the zeros below can only have been written by the call.
    int layer = 7;
    vec2<float> origin(5, 5), size(5, 5);
    ASSERT_TRUE(Cache().GetAtlasInfo(bare, layer, origin, size));
    EXPECT_EQ(layer, 0);
    EXPECT_EQ(origin, vec2<float>(0, 0));
    EXPECT_EQ(size, vec2<float>(0, 0));

    const AutoPtr<IESLightingMode> lit = Profile(10, 10);
    ASSERT_TRUE(Cache().Acquire(IESModeSet{lit}, atlas));
    const AutoPtr<TextureInstance> built = atlas;
    ASSERT_TRUE(built);
    // A set with nothing to chart leaves the last atlas standing and hands it out again.
    ASSERT_TRUE(Cache().Acquire(IESModeSet{bare}, atlas));
    EXPECT_EQ(atlas.Get(), built.Get());
    // The profile's chart is in the atlas still handed out, yet it gets no place because the last
    // set did not include it.
    EXPECT_FALSE(Cache().GetAtlasInfo(lit, layer, origin, size));
    EXPECT_EQ(origin, vec2<float>(0, 0)); // untouched
}

// A profile without a web takes no place: the others' charts are where they are without it.
TEST_F(IESCacheTest, AProfileWithoutAWebMovesNoChart) {
    std::vector<AutoPtr<IESLightingMode>> lit;
    IESModeSet set;
    for (const auto& [v, h] : {std::pair(10, 10), std::pair(5, 30), std::pair(30, 5), std::pair(45, 45)}) {
        lit.push_back(Profile(v, h));
        set.insert(lit.back());
    }
    AutoPtr<TextureInstance> atlas;
    ASSERT_TRUE(Cache().Acquire(set, atlas));
    // Takes the places in the order of `lit`, whatever order the set keeps, so the two results
    // compare element by element. The number of layers is included to show that modes without a
    // web open no new layer.
    const auto places = [&] {
        std::vector<std::tuple<int, int, int, int, int>> all;
        for (const auto& profile : lit) {
            const Rectangle r = Where(profile);
            all.emplace_back(r.layer, r.x, r.y, r.width, r.height);
        }
        return std::pair(all, Cache().AtlasLayers());
    };
    const auto alone = places();
    std::vector<AutoPtr<IESLightingMode>> bare;
    // The vector keeps the modes alive for the rest of the test.
    for (int i = 0; i < 8; ++i) {
        set.insert(bare.emplace_back(new IESLightingMode));
    }
    ASSERT_TRUE(Cache().Acquire(set, atlas));
    EXPECT_EQ(places(), alone);
}

/// An axial profile whose candela is `peak` at the axis and 100 elsewhere: files of one size for peaks of
/// four digits.
std::string AxialProfile(int peak) {
    IESFile file;
    file.candela = [peak](double v, double) { return v == 0 ? peak : 100.0; };
    return file.Text();
}

float LargestSample(const IESLightingMode& mode) {
    // Needs at least one sample: for an empty range the search returns its end, which must not be
    // read.
    return *std::max_element(mode.SampleData(), mode.SampleData() + mode.SampleFloatCount());
}

// A rewrite is seen whatever it leaves of the file's status: at the same size within the second, and with
// its time of modification set back to the last version's to the nanosecond. The profile and its web are
// the new version's, and so is the web of a mode made directly meanwhile.
TEST_F(IESCacheTest, ARewriteOfTheSameSizeWithinTheSecondIsSeen) {
    const KString name = mFolder.Write("lamp.ies", AxialProfile(1010));
    const std::string path = ToUtf8(name.View());
    const auto firstTime = std::filesystem::last_write_time(path);
    AutoPtr<IESLightingMode> first;
    ASSERT_TRUE(Cache().Acquire(name, first));
    ASSERT_EQ(first->GetMaximumIntensity(), 1010);
    // In the second row the file has the size and the time of the first version again. A lookup by
    // name, size and time alone would find that version's profile, still held by `first`, and
    // answer 1010 instead of 1700.
    const struct {
        const char* what;
        int peak;
        bool timeSetBack;
    } rows[] = {{"rewritten at once", 1500, false}, {"rewritten with the time set back", 1700, true}};
    AutoPtr<IESLightingMode> last = first;
    for (const auto& row : rows) {
        // Guards the premise of the test: if the sizes differed, the size alone would give the
        // rewrite away.
        ASSERT_EQ(AxialProfile(row.peak).size(), AxialProfile(1010).size());
        mFolder.Write("lamp.ies", AxialProfile(row.peak));
        if (row.timeSetBack) {
            std::filesystem::last_write_time(path, firstTime);
        }
        AutoPtr<IESLightingMode> mode;
        ASSERT_TRUE(Cache().Acquire(name, mode)) << row.what;
        // `last` keeps the previous profile alive, so the new one cannot have come to lie at its
        // address and an unequal pointer does mean another profile.
        EXPECT_NE(mode.Get(), last.Get()) << row.what;
        EXPECT_EQ(mode->GetMaximumIntensity(), row.peak) << row.what;
        EXPECT_FLOAT_EQ(LargestSample(*mode), float(row.peak)) << row.what;
        // This mode is made past the cache and builds its own web, which shows that samples shared
        // between modes do not outlive a change of the file either.
        const AutoPtr<IESLightingMode> direct = new IESLightingMode(Intern(name.View()));
        ASSERT_TRUE(direct->GenerateTexture(mDevice)) << row.what;
        EXPECT_FLOAT_EQ(LargestSample(*direct), float(row.peak)) << row.what << ": a web of its own content";
        last = mode;
    }
    // Unchanged since, it is loaded and textured no more.
    TakeCalls(mDevice);
    AutoPtr<IESLightingMode> again;
    ASSERT_TRUE(Cache().Acquire(name, again));
    EXPECT_EQ(again.Get(), last.Get());
    EXPECT_THAT(TakeCalls(mDevice, "CreateTexture"), IsEmpty());
    EXPECT_EQ(first->GetMaximumIntensity(), 1010) << "a host's profile stays as it was";
}

// A profile that a newer version of its file has superseded leaves the cache once nothing holds it: a host
// that keeps only the newest has one or two in the cache however often the file changes, with the samples
// of one; one that the host still holds stays until it lets go, and goes at the next crawl. The newest
// stays at every crawl.
TEST_F(IESCacheTest, SupersededProfilesGoOnceNothingHoldsThem) {
    // The count is kept for the class and not for one cache, so samples left over from elsewhere
    // would spoil the sum checked below.
    EXPECT_EQ(IESLightingMode::SharedSampleBytes(), 0u);
    const KString other = mFolder.Write("other.ies", AxialProfile(2000));
    AutoPtr<IESLightingMode> otherMode;
    ASSERT_TRUE(Cache().Acquire(other, otherMode));
    // From here on nothing in the test holds this profile, but it is the newest of its file and
    // must stay.
    otherMode.Reset();
    const KString name = mFolder.Write("lamp.ies", AxialProfile(1000));
    const std::string path = ToUtf8(name.View());
    const auto start = std::filesystem::last_write_time(path);
    AutoPtr<IESLightingMode> newest;
    // The peaks run from 1000 to 1199, all of four digits, so the size of the file never changes.
    for (int version = 0; version < 200; ++version) {
        mFolder.Write("lamp.ies", AxialProfile(1000 + version));
        // A second of its own for each version, as a host that rewrites it now and then gives it.
        std::filesystem::last_write_time(path, start + std::chrono::seconds(version));
        ASSERT_TRUE(Cache().Acquire(name, newest)) << version;
        ASSERT_EQ(newest->GetMaximumIntensity(), 1000 + version);
        // While a version is acquired, `newest` still holds the one before it. Three is thus the
        // limit: the other file's profile, the superseded one and the new one.
        ASSERT_LE(Cache().Count(), 3) << version;
    }
    // Both files have the same angles and so equally many samples, which makes twice the count of
    // one the sum for the two.
    EXPECT_EQ(IESLightingMode::SharedSampleBytes(), 2 * newest->SampleFloatCount() * sizeof(float))
        << "the samples of the newest and of the other file";

    // A second reference to the version with peak 1199, which keeps it in the cache after `newest`
    // moves on to 3000.
    AutoPtr<IESLightingMode> held = newest;
    mFolder.Write("lamp.ies", AxialProfile(3000));
    ASSERT_TRUE(Cache().Acquire(name, newest));
    EXPECT_EQ(Cache().Count(), 3) << "the one that the host holds, the newest and the other file's";
    Cache().FreeCrawl(16);
    EXPECT_EQ(Cache().Count(), 3);
    // With the last reference gone, the next crawl may drop the superseded profile, and the count
    // falls from three to two.
    held.Reset();
    Cache().FreeCrawl(16);
    EXPECT_EQ(Cache().Count(), 2);
    newest.Reset();
    Cache().FreeCrawl(16, 0);
    EXPECT_EQ(Cache().Count(), 2) << "profiles of the files as they are now stay, for the next light";
    AutoPtr<IESLightingMode> kept;
    ASSERT_TRUE(Cache().Acquire(name, kept));
    EXPECT_EQ(kept->GetMaximumIntensity(), 3000);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kFreedBlocksHeldBack = true; // the address sanitizer gives no freed block out again soon
#elif defined(__has_feature)
// Asked here and not in the condition above, because a preprocessor that lacks `__has_feature`
// could not parse the call there.
constexpr bool kFreedBlocksHeldBack = __has_feature(address_sanitizer);
#else
constexpr bool kFreedBlocksHeldBack = false;
#endif

// A chart belongs to its mode's web: a mode made where a freed one lay is charted anew, with or without the
// caches cleared between.
TEST_F(IESCacheTest, AModeWhereAFreedOneLayGetsAChartOfItsOwn) {
    // The two differ in the size of their webs and in their values, so a chart taken over from the
    // wrong mode shows in both.
    IESFile coarse, fine;
    coarse.horizontal = Angles(0, 90, 30);
    fine.vertical = Angles(0, 90, 5);
    fine.horizontal = Angles(0, 90, 10);
    fine.candela = [](double v, double h) { return 500 + v - h; };
    const KString coarseFile = mFolder.Write("coarse.ies", coarse.Text());
    const KString fineFile = mFolder.Write("fine.ies", fine.Text());
    for (const bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "caches cleared" : "caches kept");
        AutoPtr<IESLightingMode> gone = new IESLightingMode(Intern(coarseFile.View()));
        ASSERT_TRUE(gone->GenerateTexture(mDevice));
        AutoPtr<TextureInstance> atlas;
        ASSERT_TRUE(Cache().Acquire(IESModeSet{gone}, atlas));
        // Kept only to be compared with later addresses, never to be read through once the mode is
        // gone.
        const IESLightingMode* const address = gone.Get();
        // The set was a temporary, so this is the test's last reference. If the cache held the
        // mode too, its block would not come free and the search below would find nothing.
        gone.Reset();
        if (clear) {
            mDevice->Caches().ClearResourceCaches();
        }
        // The allocator gives a block just freed to the next object of its size.
        std::vector<AutoPtr<IESLightingMode>> elsewhere;
        AutoPtr<IESLightingMode> reborn;
        // Modes that land elsewhere are kept in the vector: if they were freed, the allocator
        // could hand out their blocks again and again instead of reaching the one wanted.
        for (int attempt = 0; attempt < 64 && !reborn; ++attempt) {
            AutoPtr<IESLightingMode> mode = new IESLightingMode(Intern(fineFile.View()));
            (mode.Get() == address ? reborn : elsewhere.emplace_back()) = mode;
        }
        if (!reborn && kFreedBlocksHeldBack) {
            // Skipping returns from the whole test, so the round with cleared caches is left out
            // too.
            GTEST_SKIP() << "no mode comes where a freed one lay";
        }
        ASSERT_TRUE(reborn) << "no mode came where the freed one lay";
        ASSERT_TRUE(reborn->GenerateTexture(mDevice));
        ASSERT_TRUE(Cache().Acquire(IESModeSet{reborn}, atlas));
        const vec3<int> size = reborn->SimpleTexture()->LevelSize(0);
        // The width must follow from the new mode's web alone. A chart remembered by address would
        // bring back the size of the coarse web.
        EXPECT_EQ(Cache().AtlasWidth(), std::max(size.x, size.y) + 4);
        const Rectangle r = Where(reborn);
        EXPECT_EQ(std::pair(r.width, r.height), std::pair(size.x, size.y));
        auto* texture = InterfaceCast<ASimpleTexture>(atlas->TheTexture());
        ASSERT_TRUE(texture);
        const AutoPtr<AMappableRaster> layer =
            texture->FaceRaster(ASimpleTexture::SubTextureIndex(0, r.layer, 1));
        ASSERT_TRUE(layer);
        const MappedRaster mapped(*layer, EAccessFlags::Read);
        ASSERT_TRUE(mapped);
        float texel;
        // Reads the chart's last texel, at the far end of both axes, which corresponds to the last
        // sample of the web.
        std::memcpy(&texel, mapped.Row(r.y + r.height - 1) + 4 * (r.x + r.width - 1), sizeof texel);
        EXPECT_EQ(texel, reborn->SampleData()[size.x * size.y - 1]) << "the atlas holds its own web";
    }
}

TEST_F(IESCacheTest, FindsItemsByValue) {
    const AutoPtr<IESLightingMode> profile = Profile(10, 10);
    ASSERT_EQ(Cache().Count(), 1);
    auto* cached = InterfaceCast<IESLightingModeItem>(Cache().GetResource(0));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->Mode(), profile.Get());
    // A separate object with the same content, so finding it at index 0 shows that items are
    // compared by value and not by address.
    const AutoPtr<IESLightingModeItem> copy = new IESLightingModeItem(*cached);
    EXPECT_EQ(Cache().IndexOf(copy.Get()), 0);
    EXPECT_EQ(Cache().IndexOf(static_cast<const IESLightingModeItem*>(nullptr)), -1);
    // An item that has been given no profile equals none in the cache, until the assignment below
    // gives it the cached one's mode and name.
    const AutoPtr<IESLightingModeItem> other = new IESLightingModeItem(mDevice);
    EXPECT_EQ(Cache().IndexOf(other.Get()), -1);
    *other = *cached;
    EXPECT_EQ(std::pair(other->Mode(), other->Name()), std::pair(profile.Get(), cached->Name()));
    EXPECT_EQ(Cache().IndexOf(other.Get()), 0) << "an assigned item is found by value too";
    // A cached item keeps its name.
    cached->Name(VYR_NAME(L"renamed"));
    EXPECT_NE(cached->Name(), VYR_NAME(L"renamed"));
}

} // namespace
} // namespace Vyr::Test

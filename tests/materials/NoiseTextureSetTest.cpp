/*
 * Checks the noise textures against the reference noise: their contents byte by byte, the
 * three-dimensional noise rebuilt from them, their sampling and refilling, and the lifetime of the
 * sets that hold them. ReadBack copies a texture into packed bytes, and NoiseFromTables evaluates
 * the noise from two such copies, so an error in layout or hashing shows up as a wrong value. The
 * sets live in a list shared by the whole process, which Acquire fills and ReleaseAll empties; the
 * fixture empties it after each test. Whether a set was built or reused is read from the
 * CreateTexture calls that the diagnostic device records, four for a full build.
 */
#include "materials/ReferenceNoise.h"
#include "support/RunThreads.h"
#include "support/SystemFixture.h"
#include "vyr/materials/NoiseTextureSet.h"
#include "vyr/objects/AutoPtr.h"
#include "vyr/states/DeviceState.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/DeviceContextCache.h"
#include "vyr/textures/FormatConvertor.h"
#include "vyr/textures/MappableRaster.h"
#include "vyr/textures/Texture.h"
#include "vyr/textures/TextureInstance.h"

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace Vyr::Test {
namespace {

using namespace Devices;
using ETable = NoiseTextureSet::ETable;
using Bytes = std::vector<std::uint8_t>;
using testing::Each;
using testing::ElementsAre;
using testing::SizeIs;

/// The bytes of a texture's top level, as the device holds them.
Bytes ReadBack(const NoiseTextureSet& set, ETable table) {
    const TextureInstance* instance = set.Texture(table);
    // ADD_FAILURE does not stop the test, so a missing texture returns no bytes and the size
    // checks of the callers end the test before they index into the result.
    auto* texture = instance ? InterfaceCast<ASimpleTexture>(instance->TheTexture()) : nullptr;
    if (!texture) {
        ADD_FAILURE() << "no texture";
        return {};
    }
    const vec3<int> size = texture->LevelSize(0);
    const AutoPtr<AMappableRaster> raster = texture->FaceRaster(0);
    // Declared after the raster it maps, so the mapping is destroyed first.
    const MappedRaster mapped(*raster, EAccessFlags::Read);
    if (!mapped) {
        ADD_FAILURE() << "not mappable";
        return {};
    }
    // Only the one-dimensional permutation has one byte per texel; the gradients are one 32-bit
    // float and the other two tables four 8-bit channels, four bytes either way.
    const int rowBytes = size.x * (table == ETable::Permutation ? 1 : 4);
    Bytes bytes;
    // The rows are fetched one at a time because a mapped row may be followed by padding; the
    // result is packed, so texel (x, y) of a four-byte table starts at (y * width + x) * 4.
    for (int y = 0; y < size.y; ++y) {
        const auto* row = reinterpret_cast<const std::uint8_t*>(mapped.Row(y));
        bytes.insert(bytes.end(), row, row + rowBytes);
    }
    return bytes;
}

/// Improved noise from the contents of the two tables of the three-dimensional noise: the corner hashes
/// from the two-dimensional permutation, their gradients from the gradient table, bytes taken back to -1,
/// 0 and 1.
double NoiseFromTables(const Bytes& corners, const Bytes& gradients, double x, double y, double z) {
    // The mask also wraps negative cells: x = -0.5 has floor -1, which becomes 255, while its
    // fraction below stays 0.5.
    const int X = static_cast<int>(std::floor(x)) & 255, Y = static_cast<int>(std::floor(y)) & 255,
              Z = static_cast<int>(std::floor(z)) & 255;
    const double f[3] = {x - std::floor(x), y - std::floor(y), z - std::floor(z)};
    // The channel selects the corner within the cell: 0 is (0, 0), 1 is (0, 1), 2 is (1, 0) and 3
    // is (1, 1) in x and y. The offsets ox and oy passed with it must name the same corner.
    const auto corner = [&](int channel, int dz, double ox, double oy) {
        // The texel already holds the hash of x and y, so only z is added. The permutation lookup
        // that would follow is built into the gradient table, which is indexed by the wrapped sum
        // directly.
        const int hash = (corners[(Y * 256 + X) * 4 + channel] + Z + dz) & 255;
        double dot = 0;
        const double d[3] = {f[0] - ox, f[1] - oy, f[2] - dz};
        for (int axis = 0; axis < 3; ++axis) {
            const int byte = gradients[hash * 4 + axis];
            // The bytes are mapped back to whole numbers instead of being scaled: 127 scaled from
            // 0..255 to -1..1 gives about -0.004, not 0, and the comparison to 1e-12 would fail.
            dot += (byte == 255 ? 1 : byte == 0 ? -1 : 0) * d[axis];
        }
        return dot;
    };
    const double u = Fade(f[0]), v = Fade(f[1]), w = Fade(f[2]);
    // Blending along x pairs channel 0 with 2 and 1 with 3, since the second pair of channels
    // belongs to the next column; y then blends the two results.
    const auto layer = [&](int dz) {
        return Lerp(v, Lerp(u, corner(0, dz, 0, 0), corner(2, dz, 1, 0)),
                    Lerp(u, corner(1, dz, 0, 1), corner(3, dz, 1, 1)));
    };
    return Lerp(w, layer(0), layer(1));
}

class NoiseTextures : public SystemTest {
protected:
    // Runs before the base fixture's destructor, and leaves the shared list empty for the next
    // test.
    ~NoiseTextures() override { NoiseTextureSet::ReleaseAll(); }
};

TEST_F(NoiseTextures, TablesHoldThePublishedPermutationAndBoundedGradients) {
    EXPECT_TRUE(
        std::equal(std::begin(kReference), std::end(kReference), NoiseTextureSet::Permutation().begin()));
    const std::array<float, 256>& gradients = NoiseTextureSet::Gradients1D();
    EXPECT_THAT(std::vector(gradients.begin(), gradients.begin() + 4),
                ElementsAre(0.76617f, -0.69170f, -0.04479f, 0.81431f));
    for (const float g : gradients) {
        EXPECT_GE(g, -0.9908f);
        EXPECT_LE(g, 0.9909f);
    }
}

// Every device class makes the same contents; only the Direct3D 9 device asks for BGRA, its bytes unchanged.
class NoiseTexturesOnDevice : public NoiseTextures, public testing::WithParamInterface<UString* (*)()> {};

TEST_P(NoiseTexturesOnDevice, ContentsFollowTheTables) {
    // The parameter is a function, so the name is asked for while the test runs and not when the
    // suite is registered.
    UString* className = GetParam()();
    AVirtualDevice* device = CreateDiagDevice({.className = className});
    NoiseTextureSet* set = NoiseTextureSet::Acquire(device);
    ASSERT_TRUE(set);

    const std::int64_t rgba = className == DeviceNames::Dx9() ? EFORMAT_B8G8R8A8 : EFORMAT_R8G8B8A8_UNORM;
    std::vector<std::array<std::int64_t, 4>> made;
    for (const DeviceCall& call : Diag(device).TakeCalls()) {
        if (call.name == "CreateTexture") {
            made.push_back({call.Integer(0), call.Integer(1), call.Integer(2), call.Integer(3)});
        }
    }
    // The order counts too: permutation, gradient, two-dimensional permutation, three-dimensional
    // gradient.
    EXPECT_THAT(
        made, ElementsAre(ElementsAre(256, 1, 1, EFORMAT_R8_UNORM), ElementsAre(256, 1, 1, EFORMAT_R32_FLOAT),
                          ElementsAre(256, 256, 1, rgba), ElementsAre(256, 1, 1, rgba)));

    EXPECT_EQ(ReadBack(*set, ETable::Permutation), Bytes(std::begin(kReference), std::end(kReference)));

    const Bytes gradient = ReadBack(*set, ETable::Gradient);
    // 256 floats of four bytes; the assertion keeps the copy below from overrunning the array.
    ASSERT_THAT(gradient, SizeIs(1024));
    std::array<float, 256> floats;
    std::memcpy(floats.data(), gradient.data(), gradient.size());
    EXPECT_EQ(floats, NoiseTextureSet::Gradients1D());

    const Bytes corners = ReadBack(*set, ETable::Permutation2D);
    ASSERT_THAT(corners, SizeIs(256 * 256 * 4));
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            // Both sums reach 255 + 255 = 510 and are looked up once more with 1 added, so Perm
            // has to accept indices up to 511.
            const int a = Perm(x) + y, b = Perm(x + 1) + y;
            const std::uint8_t* texel = &corners[(y * 256 + x) * 4];
            ASSERT_THAT(std::vector(texel, texel + 4),
                        ElementsAre(Perm(a), Perm(a + 1), Perm(b), Perm(b + 1)))
                << x << ", " << y;
        }
    }
    // The last column wraps to the first entry of the permutation.
    EXPECT_THAT(std::vector(&corners[255 * 4], &corners[256 * 4]),
                ElementsAre(Perm(180), Perm(181), Perm(151), Perm(152)));

    const Bytes gradients = ReadBack(*set, ETable::Gradient3D);
    ASSERT_THAT(gradients, SizeIs(1024));
    // P[0] = 151 hashes to the gradient (-1, 0, -1).
    EXPECT_THAT(std::vector(gradients.begin(), gradients.begin() + 4), ElementsAre(0, 127, 0, 0));
    for (int i = 0; i < 256; ++i) {
        const int h = Perm(i) & 15;
        // Grad is a dot product with the gradient, so a unit vector along an axis reads out that
        // component. For i = 0, 151 & 15 is 7, whose components -1, 0 and -1 become the bytes 0,
        // 127 and 0.
        const auto byte = [](double g) { return g > 0 ? 255 : g < 0 ? 0 : 127; };
        EXPECT_THAT(std::vector(&gradients[i * 4], &gradients[i * 4 + 4]),
                    ElementsAre(byte(Grad(h, 1, 0, 0)), byte(Grad(h, 0, 1, 0)), byte(Grad(h, 0, 0, 1)), 0))
            << i;
    }

    std::mt19937 random(7);
    // The range goes below zero and past 256, so the wrapping of the cells is exercised at both
    // ends.
    std::uniform_real_distribution<double> coordinate(-300, 300);
    for (int sample = 0; sample < 2000; ++sample) {
        const double x = coordinate(random), y = coordinate(random), z = coordinate(random);
        ASSERT_NEAR(NoiseFromTables(corners, gradients, x, y, z), ReferenceNoise(x, y, z), 1e-12)
            << x << ", " << y << ", " << z;
    }
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

// Puts a null class name among the parameters, in the same function form as the named classes.
UString* OwnClass() {
    return nullptr;
}

INSTANTIATE_TEST_SUITE_P(EveryClass, NoiseTexturesOnDevice,
                         testing::Values(&OwnClass, &DeviceNames::Dx9, &DeviceNames::Dx9SW,
                                         &DeviceNames::Dx10, &DeviceNames::Dx11, &DeviceNames::Dx12,
                                         &DeviceNames::GLCore, &DeviceNames::GLES20, &DeviceNames::Null));

TEST_F(NoiseTextures, EachTextureSamplesPointWrapAndCanBeFilledAgain) {
    NoiseTextureSet* set = NoiseTextureSet::Acquire(CreateDiagDevice());
    ASSERT_TRUE(set);
    for (const ETable table :
         {ETable::Permutation, ETable::Gradient, ETable::Permutation2D, ETable::Gradient3D}) {
        const TextureInstance* instance = set->Texture(table);
        ASSERT_TRUE(instance && instance->SamplerState());
        const ASamplerState& sampler = *instance->SamplerState();
        EXPECT_EQ(sampler.Filters(), ETextureFilter::Point);
        EXPECT_THAT((std::array{sampler.AddressU(), sampler.AddressV(), sampler.AddressW()}),
                    Each(ETextureAddress::Wrap));
        auto* texture = InterfaceCast<ASimpleTexture>(instance->TheTexture());
        ASSERT_TRUE(texture && texture->DeviceRestoredCallback());
        const Bytes expected = ReadBack(*set, table);
        // The filler shows whether the callback wrote: a buffer one byte short must be refused
        // with every byte left at 0xAB, and the exact size must restore the full contents.
        Bytes refilled(expected.size(), 0xAB);
        EXPECT_FALSE(texture->DeviceRestoredCallback()(texture, refilled.size() - 1, refilled.data()));
        EXPECT_THAT(refilled, Each(0xAB));
        EXPECT_TRUE(texture->DeviceRestoredCallback()(texture, refilled.size(), refilled.data()));
        EXPECT_EQ(refilled, expected);
    }
}

TEST_F(NoiseTextures, OneSetForEachRootDevice) {
    // Per-thread devices come only with the Direct3D 11 device.
    AVirtualDevice* first = CreateDiagDevice({.className = DeviceNames::Dx11()});
    AVirtualDevice* second = CreateDiagDevice();
    NoiseTextureSet* set = NoiseTextureSet::Acquire(first);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->Device(), first);
    EXPECT_EQ(NoiseTextureSet::Acquire(first), set);

    std::array<NoiseTextureSet*, 4> fromThreads{};
    std::array<AVirtualDevice*, 4> contexts{};
    // Each thread writes only its own array elements, so no lock is needed. They pass their own
    // context, not the root device, and must still get the root's set.
    RunThreads(4, [&](int index) {
        contexts[index] = first->Caches().DeviceContexts().Acquire();
        fromThreads[index] = NoiseTextureSet::Acquire(contexts[index]);
    });
    // Without distinct contexts, the equal sets below would say nothing about finding the root
    // device.
    for (AVirtualDevice* context : contexts) {
        ASSERT_TRUE(context);
        EXPECT_NE(context, first);
    }
    EXPECT_THAT(fromThreads, Each(set));
    // Counts the calls since the device was created: one build serves the six acquires.
    EXPECT_THAT(TakeCalls(first, "CreateTexture"), SizeIs(4));

    // Threads that race for a new device's set build it once.
    RunThreads(4, [&](int index) { fromThreads[index] = NoiseTextureSet::Acquire(second); });
    EXPECT_THAT(fromThreads, Each(fromThreads[0]));
    EXPECT_NE(fromThreads[0], set);
    EXPECT_EQ(fromThreads[0]->Device(), second);
    EXPECT_THAT(TakeCalls(second, "CreateTexture"), SizeIs(4));
    EXPECT_EQ(NoiseTextureSet::Acquire(nullptr), nullptr);
}

TEST_F(NoiseTextures, AFailedBuildKeepsNothingAndTheNextAcquireTriesAgain) {
    AVirtualDevice* device = CreateDiagDevice();
    Diag(device).FailCalls("CreateTexture");
    EXPECT_EQ(NoiseTextureSet::Acquire(device), nullptr);
    Messages();
    Diag(device).FailCalls("CreateTexture", false);
    // Drops the calls of the failed attempt, so the count below covers the second build alone;
    // four means that it started from nothing.
    TakeCalls(device);
    EXPECT_TRUE(NoiseTextureSet::Acquire(device));
    EXPECT_THAT(TakeCalls(device, "CreateTexture"), SizeIs(4));
}

// The contents keep their texel size, so a stand-in format of another size must not be filled from them.
TEST_F(NoiseTextures, AStandInFormatOfAnotherTexelSizeMakesNoTexture) {
    SimulatedCaps caps;
    caps.missingFormats.set(EFORMAT_R32_FLOAT);
    AVirtualDevice* device = CreateDiagDevice({.caps = caps});
    const EFormat standIn =
        device->Caps()->GetCompatibleFormat(EFORMAT_R32_FLOAT, ERasterUsage::Texture, 1, 0);
    ASSERT_NE(AFormatConvertor::BytesPerPixel(standIn), 4);
    EXPECT_EQ(NoiseTextureSet::Acquire(device), nullptr);
    // The single call is for the permutation, which comes first; the build stops at the gradient
    // before a texture is requested for it.
    EXPECT_THAT(TakeCalls(device, "CreateTexture"), SizeIs(1));
}

TEST_F(NoiseTextures, ReleaseAllEmptiesTheListAndTheNextAcquireBuildsAgain) {
    // Called with nothing acquired yet in this test, and twice in a row further down: releasing an
    // empty list must do no harm.
    NoiseTextureSet::ReleaseAll();
    AVirtualDevice* device = CreateDiagDevice();
    ASSERT_TRUE(NoiseTextureSet::Acquire(device));
    TakeCalls(device);
    NoiseTextureSet::ReleaseAll();
    NoiseTextureSet::ReleaseAll();
    ASSERT_TRUE(NoiseTextureSet::Acquire(device));
    EXPECT_THAT(TakeCalls(device, "CreateTexture"), SizeIs(4));

    // A set that never got its textures is destroyed without releasing any.
    NoiseTextureSet empty(device);
}

// The devices go at a reset; their sets must go before them, or a later device would find a stale one.
TEST_F(NoiseTextures, ResetReleasesTheSets) {
    ASSERT_TRUE(NoiseTextureSet::Acquire(CreateDiagDevice()));
    ASSERT_TRUE(Sys::Reset());
    AVirtualDevice* device = CreateDiagDevice();
    NoiseTextureSet* set = NoiseTextureSet::Acquire(device);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->Device(), device);
    // A new device may be given the address of the old one, and then the device check above would
    // pass for a stale set as well; the four creations prove a new build.
    EXPECT_THAT(TakeCalls(device, "CreateTexture"), SizeIs(4));
}

} // namespace
} // namespace Vyr::Test

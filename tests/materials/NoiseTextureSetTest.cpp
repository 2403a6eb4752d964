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

// Perlin's reference permutation, copied here by itself so that a slip in the library's table shows.
constexpr int kReference[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,
    69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,
    94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136,
    171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122,
    60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161,
    1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,
    164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126,
    255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213,
    119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253,
    19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193,
    238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,
    222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

int Perm(int i) {
    return kReference[i & 255];
}

double Fade(double t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}

double Lerp(double t, double a, double b) {
    return a + t * (b - a);
}

// The gradient of the reference implementation, chosen by the low four bits of the hash.
double Grad(int hash, double x, double y, double z) {
    const int h = hash & 15;
    const double u = h < 8 ? x : y, v = h < 4 ? y : h == 12 || h == 14 ? x : z;
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}

// Improved noise as the reference implementation computes it.
double ReferenceNoise(double x, double y, double z) {
    const int X = static_cast<int>(std::floor(x)) & 255, Y = static_cast<int>(std::floor(y)) & 255,
              Z = static_cast<int>(std::floor(z)) & 255;
    x -= std::floor(x), y -= std::floor(y), z -= std::floor(z);
    const double u = Fade(x), v = Fade(y), w = Fade(z);
    const int A = Perm(X) + Y, AA = Perm(A) + Z, AB = Perm(A + 1) + Z;
    const int B = Perm(X + 1) + Y, BA = Perm(B) + Z, BB = Perm(B + 1) + Z;
    return Lerp(w,
                Lerp(v, Lerp(u, Grad(Perm(AA), x, y, z), Grad(Perm(BA), x - 1, y, z)),
                     Lerp(u, Grad(Perm(AB), x, y - 1, z), Grad(Perm(BB), x - 1, y - 1, z))),
                Lerp(v, Lerp(u, Grad(Perm(AA + 1), x, y, z - 1), Grad(Perm(BA + 1), x - 1, y, z - 1)),
                     Lerp(u, Grad(Perm(AB + 1), x, y - 1, z - 1), Grad(Perm(BB + 1), x - 1, y - 1, z - 1))));
}

/// The bytes of a texture's top level, as the device holds them.
Bytes ReadBack(const NoiseTextureSet& set, ETable table) {
    const TextureInstance* instance = set.Texture(table);
    auto* texture = instance ? InterfaceCast<ASimpleTexture>(instance->TheTexture()) : nullptr;
    if (!texture) {
        ADD_FAILURE() << "no texture";
        return {};
    }
    const vec3<int> size = texture->LevelSize(0);
    const AutoPtr<AMappableRaster> raster = texture->FaceRaster(0);
    const MappedRaster mapped(*raster, EAccessFlags::Read);
    if (!mapped) {
        ADD_FAILURE() << "not mappable";
        return {};
    }
    const int rowBytes = size.x * (table == ETable::Permutation ? 1 : 4);
    Bytes bytes;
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
    const int X = static_cast<int>(std::floor(x)) & 255, Y = static_cast<int>(std::floor(y)) & 255,
              Z = static_cast<int>(std::floor(z)) & 255;
    const double f[3] = {x - std::floor(x), y - std::floor(y), z - std::floor(z)};
    const auto corner = [&](int channel, int dz, double ox, double oy) {
        const int hash = (corners[(Y * 256 + X) * 4 + channel] + Z + dz) & 255;
        double dot = 0;
        const double d[3] = {f[0] - ox, f[1] - oy, f[2] - dz};
        for (int axis = 0; axis < 3; ++axis) {
            const int byte = gradients[hash * 4 + axis];
            dot += (byte == 255 ? 1 : byte == 0 ? -1 : 0) * d[axis];
        }
        return dot;
    };
    const double u = Fade(f[0]), v = Fade(f[1]), w = Fade(f[2]);
    const auto layer = [&](int dz) {
        return Lerp(v, Lerp(u, corner(0, dz, 0, 0), corner(2, dz, 1, 0)),
                    Lerp(u, corner(1, dz, 0, 1), corner(3, dz, 1, 1)));
    };
    return Lerp(w, layer(0), layer(1));
}

class NoiseTextures : public SystemTest {
protected:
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
    EXPECT_THAT(
        made, ElementsAre(ElementsAre(256, 1, 1, EFORMAT_R8_UNORM), ElementsAre(256, 1, 1, EFORMAT_R32_FLOAT),
                          ElementsAre(256, 256, 1, rgba), ElementsAre(256, 1, 1, rgba)));

    EXPECT_EQ(ReadBack(*set, ETable::Permutation), Bytes(std::begin(kReference), std::end(kReference)));

    const Bytes gradient = ReadBack(*set, ETable::Gradient);
    ASSERT_THAT(gradient, SizeIs(1024));
    std::array<float, 256> floats;
    std::memcpy(floats.data(), gradient.data(), gradient.size());
    EXPECT_EQ(floats, NoiseTextureSet::Gradients1D());

    const Bytes corners = ReadBack(*set, ETable::Permutation2D);
    ASSERT_THAT(corners, SizeIs(256 * 256 * 4));
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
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
        const auto byte = [](double g) { return g > 0 ? 255 : g < 0 ? 0 : 127; };
        EXPECT_THAT(std::vector(&gradients[i * 4], &gradients[i * 4 + 4]),
                    ElementsAre(byte(Grad(h, 1, 0, 0)), byte(Grad(h, 0, 1, 0)), byte(Grad(h, 0, 0, 1)), 0))
            << i;
    }

    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-300, 300);
    for (int sample = 0; sample < 2000; ++sample) {
        const double x = coordinate(random), y = coordinate(random), z = coordinate(random);
        ASSERT_NEAR(NoiseFromTables(corners, gradients, x, y, z), ReferenceNoise(x, y, z), 1e-12)
            << x << ", " << y << ", " << z;
    }
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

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
    RunThreads(4, [&](int index) {
        contexts[index] = first->Caches().DeviceContexts().Acquire();
        fromThreads[index] = NoiseTextureSet::Acquire(contexts[index]);
    });
    for (AVirtualDevice* context : contexts) {
        ASSERT_TRUE(context);
        EXPECT_NE(context, first);
    }
    EXPECT_THAT(fromThreads, Each(set));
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
    EXPECT_THAT(TakeCalls(device, "CreateTexture"), SizeIs(1));
}

TEST_F(NoiseTextures, ReleaseAllEmptiesTheListAndTheNextAcquireBuildsAgain) {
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
    EXPECT_THAT(TakeCalls(device, "CreateTexture"), SizeIs(4));
}

} // namespace
} // namespace Vyr::Test

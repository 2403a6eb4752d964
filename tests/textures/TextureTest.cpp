/*
 * Tests textures through their life: paging to a file and back, loss of the device, loans to other
 * devices, fitting to device limits, filling from functions, levels of detail, copies, and average
 * colours. The usual path is to create a texture through the cache, force it off the device, and
 * then compare the bytes, sizes or messages after it returns. Two kinds of texture take part:
 * those of the cache, on a diagnostic device whose calls can be made to fail, and HostTexture
 * objects, whose contents are an ordinary string. Page files are counted in the cache's folder, so
 * a test that leaves one behind is noticed.
 */
#include "textures/HostRasters.h"
#include "textures/TextureFixture.h"
#include "vyr/proctex/TextureFunction.h"
#include "vyr/states/DeviceState.h"
#include "vyr/textures/Atlas.h"
#include "vyr/textures/LODTexture.h"
#include "vyr/textures/TextureDesc.h"
#include "vyr/textures/TextureInstance.h"
#include "vyr/textures/images/DDSWriter.h"

#include <numbers>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Color = vec4<float>;
using enum ETextureType;

constexpr EFormat kRGBA = EFORMAT_R8G8B8A8_UNORM;

class Texture : public TextureFixture {
protected:
    int PageFileCount() const {
        // The empty braces are the end iterator, so this counts the entries of the folder.
        return std::distance(std::filesystem::directory_iterator(ToUtf8(Textures().TextureCachePath())), {});
    }

    // One texel of four bytes whatever the level: the value is a label, which lets the tests build
    // sets of levels cheaply.
    AutoPtr<ASimpleTexture> Level(int lod) const {
        const AutoPtr<ASimpleTexture> level = NewTexture({.format = kRGBA});
        level->LODValue(lod);
        return level;
    }
};

TEST_F(Texture, ComesBackFromItsPageFileBitForBit) {
    // Between them the shapes have sides that are no multiple of four, cube faces, depth slices
    // and array slices, since each can change how surfaces are laid out in the file.
    const TextureAttribute shapes[] = {{.width = 5, .height = 6, .mipLevels = 0, .type = Texture2D},
                                       {.width = 4, .height = 4, .mipLevels = 2, .type = Cube},
                                       {.width = 3, .height = 2, .depth = 3, .mipLevels = 0, .type = Volume},
                                       {.width = 2, .height = 2, .arraySize = 3, .type = Texture2DArray}};
    for (int format = EFORMAT_UNKNOWN + 1; format < EFORMAT_DONTCARE; ++format) {
        // A copy of the shape, as the format is written into it below.
        for (TextureAttribute attribute : shapes) {
            SCOPED_TRACE(testing::Message() << "format " << format << ", type " << ToBits(attribute.type));
            attribute.format = static_cast<EFormat>(format);
            const AutoPtr<ASimpleTexture> texture = NewTexture(attribute);
            std::vector<Bytes> surfaces;
            for (int index = 0; index < texture->MipLevels() * texture->ArraySlices(); ++index) {
                WithSurface(texture, index, EAccessFlags::Write, [&](auto surface) {
                    // The bytes are stored first and then copied to the surface. The seed depends
                    // on the index, so surfaces restored in the wrong order would not compare
                    // equal.
                    std::ranges::copy(surfaces.emplace_back(RandomBytes(surface.size(), index + 1)),
                                      surface.begin());
                });
            }

            Squeeze(texture);
            // With false as its first argument the call does not restore the texture, so a null
            // result shows that it really left the device. Reading the first surface then brings
            // it back.
            ASSERT_FALSE(texture->DeviceObject(false, false, false));
            for (std::size_t index = 0; index < surfaces.size(); ++index) {
                ASSERT_EQ(ReadSurface(texture, index), surfaces[index]);
            }
        }
    }
    // Each texture ended with its pass of the loop, and its page file must be gone with it.
    EXPECT_EQ(PageFileCount(), 0);
}

TEST_F(Texture, IsPagedByAgeAndPressureAndAccountsForIt) {
    using enum EMemoryScope;
    // The three levels have 16 + 4 + 1 = 21 texels. At four bits each that is 84 bits, or 10 whole
    // bytes, the size expected throughout.
    const AutoPtr<ASimpleTexture> texture =
        NewTexture({.width = 4, .height = 4, .format = EFORMAT_X1_UNORM, .mipLevels = 3});
    const auto sizes = [&] {
        return std::array{texture->SizeInMemory(All), texture->SizeInMemory(Device),
                          texture->SizeInMemory(PageFile)};
    };
    const int stamp = texture->GetLoadStamp(), now = Sys::FrameStamp();
    const float paging = ObjModel::mThresholdForGPUMemoryPaging;
    // Three visits that must not page: old enough but just below the threshold, at the threshold
    // but exactly as old as the limit, and at full pressure with a limit of -1.
    texture->DisposeOld(now + 11, 10, 1.0f, paging - 0.01f);
    texture->DisposeOld(now + 10, 10, 1.0f, paging);
    EXPECT_FALSE(texture->DisposeOld(now + 11, -1, 1.0f, 1.0f)) << "no age limit";
    EXPECT_THAT(sizes(), ElementsAre(10, 10, 0));

    // Over the limit by one frame and at the threshold. The bytes move from the device to the page
    // file while the total remains 10, and the result is false because the texture stays in the
    // cache.
    EXPECT_FALSE(texture->DisposeOld(now + 11, 10, 0.0f, paging));
    EXPECT_THAT(sizes(), ElementsAre(10, 0, 10));
    EXPECT_EQ(ObjModel::mMemoryMonitor->DeviceMemory(), 0);
    EXPECT_TRUE(texture->DeviceObject());
    // The load stamp grows when contents are loaded again, so its users can tell that the device's
    // object may be a new one.
    EXPECT_GT(texture->GetLoadStamp(), stamp);

    const float high = ObjModel::mThresholdForHighGPUMemoryPressure;
    texture->DisposeOld(now, 10, 0.0f, high - 0.01f);
    // After a restore the bytes are in both places, yet the total counts them once.
    EXPECT_THAT(sizes(), ElementsAre(10, 10, 10)) << "young, below high pressure: the page file stays";
    texture->DisposeOld(now, 10, 0.0f, high);
    EXPECT_THAT(sizes(), ElementsAre(10, 0, 10)) << "young, at high pressure";
    EXPECT_TRUE(texture->DeviceObject());

    // A dynamic texture is not paged even at the highest pressure.
    const AutoPtr<ASimpleTexture> dynamic = NewTexture({.format = kRGBA, .usage = EResourceUsage::Dynamic});
    EXPECT_FALSE(Squeeze(dynamic)) << "the cache keeps it";
    EXPECT_TRUE(dynamic->IsActivated());
}

TEST_F(Texture, SurvivesFailuresOfItsPageFile) {
    const Bytes data = RandomBytes(64);
    const AutoPtr<ASimpleTexture> texture =
        NewTexture({.width = 4, .height = 4, .format = kRGBA}, data.data());
    {
        // The 64 bytes of texels would fit into 150, but the whole page file does not, so writing
        // it fails. The limit ends with this scope, which lets the next attempt succeed.
        const FullDisk disk(150);
        Squeeze(texture);
    }
    EXPECT_TRUE(texture->IsActivated());
    EXPECT_EQ(PageFileCount(), 0);

    Squeeze(texture);
    // Now the file is complete but the upload fails. The file has to be kept until a restore
    // succeeds, or the last read would find nothing.
    Diag(mDevice).FailCalls("WriteSubTexture");
    EXPECT_FALSE(texture->DeviceObject());
    Diag(mDevice).FailCalls("WriteSubTexture", false);
    EXPECT_EQ(ReadSurface(texture), data);
}

TEST_F(Texture, IsRefilledByItsCallbackAfterADeviceLoss) {
    const AutoPtr<ASimpleTexture> texture = NewTexture({.width = 3, .format = EFORMAT_A8});
    // The callback gets the size in bytes and the memory to fill. It writes the size itself into
    // each byte, so three texels of one byte read back as 3, 3, 3, which proves both the call and
    // its size.
    texture->DeviceRestoredCallback([](ASimpleTexture*, std::uint64_t bytes, void* data) {
        std::fill_n(static_cast<std::uint8_t*>(data), bytes, bytes);
        return true;
    });
    // The loss has to be announced before the return; the callback supplies the contents, as the
    // device's are gone.
    mDevice->Caches().NotifyDeviceLost();
    mDevice->Caches().NotifyDeviceRestored();
    EXPECT_THAT(ReadSurface(texture), ElementsAre(3, 3, 3));
}

TEST_F(Texture, IsLentToDevicesInOrderAndLeavesItsOwnCache) {
    AVirtualDevice *second = CreateDiagDevice(), *third = CreateDiagDevice();
    AutoPtr<ASimpleTexture> texture = NewTexture({.format = kRGBA});
    // A texture that was not lent gives its own device and keeps it.
    EXPECT_EQ(texture->PopDevice(), mDevice);
    texture->PushDevice(second);
    texture->PushDevice(third);
    // The current device is given back and the longest waiting one takes its place. Pushing two
    // devices leaves the first device and then the second waiting behind the third. The first pop
    // gives the third and returns to the first device, the next gives that one and goes on to the
    // second. It is a queue, not a stack.
    EXPECT_EQ(texture->PopDevice(), third);
    EXPECT_EQ(texture->PopDevice(), mDevice);
    EXPECT_EQ(texture->VirtualDevice(), second);
    // The texture is with another device at this moment, yet it has to leave the cache that
    // created it.
    texture.Reset();
    EXPECT_EQ(Textures().Count(), 0);

    // An assigned texture is lent as its source is, and goes back to the same device.
    const AutoPtr<HostTexture> lent = new HostTexture(mDevice), assigned = new HostTexture(third);
    lent->PushDevice(second);
    *assigned = *lent;
    // The device that the object was constructed with plays no part after the assignment.
    EXPECT_EQ(assigned->PopDevice(), second);
    EXPECT_EQ(assigned->VirtualDevice(), mDevice);
}

TEST_F(Texture, IsFittedToADeviceOfPowersOfTwo) {
    DiagnosticSetup setup;
    // Leaves the device with the minimal features of its level, so a width of 3 has to become 4.
    setup.caps.features = ADeviceCaps::MinimalFeatures(EFeatureLevel::Level3_0);
    TextureCache& cache = CreateDiagDevice(setup)->Caches().Textures();
    // Two rows of three texels at a pitch of five bytes. The last row needs no filling after its
    // texels, so 5 + 3 = 8 bytes are enough.
    const Bytes rows = {1, 2, 3, 0, 0, 4, 5, 6};
    // The average leaves out what padding added.
    const std::tuple<EResizeMethod, Bytes, float> cases[] = {
        {EResizeMethod::Default, {1, 2, 3, 3, 4, 5, 6, 6}, 30 / 8.0f},
        {EResizeMethod::Pad, {1, 2, 3, 0, 4, 5, 6, 0}, 3.5f},
        {EResizeMethod::KeepSize, {1, 2, 3, 4, 5, 6}, 3.5f}};
    for (const auto& [method, expected, average] : cases) {
        AutoPtr<ASimpleTexture> texture;
        cache.Acquire({.width = 3, .height = 2, .rowPitch = 5, .format = EFORMAT_L8}, rows.data(), method,
                      texture);
        ASSERT_TRUE(texture);
        EXPECT_EQ(ReadSurface(texture), expected);
        // The original width is remembered under every method, which is what lets the average skip
        // the padding.
        EXPECT_EQ(texture->OriginalWidth(), 3);
        EXPECT_NEAR(texture->AverageColor(*texture->VirtualDevice(), false).x, average / 255, 1e-6f);
    }

    // A padded texture that does not know its image takes the whole of itself.
    AutoPtr<ASimpleTexture> unknown;
    cache.Acquire({.width = 3, .height = 2, .rowPitch = 5, .format = EFORMAT_L8}, rows.data(),
                  EResizeMethod::Pad, unknown);
    ASSERT_TRUE(unknown);
    // Without the original sides the two added zeros count too: 21 / 8 in place of 21 / 6.
    unknown->OriginalWidth(0);
    unknown->OriginalHeight(0);
    EXPECT_NEAR(unknown->AverageColor(*unknown->VirtualDevice(), false).x, 21 / 8.0f / 255, 1e-6f);
}

/// Answers the point at which it is asked, and notes the size of each run of evaluations.
class Position : public ATextureFunction {
public:
    explicit Position(ETextureFunctionType type) : ATextureFunction(nullptr, type) {}
    // As the answer is the point itself, the texels read back tell where each was evaluated.
    Color Evaluate(const vec3<float>& point) const override { return {point, 0.0f}; }
    std::vector<vec2<int>> runs;

protected:
    void StartEvaluationImp(const vec2<int>& size, AVirtualDevice&) override { runs.push_back(size); }
};

// Reads the bytes as groups of four floats. It fits only surfaces of the 32-bit float RGBA format,
// and a rest of fewer than 16 bytes is dropped.
std::vector<Color> Colors(const Bytes& bytes) {
    const auto* first = reinterpret_cast<const Color*>(bytes.data());
    return {first, first + bytes.size() / sizeof(Color)};
}

TEST_F(Texture, IsFilledAtTheTexelCentresOfTheMappedLevel) {
    const AutoPtr<Position> solid = new Position(ETextureFunctionType::Texture3D);
    const AutoPtr<Position> directions = new Position(ETextureFunctionType::TextureCube);
    const AutoPtr<ASimpleTexture> volume = NewTexture({.width = 4,
                                                       .height = 4,
                                                       .depth = 4,
                                                       .format = EFORMAT_R32G32B32A32_FLOAT,
                                                       .mipLevels = 2,
                                                       .type = Volume});
    const AutoPtr<AMappableRaster> level = volume->FaceRaster(1);
    // The kind of function has to suit the call: Fill refuses a cube function and FillCube refuses
    // a solid one. Neither refusal evaluates anything, as the single run noted below shows.
    EXPECT_FALSE(level->Fill(directions, {}, {}));
    EXPECT_FALSE(level->FillCube(solid, 0));
    // Level 1 has 2 x 2 x 2 texels, so each covers 2 units of the box and the centres lie at x 1
    // and 3, and at z 21 and 23. Rows go from the top down, which is why y is 13 first and then
    // 11.
    ASSERT_TRUE(level->Fill(solid, {0, 10, 20}, {4, 14, 24}));
    EXPECT_THAT(solid->runs, ElementsAre(vec2<int>(2, 2))) << "one run, over the level's texels";
    EXPECT_THAT(
        Colors(ReadSurface(volume, 1)),
        ElementsAre(Color(1, 13, 21, 0), Color(3, 13, 21, 0), Color(1, 11, 21, 0), Color(3, 11, 21, 0),
                    Color(1, 13, 23, 0), Color(3, 13, 23, 0), Color(1, 11, 23, 0), Color(3, 11, 23, 0)));

    const AutoPtr<ASimpleTexture> cube =
        NewTexture({.width = 2, .height = 2, .format = volume->Format(), .type = Cube});
    // Twice the direction of each face's first texel. With two texels to a side on a cube from -1
    // to 1, the centres are at 0.5 from the middle, so face 0 starts at (1, 0.5, 0.5), written as
    // {2, 1, 1}.
    const vec3<float> topLeft[] = {{2, 1, 1}, {-2, 1, -1}, {-1, 2, -1}, {-1, -2, 1}, {-1, 1, 2}, {1, 1, -2}};
    for (int face = 0; face < 6; ++face) {
        ASSERT_TRUE(AutoPtr(cube->FaceRaster(face))->FillCube(directions, face));
        EXPECT_EQ(Colors(ReadSurface(cube, face))[0].xyz(), topLeft[face] / 2.0f) << face;
    }
    for (const int noFace : {-1, 6}) {
        EXPECT_FALSE(AutoPtr(cube->FaceRaster(0))->FillCube(directions, noFace)) << noFace;
    }

    // A row longer than one batch of evaluations goes on where the batch ended.
    const AutoPtr<ASimpleTexture> wide = NewTexture({.width = 150, .format = volume->Format()});
    // The box is as wide as the row, so the texel at a column has its centre at column + 0.5. The
    // columns checked include the first, the last and the neighbours 63 and 64.
    ASSERT_TRUE(AutoPtr(wide->FaceRaster(0))->Fill(solid, {0, 0, 0}, {150, 1, 0}));
    const std::vector<Color> row = Colors(ReadSurface(wide));
    for (const int column : {0, 63, 64, 100, 149}) {
        EXPECT_EQ(row[column].x, column + 0.5f) << column;
    }

    // A host's texture that never counted its levels has the one.
    class MemoryRaster : public HostRaster {
    public:
        using HostRaster::HostRaster;
        // Hands out the object's own memory with the pitches of 4 x 4 texels of four bytes, so
        // Fill can be checked without a device.
        void* Map(EAccessFlags, int* rowPitch, int* slicePitch) override {
            *rowPitch = 16;
            *slicePitch = 64;
            return texels.data();
        }
        Bytes texels = Bytes(64);
    };
    const AutoPtr<HostTexture> uncounted = new HostTexture(mDevice);
    // Zero levels must be treated as one, or the raster at index 0 would have no size.
    uncounted->MipLevels(0);
    const AutoPtr<MemoryRaster> memory = new MemoryRaster(uncounted, 0, nullptr);
    ASSERT_TRUE(memory->Fill(solid, {0, 0, 0}, {4, 4, 1}));
    // The last texel has its centre at (3.5, 0.5, 0.5). The first component is clamped to 1 and
    // gives 255; 0.5 * 255 = 127.5 is cut to 127.
    EXPECT_THAT(BytesAt(memory->texels.data() + 60, 4), ElementsAre(255, 127, 127, 0)) << "the last texel";

    EXPECT_FALSE(
        AutoPtr(NewTexture({.width = 9, .format = EFORMAT_R8_SNORM})->FaceRaster(0))->Fill(solid, {}, {}));
    // Mapping this level to write it reads it from the device first, so a failing read makes Fill
    // return false with a message.
    Diag(mDevice).FailCalls("ReadSubTexture");
    EXPECT_FALSE(level->Fill(solid, {}, {}));
    EXPECT_THAT(Messages(), ElementsAre("Currently not supported",
                                        "Unable to map texture for writing in AMappableRaster.Fill()."));
}

TEST_F(Texture, LevelsOfDetail) {
    // The level is the whole part of the base 2 logarithm, kept within 0 and 15: 1000 lies between
    // 512 and 1024 and gives 9, while 1 << 20 would be 20 and gives 15.
    EXPECT_THAT((std::array{ARenderTexture::SizeToLOD(-4), ARenderTexture::SizeToLOD(1000),
                            ARenderTexture::SizeToLOD(1024), ARenderTexture::SizeToLOD(1 << 20)}),
                ElementsAre(0, 9, 10, 15));

    const AutoPtr<LODTexture> texture = new LODTexture(mDevice);
    // Added out of order on purpose of the checks below: an index follows the order of adding, not
    // the level. Level 8 is the best and has index 1, level 6 has index 3.
    for (int lod : {2, 8, 4, 6}) {
        texture->AddLOD(Level(lod));
    }
    EXPECT_EQ(texture->ClosestLODValue(5), 4) << "the earlier of two that are as close";
    EXPECT_EQ(texture->IndexOfBest(), 1);
    EXPECT_EQ(texture->IndexOfLOD(6), 3);
    EXPECT_EQ(texture->IndexOfLOD(7), -1);
    // Four levels of one texel with four bytes each.
    EXPECT_EQ(texture->SizeInMemory(EMemoryScope::All), 16u);
    EXPECT_EQ(texture->ClosestLODValue(0), 2);
    EXPECT_EQ(texture->ClosestLODValue(16), -1);
    EXPECT_THAT(Messages(), ElementsAre("bad lod")) << "only past the highest level";
    EXPECT_EQ(texture->TextureByIndex(0)->SizeInMemory(static_cast<EMemoryScope>(9)), 0u);
    EXPECT_THAT(Messages(), ElementsAre("Invalid memory scope for ASimpleTexture"));
    EXPECT_EQ(AutoPtr(new TextureInstance(texture))->TheTextureByLOD(0), texture->TextureByIndex(0));

    // Taken while all four levels are present, so the copy keeps them when the original loses
    // some.
    const AutoPtr<LODTexture> copy = new LODTexture(*texture);
    const int later = Sys::FrameStamp() + 100;
    // Stamps level 4 and the set itself. The other levels are then 100 frames old against a limit
    // of 10 and are dropped, while the set survives with one level.
    texture->StampLOD(4, later);
    EXPECT_EQ(texture->FrameStamp(), later);
    EXPECT_FALSE(texture->DisposeOld(later, 10, 0, 0));
    EXPECT_EQ(texture->LODCount(), 1);
    EXPECT_EQ(texture->ClosestLODValue(15), 4);
    EXPECT_EQ(texture->TextureByIndex(1), nullptr) << "no level past the last";
    EXPECT_EQ(texture->TextureByIndex(-1), nullptr);

    int added = 0;
    while (added < 100 && copy->AddLOD(Level(0))) { // Bounded, so that a set that never fills fails.
        ++added;
    }
    // The copy began with four levels, so twelve more fill it.
    EXPECT_EQ(copy->LODCount(), 16);
    EXPECT_FALSE(copy->AddLOD(Level(0))) << "a full set takes no more";
    EXPECT_EQ(copy->TextureByIndex(16), nullptr) << "no level past a full set";
    // The copy holds the same level objects as its source, so the source's level 4 can be found
    // and removed in it, though just once. After that, level 6 is the closest to 5.
    EXPECT_TRUE(copy->RemoveLOD(texture->BestTexture()));
    EXPECT_FALSE(copy->RemoveLOD(texture->BestTexture()));
    EXPECT_EQ(copy->ClosestLODValue(5), 6);
}

TEST_F(Texture, ALODTextureCopiesItsDescription) {
    const AutoPtr<LODTexture> texture = new LODTexture(mDevice, L"a.dds", Intern(L"named"));
    const AutoPtr<AAtlas> atlas = new UniformAtlas({16, 16}, 0);
    texture->PhysicalScale(2.5f);
    texture->TextureType(Cube);
    texture->ResizeMethod(EResizeMethod::Pad);
    texture->LODValue(3);
    texture->OriginalWidth(30);
    texture->OriginalHeight(20);
    texture->TextureDesc(new ATextureDesc(8, 4, kRGBA));
    // Sets the description that the texture already owns. It must not be destroyed on the way, as
    // its width is read afterwards.
    texture->TextureDesc(texture->TextureDesc());
    texture->Atlas(atlas);
    texture->HasAlpha(false);
    texture->IsCompressible(false);
    texture->HasTransparentAlpha(true);
    texture->FirstRowIsTopOfImage(false);
    texture->Semantic(Intern(L"levels"));
    texture->AddLOD(Level(1));
    const auto description = [](const LODTexture& t) {
        // The width stands in for the description, because two textures with equal settings own
        // different description objects and their pointers would differ. HasZeroAlpha is compared
        // although no line above sets it by name.
        return std::tuple(t.PhysicalScale(), t.TextureType(), t.ResizeMethod(), t.LODValue(),
                          t.OriginalWidth(), t.OriginalHeight(),
                          t.TextureDesc() ? t.TextureDesc()->Width() : 0, t.Name(), t.Atlas(), t.HasAlpha(),
                          t.IsCompressible(), t.HasTransparentAlpha(), t.HasZeroAlpha(),
                          t.FirstRowIsTopOfImage(), t.Semantic(), t.GetFileName(), t.LODCount());
    };
    const auto expected =
        std::tuple(2.5f, Cube, EResizeMethod::Pad, 3, 30, 20, 8, Intern(L"named"), atlas.Get(), false, false,
                   true, false, false, Intern(L"levels"), KString(L"a.dds"), 1);
    EXPECT_EQ(description(*texture), expected);

    const AutoPtr<LODTexture> copy = new LODTexture(*texture);
    EXPECT_EQ(description(*copy), expected);
    EXPECT_NE(copy->TextureDesc(), texture->TextureDesc()) << "each owns a description of its own";
    const AutoPtr<LODTexture> assigned = new LODTexture(mDevice);
    *assigned = *texture;
    EXPECT_EQ(description(*assigned), expected);
    EXPECT_NE(assigned->TextureDesc(), texture->TextureDesc());
    *assigned = LODTexture(mDevice);
    // Assigning a texture without a description must remove the one that was there, and the alpha
    // flags return to those of a new texture.
    EXPECT_EQ(assigned->TextureDesc(), nullptr);
    EXPECT_EQ(std::pair(assigned->HasAlpha(), assigned->HasZeroAlpha()), std::pair(true, true));
}

TEST_F(Texture, ALODTextureLoadsItsMissingLevelsByName) {
    const Bytes texels = RandomBytes(8 * 8 * 4);
    DDSWriter writer;
    // One level of 8 x 8 in the file, so a smaller level has to be made by scaling on loading.
    ASSERT_TRUE(writer.Construct(Texture2D, kRGBA, 8, 8, 1, 1, texels.size(), 0));
    ASSERT_TRUE(writer.Write(mFolder.Path("a.dds"), texels.data()));
    const AutoPtr<LODTexture> texture =
        new LODTexture(mDevice, mFolder.Path("a.dds"), Intern(mFolder.Path("a.dds").Text()));
    // Level 2 means a side of 2 to the power of 2, which is the width of 4 checked below. The
    // loaded level is also added to the set.
    const AutoPtr<ARenderTexture> level = texture->CreateTextureLOD(2);
    ASSERT_TRUE(level);
    EXPECT_EQ(level->Width(), 4);
    EXPECT_EQ(texture->LODCount(), 1);
    EXPECT_EQ(texture->BestTexture(), level);
    EXPECT_EQ((*texture)[0], level);
    EXPECT_EQ((*texture)[1], nullptr);
    // No level 9 exists, so the closest one is returned. Asking again for level 2 finds the one
    // that is there and does not load it twice.
    EXPECT_EQ(texture->TextureByLOD(9), level);
    EXPECT_EQ(texture->CreateTextureLOD(2), level);
    EXPECT_THAT(Messages(), ElementsAre("bad lod")) << "only while there was no level";

    const AutoPtr<LODTexture> unnamed = new LODTexture(mDevice);
    // Without a name there is nothing to load from, so the result is null.
    EXPECT_FALSE(unnamed->CreateTextureLOD(2));
    EXPECT_THAT(Messages(), ElementsAre("bad lod"));
    const AutoPtr<LODTexture> missing = new LODTexture(mDevice, L"", Intern(mFolder.Path("none.dds").Text()));
    EXPECT_FALSE(missing->CreateTextureLOD(2));
    // A load that fails adds no empty entry to the set.
    EXPECT_EQ(missing->LODCount(), 0);
    EXPECT_THAT(Messages(), testing::Contains("bad texture create"));

    // The local pointer keeps the level alive, so the count can still be read after the set has
    // let go of its one reference.
    const int holders = level->RefCount();
    texture->ClearLODs();
    EXPECT_EQ(level->RefCount(), holders - 1) << "the level is let go";
    EXPECT_EQ(texture->LODCount(), 0);
    EXPECT_EQ(texture->BestTexture(), nullptr);
    EXPECT_EQ(texture->SizeInMemory(EMemoryScope::All), 0u);
}

TEST_F(Texture, AHostsRasterIsCopiedWithItsPlace) {
    const AutoPtr<HostTexture> texture = new HostTexture(mDevice);
    // Used just for its address, which a copy must carry over unchanged.
    int object = 0;
    const HostRaster raster(texture, 3, &object), copy(raster);
    HostRaster assigned(nullptr, 0, nullptr);
    assigned = raster;
    // One raster was made by copy construction and one by assignment over an empty raster; parent,
    // index and object must match in both.
    for (const HostRaster* other : {&copy, static_cast<const HostRaster*>(&assigned)}) {
        EXPECT_EQ(std::tuple(other->ParentTexture(), other->SubTextureIndex(), other->DeviceObject()),
                  std::tuple(texture.Get(), 3, &object));
    }
}

TEST_F(Texture, AHostsBackEndPagesThroughTheFileItWrites) {
    using enum EMemoryScope;
    const AutoPtr<HostTexture> texture = new HostTexture(mDevice);
    // The string plays the part of the texels on the device, so it must be empty after paging and
    // whole again after a restore.
    texture->mContents = "texels";
    // Qualified calls reach the base class past the overrides of HostTexture.
    EXPECT_EQ(std::pair(texture->ASimpleTexture::Evict(), texture->ASimpleTexture::MakeResident()),
              std::pair(false, false))
        << "a back-end that does not evict";
    const auto sizes = [&] {
        return std::array{texture->SizeInMemory(All), texture->SizeInMemory(Device),
                          texture->SizeInMemory(PageFile), texture->SizeInMemory(System)};
    };
    // 4 x 4 texels of four bytes, all on the device. In these lists the page file comes before
    // system memory.
    EXPECT_THAT(sizes(), ElementsAre(64, 64, 0, 0));
    ASSERT_TRUE(texture->PageToDisk());
    EXPECT_EQ(std::pair(texture->IsActivated(), texture->mContents), std::pair(false, std::string()));
    EXPECT_EQ(PageFileCount(), 1);
    EXPECT_THAT(sizes(), ElementsAre(64, 0, 64, 0));
    // Paging twice succeeds without doing anything more.
    EXPECT_TRUE(texture->PageToDisk()) << "it is paged already";
    const int stamp = texture->GetLoadStamp();
    EXPECT_TRUE(texture->DeviceObject());
    EXPECT_EQ(std::pair(texture->IsActivated(), texture->mContents), std::pair(true, std::string("texels")));
    EXPECT_GT(texture->GetLoadStamp(), stamp);

    // A back-end that keeps the contents itself writes no file, and finds them again.
    texture->mEvicts = true;
    ASSERT_TRUE(texture->PageToDisk());
    // The file of the earlier round is gone as well. The contents are now solely the back-end's,
    // and all four sizes are 0, the total included.
    EXPECT_EQ(PageFileCount(), 0);
    EXPECT_THAT(sizes(), ElementsAre(0, 0, 0, 0));
    EXPECT_TRUE(texture->Activate());
    EXPECT_EQ(std::pair(texture->IsActivated(), texture->mContents), std::pair(true, std::string("texels")));

    texture->mEvicts = false;
    texture->mWritesFail = true;
    // If the file cannot be written, the texture has to keep its contents, since nothing else
    // holds them. The later round shows that the failure leaves no lasting mark.
    EXPECT_FALSE(texture->PageToDisk());
    EXPECT_TRUE(texture->IsActivated());
    EXPECT_EQ(PageFileCount(), 0) << "a file that failed is not kept";
    texture->mWritesFail = false;
    ASSERT_TRUE(texture->PageToDisk());
    EXPECT_TRUE(texture->Activate());
    EXPECT_EQ(texture->mContents, "texels");

    // Without a device there is no folder to page to, and the texture keeps its contents.
    const AutoPtr<HostTexture> alone = new HostTexture(nullptr);
    alone->mContents = "texels";
    EXPECT_FALSE(alone->PageToDisk());
    EXPECT_EQ(std::pair(alone->IsActivated(), alone->mContents), std::pair(true, std::string("texels")));
}

// Blocks take the bits that their format names; other texels what the device holds of them, which is
// nothing of a format that it lacks.
TEST_F(Texture, IsSizedByWhatItsDeviceHoldsOfEachTexel) {
    DiagnosticSetup setup;
    // Marks the two formats as unknown to the device. The first then counts as 0 bytes, while the
    // block format keeps its size.
    setup.caps.missingFormats.set(kRGBA).set(EFORMAT_X1_UNORM);
    AVirtualDevice* device = CreateDiagDevice(setup);
    // For 16 texels: four bytes each give 64 and two bytes each give 32. The blocks take half a
    // byte and one byte a texel, which makes 8 and 16.
    const std::pair<EFormat, std::uint64_t> cases[] = {{kRGBA, 0},
                                                       {EFORMAT_B8G8R8A8, 64},
                                                       {EFORMAT_R16_FLOAT, 32},
                                                       {EFORMAT_X1_UNORM, 8},
                                                       {EFORMAT_X3_UNORM, 16}};
    for (const auto& [format, bytes] : cases) {
        EXPECT_EQ(AutoPtr(new HostTexture(device, format))->ComputeSize(), bytes) << format;
    }
}

TEST_F(Texture, AHostsCopyOfATextureHasAPageFileOfItsOwn) {
    // Does nothing but succeed; it is here to be compared as a callback.
    const auto restore = [](ASimpleTexture*, std::uint64_t, void*) { return true; };
    const AutoPtr<LODTexture> parent = new LODTexture(mDevice);
    const AutoPtr<HostTexture> texture = new HostTexture(mDevice);
    texture->Parent(parent);
    texture->Priority(3);
    texture->MipLevels(2);
    texture->ArraySlices(6);
    texture->MaxAvailableLevel(1);
    texture->EnvMapType(EEnvMapType::Strip);
    texture->SetFileName(Intern(L"a.png"));
    texture->DeviceRestoredCallback(restore);
    texture->LODValue(4);
    texture->mContents = "first";
    // Copied while paged, so the tests can tell state that is copied from the file, which is not.
    ASSERT_TRUE(texture->PageToDisk());
    const auto description = [](const HostTexture& t) {
        return std::tuple(t.Parent(), t.Priority(), t.MipLevels(), t.ArraySlices(), t.MaxAvailableLevel(),
                          t.EnvMapType(), t.GetFileName(), t.DeviceRestoredCallback(), t.LODValue(),
                          t.IsActivated(), t.GetLoadStamp(), t.ComputeSize());
    };
    // The size is 6 slices of 16 + 4 texels with four bytes each, 480 bytes. The false and 0
    // before it are the activated state and the load stamp, at positions 9 and 10.
    auto expected = std::tuple(parent.Get(), 3, 2, 6, 1, EEnvMapType::Strip, Intern(L"a.png"),
                               HostTexture::RestoreCallback(restore), 4, false, 0, 480u);
    EXPECT_EQ(description(*texture), expected);
    {
        const AutoPtr<HostTexture> copy = new HostTexture(*texture);
        EXPECT_EQ(description(*copy), expected);
        EXPECT_EQ(copy->SizeInMemory(EMemoryScope::PageFile), 0u) << "the file stays its source's";
        // The copy is marked as paged like its source but has no file, so it has nothing to come
        // back from.
        EXPECT_FALSE(copy->Activate());
    }
    EXPECT_TRUE(texture->DeviceObject());
    // The restore changes two entries: the texture is activated and its load stamp has gone from 0
    // to 1.
    std::get<9>(expected) = true;
    std::get<10>(expected) = 1;
    EXPECT_EQ(description(*texture), expected);

    const AutoPtr<HostTexture> other = new HostTexture(mDevice);
    other->mContents = "second";
    ASSERT_TRUE(other->PageToDisk());
    // Two textures are paged to two files. The assignment below has to delete the one of its
    // target, or it would stay in the folder without an owner.
    EXPECT_EQ(PageFileCount(), 2);
    *other = *texture;
    EXPECT_EQ(description(*other), expected);
    EXPECT_EQ(PageFileCount(), 1) << "the one it had is gone";

    // A second name for the same object, so the next statement assigns the texture to itself.
    // Assignment drops the target's page file, which must not happen here.
    HostTexture& same = *texture;
    *texture = same;
    EXPECT_EQ(description(*texture), expected);
    EXPECT_EQ(texture->SizeInMemory(EMemoryScope::PageFile), 480u)
        << "an assignment to itself keeps its file";
}

TEST_F(Texture, RastersMatchBySidesAndFormat) {
    const AutoPtr<ASimpleTexture> wide = NewTexture({.width = 4, .height = 2, .format = kRGBA}),
                                  same = NewTexture({.width = 4, .height = 2, .format = kRGBA}),
                                  tall = NewTexture({.width = 2, .height = 4, .format = kRGBA}),
                                  other = NewTexture({.width = 4, .height = 2, .format = EFORMAT_B8G8R8A8});
    // The tall texture has as many texels as the wide one, so comparing sizes in bytes would not
    // be enough. It is tried from both sides.
    EXPECT_EQ(
        (std::array{wide->Matches(*same), wide->Matches(*tall), tall->Matches(*wide), wide->Matches(*other)}),
        (std::array{true, false, false, false}));
}

TEST_F(Texture, InstancesCompareAndTrackChanges) {
    const AutoPtr<TextureInstance> instance = new TextureInstance(NewTexture({.format = kRGBA}));
    ASamplerState* sampler = AcquireSamplerState(mDevice, ETextureFilter::Linear, ETextureAddress::Wrap);
    // Each row is a change, whether the clone still equals its source, and whether it is marked
    // dirty. The two results are independent: setting the same transform again leaves the clone
    // equal but dirty, while a new brightness makes it unequal but not dirty.
    const struct {
        std::function<void(TextureInstance&)> change;
        bool equal, dirty;
    } cases[] = {{[](TextureInstance& t) { t.TheTexture(t.TheTexture()); }, true, false},
                 {[](TextureInstance& t) { t.Transform(t.Transform()); }, true, true},
                 {[](TextureInstance& t) { t.TheTexture(nullptr); }, false, true},
                 {[&](TextureInstance& t) { t.SamplerState(sampler); }, false, true},
                 {[](TextureInstance& t) {
                      t.Brightness({1, 1, 2});
                  },
                  false, false},
                 {[](TextureInstance& t) { t.ArrayIndex(1); }, false, false},
                 {[](TextureInstance& t) { t.Invert(true); }, false, false},
                 {[](TextureInstance& t) { t.Mapping(Intern(L"uv2")); }, false, false},
                 {[](TextureInstance& t) { t.Semantic(Intern(L"DIFFUSE")); }, false, false},
                 {[](TextureInstance& t) { t.ShaderType(EShaderType::Pixel); }, false, false},
                 {[](TextureInstance& t) { t.Transform(Scale(vec3<float>(2))); }, false, true}};
    // Cleared once before the loop, so a clone starts clean and its mark comes from the change
    // alone.
    instance->ClearDirty();
    for (const auto& c : cases) {
        // A new clone for each row keeps the changes from adding up.
        const AutoPtr<TextureInstance> clone = instance->Clone();
        c.change(*clone);
        EXPECT_EQ(std::pair(clone->ValueEquals(instance), clone->IsDirty()), std::pair(c.equal, c.dirty))
            << &c - cases;
    }
    EXPECT_TRUE(AutoPtr(new TextureInstance)->ValueEquals(AutoPtr(new TextureInstance(nullptr))))
        << "a new instance has no texture";
    // Comparing with null is allowed and gives false.
    EXPECT_FALSE(instance->ValueEquals(nullptr));
    const AutoPtr<HostTexture> named = new HostTexture(mDevice);
    named->Name(Intern(L"named"));
    // An instance takes its name from its texture and has a null name without one.
    EXPECT_EQ(std::pair(AutoPtr(new TextureInstance(named))->Name(), AutoPtr(new TextureInstance)->Name()),
              std::pair(Intern(L"named"), static_cast<UString*>(nullptr)));
    const AutoPtr<TextureInstance> assigned = new TextureInstance;
    *assigned = *instance;
    EXPECT_TRUE(assigned->ValueEquals(instance));
}

TEST_F(Texture, AverageColorsOfInstances) {
    const Bytes pixel = {51, 102, 153, 255};
    // The pixel is 0.2, 0.4, 0.6. Brightness doubles red, which gives 0.4, 0.4, 0.6, and inverting
    // makes it 0.6, 0.6, 0.4, the colour expected below. The other order would give a red of 1.6.
    const auto average = [&](IBaseRaster* raster) {
        const AutoPtr<TextureInstance> instance = new TextureInstance(raster);
        instance->Brightness({2, 1, 1});
        instance->Invert(true);
        return instance->GetTextureAverageColor(*mDevice, false);
    };
    // Only a texture that the device lets the host read is read without a copy.
    const std::tuple<EResourceUsage, EAccessFlags, std::size_t> kReads[] = {
        {EResourceUsage::Default, EAccessFlags::None, 1},
        {EResourceUsage::Default, EAccessFlags::Read, 0},
        {EResourceUsage::Default, EAccessFlags::ReadWrite, 0},
        {EResourceUsage::Dynamic, EAccessFlags::Read, 1}};
    for (const auto& [usage, access, copies] : kReads) {
        const AutoPtr<ASimpleTexture> texture =
            NewTexture({.format = kRGBA, .usage = usage, .access = access}, pixel.data());
        EXPECT_LT(Length(average(texture) - Color(0.6f, 0.6f, 0.4f, 0)), 1e-6f);
        // Measured a second time, yet at most one copy is counted: the texture remembers its
        // average.
        average(texture);
        EXPECT_EQ(TakeCalls(mDevice, "CopyRasterRegion").size(), copies) << ToBits(access);
    }
    Diag(mDevice).FailCalls("CopyRasterRegion");
    // The colour -999 is the mark for a failed measurement, so a caller must test for it before
    // using the result.
    EXPECT_EQ(NewTexture({.format = kRGBA}, pixel.data())->AverageColor(*mDevice, false), Color(-999));
    Diag(mDevice).FailCalls("CopyRasterRegion", false);
    EXPECT_EQ(NewTexture({.format = kRGBA})->IBLIntensity(*mDevice, false), vec3<float>(-999));
    vec3<float> directions[2], colors[2];
    // A plain texture or an empty cube yields no light directions, and the count of 0 says so.
    for (const ETextureType type : {Texture2D, Cube}) {
        EXPECT_EQ(NewTexture({.format = kRGBA, .type = type})
                      ->FindIBLLightDirections(*mDevice, directions, colors, 2),
                  0u);
    }
    // Texels that cannot be read are measured as nothing.
    const AutoPtr<ASimpleTexture> unread =
        NewTexture({.format = kRGBA, .access = EAccessFlags::Read}, pixel.data());
    Diag(mDevice).FailCalls("ReadSubTexture");
    EXPECT_EQ(unread->AverageColor(*mDevice, false), Color(-999));
    Diag(mDevice).FailCalls("ReadSubTexture", false);
    // The failure before was not remembered, so the average is measured anew. Its alpha is 0
    // although the pixel's is 255.
    EXPECT_EQ(unread->AverageColor(*mDevice, false), Color(0.2f, 0.4f, 0.6f, 0)) << "and again once they can";
    // Red is (10 + 50 + 0) / 3 = 20, green is 180 / 3 = 60 and blue is 102 / 3 = 34. The alphas of
    // 255, 0 and 7 have no weight.
    const Bytes row = {10, 20, 30, 255, 50, 60, 70, 0, 0, 100, 2, 7};
    const AutoPtr<ASimpleTexture> three =
        NewTexture({.width = 3, .height = 1, .format = kRGBA, .access = EAccessFlags::Read}, row.data());
    EXPECT_LT(Length(three->AverageColor(*mDevice, false) - Color(20, 60, 34, 0) / 255.0f), 1e-6f);
    // Where no average can be taken, as for null, a target or a cube, the answer is plain white,
    // with neither brightness nor inversion applied.
    EXPECT_EQ(average(nullptr), Color(1));
    EXPECT_EQ(average(PageableTarget(kRGBA)), Color(1));
    EXPECT_EQ(average(NewTexture({.format = kRGBA, .type = Cube})), Color(1));

    // A texture of levels is measured in the file it loads them from, at the file's size: one texel of 16.
    Bytes texels(4 * 16, 0);
    std::ranges::copy(pixel, texels.begin());
    DDSWriter writer;
    ASSERT_TRUE(writer.Construct(Texture2D, kRGBA, 4, 4, 1, 1, texels.size(), 0));
    ASSERT_TRUE(writer.Write(mFolder.Path("a.dds"), texels.data()));
    EXPECT_LT(Length(average(AutoPtr(new LODTexture(mDevice, mFolder.Path("a.dds"), nullptr))) -
                     Color(1 - 0.4f / 16, 1 - 0.4f / 16, 1 - 0.6f / 16, 0)),
              1e-6f);
    // With neither levels nor a file there is nothing to measure, and white is returned.
    EXPECT_EQ(average(AutoPtr(new LODTexture(mDevice))), Color(1));
    const AutoPtr<LODTexture> levels = new LODTexture(mDevice);
    EXPECT_EQ(AutoPtr(TextureInstance::CreateFromRaster(levels))->TheTexture(), levels);
}

TEST(TextureTransform, AppliesItsStepsInOrder) {
    // A quarter turn about z takes (x, y) to (-y, x). The angle is in radians.
    const vec3<float> quarterTurn(0, 0, std::numbers::pi_v<float> / 2);
    const Color point(3, 1, 0, 1);
    // The point (3, 1) is moved to (4, 1), turned to (-1, 4) and scaled by 2 and 3 to (-2, 12).
    // Turning before moving would give (0, 9), so the result fixes the order.
    EXPECT_LT(Length(BuildTextureTransform({1, 0, 0}, quarterTurn, {2, 3, 1}) * point - Color(-2, 12, 0, 1)),
              1e-5f);
    EXPECT_LT(
        Length(BuildTextureTransform({1, -1}, quarterTurn, {2, 3}, {1, 1, 0}) * point - Color(-2, 3, 0, 1)),
        1e-5f);
}

} // namespace
} // namespace Vyr::Test

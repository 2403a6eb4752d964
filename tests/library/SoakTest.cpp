/*
 * Stresses paging, device loss and whole-system resets by drawing sixteen tiles under tiny memory
 * limits and comparing the pictures pixel for pixel. Reset must come first: it builds the device
 * and makes each tile's objects from the few numbers that describe it. Churn then alters and draws
 * tiles picked by one seeded generator, and TakeCensus before and after the rounds bounds the
 * growth in objects, memory and disk use. Because the numbers outlive the device, the last picture
 * can be compared with one drawn under ordinary limits.
 */
#include "library/PageFolder.h"
#include "library/SoakGrid.h"
#include "support/PictureTest.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/effects/builtin/SolidEffect.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/MemoryMonitor.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"
#include "vyr/textures/MappableRaster.h"
#include "vyr/textures/TextureInstance.h"

#include <array>
#include <random>

namespace Vyr::Devices {
namespace {

using Vyr::Test::Image;

/// A grid of tiles, each a quad that shows either a texture or a target. The numbers of a tile say all that
/// it looks like, so it can be made afresh at any time.
class Soak : protected PageFolder, public Vyr::Test::PictureTest {
protected:
    static constexpr int kSide = 4;
    static constexpr int kTexels = 8;

    struct Tile {
        float inset = 0;
        std::uint32_t color = 0xFFFFFFFF;
        bool showsTarget = false;

        AutoPtr<SimpleMesh> mesh;
        AutoPtr<ASimpleTexture> texture;
        AutoPtr<ATarget> target;
        AutoPtr<SolidEffectInstance> look;
    };

    struct Census {
        std::int64_t objects = 0;
        std::int64_t memory = 0;
        std::int64_t disk = 0;
    };

    Soak() : PictureTest(64, 64) {}

    static Vyr::Test::Color ColorOf(const Tile& tile, int x = 0, int y = 0) {
        // Bits above the wanted byte add only multiples of 256, so the remainder drops them. It
        // also wraps the gradient: a byte of 255 at offset 1 gives 271 % 256 = 15.
        const auto channel = [&](int shift, int offset) {
            return static_cast<float>(((tile.color >> shift) + 16 * offset) % 256) / 255;
        };
        return {channel(0, x), channel(8, y), channel(16, 0), 1};
    }

    void ShapeMesh(const Tile& tile) {
        const MappedField<vec3<float>> positions(tile.mesh->VertexBuffer(), EVertexFieldUsage::Position);
        ASSERT_TRUE(positions);
        for (vec3<float>& p : positions) {
            // Only the signs of the old corners are used, so repeated shaping does not accumulate.
            // This needs an inset below 1, as a corner moved to zero would lose its sign for the
            // next call.
            p = {Sign(p.x) * (1 - tile.inset), Sign(p.y) * (1 - tile.inset), p.z};
        }
    }

    void PaintTexture(const Tile& tile) {
        const AutoPtr<AMappableRaster> raster = tile.texture->FaceRaster(0);
        ASSERT_NE(raster, nullptr);
        const MappedRaster texels(*raster, EAccessFlags::Write);
        ASSERT_TRUE(texels);
        for (int i = 0; i < kTexels * kTexels; ++i) {
            const Vyr::Test::Color color = ColorOf(tile, i % kTexels, i / kTexels);
            for (int channel = 0; channel < 4; ++channel) {
                // Four bytes make a texel: i = 10 is row 1, column 2, bytes 8 to 11. Rounding
                // undoes the division by 255 in ColorOf.
                texels.Row(i / kTexels)[i % kTexels * 4 + channel] =
                    std::byte(std::lround(color[channel] * 255));
            }
        }
    }

    void PaintTarget(const Tile& tile) {
        const ScopedValue background(mBackground, ColorOf(tile));
        // Nothing is drawn, so the target's color comes from the background alone.
        RenderInto({tile.target}, nullptr, [] {});
    }

    void Paint(const Tile& tile) { tile.showsTarget ? PaintTarget(tile) : PaintTexture(tile); }

    static void Drop(Tile& tile) {
        // The target goes back to the cache while the tile still holds it; the assignment below
        // clears every pointer and keeps the three numbers that Make needs.
        ReleaseTargetToCache(tile.target);
        tile = {tile.inset, tile.color, tile.showsTarget, {}, {}, {}, {}};
    }

    void Make(Tile& tile) {
        Drop(tile);
        tile.mesh = MakeQuad();
        IBaseRaster* raster = nullptr;
        if (tile.showsTarget) {
            raster = tile.target = AcquireTarget(
                mDevice, kTexels, kTexels, EFORMAT_R8G8B8A8_UNORM, EMultiSampleType::SampleNone, 0, 1,
                /*sampled=*/true, EAccessFlags::None, false, false, /*paging=*/true);
        } else {
            raster = tile.texture = MakeTexture(Image(kTexels, kTexels));
        }
        tile.look = static_cast<SolidEffectInstance*>(
            mDevice->Caches().Effects().Acquire(Intern(L"Stock_Solid"))->NewInstance());
        tile.look->Color(vec3<float>(1));
        const AutoPtr<TextureInstance> texture = new TextureInstance(raster);
        // Point sampling shows unblended texels, which lets the test compare a pixel with a single
        // ColorOf value.
        texture->SamplerState(AcquireSamplerState(mDevice, Intern(L"PointClamp")));
        tile.look->Texture(texture);
        ShapeMesh(tile);
        Paint(tile);
    }

    void DrawTile(int index) {
        Draw(mTiles[index].mesh, mTiles[index].look, Vyr::Test::GridCell(index, kSide));
    }

    Image DrawAll() {
        return Render([&] {
            for (int index = 0; index < kSide * kSide; ++index) {
                DrawTile(index);
            }
        });
    }

    int AnyTile() { return static_cast<int>(mRandom() % mTiles.size()); }

    /// Each frame changes one tile and draws two, so the others lie idle and are paged.
    void Churn(int frames) {
        // A failed ASSERT in ShapeMesh or PaintTexture leaves only that helper, so the loop itself
        // has to look for failures.
        for (int frame = 0; frame < frames && !HasFailure(); ++frame) {
            Tile& tile = mTiles[AnyTile()];
            // Of eight equally likely choices, 0 swaps texture and target, 1 and 2 reshape the
            // mesh, 3 and 4 repaint, and 5 to 7 leave the tile as it is.
            if (const unsigned choice = mRandom() % 8; choice == 0) {
                tile.showsTarget = !tile.showsTarget;
                Make(tile);
            } else if (choice < 3) {
                // Gives 0 to 0.625 in steps of an eighth, which stays below the 1 that ShapeMesh
                // could not undo.
                tile.inset = static_cast<float>(mRandom() % 6) / 8;
                ShapeMesh(tile);
            } else if (choice < 5) {
                tile.color = static_cast<std::uint32_t>(mRandom());
                Paint(tile);
            }
            RenderInto({mColorTarget}, mDepthTarget, [&] {
                DrawTile(AnyTile());
                DrawTile(AnyTile());
            });
        }
    }

    void LetAllButTwoLieIdle(int frames) {
        for (int frame = 0; frame < frames; ++frame) {
            RenderInto({mColorTarget}, mDepthTarget, [&] {
                DrawTile(0);
                DrawTile(1);
            });
        }
    }

    void LoseAndRestoreDevice() {
        // The caches hear of each event before the device's callbacks run. Targets are repainted
        // only once the device is restored; textures are not, so their texels must come back
        // without the test's help.
        mDevice->Caches().NotifyDeviceLost();
        mDevice->DeviceLostCB().Execute(mDevice);
        mDevice->Caches().NotifyDeviceRestored();
        mDevice->DeviceRestoredCB().Execute(mDevice);
        for (const Tile& tile : mTiles) {
            if (tile.showsTarget) {
                PaintTarget(tile);
            }
        }
    }

    /// Starts over on a new device, with the tiles as they were and so many bytes of each kind of memory.
    void Reset(std::uint64_t limit) {
        // Tiles, context and targets hold objects of the old device, so they are let go before the
        // system is reset.
        std::ranges::for_each(mTiles, Drop);
        mContext.Reset();
        mColorTarget = mDepthTarget = nullptr;
        ASSERT_TRUE(Sys::Reset());
        mDevice = CreateDevice(DeviceNames::GLCore());
        // The limits are set before the targets and tiles are made, so these are already created
        // under them.
        ObjModel::CPUMemoryLimit(limit);
        ObjModel::GPUMemoryLimit(limit);
        ObjModel::mMemoryMonitor->SystemMemoryLimit(limit);
        ObjModel::mMemoryMonitor->DeviceMemoryLimit(limit);
        mContext = new ADrawContext(mDevice);
        mColorTarget = MakeTarget(EFORMAT_R8G8B8A8_UNORM);
        mDepthTarget = MakeTarget(EFORMAT_D24S8);
        std::ranges::for_each(mTiles, [&](Tile& tile) { Make(tile); });
    }

    Census TakeCensus() const {
        Census census{0, ObjModel::mMemoryMonitor->SystemMemory() + ObjModel::mMemoryMonitor->DeviceMemory(),
                      BytesOnDisk()};
        // The visitor takes a plain function, so the lambda captures nothing and reaches the sum
        // through the pointer.
        Objects::VisitLiveObjectCounts(
            [](void* sum, const char*, int count) { *static_cast<std::int64_t*>(sum) += count; },
            &census.objects);
        return census;
    }

    // The fixed seed repeats the same run each time; Reset does not reseed, so the second life
    // continues the sequence.
    std::mt19937 mRandom{1};
    // Destroyed before the base classes, so the tiles are gone when PageFolder checks for
    // leftovers.
    std::array<Tile, kSide * kSide> mTiles;
};

TEST_F(Soak, PagingLossAndResetChangeNoPixelAndLeaveNothing) {
    constexpr std::uint64_t kTinyLimit = 64;
    constexpr int kFramesPerRound = 400;
    for (int life = 0; life < 2; ++life) {
        Reset(kTinyLimit);
        Churn(kFramesPerRound);
        const Census early = TakeCensus();
        EXPECT_GT(early.disk, 0);
        for (int round = 0; round < 3; ++round) {
            const Image beforeLoss = DrawAll();
            LetAllButTwoLieIdle(kFramesPerRound / 4);
            LoseAndRestoreDevice();
            EXPECT_THAT(DrawAll(), Vyr::Test::SamePixels(beforeLoss, 0));
            Churn(kFramesPerRound);
        }
        // What lies where varies from frame to frame, but a leak of one item in ten frames would double
        // these.
        const Census late = TakeCensus();
        // Three rounds churn 1200 frames, so up to 119 additional objects pass.
        EXPECT_LT(late.objects, early.objects + 3 * kFramesPerRound / 10);
        EXPECT_LT(late.memory, 2 * early.memory);
        EXPECT_LT(late.disk, 2 * early.disk);
    }
    const Image underPressure = DrawAll();

    Reset(AMemoryMonitor::DEFAULT_DEVICE_LIMIT);
    const Image atEase = DrawAll();
    EXPECT_THAT(underPressure, Vyr::Test::SamePixels(atEase, 0));
    for (int index = 0; index < kSide * kSide; ++index) {
        // A cell is 16 pixels wide. Rows of cells count from the bottom but pixels from the top,
        // so index 6, column 2 of row 1, is read at x = 40, y = 63 - 23 = 40.
        const int x = index % kSide * 16 + 8;
        const int y = 63 - (index / kSide * 16 + 7);
        // Even at the largest inset the quad covers 6 pixels around the cell's middle, so the
        // pixel lies on it. A target has one color throughout, while a texture shows texel (4, 4)
        // there.
        EXPECT_THAT(atEase.At(x, y),
                    Vyr::Test::IsColor(mTiles[index].showsTarget ? ColorOf(mTiles[index])
                                                                 : ColorOf(mTiles[index], 4, 4)));
    }
}

} // namespace
} // namespace Vyr::Devices

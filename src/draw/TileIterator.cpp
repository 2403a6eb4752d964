/*
 * Renders an image larger than one render target piece by piece: a copy of the camera has its
 * projection narrowed to one tile at a time, and a colour and a depth target from the cache take
 * the result. The shared base keeps the image's description, the bounds of the whole view volume
 * and the one context that is handed out by reference, so a context holds good only until the next
 * request. The uniform iterator acquires its targets once for a grid of equal tiles; the
 * non-uniform one acquires them anew for each tile the caller names. Initialization has to come
 * first, as it sets up the camera copy and the bounds. A cleared context means that there is no
 * tile, whether at the end or after a failure.
 */
#include "vyr/draw/TileIterator.h"

#include "vyr/draw/RenderCamera.h"
#include "vyr/objects/MemoryMonitor.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/textures/Target.h"

namespace Vyr::Devices {
namespace {

vec2<int> LargestTexture(const AVirtualDevice& device) {
    return device.Caps()->TextureSizeLimits(ETextureType::Texture2D).xy();
}

/// Narrows a projection of the volume `full` to the part between two corners, which are given as fractions
/// of the image from its top left.
void ProjectPart(ADevMatrix& projection, const Objects::SProjectionBounds& full, const vec2<float>& from,
                 const vec2<float>& to) {
    // Gives exactly a at 0 and b at 1, and carries on in a straight line outside that range, which
    // the margins around the image rely on.
    const auto blend = [](float a, float b, float t) { return (1.0f - t) * a + t * b; };
    // Image rows count downwards and the volume's y upwards, so the lower bound comes from to.y.
    // For bounds of -1 to 1 both ways, the part from (0, 0) to (0.5, 0.5) gets low (-1, 0) and
    // high (0, 1), hence a shift of (1, -1).
    const vec2<float> low(blend(full.left, full.right, from.x), blend(full.top, full.bottom, to.y));
    const vec2<float> high(blend(full.left, full.right, to.x), blend(full.top, full.bottom, from.y));
    const vec2<float> shift = -(low + high) / (high - low);

    // M34 carries z into w. Where it is 0 there is no perspective division, so the shift is a
    // plain translation in the fourth row; otherwise it goes into the third row, where the
    // division by w cancels the z it was multiplied by.
    const bool isOrthographic = projection.M34 == 0.0f;
    const vec2<float> scale = (isOrthographic ? 2.0f : 2.0f * full.nearDistance) / (high - low);
    projection.M11 = scale.x;
    projection.M22 = scale.y;
    if (isOrthographic) {
        projection.M41 = shift.x;
        projection.M42 = shift.y;
    } else {
        // The shift is multiplied by z, which a right-handed camera counts backwards.
        projection.M31 = shift.x * Sign(projection.M34);
        projection.M32 = shift.y * Sign(projection.M34);
    }
}

} // namespace

TileContext::TileContext() = default;
TileContext::TileContext(const TileContext& other) = default;
TileContext::TileContext(TileContext&& other) noexcept = default;
TileContext& TileContext::operator=(const TileContext& other) = default;
TileContext& TileContext::operator=(TileContext&& other) noexcept = default;
TileContext::~TileContext() = default;

vec2<int> TileIterator::RecommendedTileSize(const AVirtualDevice& device) {
    constexpr int kPreferredSide = 2048;
    const vec2<int> size =
        Componentwise(vec2<int>(kPreferredSide), LargestTexture(device), [](int side, int limit) {
            // Halving keeps the side a power of two: a limit of 1500 takes 2048 to 1024. The lower
            // bound of 1 ends the loop even if the device reports a limit of 0.
            while (side > Max(limit, 1)) {
                side /= 2;
            }
            return side;
        });
    // Under memory pressure half the side means a quarter of the pixels for each target.
    return ObjModel::mMemoryMonitor->DeviceMemoryPressure() > ObjModel::mLowMemoryThreshold ? size / 2 : size;
}

TileIterator::TileIterator(AVirtualDevice& device) : mDevice(&device) {}

TileIterator::~TileIterator() {
    ReleaseTargets();
}

// Must run before any tile is shown. The iterator works on a camera object of its own, because
// ShowTile rewrites the projection for each tile, and that camera is given a projection matrix if
// it came without one.
void TileIterator::PrepareViewVolume(const ARenderCamera& camera) {
    const AutoPtr<ARenderCamera> copy = new ARenderCamera;
    copy->CopyView(camera);
    copy->CloneAttachments(camera);
    // Tiles are cut from the single-precision projection, and a draw would prefer a double one to it.
    const AutoPtr<SharedMatrix> projection =
        copy->ProjectionMatrix() ? copy->ProjectionMatrix() : new SharedMatrix;
    copy->ProjectionMatrix(projection);
    // Taken once, while the projection still covers the whole image. Each tile is cut from these
    // bounds and not from the tile before it, so tiles may be asked for in any order.
    mBounds = projection->ComputeProjectionBounds();
    mCamera = copy;
}

// Needs mImage to be filled in. It ends with all the targets asked for or with none.
bool TileIterator::AcquireTargets(const vec2<int>& size, bool withDepth) {
    const auto acquire = [&](EFormat format, const wchar_t* warning) {
        // Both targets get the same sample count and quality, since a depth buffer has to match
        // the colour target it is bound with.
        ATarget* target = AcquireTarget(mDevice, size.x, size.y, format, mImage.samples, mImage.quality, 1,
                                        false, EAccessFlags::Read);
        if (!target) {
            ObjModel::Warning(warning);
        }
        return target;
    };
    mColorTarget = acquire(mImage.format, L"fail to acquire back buffer");
    if (mColorTarget && withDepth) {
        mDepthTarget = acquire(EFORMAT_D24S8, L"fail to acquire depthstencil buffer");
        if (!mDepthTarget) {
            // Also drops the colour target just acquired, which makes the answer below false.
            ReleaseTargets();
        }
    }
    return mColorTarget != nullptr;
}

void TileIterator::ReleaseTargets() {
    // The context holds on to the same targets, so it lets go of them before they return to the
    // cache.
    ClearContext();
    for (AutoPtr<ATarget>* target : {&mColorTarget, &mDepthTarget}) {
        // A target that already counts as free is not handed back a second time.
        if (*target && !(*target)->IsFree()) {
            (*target)->ReleaseToCache();
        }
        target->Reset();
    }
}

// `shown` is the rectangle that is rendered, margin included; `first` and `end` bound the image
// pixels the tile contributes, with `end` itself excluded.
const TileContext& TileIterator::ShowTile(const Tile& shown, const vec2<int>& first, const vec2<int>& end) {
    const vec2<int> corner(shown.x, shown.y), size(shown.width, shown.height);
    const vec2<float> fullSize(mImage.size);
    // The fractions may leave the range 0 to 1: a corner at -16 in an image 1000 wide gives
    // -0.016, and the margin then shows what lies just outside the image.
    ProjectPart(*mCamera->ProjectionMatrix(), mBounds, vec2<float>(corner) / fullSize,
                vec2<float>(corner + size) / fullSize);

    mContext.camera = mCamera;
    mContext.colorTarget = mColorTarget;
    mContext.depthTarget = mDepthTarget;
    mContext.x0 = first.x;
    mContext.y0 = first.y;
    mContext.x1 = end.x;
    mContext.y1 = end.y;
    return mContext;
}

const TileContext& TileIterator::ClearContext() {
    return mContext = TileContext();
}

UniformTileIterator::UniformTileIterator(AVirtualDevice& device) : TileIterator(device) {}

bool UniformTileIterator::Initialize(const ARenderCamera& camera, const vec2<int>& fullSize, EFormat format,
                                     EMultiSampleType samples, int quality, unsigned margin,
                                     const vec2<int>& tileSize, bool withDepth) {
    PrepareViewVolume(camera);
    ReleaseTargets();
    // Emptied before the checks, so after a failed start GetTile refuses every row and column.
    mGrid = {};
    mCurrentIndex = 0;
    // Refuses a tile wider or higher than the device's textures, and one whose margins would leave
    // no pixels between them. Doubling the margin in 64 bits keeps a huge one from wrapping round
    // to a small number.
    if (Min(tileSize, MaxTileSize()) != tileSize || Min(tileSize.x, tileSize.y) <= 2 * std::int64_t{margin} ||
        Min(fullSize.x, fullSize.y) <= 0) {
        return false;
    }

    mImage = {fullSize, format, samples, quality};
    mTileSize = tileSize;
    mMargin = margin;
    if (!AcquireTargets(tileSize, withDepth)) {
        return false;
    }
    // Rounds up. A tile of 2048 with a margin of 24 contributes 2000 pixels, so a width of 4000
    // takes 3999 / 2000 + 1 = 2 columns and a width of 4001 takes 3.
    mGrid = (fullSize - 1) / (tileSize - 2 * static_cast<int>(margin)) + 1;
    return true;
}

bool UniformTileIterator::Initialize(const ARenderCamera& camera, const vec2<int>& fullSize, EFormat format,
                                     EMultiSampleType samples, int quality, unsigned margin) {
    return Initialize(camera, fullSize, format, samples, quality, margin, RecommendedTileSize(*mDevice),
                      true);
}

const TileContext& UniformTileIterator::Next() {
    if (Done()) {
        return ClearContext();
    }
    const int index = mCurrentIndex++;
    // Goes row by row: with 3 columns, index 5 is row 1, column 2.
    return GetTile(index / mGrid.x, index % mGrid.x);
}

const TileContext& UniformTileIterator::GetTile(int row, int column) {
    if (row < 0 || row >= mGrid.y || column < 0 || column >= mGrid.x) {
        return ClearContext();
    }
    // Signed, because the tiles of the first row and column begin at minus the margin.
    const int margin = static_cast<int>(mMargin);
    const vec2<int> inner = mTileSize - 2 * margin;
    const vec2<int> first = vec2<int>(column, row) * inner;
    // Every tile is rendered at full size to fit the one pair of targets; only the contributed
    // part is cut at the image's edge. With 2000 inner pixels and a width of 4001, the third
    // column contributes 4000 to 4001.
    return ShowTile({first.x - margin, first.y - margin, mTileSize.x, mTileSize.y}, first,
                    Min(first + inner, mImage.size));
}

void UniformTileIterator::GetTileNumber(int& rows, int& columns) const {
    rows = mGrid.y;
    columns = mGrid.x;
}

vec2<int> UniformTileIterator::MaxTileSize() const {
    return LargestTexture(*mDevice);
}

NonUniformTileIterator::NonUniformTileIterator(AVirtualDevice& device) : TileIterator(device) {}

// Acquires no targets, since their size depends on the tile; GetTileContext does that.
void NonUniformTileIterator::Initialize(const ARenderCamera& camera, const vec2<int>& fullSize,
                                        EFormat format, EMultiSampleType samples, int quality,
                                        AFragment* effect, void* userData) {
    PrepareViewVolume(camera);
    ReleaseTargets();
    mImage = {fullSize, format, samples, quality};
    TileMargin(effect, userData);
}

// Clips the tile to the image first and then adds the margin on both sides: x -10 and width 100
// with a margin of 4 become 0 to 90, then x -4 and width 98.
void NonUniformTileIterator::TileToTarget(const Tile& tile, TargetTile& target) const {
    const vec2<int> first = Max(vec2<int>(tile.x, tile.y), vec2<int>(0));
    const vec2<int> end = Min(vec2<int>(tile.x + tile.width, tile.y + tile.height), mImage.size);
    const vec2<int> size = end - first + 2 * mMargin;
    target = {{first.x - mMargin.x, first.y - mMargin.y, size.x, size.y}, mMargin};
}

const TileContext& NonUniformTileIterator::GetTileContext(const Tile& tile) {
    // The targets of the previous tile go back to the cache here, so its result must have been
    // used by now.
    ReleaseTargets();
    const vec2<int>& full = mImage.size;
    if (Min(full.x, full.y) <= 0 || tile.x > full.x || tile.y > full.y || tile.width > full.x ||
        tile.height > full.y || tile.x + tile.width < 0 || tile.y + tile.height < 0) {
        return ClearContext();
    }

    TargetTile target;
    TileToTarget(tile, target);
    const vec2<int> corner(target.x, target.y), size(target.width, target.height);
    if (!AcquireTargets(size, true)) {
        return ClearContext();
    }
    // Takes the margin off again, which leaves the clipped tile as the contributed part: -4 + 4 =
    // 0 up to -4 + 98 - 4 = 90 in the example of TileToTarget.
    return ShowTile(target, corner + target.margin, corner + size - target.margin);
}

// There is no order of its own to follow, as the caller picks the tiles through GetTileContext;
// this only ends the work on the last one.
const TileContext& NonUniformTileIterator::Next() {
    ReleaseTargets();
    return ClearContext();
}

} // namespace Vyr::Devices

#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/math/DevMatrix.h"
#include "vyr/objects/math/Vector.h"
#include "vyr/system/Types.h"

namespace Vyr::Devices {

class AFragment;
class ARenderCamera;
class ATarget;
class AVirtualDevice;

/// A rectangle of the full image, in pixels from its top left.
struct Tile {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

/// What it takes to draw one tile. A cleared context has no camera and no targets.
///
/// The tile's pixel (x0, y0) lies in the targets at the iterator's margin from their top left corner.
struct VYR_DEVICES_API TileContext {
    TileContext();
    TileContext(const TileContext& other);
    TileContext(TileContext&& other) noexcept;
    TileContext& operator=(const TileContext& other);
    TileContext& operator=(TileContext&& other) noexcept;
    ~TileContext();

    AutoPtr<ARenderCamera> camera; ///< Shows the tile and its margins.
    AutoPtr<ATarget> colorTarget;
    AutoPtr<ATarget> depthTarget;
    int x0 = 0;
    int y0 = 0;
    int x1 = 0; ///< Exclusive, as is `y1`.
    int y1 = 0;
};

/// Renders an image that is too large for a device, tile by tile. A context, and the projection of its
/// camera, are valid until the iterator hands out the next.
class VYR_DEVICES_API TileIterator {
public:
    /// 2048 a side, or less for a device that cannot hold that, and half as much when its memory is short.
    static vec2<int> RecommendedTileSize(const AVirtualDevice& device);

    TileIterator(const TileIterator&) = delete;
    TileIterator& operator=(const TileIterator&) = delete;
    virtual ~TileIterator();

    virtual const TileContext& Next() = 0;
    virtual bool Done() const = 0;

protected:
    /// The image that is being tiled.
    struct Image {
        vec2<int> size;
        EFormat format = EFORMAT_UNKNOWN;
        EMultiSampleType samples = EMultiSampleType::SampleNone;
        int quality = 0;
    };

    explicit TileIterator(AVirtualDevice& device);

    /// Makes the tile camera, a copy of `camera`.
    void PrepareViewVolume(const ARenderCamera& camera);
    /// Warns and answers false, holding neither target, when one cannot be had.
    bool AcquireTargets(const vec2<int>& size, bool withDepth);
    void ReleaseTargets();
    /// Aims the tile camera at `shown`, and answers a context for the tile inside it.
    const TileContext& ShowTile(const Tile& shown, const vec2<int>& first, const vec2<int>& end);
    const TileContext& ClearContext();

    AutoPtr<AVirtualDevice> mDevice;
    Image mImage;

private:
    AutoPtr<ARenderCamera> mCamera;
    Objects::SProjectionBounds mBounds;
    AutoPtr<ATarget> mColorTarget;
    AutoPtr<ATarget> mDepthTarget;
    TileContext mContext;
};

/// Walks a regular grid of tiles, row by row from the top left. All tiles share one pair of targets, which
/// go back to the target cache with the iterator.
class VYR_DEVICES_API UniformTileIterator : public TileIterator {
public:
    explicit UniformTileIterator(AVirtualDevice& device);

    /// `tileSize` is that of the targets, and includes `margin` pixels of overlap on every side. False when
    /// it is too large for the device or leaves nothing inside the margins, and when there are no targets.
    bool Initialize(const ARenderCamera& camera, const vec2<int>& fullSize, EFormat format,
                    EMultiSampleType samples, int quality, unsigned margin, const vec2<int>& tileSize,
                    bool withDepth);
    /// With tiles of the recommended size and a depth-stencil target.
    bool Initialize(const ARenderCamera& camera, const vec2<int>& fullSize, EFormat format,
                    EMultiSampleType samples, int quality, unsigned margin);

    /// A cleared context once `Done`.
    const TileContext& Next() override;
    bool Done() const override { return mCurrentIndex >= mGrid.x * mGrid.y; }
    /// A cleared context outside the grid.
    const TileContext& GetTile(int row, int column);

    void GetTileNumber(int& rows, int& columns) const;
    /// The index of the tile that `Next` will hand out.
    int GetCurrentIndex() const { return mCurrentIndex; }
    vec2<int> TileSize() const { return mTileSize; }
    vec2<int> MaxTileSize() const;
    unsigned TileMargin() const { return mMargin; }

private:
    vec2<int> mTileSize;
    vec2<int> mGrid; ///< Columns and rows.
    int mCurrentIndex = 0;
    unsigned mMargin = 0;
};

/// Hands out the tiles that the caller names, each with targets of its own size. Those go back to the target
/// cache when the next tile is asked for.
class VYR_DEVICES_API NonUniformTileIterator : public TileIterator {
public:
    explicit NonUniformTileIterator(AVirtualDevice& device);

    /// The margin is what the output "TileMargin" of the graph `effect` gives when it is interpreted with
    /// `userData`; there is none without such a graph.
    void Initialize(const ARenderCamera& camera, const vec2<int>& fullSize, EFormat format,
                    EMultiSampleType samples, int quality, AFragment* effect = nullptr,
                    void* userData = nullptr);

    /// The context of the part of the tile that lies in the image. It is cleared for a tile that misses the
    /// image or is larger than it, and when there are no targets.
    const TileContext& GetTileContext(const Tile& tile);
    vec2<int> TileMargin() const { return mMargin; }

    /// There is no sequence: the context is cleared, and the iterator always done.
    const TileContext& Next() override;
    bool Done() const override { return true; }

private:
    /// The pixels that a tile's targets cover, margins included.
    struct TargetTile : Tile {
        vec2<int> margin;
    };

    void TileToTarget(const Tile& tile, TargetTile& target) const;
    void TileMargin(AFragment* effect, void* userData);

    vec2<int> mMargin;
};

} // namespace Vyr::Devices

#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/Attachable.h"
#include "vyr/objects/List.h"

namespace Vyr::Devices {

class AAtlas;
class IBaseRaster;

using BitmapList = _ArrayList<IBaseRaster*, NoLifetime>;

/// A named collection of rasters that belong together, optionally laid out by an atlas.
///
/// The set holds no reference on its rasters: they are on loan from caches, and go back when it is cleared.
class VYR_DEVICES_API ABitmapSet : public ARefCounted,
                                   public AUniqueName,
                                   public IEnumerable,
                                   public IClone,
                                   public AAttachable,
                                   public NetObjectCountImpl<ABitmapSet> {
public:
    VYR_COUNTED(ABitmapSet)

    ~ABitmapSet() override;

    virtual void Atlas(AAtlas* atlas);
    virtual AAtlas* Atlas() const;

    virtual int BitmapCount() const;
    /// The index must lie below `BitmapCount`, here and in `SetBitmap`.
    virtual IBaseRaster* GetBitmap(int index) const;
    virtual IBaseRaster* operator[](int index) const;
    /// The raster that is replaced does not go back to its cache.
    virtual void SetBitmap(int index, IBaseRaster* raster);
    /// The number of rasters added: 1, or 0 when the list cannot grow.
    virtual int AddBitmap(IBaseRaster* raster);
    virtual bool RemoveBitmap(IBaseRaster* raster);
    virtual bool RemoveBitmapAt(int index);
    /// Hands every raster back to its cache, the last one first.
    virtual void ClearBitmaps();

protected:
    ABitmapSet();
    explicit ABitmapSet(IBaseRaster* raster);
    /// Copies the name and the raster pointers and shares the atlas. The copy holds the same loans as its
    /// source, and each hands them back when it is cleared or destroyed: a subclass that copies a set empties
    /// one of the two lists (`RemoveBitmapAt`) before both go.
    ABitmapSet(const ABitmapSet& other);
    ABitmapSet& operator=(const ABitmapSet& other);

private:
    BitmapList mBitmaps;
    AutoPtr<AAtlas> mAtlas;
};

} // namespace Vyr::Devices

/*
 * Keeps a list of rasters and a pointer to an atlas, and hands the rasters back through
 * ReleaseToCache when the list is cleared or the set destroyed.
 */
#include "vyr/textures/BitmapSet.h"

#include "vyr/textures/Atlas.h"
#include "vyr/textures/Raster.h"

namespace Vyr::Devices {

ABitmapSet::ABitmapSet() = default;

ABitmapSet::ABitmapSet(IBaseRaster* raster) {
    mBitmaps.Add(raster);
}

ABitmapSet::ABitmapSet(const ABitmapSet& other) = default;
ABitmapSet& ABitmapSet::operator=(const ABitmapSet& other) = default;

ABitmapSet::~ABitmapSet() {
    // The qualified name makes plain that this class's own version runs, as overrides are out of
    // reach in a destructor.
    ABitmapSet::ClearBitmaps();
}

void ABitmapSet::Atlas(AAtlas* atlas) {
    mAtlas = atlas;
}

AAtlas* ABitmapSet::Atlas() const {
    return mAtlas;
}

int ABitmapSet::BitmapCount() const {
    return mBitmaps.Count();
}

IBaseRaster* ABitmapSet::GetBitmap(int index) const {
    return mBitmaps[index];
}

IBaseRaster* ABitmapSet::operator[](int index) const {
    return GetBitmap(index);
}

void ABitmapSet::SetBitmap(int index, IBaseRaster* raster) {
    mBitmaps[index] = raster;
}

int ABitmapSet::AddBitmap(IBaseRaster* raster) {
    // The result is 1 or 0 for success or failure, not the index of the new entry.
    return mBitmaps.Add(raster) ? 1 : 0;
}

bool ABitmapSet::RemoveBitmap(IBaseRaster* raster) {
    return mBitmaps.Remove(raster);
}

bool ABitmapSet::RemoveBitmapAt(int index) {
    // Checks the range itself, whereas GetBitmap and SetBitmap pass the index straight on.
    return index >= 0 && index < mBitmaps.Count() && mBitmaps.RemoveAt(index);
}

void ABitmapSet::ClearBitmaps() {
    for (int i = mBitmaps.Count() - 1; i >= 0; --i) {
        // SetBitmap can store null, so entries are tested. Rasters are released before the list is
        // cleared, since afterwards they could not be reached.
        if (mBitmaps[i]) {
            mBitmaps[i]->ReleaseToCache();
        }
    }
    mBitmaps.Clear();
}

} // namespace Vyr::Devices

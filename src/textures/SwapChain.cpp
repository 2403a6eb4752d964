/*
 * Supplies the swap chain behavior that does not depend on a back-end: release to the cache,
 * access to the previous surface, and stereo settings. Stereo queries read the creation
 * parameters, which may be null.
 */
#include "vyr/textures/SwapChain.h"

#include "vyr/objects/ObjModel.h"
#include "vyr/system/CreationParameters.h"
#include "vyr/system/caches/ResourceCache.h"

namespace Vyr::Devices {

ASwapChain::ASwapChain(AVirtualDevice* device) : ATarget(device) {}

void ASwapChain::ReleaseToCache() {
    // A swap chain that cannot be reused must not wait in the cache for a new user, so it is
    // removed if the cache holds it.
    if (CanBeReused()) {
        ATarget::ReleaseToCache();
    } else if (AResourceCache* cache = Owner(); cache && cache->Contains(this)) {
        cache->Remove(this);
    }
}

IMappableRaster* ASwapChain::PreviousPresentSurface(int index) {
    return PresentSurface(index);
}

bool ASwapChain::IsStereo() const {
    const ACreationParameters* parameters = CreationParameters();
    return parameters && parameters->StereoEnabled();
}

bool ASwapChain::StereoActiveBuffer(EStereoActiveEye eye) {
    const ACreationParameters* parameters = CreationParameters();
    if (!parameters ||
        (eye != EStereoActiveEye::Both && !parameters->StereoEnabled() && !parameters->VREnabled())) {
        ObjModel::Warning(L"This is a non-stereo swap chain, must be set to left or right eye!");
        return false;
    }
    mStereoActiveBuffer = eye;
    return true;
}

} // namespace Vyr::Devices

#pragma once

// How an advanced material instance holds the host's asset that it is given.

#include "vyr/materials/AssetInstance.h"

namespace Vyr::Devices {

/// Makes `held` hold `asset`: a reference is taken on the new asset and dropped from the old one. Either may
/// be null; the same asset changes nothing.
inline void HoldAsset(halvex::platform::assets::IAssetInstance*& held,
                      halvex::platform::assets::IAssetInstance* asset) {
    if (asset == held) {
        return;
    }
    if (asset) {
        asset->AddRef();
    }
    if (held) {
        held->Release();
    }
    held = asset;
}

} // namespace Vyr::Devices

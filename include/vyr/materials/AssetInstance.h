#pragma once

// The host's material asset, which an uber material instance keeps alive while it holds it.

namespace halvex::platform::assets {

class IAssetInstance {
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;

protected:
    ~IAssetInstance() = default;
};

} // namespace halvex::platform::assets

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

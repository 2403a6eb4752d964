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

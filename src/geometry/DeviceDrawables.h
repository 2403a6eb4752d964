#pragma once

#include "vyr/effects/EffectInstance.h"
#include "vyr/geometry/SimpleMesh.h"

namespace Vyr::Devices {

/// What a device keeps for the draw manager's screen quads, bitmaps and boxes. Each is made on first use.
struct DeviceDrawables {
    AutoPtr<SimpleMesh> mScreenQuad;
    AutoPtr<SimpleMesh> mScreenQuadUV;   ///< v runs downwards.
    AutoPtr<SimpleMesh> mScreenQuadUVUp; ///< v runs upwards.
    _Box2 mScreenQuadBox;                ///< The range of their texture coordinates.
    AutoPtr<SimpleMesh> mBitmapQuad;
    AutoPtr<SimpleMesh> mBitmapQuadTopDown;
    AutoPtr<SimpleMesh> mWireFrameBox;
    AutoPtr<SimpleMesh> mFilledBox;

    // The effect instance cache lists these by name, but holds no references.
    AutoPtr<EffectInstance> mBitmapInstance;
    AutoPtr<EffectInstance> mBoxInstance;
};

} // namespace Vyr::Devices

#pragma once

#include "vyr/objects/Flags.h"

#include <cstdint>

namespace Vyr::Devices {

enum class EFillMode : std::int32_t { Point = 1, WireFrame = 2, Solid = 3 };

/// The faces that are discarded.
enum class ECull : std::int32_t { None = 1, Front = 2, Back = 3 };

/// The factor by which a source or destination colour enters a blend.
enum class EBlend : std::int32_t {
    Zero = 1,
    One = 2,
    SourceColor = 3,
    InvSourceColor = 4,
    SourceAlpha = 5,
    InvSourceAlpha = 6,
    DestinationAlpha = 7,
    InvDestinationAlpha = 8,
    DestinationColor = 9,
    InvDestinationColor = 10,
    SourceAlphaSat = 11,
    BothSourceAlpha = 12,
    BothInvSourceAlpha = 13,
    BlendFactor = 14,
    InvBlendFactor = 15,
};

enum class EBlendOperation : std::int32_t { Add = 1, Subtract = 2, ReverseSubtract = 3, Min = 4, Max = 5 };

/// The comparison of a depth, stencil or alpha test.
enum class ECompare : std::int32_t {
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8,
};

enum class EStencilOperation : std::int32_t {
    Keep = 1,
    ZeroStencil = 2,
    Replace = 3,
    IncrementSaturation = 4,
    DecrementSaturation = 5,
    Invert = 6,
    Increment = 7,
    Decrement = 8,
};

/// The channels that reach a render target.
enum class EColorWriteEnable : std::int32_t {
    None = 0,
    Red = 1,
    Green = 2,
    Blue = 4,
    Alpha = 8,
    RedGreenBlue = 7,
    RedGreenBlueAlpha = 15,
};
VYR_FLAGS(EColorWriteEnable)

enum class EDeviceStateType : std::int32_t {
    Rasterizer = 1,
    DepthStencil = 2,
    Blend = 4,
    Combined = 7,
    Sampler = 256,
};

/// What the stencil test does for the faces of one orientation.
struct _SStencilOperation {
    EStencilOperation StencilFailOp = EStencilOperation::Keep;
    EStencilOperation StencilDepthFailOp = EStencilOperation::Keep;
    EStencilOperation StencilPassOp = EStencilOperation::Keep;
    ECompare StencilFunction = ECompare::Always;

    bool operator==(const _SStencilOperation&) const = default;
};

} // namespace Vyr::Devices

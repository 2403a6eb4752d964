#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/states/StateTypes.h"
#include "vyr/system/Types.h"

namespace Vyr::Devices {

/// The field that a state change sets. Each enumerator is spelt as its keyword.
enum class StateChangeType {
    Unknown = 0,
    FillMode,
    CullMode,
    ColorInterpolationEnable,
    DepthBias,
    DepthBiasBits,
    DepthBiasClamp,
    SlopeScaledDepthBias,
    DepthClipEnable,
    ScissorEnable,
    MultisampleEnable,
    AntialiasedLineEnable,
    PointSize,
    BlendFactor,
    AlphaToCoverageEnable,
    IndependentBlendEnable,
    SetBlendEnable,
    SetWriteMask,
    SourceBlend,
    DestinationBlend,
    BlendOperation,
    AlphaSourceBlend,
    AlphaDestinationBlend,
    AlphaBlendOperation,
    MultiSampleMask,
    DepthEnable,
    DepthWriteEnable,
    DepthFunction,
    StencilEnable,
    StencilReadMask,
    StencilWriteMask,
    ReferenceStencil,
    StencilFrontFace,
    StencilBackFace,
    AlphaTestEnabled,
    AlphaTestFunction,
    AlphaTestReference,
};

/// Reads the keywords in which material and style descriptions name state changes and their arguments.
///
/// Keywords are case-sensitive. An unknown one gives the value named at each function, and an enumeration's
/// "..._FORCE_DWORD" keyword gives `FORCE_DWORD`.
class VYR_DEVICES_API StateChangeConverter {
public:
    static constexpr int FORCE_DWORD = 0x7FFFFFFF;

    /// Unknown: solid. Point filling has no keyword.
    static EFillMode StringToFillMode(const UString* keyword);
    /// Unknown: no culling.
    static ECull StringToCullMode(const UString* keyword);
    /// Unknown: one sample.
    static EMultiSampleType StringToMultiSampleType(const UString* keyword);
    /// Unknown: no channel.
    static EColorWriteEnable StringToColorWriteEnable(const UString* keyword);
    /// Unknown: zero.
    static EBlend StringToBlend(const UString* keyword);
    /// Unknown: add.
    static EBlendOperation StringToBlendOperation(const UString* keyword);
    /// Unknown: never.
    static ECompare StringToCompare(const UString* keyword);
    /// Unknown: keep.
    static EStencilOperation StringToStencilOperation(const UString* keyword);
    static StateChangeType StringToStateChangeOp(const UString* keyword);
};

} // namespace Vyr::Devices

/*
 * Defines the field setters of StateSetter from two lists, one for fields of a whole state and one
 * for fields of a single render target. A setter asks for the writable pending state of its kind
 * and, if it gets one, passes the value on to the method of the same name there, marked as an
 * override. It gets null when there is no device or when CommitIfValid has found that kind still
 * valid; the call then does nothing. The macros are undefined at the end, so the lists serve this
 * purpose alone.
 */
#include "vyr/states/StateSetter.h"

namespace Vyr::Devices {
namespace {

// What a setter changes is marked, so that an effect instance's overrides do not replace it.
constexpr bool kMarkAsOverride = true;

} // namespace

// clang-format off

/// Kind of state, field, type of its value. Each setter makes the pending state of its kind private and
/// changes the one field there.
#define VYR_SETTER_FIELDS(FIELD)                                             \
    FIELD(Rast,         FillMode,                 EFillMode)                 \
    FIELD(Rast,         CullMode,                 ECull)                     \
    FIELD(Rast,         ColorInterpolationEnable, bool)                      \
    FIELD(Rast,         DepthBias,                float)                     \
    FIELD(Rast,         DepthBiasBits,            int)                       \
    FIELD(Rast,         DepthBiasClamp,           float)                     \
    FIELD(Rast,         SlopeScaledDepthBias,     float)                     \
    FIELD(Rast,         DepthClipEnable,          bool)                      \
    FIELD(Rast,         ScissorEnable,            bool)                      \
    FIELD(Rast,         MultisampleEnable,        bool)                      \
    FIELD(Rast,         AntialiasedLineEnable,    bool)                      \
    FIELD(Rast,         PointSize,                float)                     \
    FIELD(DepthStencil, DepthEnable,              bool)                      \
    FIELD(DepthStencil, DepthWriteEnable,         bool)                      \
    FIELD(DepthStencil, DepthFunction,            ECompare)                  \
    FIELD(DepthStencil, StencilEnable,            bool)                      \
    FIELD(DepthStencil, StencilReadMask,          std::uint8_t)              \
    FIELD(DepthStencil, StencilWriteMask,         std::uint8_t)              \
    FIELD(DepthStencil, ReferenceStencil,         int)                       \
    FIELD(DepthStencil, StencilFrontFaceOp,       const _SStencilOperation*) \
    FIELD(DepthStencil, StencilBackFaceOp,        const _SStencilOperation*) \
    FIELD(Blend,        IndependentBlendEnable,   bool)                      \
    FIELD(Blend,        AlphaToCoverageEnable,    bool)                      \
    FIELD(Blend,        BlendFactor,              const vec4<float>&)        \
    FIELD(Blend,        MultiSampleMask,          std::uint32_t)

/// Field of each render target's record in a blend state, type of its value.
#define VYR_SETTER_TARGET_FIELDS(FIELD)             \
    FIELD(SetBlendEnable,        bool)              \
    FIELD(SourceBlend,           EBlend)            \
    FIELD(DestinationBlend,      EBlend)            \
    FIELD(BlendOperation,        EBlendOperation)   \
    FIELD(AlphaSourceBlend,      EBlend)            \
    FIELD(AlphaDestinationBlend, EBlend)            \
    FIELD(AlphaBlendOperation,   EBlendOperation)   \
    FIELD(SetWriteMask,          EColorWriteEnable)

// clang-format on

#define VYR_DEFINE_SETTER(Kind, Field, Type)                     \
    void StateSetter::Field(Type value) {                        \
        if (auto* state = AllocOrClone##Kind##StateIfNeeded()) { \
            state->Field(value, kMarkAsOverride);                \
        }                                                        \
    }
// Needs no Kind, since render targets belong to the blend state alone. The index is handed on as
// it came, so its range is a matter between the caller and ABlendState.
#define VYR_DEFINE_TARGET_SETTER(Field, Type)                        \
    void StateSetter::Field(int target, Type value) {                \
        if (ABlendState* state = AllocOrCloneBlendStateIfNeeded()) { \
            state->Field(target, value, kMarkAsOverride);            \
        }                                                            \
    }

// The line FIELD(Rast, FillMode, EFillMode) becomes StateSetter::FillMode(EFillMode value), which
// calls AllocOrCloneRastStateIfNeeded() and then state->FillMode(value, true). The first column is
// pasted into that function name, so it has to be Rast, DepthStencil or Blend, and the second must
// name a method in both classes. To add a setter, add a row and declare the method in the class.
VYR_SETTER_FIELDS(VYR_DEFINE_SETTER)
VYR_SETTER_TARGET_FIELDS(VYR_DEFINE_TARGET_SETTER)

#undef VYR_DEFINE_TARGET_SETTER
#undef VYR_DEFINE_SETTER
#undef VYR_SETTER_TARGET_FIELDS
#undef VYR_SETTER_FIELDS

} // namespace Vyr::Devices

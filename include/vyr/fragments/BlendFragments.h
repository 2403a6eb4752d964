#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/AutoPtr.h"

namespace Vyr::Devices {
class AFragment;
}

namespace Vyr::Utilities::ShadeFragment {

/// How a material channel is combined with a texture map.
enum class BlendFunctionEnum {
    MultiplyColorWithMap = 0,
    MultiplyFloatWithMapAlpha = 1,
    LerpColorToMap = 2,
    LerpColorToMapAlpha = 3, ///< Interpolates by the map's alpha squared.
    LerpFloatToMap = 4,
    MultiplyFloat4 = 5, ///< Two colours multiplied; no map.
    MultiplyAlphaWithMapAlpha = 6,
    MixMapWithTint = 7, ///< Reached by its prototype's name only.
};

/// Where a channel's own value comes from.
enum class SourceEnum {
    Literal = 0,     ///< A parameter of the copy.
    ExtraColor = 1,  ///< The geometry's extra colour and alpha.
    VertexColor = 2, ///< The vertex colour.
};

/// Builds and registers the blend fragments unless they are registered already. Safe to call from several
/// threads; needs the fragment library built.
VYR_DEVICES_API void InitializeBlendFragments();

/// Marks every input that is not named like a default pixel-stage input not sharable, so that each copy in a
/// graph keeps its own values. The fragment must not be null.
void MarkInputsNotSharable(Devices::AFragment* fragment);

/// A new copy of the blend fragment for the function, adapted to the source, held for the caller. Null, with
/// an error reported, for a function without one; null when the factory cannot make the copy.
VYR_DEVICES_API Objects::AutoPtr<Devices::AFragment> GetBlendFragment(BlendFunctionEnum function,
                                                                      SourceEnum source);

} // namespace Vyr::Utilities::ShadeFragment

#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/List.h"
#include "vyr/system/Types.h"

namespace Vyr::Devices {

enum class EShaderSourceKind : int {
    None = 0,
    Effect = 1, ///< A whole effect, with techniques and passes.
    Stage = 2,  ///< Plain HLSL, of which one entry function is one stage.
};

/// The `Stage` of a record that was made from a plain buffer.
inline constexpr auto ALL_SHADER_STAGES = static_cast<EShaderType>(10);

/// One piece of effect source in memory. The effect cache tells records apart by their names and entry
/// names, never by their text.
struct ShaderSource {
    const char* Text = nullptr; ///< Not owned.
    int Length = 0;
    _ArrayList<const UStringA*, NoLifetime> EntryNames;
    UStringA* Name = nullptr;
    EShaderSourceKind Kind = EShaderSourceKind::None;
    EShaderType Stage = {};
};

/// A record whose `Text` is the name, in UTF-8, of the file that holds the source.
struct ShaderSourceFile : ShaderSource {};

} // namespace Vyr::Devices

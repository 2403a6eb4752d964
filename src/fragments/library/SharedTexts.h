#pragma once

// Shader texts that more than one writer must produce byte for byte. The compilers drop only identical whole
// declarations, so a structure that both a built-in fragment and the generator declare has to come from here.

namespace Vyr::Devices::SharedTexts {

/// The position and clip-distance structure that clipped positions return under HLSL 10 and later. The
/// generator adds it to a clipping stage's structure fragment; the clip-position fragments carry it too.
inline constexpr const char* kPcClipOutName = "PcClipOut";
inline constexpr const char* kPcClipOut =
    "struct PcClipOut { \r\n"
    "    float4 Pc    : SV_Position; \r\n"
    "    float4 Clip0 : SV_ClipDistance0; \r\n"
    "    float4 Clip1 : SV_ClipDistance1; \r\n"
    "}; \r\n";

} // namespace Vyr::Devices::SharedTexts

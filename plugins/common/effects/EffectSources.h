#pragma once

#include "common/effect_text/EffectReader.h"
#include "vyr/effects/ShaderMacros.h"
#include "vyr/effects/ShaderSource.h"

#include <span>
#include <string_view>

// Reads an effect from each form in which a device is handed its source. Files, included ones too, are found
// through the system's file handler.
namespace Vyr::Devices {

using ShaderMacroSpan = std::span<const ShaderMacro>;

EffectText::ReadResult ReadEffectBuffer(std::string_view text, ShaderMacroSpan macros);
EffectText::ReadResult ReadEffectFile(const KString& file, ShaderMacroSpan macros);
/// Either one record of a whole effect, or one record for each stage.
EffectText::ReadResult ReadEffectRecords(std::span<const ShaderSource> records, ShaderMacroSpan macros);
EffectText::ReadResult ReadEffectRecords(std::span<const ShaderSourceFile> records, ShaderMacroSpan macros);

} // namespace Vyr::Devices

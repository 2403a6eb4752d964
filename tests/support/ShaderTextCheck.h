#pragma once

// The checks that every embedded shader text gets. Link `shader_text_check` and give it a table:
//
//     const MacroTable kMacros = {{"TEXTURE", EDialect::All}, {"TEXTURE_INVERT", EDialect::All,
//     {"TEXTURE"}}}; INSTANTIATE_TEST_SUITE_P(Solid, ShaderTextCheck, EachText(kSolidTexts, kMacros),
//     DialectName);

#include "effects/builtin/ShaderTexts.h"
#include "support/Glslang.h"
#include "support/SystemFixture.h"
#include "vyr/objects/Flags.h"

#include <string>
#include <vector>

namespace Vyr::Test {

enum class EDialect { None = 0, D3D9 = 1, D3D10 = 2, D3D11 = 4, D3D12 = 8, GLSL = 16, All = 31 };
VYR_FLAGS(EDialect)

struct MacroUse {
    std::string macro;
    /// The texts that the macro changes; it must leave the others as they are.
    EDialect implementedIn;
    /// Macros to define with it: those that it only refines, or those to try it in company with.
    std::vector<std::string> companions = {};
};

/// A macro may have several rows.
using MacroTable = std::vector<MacroUse>;

struct ShaderTextCase {
    EDialect dialect;
    std::string_view text;
    MacroTable macros;
};

/// Compiles a text without macros and with each row of its table, and checks which rows change it.
///
/// HLSL entry points are those that a technique compiles. In a text without techniques they are the functions
/// named for a stage, as in `VS_Solid` or `SilhouetteVS`.
class ShaderTextCheck : public SystemTest, public testing::WithParamInterface<ShaderTextCase> {};

/// One case for each text that the effect has.
testing::internal::ParamGenerator<ShaderTextCase> EachText(const Devices::ShaderTexts& texts,
                                                           const MacroTable& macros);
std::string DialectName(const testing::TestParamInfo<ShaderTextCase>& info);

/// The tokens of a text after the effect reader's preprocessor, with those macros defined.
Tokens Preprocessed(std::string_view text, const std::vector<std::string>& macros);

} // namespace Vyr::Test

#pragma once

// Compiles the texts of built-in fragments, each inside a minimal stage whose call is made from the
// fragment's declared inputs, so that a signature that drifts from its inputs fails. GLSL goes to the OpenGL
// driver through the device, HLSL to glslang.
//
//     INSTANTIATE_TEST_SUITE_P(Base, FragmentSweep, testing::ValuesIn(SweepCases(BaseFragmentNames())),
//                              SweepCaseName);

#include "support/PictureTest.h"
#include "vyr/fragments/Fragment.h"

#include <string>
#include <vector>

namespace Vyr::Test {

/// A function text of one implementation, and how a stage calls it.
struct FragmentText {
    enum class EStage { Vertex, Pixel, Domain };

    std::string functions; ///< The declarations and the text, in the implementation's language.
    std::string function;  ///< The name of the function to call.
    std::vector<const Devices::InParameter*> arguments; ///< In order; empty for an interpolated value.
    Devices::EParameterType resultType = Devices::EParameterType::Undefined;
    const char* resultStruct = nullptr;
    EStage stage = EStage::Pixel;
    bool takesInterpolatedValue = false; ///< Calls with one value of the result's type.
    bool direct3D9 = false;              ///< HLSL 9: a sampler is typed by its texture's kind.
};

/// The texts of one implementation that have code: the alternate source and the source.
std::vector<FragmentText> TextsOf(const Devices::ShadeFragment& fragment,
                                  const Devices::SourceImplementation& form);

/// The spelling of a parameter type; empty for a type that no text takes.
std::string TypeName(Devices::EParameterType type, const char* structName, bool hlsl);

/// A float4 (vec4) made of the value of `expression`.
std::string AsFloat4(const std::string& expression, Devices::EParameterType type, const char* structName,
                     bool hlsl);

/// The call of the function on these argument expressions, one for each argument in order.
std::string CallOf(const FragmentText& text, const std::vector<std::string>& arguments);

/// Compiles an HLSL text's entry point with glslang and checks the result with spirv-val. Keeps the file of
/// a text that fails.
testing::AssertionResult GlslangCompiles(const std::string& text, const std::string& entry, const char* stage,
                                         bool isDirect3D9);

/// A fragment to sweep. A reason in `hlslNotCompiled` leaves its HLSL texts out, for a fragment that is known
/// to carry no HLSL. `registration`, when given, registers the fragment in each test's new system, for one
/// that the system does not build at start-up.
struct SweepCase {
    std::string fragment;
    std::string hlslNotCompiled = {};
    void (*registration)() = nullptr;
};

/// One case per name; `exceptions` gives the reasons for those whose HLSL is left out.
std::vector<SweepCase> SweepCases(const std::vector<std::string>& names,
                                  const std::vector<SweepCase>& exceptions = {});
/// One case per name, each registering its fragments by `registration`.
std::vector<SweepCase> SweepCases(const std::vector<std::string>& names, void (*registration)());

/// Every form of a registered fragment compiles: GLSL 3.0 on the device (the OpenGL one), HLSL 10.0 and 9.0
/// with glslang, and HLSL 11.0 where its texts differ from HLSL 10.0's. GLSL 2.0, which no device selects, is
/// not compiled: the driver's core profile does not take it.
class FragmentSweep : public PictureTest, public testing::WithParamInterface<SweepCase> {};

std::string SweepCaseName(const testing::TestParamInfo<SweepCase>& info);

} // namespace Vyr::Test

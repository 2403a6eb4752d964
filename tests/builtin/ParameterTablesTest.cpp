// Each built-in effect's table of parameters against what its shader texts declare, in every dialect.

#include "shaders/DepthMapTexts.h"
#include "shaders/GoochTexts.h"
#include "shaders/GradientTexts.h"
#include "shaders/HatchTexts.h"
#include "shaders/LineTexts.h"
#include "shaders/MipmapGenerationTexts.h"
#include "shaders/PatternedLineSegmentTexts.h"
#include "shaders/PatternedPolylineTexts.h"
#include "shaders/SilhouetteTexts.h"
#include "shaders/SolidLineSegmentTexts.h"
#include "shaders/SolidPolylineTexts.h"
#include "shaders/SolidTexts.h"
#include "shaders/SymbolSetTexts.h"
#include "shaders/VoxelizeTexts.h"
#include "shaders/ZebraTexts.h"
#include "support/ShaderTextCheck.h"
#include "vyr/effects/builtin/DepthMapEffect.h"
#include "vyr/effects/builtin/GoochEffect.h"
#include "vyr/effects/builtin/GradientEffect.h"
#include "vyr/effects/builtin/HatchEffect.h"
#include "vyr/effects/builtin/LineEffect.h"
#include "vyr/effects/builtin/MipmapGenerationEffect.h"
#include "vyr/effects/builtin/SilhouetteEffect.h"
#include "vyr/effects/builtin/SolidEffect.h"
#include "vyr/effects/builtin/StyledLineEffects.h"
#include "vyr/effects/builtin/SymbolSetEffect.h"
#include "vyr/effects/builtin/ZebraEffect.h"
#include "vyr/materials/VoxelizeEffect.h"

#include <charconv>
#include <map>
#include <regex>
#include <span>

namespace Vyr::Test {
namespace {

using namespace Devices;

/// A parameter as a text declares it, by semantic.
struct Declaration {
    // Spelled as the text spells it, for example `float3`. The two names that a `TEXTURE_2D`
    // declares get the stand-alone words `texture` and `sampler` instead.
    std::string type;
    std::vector<float> initializer; ///< Empty without one.
};

/// The components of an initializer, `1.0` or `float3(0.0, 0.0, 0.5)`, or of `true` and `false`.
std::vector<float> NumbersIn(std::string text) {
    std::vector<float> numbers;
    // Cuts through the opening parenthesis, because the digit in a constructor's name would
    // otherwise count as a component: `float3(0.0, 0.0, 0.5)` becomes `0.0, 0.0, 0.5)` and gives
    // three numbers, not four.
    if (const std::size_t open = text.find('('); open != std::string::npos) {
        text.erase(0, open + 1);
    }
    // A boolean becomes 1 or 0, so that it can be compared with a row's default, which is kept as
    // floats.
    if (text.find("true") != std::string::npos || text.find("false") != std::string::npos) {
        return {text.find("true") != std::string::npos ? 1.0f : 0.0f};
    }
    // The digits before the point are optional, so `.5` is read as 0.5. What follows a number,
    // such as a comma or a closing parenthesis, just ends the match.
    static const std::regex number(R"([-+]?[0-9]*\.?[0-9]+(e[-+]?[0-9]+)?)");
    for (std::sregex_iterator i(text.begin(), text.end(), number), end; i != end; ++i) {
        const std::string found = i->str();
        float value = 0;
        std::from_chars(found.data(), found.data() + found.size(), value);
        numbers.push_back(value);
    }
    return numbers;
}

/// The declarations of a text with a semantic: `type name : Semantic [= value];`, and the texture and sampler
/// of each `TEXTURE_2D`.
std::map<std::string, Declaration> DeclarationsOf(std::string_view view) {
    const std::string text(view);
    std::map<std::string, Declaration> declarations;
    // Group 1 is the type, group 3 the semantic and group 6 the value after the equals sign.
    // Groups 2, 4 and 5 exist just to make the array size, the register and the initializer
    // optional, so adding a group means renumbering the uses below.
    static const std::regex uniform(
        R"(\b(bool|int|float|float2|float3|float4|float4x4|texture|(?:RW)?Texture2D(?:<\w+>)?|texture2D|sampler2D|)"
        R"(SamplerState)\s+)"
        R"(\w+(\s*\[\s*\w+\s*\])?\s*:\s*(\w+)\s*(:\s*register\s*\(\s*\w+\s*\)\s*)?(=\s*([^;{]+))?;)");
    for (std::sregex_iterator i(text.begin(), text.end(), uniform), end; i != end; ++i) {
        const std::smatch& m = *i;
        // The semantic is the key, not the variable's name, since a row sends its value by
        // semantic. If a text declares one semantic twice, the later declaration replaces the
        // earlier one.
        declarations[m[3].str()] = {m[1].str(), m[6].matched ? NumbersIn(m[6].str()) : std::vector<float>{}};
    }
    // The second argument is the texture's semantic and the sixth the sampler's. The macro calls
    // are still there to be found because the text is searched before any preprocessing.
    static const std::regex texture(R"(TEXTURE_2D\(\s*\w+\s*,\s*(\w+)\s*,\s*\w+\s*,\s*\w+\s*,\s*(\w+)\s*,)");
    for (std::sregex_iterator i(text.begin(), text.end(), texture), end; i != end; ++i) {
        declarations[(*i)[1].str()] = {"texture", {}};
        declarations[(*i)[2].str()] = {"sampler", {}};
    }
    return declarations;
}

/// The shader type that keeps a parameter type.
std::string_view ShaderTypeOf(EParameterType type) {
    switch (type) {
        case EParameterType::Bool: return "bool";
        case EParameterType::Int: return "int";
        case EParameterType::Float: return "float";
        case EParameterType::Float2: return "float2";
        case EParameterType::Float3:
        case EParameterType::Color: return "float3";
        case EParameterType::Float4:
        case EParameterType::ColorAlpha: return "float4";
        case EParameterType::Float4x4:
        case EParameterType::Matrix: return "float4x4";
        // No declaration has an empty type, so a copied or normalized row of a type that is not
        // listed above fails the comparison instead of passing unnoticed.
        default: return "";
    }
}

// Works from the last character of the shader type, so Color, which is kept as `float3`, gives 3.
// `float4x4` has to be tested first, because it ends in 4 as well. Scalars, and the empty name of
// an unlisted type, give 1.
int ComponentCount(EParameterType type) {
    const std::string_view shaderType = ShaderTypeOf(type);
    return shaderType == "float4x4"    ? 16
           : shaderType.ends_with('2') ? 2
           : shaderType.ends_with('3') ? 3
           : shaderType.ends_with('4') ? 4
                                       : 1;
}

// Brings a row's wide semantic into the form of the keys of DeclarationsOf. The pointer must not
// be null, so callers skip the empty slots of a row first.
std::string Narrow(const wchar_t* text) {
    return ToUtf8(std::wstring_view(text));
}

// Pairs one table of parameters with the shader texts that have to agree with it. The rows are a
// view of the effect's own table, not a copy. An empty text means that the effect has none for
// that dialect.
struct EffectTable {
    const char* effect;
    std::span<const ParameterRow> rows;
    ShaderTexts texts;
};

// A table may appear twice with different texts: the segment and the polyline effects of one line
// style share their parameters, and both texts have to declare them. The first member also names
// the test, so it must be unique and made of letters and digits.
const EffectTable kTables[] = {
    {"DepthMap", DepthMapEffect::kParameters, kDepthMapTexts},
    {"Gooch", GoochEffect::kParameters, kGoochTexts},
    {"Gradient", GradientEffect::kParameters, kGradientTexts},
    {"Hatch", HatchEffect::kParameters, kHatchTexts},
    {"Line", LineEffect::kParameters, kLineTexts},
    {"Mipmap", MipmapGenerationEffect::kParameters, kMipmapGenerationTexts},
    {"PatternedLineSegment", APatternedLineEffect::kParameters, kPatternedLineSegmentTexts},
    {"PatternedPolyline", APatternedLineEffect::kParameters, kPatternedPolylineTexts},
    {"Silhouette", SilhouetteEffect::kParameters, kSilhouetteTexts},
    {"Solid", SolidEffect::kParameters, kSolidTexts},
    {"SolidLineSegment", ASolidLineEffect::kParameters, kSolidLineSegmentTexts},
    {"SolidPolyline", ASolidLineEffect::kParameters, kSolidPolylineTexts},
    {"SymbolSet", SymbolSetEffect::kParameters, kSymbolSetTexts},
    {"Zebra", ZebraEffect::kParameters, kZebraTexts},
    {"Voxelize", VoxelizeEffect::kParameters, kVoxelizeTexts},
};

// Runs its tests once for each entry of kTables, so that a disagreement is reported under the
// effect's name.
class ParameterTable : public testing::TestWithParam<EffectTable> {};

/// Whether the macros change a text, so that a variant of that text can define them.
bool Implements(std::string_view text, const std::vector<std::string>& macros) {
    // The macros are defined together, so a block that is nested under two of them counts as well.
    // If the tokens come out the same with and without them, the text has no variant that could
    // use the row.
    return macros.empty() || Preprocessed(text, macros) != Preprocessed(text, {});
}

// Leaves out the unused slots of the row. A row that waits for nothing gives an empty list, which
// Implements accepts for any text.
std::vector<std::string> WhenMacros(const ParameterRow& row) {
    std::vector<std::string> macros;
    for (const std::string_view macro : row.when) {
        if (!macro.empty()) {
            macros.emplace_back(macro);
        }
    }
    return macros;
}

// Every semantic that a row sends is declared in each text that the row can be sent to, with the row's type
// and, where the text gives one, the row's default. A text that the macros which the row waits for do not
// change never defines them; every macro that a row names is one that some text tests.
TEST_P(ParameterTable, AgreesWithEachShaderText) {
    const EffectTable& table = GetParam();
    const std::pair<const char*, std::string_view> dialects[] = {{"Direct3D 9", table.texts.direct3D9},
                                                                 {"Direct3D 10", table.texts.direct3D10},
                                                                 {"Direct3D 11", table.texts.direct3D11},
                                                                 {"Direct3D 12", table.texts.direct3D12},
                                                                 {"GLSL", table.texts.glsl}};
    for (const ParameterRow& row : table.rows) {
        // Looks at the names in `unless` too, as a misspelt macro there would never hold a row
        // back and nothing below would notice. An unused slot is empty and passes at once.
        for (const std::string_view macro : {row.when[0], row.when[1], row.unless[0], row.unless[1]}) {
            const auto tests = [&](const auto& dialect) {
                return dialect.second.find(macro) != std::string_view::npos;
            };
            EXPECT_TRUE(macro.empty() || std::ranges::any_of(dialects, tests)) << macro;
        }
    }
    int checkedTexts = 0;
    for (const auto& [dialect, text] : dialects) {
        if (text.empty()) {
            continue;
        }
        ++checkedTexts;
        // Taken from the raw text, so that declarations inside conditional blocks are found
        // whichever macros guard them.
        const std::map<std::string, Declaration> declared = DeclarationsOf(text);
        for (const ParameterRow& row : table.rows) {
            SCOPED_TRACE(std::string(dialect) + ", " + ToUtf8(row.name));
            if (!Implements(text, WhenMacros(row))) {
                continue;
            }
            // A row can send its value to more than one semantic. Unused slots are null and have
            // to be skipped before Narrow reads them.
            for (const wchar_t* semantic : row.semantics) {
                if (!semantic) {
                    continue;
                }
                const auto found = declared.find(Narrow(semantic));
                // This has to be an assertion, since `found` is dereferenced below. A failure ends
                // the test for this effect, leaving its later rows and dialects unchecked.
                ASSERT_NE(found, declared.end()) << Narrow(semantic) << " is not declared";
                // Under the other rules a row is checked for being declared and no further; type
                // and default are compared just for values that are copied or normalized.
                if (row.rule != ESendRule::Copy && row.rule != ESendRule::Normalize) {
                    continue;
                }
                EXPECT_EQ(found->second.type, ShaderTypeOf(row.type)) << Narrow(semantic);
                const std::vector<float>& initializer = found->second.initializer;
                // A default is compared when both sides state one and the row is no array. A text
                // without an initializer is accepted as it is.
                if (row.hasValue && !initializer.empty() && row.arraySize == 0) {
                    // The row's value has room for more components than its type may use, so it is
                    // cut to the type's count: a Color is compared by its first three floats. The
                    // comparison is exact, without a tolerance.
                    const std::vector<float> expected(row.value.begin(),
                                                      row.value.begin() + ComponentCount(row.type));
                    EXPECT_EQ(initializer, expected) << Narrow(semantic);
                }
            }
        }
    }
    // Without this, an effect whose five texts were all empty would pass with nothing compared.
    EXPECT_GT(checkedTexts, 0);
}

INSTANTIATE_TEST_SUITE_P(BuiltIn, ParameterTable, testing::ValuesIn(kTables),
                         [](const testing::TestParamInfo<EffectTable>& info) { return info.param.effect; });

} // namespace
} // namespace Vyr::Test

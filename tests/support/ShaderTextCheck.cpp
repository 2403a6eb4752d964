/*
 * Tests shader texts by the tokens that are left after preprocessing. EachText makes a case for
 * each dialect that has a text; one test compares the tokens with and without a macro, the other
 * compiles each distinct list of tokens once. Both define a row's macro together with its
 * companions.
 */
#include "support/ShaderTextCheck.h"

#include "common/effect_text/preprocessor/Preprocessor.h"
#include "support/Glslang.h"
#include "vyr/effects/FXEffect.h"

#include <set>

namespace Vyr::Test {

using namespace Devices;

namespace {

using MacroNames = std::vector<std::string>;

struct Dialect {
    EDialect dialect;
    const char* name;
    // A pointer to member, so that one loop over the table can pick each dialect's text out of any
    // ShaderTexts.
    std::string_view ShaderTexts::*text;
};

// A dialect used in a case needs a row here, because DialectName looks it up and reads the name
// from the row found. EachText draws its cases from the same rows.
constexpr Dialect kDialects[] = {{EDialect::D3D9, "Direct3D9", &ShaderTexts::direct3D9},
                                 {EDialect::D3D10, "Direct3D10", &ShaderTexts::direct3D10},
                                 {EDialect::D3D11, "Direct3D11", &ShaderTexts::direct3D11},
                                 {EDialect::D3D12, "Direct3D12", &ShaderTexts::direct3D12},
                                 {EDialect::GLSL, "GLSL", &ShaderTexts::glsl}};

MacroNames WithCompanions(const MacroUse& use) {
    MacroNames names = use.companions;
    names.push_back(use.macro);
    return names;
}

EffectText::ReadOptions Defining(const MacroNames& names) {
    EffectText::ReadOptions options;
    for (const std::string& name : names) {
        options.macros.push_back({name});
    }
    return options;
}

/// Has the device read the text, as an effect's variant is made; on OpenGL that runs the driver's compiler.
testing::AssertionResult DeviceAccepts(AVirtualDevice& device, std::string_view text,
                                       const MacroNames& names) {
    std::vector<KStringA> spellings;
    std::vector<ShaderMacro> macros;
    // `macros` keeps pointers to the elements of `spellings`; without the reserve, growth would
    // move them and leave the pointers dangling.
    spellings.reserve(names.size());
    for (const std::string& name : names) {
        macros.push_back({&spellings.emplace_back(name.c_str())});
    }
    const AutoPtr<AFXEffect> effect = device.NewFXEffect(text.data(), static_cast<int>(text.size()),
                                                         macros.data(), static_cast<int>(macros.size()));
    if (effect) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << (device.ErrorString() ? device.ErrorString() : "no reason given");
}

} // namespace

// Comparing tokens and not characters keeps mere spacing from counting as a change.
Tokens Preprocessed(std::string_view text, const MacroNames& macros) {
    const EffectText::ReadOptions options = Defining(macros);
    EffectText::SourceStore store;
    Tokens tokens;
    for (const EffectText::Token& token : EffectText::Preprocess(text, options, store)) {
        if (!token.IsEnd()) {
            tokens.emplace_back(token.text);
        }
    }
    return tokens;
}

testing::internal::ParamGenerator<ShaderTextCase> EachText(const ShaderTexts& texts,
                                                           const MacroTable& macros) {
    std::vector<ShaderTextCase> cases;
    for (const Dialect& dialect : kDialects) {
        if (!(texts.*dialect.text).empty()) {
            cases.push_back({dialect.dialect, texts.*dialect.text, macros});
        }
    }
    return testing::ValuesIn(cases);
}

std::string DialectName(const testing::TestParamInfo<ShaderTextCase>& info) {
    return std::ranges::find(kDialects, info.param.dialect, &Dialect::dialect)->name;
}

// A ThreadSanitizer build links this without the tests that instantiate it.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ShaderTextCheck);

TEST_P(ShaderTextCheck, MacrosChangeItExactlyWhereImplemented) {
    const auto& [dialect, text, table] = GetParam();
    for (const MacroUse& use : table) {
        // The baseline has the companions too, so their effect is not credited to the macro: for
        // TEXTURE_INVERT with TEXTURE, both sides define TEXTURE.
        const bool changes = Preprocessed(text, WithCompanions(use)) != Preprocessed(text, use.companions);
        // Fails both ways: when a listed text stays the same and when an unlisted one changes.
        EXPECT_EQ(changes, HasAny(use.implementedIn, dialect)) << use.macro;
    }
}

TEST_P(ShaderTextCheck, CompilesWithEachMacro) {
    const auto& [dialect, text, table] = GetParam();
    // Starts with one empty list, the text without macros.
    std::vector<MacroNames> variants = {{}};
    std::ranges::transform(table, std::back_inserter(variants), WithCompanions);

    // GLSL needs a real OpenGL device to compile it; the HLSL dialects go to glslang, and the null
    // device only reads their effects.
    AVirtualDevice& device =
        *CreateDevice(dialect == EDialect::GLSL ? DeviceNames::GLCore() : DeviceNames::Null());
    std::set<Tokens> compiled;
    for (const MacroNames& macros : variants) {
        SCOPED_TRACE("with " + testing::PrintToString(macros));
        // A variant whose tokens were seen before is skipped, so a macro that this dialect ignores
        // costs no second compilation.
        const auto [tokens, isNew] = compiled.insert(Preprocessed(text, macros));
        if (isNew && dialect != EDialect::GLSL) {
            EXPECT_TRUE(GlslangAccepts(*tokens, dialect == EDialect::D3D9));
        }
        // HLSL without a technique is no effect that a device could read, so glslang alone checks
        // it. The device gets the raw text and the macros, and not the tokens.
        if (isNew && (dialect == EDialect::GLSL || HasTechnique(*tokens))) {
            EXPECT_TRUE(DeviceAccepts(device, text, macros));
        }
    }
}

} // namespace Vyr::Test

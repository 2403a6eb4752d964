// The basic material's texts under a pairwise cover of the macros that its keys can reach: each text
// compiles (GLSL in the OpenGL driver, HLSL in glslang), and every value that an instance hands its variant
// finds a parameter of its semantic there.

#include "common/effect_text/preprocessor/Preprocessor.h"
#include "shaders/BasicMaterialTexts.h"
#include "support/Glslang.h"
#include "support/SystemFixture.h"
#include "vyr/effects/FXEffect.h"
#include "vyr/effects/ShaderMacros.h"
#include "vyr/materials/BasicMaterialEffect.h"

#include <numeric>
#include <random>
#include <set>
#include <sstream>

namespace Vyr::Test {
namespace {

using namespace Devices;

/// One macro, or one with its value.
struct Definition {
    std::string name;
    // The value that a macro gets when its alternative names it without an equals sign.
    std::string value = "1";
};

using Variant = std::vector<Definition>;

/// The independent choices of a key; each alternative is a set of macros separated by blanks, and
/// "NAME=value" gives a macro its value.
const std::vector<std::vector<std::string>> kFactors = {
    {"", "EXTRA_LIGHTS"},
    {"", "TINT"},
    {"", "SPECULAR", "SPECULAR REFLECTION", "SPECULAR REFLECTION LATLONG_ENVMAP",
     "SPECULAR REFLECTION USE_IBL", "SPECULAR REFLECTION USE_IBL LATLONG_ENVMAP"},
    {"", "LOCAL_VIEWER"},
    {"", "FLIP_BACKFACING_NORMALS"},
    {"", "AMBIENT_VERTEX_COLORS"},
    {"", "DIFFUSE_VERTEX_COLORS", "DIFFUSE_VERTEX_COLORS DIFFUSE_VERTEX_COLORS_ALPHA", "DIFFUSE_EXTRA_COLOR"},
    {"", "BASE_TEXTURE", "BASE_TEXTURE BASE_TEXTURE_INVERT"},
    {"", "DECAL_TEXTURE_MODE"},
    {"", "SHADOW", "CASCADED_SHADOW", "EXPONENTIAL_VARIANCE_SHADOW"},
    {"", "NO_COLOR_INTERPOLATION"},
    {"", "CLIPPING"},
    {"", "ALPHA_TEST"},
    {"", "POINT_SPRITE"},
    {"LIGHT_DIRECTIONAL_SINGLE", "LIGHT_DIRECTIONAL_MULTIPLE", "LIGHT_POINT_SINGLE",
     "LIGHT_DIRECTIONAL_SINGLE LIGHT_POINT_MULTIPLE LIGHT_SPOT_SINGLE", "LIGHT_SPOT_MULTIPLE", "MANY_LIGHT",
     "NUM_DIRECTIONAL_LIGHTS=2 NUM_SPOT_LIGHTS=3", "NUM_POINT_LIGHTS=1"},
    {"", "INSTANCED", "INSTANCED SIMPLE_INSTANCED_DRAW"},
    {"", "DEPTH_PRIORITY"},
    {"", "UV_CLIP"},
    {"", "WEIGHTED_AVERAGE", "DEPTH_PEELING_INIT", "DEPTH_PEELING_INIT LAYERED_EFFECT", "DEPTH_PEELING_PEEL",
     "DEPTH_PEELING_PEEL LAYERED_EFFECT", "LINKED_LIST_OIT", "WEIGHTED_PRODUCT",
     "WEIGHTED_PRODUCT TARGET_16BIT"},
    {"", "DRAW_ORDER_Z"},
    {"", "TESSELLATION PNTRIANGLES", "TESSELLATION PNTRIANGLES STREAMOUT",
     "TESSELLATION BEZIER QUADRICBEZIER", "TESSELLATION BEZIER RATIONALPATCHES QUADRICBEZIER",
     "TESSELLATION BEZIER CUBICBEZIER", "TESSELLATION BEZIER RATIONALPATCHES CUBICBEZIER STREAMOUT"},
    {"", "OUTPUT_SSAO_TARGETS"},
    {"", "VCT_VOXELIZATION", "VCT_CONETRACING", "VCT_CONETRACING_G_PASS"},
    {"", "CUTOUT"},
};

/// A greedy pairwise cover (in the manner of AETG): every two levels of every two factors meet in some row.
/// Each row starts from a pair that no row has yet, so that each one adds at least that pair.
std::vector<std::vector<int>> PairwiseCover() {
    const int factors = static_cast<int>(kFactors.size());
    // Every factor must have at most this many alternatives. With more, the index below would run
    // into the next factor's slots and two pairs would share one flag. The longest list now has
    // nine.
    constexpr int kMostLevels = 10;
    const auto levels = [](int f) { return static_cast<int>(kFactors[static_cast<std::size_t>(f)].size()); };
    // Numbers a pair of levels, a of factor f and b of factor g, as mixed-radix digits. With 24
    // factors, level 1 of factor 2 and level 3 of factor 6 give ((2 * 10 + 1) * 24 + 6) * 10 + 3 =
    // 5103. Pairs are stored only with f < g, so callers must put the lower factor first.
    const auto index = [&](int f, int a, int g, int b) {
        return static_cast<std::size_t>(((f * kMostLevels + a) * factors + g) * kMostLevels + b);
    };
    // The index one past the last factor is the size of the whole table. Slots that stand for no
    // real pair stay false and so never count as work to do.
    std::vector<bool> uncovered(index(factors, 0, 0, 0), false);
    int remaining = 0;
    for (int f = 0; f < factors; ++f) {
        for (int g = f + 1; g < factors; ++g) {
            for (int a = 0; a < levels(f); ++a) {
                for (int b = 0; b < levels(g); ++b) {
                    uncovered[index(f, a, g, b)] = true;
                    ++remaining;
                }
            }
        }
    }
    // Counts the pairs still uncovered that factor f, at the level now in the row, would form with
    // the factors already decided. Undecided factors hold -1 and are passed over; row[f] itself
    // must already hold a level.
    const auto gainOf = [&](const std::vector<int>& row, int f) {
        int count = 0;
        for (int g = 0; g < factors; ++g) {
            const int a = row[static_cast<std::size_t>(f)], b = row[static_cast<std::size_t>(g)];
            if (g != f && b >= 0) {
                // The table holds each pair once, under its lower factor, so the arguments swap
                // when g comes before f.
                count += g > f ? uncovered[index(f, a, g, b)] : uncovered[index(g, b, f, a)];
            }
        }
        return count;
    };
    // The fixed seed gives the same rows on every run with one standard library. How std::shuffle
    // uses the generator is left to the implementation, so another library may give other rows and
    // another number of them.
    std::mt19937 random(27);
    std::vector<std::vector<int>> rows;
    while (remaining > 0) {
        std::vector<int> row(static_cast<std::size_t>(factors), -1);
        // A lambda called on the spot, so that its return leaves all four loops at once. While
        // remaining is above zero there is a pair to find, so the row always gets its two starting
        // levels.
        [&] {
            for (int f = 0; f < factors; ++f) {
                for (int g = f + 1; g < factors; ++g) {
                    for (int a = 0; a < levels(f); ++a) {
                        for (int b = 0; b < levels(g); ++b) {
                            if (uncovered[index(f, a, g, b)]) {
                                row[static_cast<std::size_t>(f)] = a;
                                row[static_cast<std::size_t>(g)] = b;
                                return;
                            }
                        }
                    }
                }
            }
        }();
        std::vector<int> order(static_cast<std::size_t>(factors));
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), random);
        // The other factors are settled one at a time in shuffled order, each weighed only against
        // those decided before it.
        for (const int f : order) {
            int& level = row[static_cast<std::size_t>(f)];
            // The two levels of the starting pair must stay as they are: they guarantee that the
            // row covers something new, and so that the outer loop ends.
            if (level >= 0) {
                continue;
            }
            int chosen = 0, best = -1;
            // The loop variable is a reference into the row, so each candidate is in place when
            // gainOf reads it. On a tie the earlier alternative wins, and as best starts at -1, a
            // level is chosen even when no candidate gains anything.
            for (level = 0; level < levels(f); ++level) {
                if (const int gain = gainOf(row, f); gain > best) {
                    chosen = level, best = gain;
                }
            }
            // The loop leaves the level one past the last alternative, so the choice has to be
            // written back.
            level = chosen;
        }
        for (int f = 0; f < factors; ++f) {
            for (int g = f + 1; g < factors; ++g) {
                const std::size_t at =
                    index(f, row[static_cast<std::size_t>(f)], g, row[static_cast<std::size_t>(g)]);
                // A row also meets pairs that earlier rows have covered. Only a flag that is still
                // set lowers the counter, which keeps it equal to the number of set flags.
                if (uncovered[at]) {
                    uncovered[at] = false;
                    --remaining;
                }
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<Variant> CoverVariants() {
    std::vector<Variant> variants;
    for (const std::vector<int>& row : PairwiseCover()) {
        Variant variant;
        for (std::size_t f = 0; f < row.size(); ++f) {
            // An empty alternative yields no words and so adds no macro. Rows come back complete,
            // with no -1 left, so the level is a valid index.
            std::istringstream words(kFactors[f][static_cast<std::size_t>(row[f])]);
            for (std::string word; words >> word;) {
                // "NUM_SPOT_LIGHTS=3" becomes the name NUM_SPOT_LIGHTS with the value 3, while
                // "TINT" keeps the default value.
                const std::size_t equals = word.find('=');
                variant.push_back(equals == std::string::npos
                                      ? Definition{word}
                                      : Definition{word.substr(0, equals), word.substr(equals + 1)});
            }
        }
        variants.push_back(std::move(variant));
    }
    return variants;
}

// Reduces the text to the tokens left under the variant's macros, without end tokens. Variants
// that the text does not tell apart give equal lists, which lets the test compile such a text
// once.
Tokens Preprocess(std::string_view text, const Variant& variant) {
    EffectText::ReadOptions options;
    for (const Definition& macro : variant) {
        options.macros.push_back({macro.name, macro.value});
    }
    EffectText::SourceStore store;
    Tokens tokens;
    for (const EffectText::Token& token : EffectText::Preprocess(text, options, store)) {
        if (!token.IsEnd()) {
            tokens.emplace_back(token.text);
        }
    }
    return tokens;
}

// Compares names only: a macro counts as defined whatever its value.
bool Defines(const Variant& variant, std::string_view macro) {
    return std::ranges::any_of(variant, [&](const Definition& d) { return d.name == macro; });
}

/// The semantics that the instance's values are sent to in a variant of these macros.
std::vector<std::string> SentSemantics(const Variant& variant) {
    std::vector<std::string> semantics;
    for (const ParameterRow& row : BasicMaterialEffect::kParameters) {
        if (row.rule == ESendRule::None || row.rule == ESendRule::Computed) {
            continue;
        }
        // Every macro named in the row's "when" list must be defined and none of its "unless"
        // list. Empty names are ignored on both sides, so a row without conditions applies to
        // every variant.
        const bool when = std::ranges::all_of(
            row.when, [&](std::string_view m) { return m.empty() || Defines(variant, m); });
        const bool unless = std::ranges::none_of(
            row.unless, [&](std::string_view m) { return !m.empty() && Defines(variant, m); });
        if (when && unless) {
            for (const wchar_t* semantic : row.semantics) {
                // A row may leave some of its semantic slots null; these must be skipped before
                // the conversion, since a string view cannot be built from a null pointer.
                if (semantic) {
                    semantics.push_back(ToUtf8(std::wstring_view(semantic)));
                }
            }
        }
    }
    return semantics;
}

std::string Describe(const Variant& variant) {
    std::string text;
    for (const Definition& d : variant) {
        // A value of 1 is left out, so "NUM_POINT_LIGHTS=1" shows as NUM_POINT_LIGHTS, while
        // "NUM_SPOT_LIGHTS=3" shows in full.
        text += d.name + (d.value == "1" ? "" : "=" + d.value) + " ";
    }
    return text;
}

struct DialectText {
    // Both the suffix of the test's name and the switch between compilers: the test takes the
    // driver path only for the exact name "GLSL".
    const char* name;
    // A pointer to member that picks this dialect's text out of kBasicMaterialTexts.
    std::string_view ShaderTexts::*text;
    // Passed on to glslang, so it has no effect for the GLSL text.
    bool isDirect3D9;
};

class BasicMaterialCover : public SystemTest, public testing::WithParamInterface<DialectText> {};

TEST_P(BasicMaterialCover, EveryVariantCompilesAndDeclaresWhatItIsSent) {
    const std::string_view text = kBasicMaterialTexts.*GetParam().text;
    const bool glsl = std::string_view(GetParam().name) == "GLSL";
    AVirtualDevice* device = glsl ? CreateDevice(DeviceNames::GLCore()) : nullptr;
    const std::vector<Variant> variants = CoverVariants();
    // Guards the running time against growth of the factor table. The two longest factors have 9
    // and 8 alternatives, so no cover can have fewer than 72 rows.
    EXPECT_LT(variants.size(), 200u);
    std::set<Tokens> compiled;
    for (const Variant& variant : variants) {
        SCOPED_TRACE(Describe(variant));
        const Tokens tokens = Preprocess(text, variant);
        // This check comes before the skip of repeated texts, because two variants with equal
        // tokens can still differ in the semantics they are sent.
        for (const std::string& semantic : SentSemantics(variant)) {
            bool declared = false;
            // Looks for the semantic directly after a colon, as in a declaration "name :
            // SEMANTIC"; it starts at 1 because it reads the token before.
            for (std::size_t i = 1; i < tokens.size() && !declared; ++i) {
                declared = tokens[i] == semantic && tokens[i - 1] == ":";
            }
            EXPECT_TRUE(declared) << semantic << " has no parameter";
        }
        if (!compiled.insert(tokens).second) {
            continue;
        }
        if (!glsl) {
            ASSERT_TRUE(GlslangAccepts(tokens, GetParam().isDirect3D9));
            continue;
        }
        std::vector<KStringA> names, values;
        // The macros below hold pointers to the elements of these two vectors. Reserving one slot
        // per definition keeps the vectors from reallocating, which would leave the earlier
        // pointers dangling.
        names.reserve(variant.size()), values.reserve(variant.size());
        std::vector<ShaderMacro> macros;
        for (const Definition& d : variant) {
            macros.push_back({&names.emplace_back(d.name.c_str()), &values.emplace_back(d.value.c_str())});
        }
        // The driver gets the unprocessed text with the macros, not the tokens from above, so the
        // device's own handling of the macros is tested too.
        const AutoPtr<AFXEffect> effect = device->NewFXEffect(text.data(), static_cast<int>(text.size()),
                                                              macros.data(), static_cast<int>(macros.size()));
        // A failed assertion ends the test for this dialect at the first variant that does not
        // compile; the trace names its macros.
        ASSERT_TRUE(effect) << (device->ErrorString() ? device->ErrorString() : "");
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, BasicMaterialCover,
                         testing::Values(DialectText{"Direct3D9", &ShaderTexts::direct3D9, true},
                                         DialectText{"Direct3D10", &ShaderTexts::direct3D10, false},
                                         DialectText{"Direct3D12", &ShaderTexts::direct3D12, false},
                                         DialectText{"GLSL", &ShaderTexts::glsl, false}),
                         [](const testing::TestParamInfo<DialectText>& info) { return info.param.name; });

} // namespace
} // namespace Vyr::Test

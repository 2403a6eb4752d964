// The Marvane shade fragments: what is registered and in which order, every form compiled, and the GLSL
// texts run on the OpenGL device, one row of inputs per float pixel, against their formulas in double
// precision.

#include "materials/FragmentRows.h"
#include "support/FragmentSweep.h"
#include "vyr/fragments/Implementation.h"
#include "vyr/materials/MarvaneFragments.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <set>

namespace Vyr::Test {
namespace {

using namespace Devices;
using EType = EParameterType;

// Names are interned, so the expectations below compare a keyword, an output name or a language
// with N("...") as pointers, without looking at the characters.
UString* N(std::string_view name) {
    return Intern(ToWide(name));
}

// A registrar without arguments, in the form that SweepCases and the FragmentRows constructor take
// it. Called this way, CreateMarvaneFragments registers the full set that kNames lists.
void RegisterAll() {
    CreateMarvaneFragments();
}

/// In the order of registration.
const std::vector<std::string> kNames = {"MVCombiner",
                                         "MVMetalCombiner",
                                         "Fresnel_Schlick",
                                         "HVector_Local",
                                         "Rotate_Z",
                                         "aSqrd",
                                         "AlphaToPhong",
                                         "RoughnessToAlpha",
                                         "Fresnel_Rough",
                                         "IORToReflectance",
                                         "ComputeOpacity",
                                         "ColorToIlluminance",
                                         "PassFloat",
                                         "PassFloat3",
                                         "PassFloat4",
                                         "PassInt",
                                         "PassConstFloat",
                                         "TransformVector",
                                         "NormalizeVector",
                                         "SelectNormal",
                                         "heightMapTransform2",
                                         "MarvaneMetalShadowFactor",
                                         "ComputeFinalOpacity",
                                         "DiffuseLobe",
                                         "TransparentDiffuseLobe",
                                         "MicrofacetLobe",
                                         "NDF_Beckmann",
                                         "G1_Beckmann",
                                         "NDF_GGX",
                                         "G1_GGX",
                                         "Evaluate_G",
                                         "BRDF_Opaque",
                                         "BRDF_Opaque_Diffuse",
                                         "BRDF_Opaque_Specular",
                                         "BRDF_Metal",
                                         "BRDF_Layered",
                                         "BRDF_Transparent",
                                         "BRDF_Glazing",
                                         "Environment_Opaque",
                                         "Environment_Metal",
                                         "Environment_Layered",
                                         "Environment_Transparent",
                                         "Environment_Glazing",
                                         "Environment_Ambient",
                                         "Translucency",
                                         "Thickness",
                                         "Emission",
                                         "TilingOverallTransf",
                                         "TilingMap",
                                         "TilingNormalDistort",
                                         "TilingNormalPassThrough",
                                         "TilingSubMaterialRelocate",
                                         "TilingAlignTexture",
                                         "TilingTextureRotation",
                                         "TilingRandomness",
                                         "TilingAntiAlias",
                                         "MarvaneGlazingTransmissionAdjust",
                                         "MarvaneGlazingComputeOpaque"};

// The sweep takes its cases from the same list that the registration tests check, so a name added
// to kNames is swept as well.
INSTANTIATE_TEST_SUITE_P(Marvane, FragmentSweep, testing::ValuesIn(SweepCases(kNames, RegisterAll)),
                         SweepCaseName);

// ---- registration ---------------------------------------------------------------------------------------

std::vector<std::string> Registered() {
    ListOfPUStrings names;
    ObjModel::Factory().ClassList(N("ShadeFragment"), names);
    std::vector<std::string> texts;
    for (const UString* name : names) {
        texts.push_back(ToUtf8(name->View()));
    }
    return texts;
}

// Keeps the order and any duplicates of the input, so a fragment registered twice or out of turn
// still shows when the result is compared with kNames.
std::vector<std::string> MarvaneOf(const std::vector<std::string>& names) {
    std::vector<std::string> ours;
    std::ranges::copy_if(names, std::back_inserter(ours),
                         [](const std::string& name) { return std::ranges::count(kNames, name) > 0; });
    return ours;
}

using MarvaneRegistration = SystemTest;

// Three calls build on each other: the wood subset, the full set on top of it, and a repeat that
// must add nothing. The factory has to hold no Marvane fragment at the start, or the first
// comparison and the final count both fail.
TEST_F(MarvaneRegistration, RegistersEachFragmentOnceInOrder) {
    // Other fragments may already be registered, so the size is taken first. The count at the end
    // then catches a new fragment that kNames does not list, which MarvaneOf would silently drop.
    const std::size_t before = Registered().size();
    CreateMarvaneFragments(EMarvaneFragments::Wood);
    const std::vector<std::string> wood = MarvaneOf(Registered());
    // Of the 58 names, wood takes the first 44, up to Environment_Ambient. The last 14 are
    // Translucency, Thickness, Emission, the nine tiling fragments and the two glazing ones. A
    // name added to that tail has to change the 14.
    EXPECT_EQ(wood, std::vector<std::string>(kNames.begin(), kNames.end() - 14));
    CreateMarvaneFragments();
    CreateMarvaneFragments();
    EXPECT_EQ(MarvaneOf(Registered()), kNames);
    EXPECT_EQ(Registered().size(), before + kNames.size());
}

// A builder registers its whole group or nothing. With the diffuse lobes built and only the
// transparent one removed, the full call skips that group and does not bring the removed one back,
// while the group of MicrofacetLobe is still built. The removed fragment must therefore not be the
// one that serves as the guard.
TEST_F(MarvaneRegistration, ABuilderRunsOnlyWhileItsGuardIsMissing) {
    CreateMarvaneDiffuseLobeFragments();
    ASSERT_TRUE(ObjModel::Factory().RemoveObject(N("TransparentDiffuseLobe")));
    CreateMarvaneFragments();
    EXPECT_FALSE(ObjModel::Factory().Contains(N("TransparentDiffuseLobe")));
    EXPECT_TRUE(ObjModel::Factory().Contains(N("MicrofacetLobe")));
}

// Null when the form at this index is not a SourceImplementation; the shape test asserts on that
// before it reads the form.
SourceImplementation* FormOf(const ShadeFragment& fragment, int index) {
    return dynamic_cast<SourceImplementation*>(fragment.Implementation(index));
}

TEST_F(MarvaneRegistration, PrototypesCarryTheirFamilysShape) {
    RegisterAll();
    // A fragment whose shader function is not called by the fragment's registered name.
    struct Exception {
        const char* name;
        const char* function;
    };
    // The function names must match the shader texts letter for letter, including spellings such
    // as NDF_Bechmann and BRDF_Transprent. Changing one here without changing the fragment's own
    // function name makes the comparison below fail. A fragment that is not listed has a function
    // of its own name.
    const Exception renamed[] = {{"MVCombiner", "MVCombine"},
                                 {"NDF_Beckmann", "NDF_Bechmann"},
                                 {"Evaluate_G", "EvaluateG"},
                                 {"BRDF_Transparent", "BRDF_Transprent"},
                                 {"MarvaneGlazingTransmissionAdjust", "TransmitAdjust"},
                                 {"MarvaneGlazingComputeOpaque", "GlazingOpaque"},
                                 {"TilingOverallTransf", "tilingTransform"},
                                 {"TilingMap", "tilingMap"},
                                 {"TilingNormalDistort", "tilingNormalOffset"},
                                 {"TilingNormalPassThrough", "tilingNormalPassThrough"},
                                 {"TilingSubMaterialRelocate", "tilingSubMaterialRelocate"},
                                 {"TilingAlignTexture", "tilingAlignTexture"},
                                 {"TilingTextureRotation", "tilingTextureRotation"},
                                 {"TilingRandomness", "tilingRandom"},
                                 {"TilingAntiAlias", "tilingAA"}};
    for (const std::string& name : kNames) {
        SCOPED_TRACE(name);
        const AutoPtr<ShadeFragment> fragment = ObjModel::Factory().CreateAs<ShadeFragment>(N(name));
        ASSERT_TRUE(fragment);
        EXPECT_EQ(fragment->FragmentType(), EFragmentType::Plumbing);
        ASSERT_EQ(fragment->KeywordCount(), 1);
        // True for three names: MVCombiner, MVMetalCombiner and MicrofacetLobe. The names that
        // begin with Marvane do not match the prefix, since their second letter is a small a.
        const bool combiner = name == "MicrofacetLobe" || name.starts_with("MV");
        EXPECT_EQ(fragment->Keyword(0), N(combiner ? "marvane combiner" : "utility"));
        const bool glazing = name.starts_with("MarvaneGlazing");
        const bool tiling = name.starts_with("Tiling");
        const bool level3 = name == "heightMapTransform2" || name == "TilingOverallTransf";
        // Level 3 is tested first because TilingOverallTransf is also a tiling fragment and would
        // otherwise be expected at level 2. A fragment outside these groups asks for the
        // value-initialized level.
        EXPECT_EQ(fragment->RequiredFeatureLevel(), level3              ? EFeatureLevel::Level3_0
                                                    : glazing || tiling ? EFeatureLevel::Level2_0
                                                                        : EFeatureLevel{});
        ASSERT_EQ(fragment->OutputCount(), 1);
        // The output carries the registered name even where the function is called something else:
        // NDF_Beckmann is the output of the function NDF_Bechmann.
        EXPECT_EQ(fragment->Output(0)->Name(), N(name));

        const auto it = std::ranges::find_if(renamed, [&](const Exception& e) { return name == e.name; });
        const std::string function = it != std::end(renamed) ? it->function : name;
        const bool direct3D10Only = name == "BRDF_Opaque_Specular";
        using Form = std::pair<const char*, float>;
        const bool direct3D10First = name == "TransformVector" || name == "NormalizeVector" ||
                                     name == "SelectNormal" || name == "ComputeFinalOpacity";
        // Forms are compared by index, so their order is part of the expectation. This is the
        // usual set of four; the branches below replace it with Direct3D 10 alone or the two HLSL
        // forms, or swap the first two entries.
        std::vector<Form> forms = {{"HLSL", 9.0f}, {"HLSL", 10.0f}, {"GLSL", 2.0f}, {"GLSL", 3.0f}};
        if (direct3D10Only) {
            forms = {{"HLSL", 10.0f}};
        } else if (tiling) {
            forms = {{"HLSL", 9.0f}, {"HLSL", 10.0f}};
        } else if (direct3D10First) {
            // Only the HLSL pair changes places: these four fragments list HLSL 10 before HLSL 9,
            // and the GLSL forms stay at indices 2 and 3.
            std::swap(forms[0], forms[1]);
        }
        ASSERT_EQ(fragment->ImplementationCount(), std::ssize(forms));
        for (int i = 0; i < std::ssize(forms); ++i) {
            const SourceImplementation* form = FormOf(*fragment, i);
            ASSERT_TRUE(form);
            EXPECT_EQ(form->Renderer(), N("VyrRenderer"));
            EXPECT_EQ(form->Language(), N(forms[i].first));
            EXPECT_EQ(form->LanguageVersion(), forms[i].second);
            ASSERT_TRUE(form->FunctionName());
            EXPECT_EQ(form->FunctionName()->View(), function);
            const std::string_view source = form->Source(0)->View();
            // Visits each line feed and requires a carriage return just before it. The test of at
            // > 0 comes first because a text that starts with a line feed has no character before
            // it, and at - 1 would wrap around.
            for (std::size_t at = source.find('\n'); at != std::string_view::npos;
                 at = source.find('\n', at + 1)) {
                EXPECT_TRUE(at > 0 && source[at - 1] == '\r') << "a line that does not end in CR LF";
            }
        }
    }
    // Graphs ask for the transparent combination by its name, never by its function's.
    EXPECT_FALSE(ObjModel::Factory().Contains(N("BRDF_Transprent")));
    // Creating the prototypes and reading their forms must not leave a message behind either.
    EXPECT_TRUE(Messages().empty());
}

// The tiling fragments have no GLSL. Direct3D 10 copies the Direct3D 9 text except where sampling differs or
// the normal's bend does; the Direct3D 9 tiling map carries the whole search, sampling with tex2D (glslang,
// in the sweep, refuses a body that returns nothing).
TEST_F(MarvaneRegistration, TilingTextsDifferOnlyWhereTheySample) {
    RegisterAll();
    const std::set<std::string> ownText = {"TilingMap", "TilingNormalDistort", "TilingRandomness"};
    for (const std::string& name : kNames) {
        if (!name.starts_with("Tiling")) {
            continue;
        }
        SCOPED_TRACE(name);
        const AutoPtr<ShadeFragment> fragment = ObjModel::Factory().CreateAs<ShadeFragment>(N(name));
        ASSERT_TRUE(fragment);
        const std::string_view h9 = FormOf(*fragment, 0)->Source(0)->View();
        const std::string_view h10 = FormOf(*fragment, 1)->Source(0)->View();
        // Compares the source objects, not their characters: a fragment outside ownText must hand
        // out one and the same text for both versions, and an equal copy would fail. The three in
        // ownText must hold two different ones.
        EXPECT_EQ(FormOf(*fragment, 0)->Source(0) != FormOf(*fragment, 1)->Source(0), ownText.contains(name));
        if (ownText.contains(name)) {
            EXPECT_NE(h9.find("tex2D("), std::string_view::npos);
            EXPECT_EQ(h9.find(".Sample("), std::string_view::npos);
            EXPECT_NE(h10.find(".Sample("), std::string_view::npos);
        }
    }
    const AutoPtr<ShadeFragment> map = ObjModel::Factory().CreateAs<ShadeFragment>(N("TilingMap"));
    // Both forms of the map must contain the steps of the search, so a Direct3D 9 text cut down to
    // a plain texture read would fail here.
    for (int form = 0; form < 2; ++form) {
        const std::string_view text = FormOf(*map, form)->Source(0)->View();
        for (const char* step : {"floor(", "frac(", "fwidth(", "discard", "for ("}) {
            EXPECT_NE(text.find(step), std::string_view::npos) << form << " " << step;
        }
    }
}

// ---- the texts on the device ------------------------------------------------------------------------------

using V3 = std::array<double, 3>;

// Ten digits are enough: the value is off by about 4e-10, far below the tolerance of 4e-6 with
// which the pixels are compared.
constexpr double kPi = 3.141592654;

using Case = FormulaCase;

// Reads three elements without checking, so the input needs at least three. That is why the rows
// write an alpha out as {0.16, 0, 0} although its formula reads only the first number.
V3 Xyz(const Values& v) {
    return {v[0], v[1], v[2]};
}
/// Component by component.
V3 Map(const V3& a, const V3& b, double (*f)(double, double)) {
    // Takes a plain function pointer, so only a lambda without captures can be passed. A value
    // that varies has to come in as a vector through a or b.
    return {f(a[0], b[0]), f(a[1], b[1]), f(a[2], b[2])};
}
// The product of the components, as in GLSL, not a dot product. Where a formula needs a dot
// product it is written out.
V3 operator*(const V3& a, const V3& b) {
    return Map(a, b, [](double x, double y) { return x * y; });
}
V3 operator+(const V3& a, const V3& b) {
    return Map(a, b, [](double x, double y) { return x + y; });
}
V3 operator-(const V3& a, const V3& b) {
    return Map(a, b, [](double x, double y) { return x - y; });
}
// The scalar stands on the left only and there is no division, which is why the formulas write
// (1.0 / x) * v.
V3 operator*(double s, const V3& a) {
    return V3{s, s, s} * a;
}
V3 Splat(double s) {
    return {s, s, s};
}
V3 OneMinus(const V3& a) {
    return Splat(1.0) - a;
}
V3 Lerp(const V3& a, const V3& b, double t) {
    // Gives a at 0 and b at 1. The parameter is not clamped, so a value outside that range
    // extrapolates.
    return a + t * (b - a);
}
// The fourth component is 0, the same value that Result{} holds where a guard blacks the pixel
// out.
Result R3(const V3& a) {
    return {a[0], a[1], a[2], 0};
}
Result R1(double x) {
    return {x, 0, 0, 0};
}
/// The guard of the combinations: light or view below the surface.
bool Below(const Values& cosines) {
    // A cosine of exactly 0 counts as below, which kLightBelow tests with its first value. Only
    // the first two of the four cosines are looked at.
    return cosines[0] <= 0.0 || cosines[1] <= 0.0;
}
/// White where the flag says that the Fresnel factor was applied upstream.
V3 FresnelOf(const Values& applied, const Values& f) {
    // The flag replaces only the factor on the reflected light. The callers still take (1 - F)
    // from the real colour, so a raised flag must not turn the diffuse or lower part black.
    return applied[0] != 0.0 ? Splat(1.0) : Xyz(f);
}

// Expects a unit normal in the local frame, with z along the surface normal and not 0, and both
// alphas above 0. For alpha 0.3 and the normal (0, 0, 1) the exponent is 0 and the result is 1 /
// (0.09 pi), about 3.537.
double Beckmann(const V3& alpha, const V3& n) {
    const double invNz2 = 1.0 / (n[2] * n[2]);
    const double e = -(n[0] * n[0] / (alpha[0] * alpha[0]) + n[1] * n[1] / (alpha[1] * alpha[1])) * invNz2;
    return invNz2 * invNz2 * std::exp(e) / (alpha[0] * alpha[1] * kPi);
}
// Takes the same inputs as Beckmann. Straight up at alpha 0.3 the sum is 1 and the value is again
// about 3.537; the two differ only away from the normal.
double GGX(const V3& alpha, const V3& n) {
    const double xyz =
        n[0] * n[0] / (alpha[0] * alpha[0]) + n[1] * n[1] / (alpha[1] * alpha[1]) + n[2] * n[2];
    return 1.0 / (alpha[0] * alpha[1] * kPi * xyz * xyz);
}

// The formulas read element 0 as the cosine to the light and element 1 as the cosine to the view.
// The other two only fill up the input.
const Values kLit = {0.8, 0.6, 0.9, 0.7};
const Values kLightBelow = {0.0, 0.6, 0.9, 0.7};
const Values kViewBelow = {0.5, -0.2, 0.9, 0.7};

// One case for each fragment: its name, its rows with one list of values for each input in the
// order of the function's arguments, and the formula for the expected pixel. The formulas run
// after this function has returned, so they must not capture its locals by reference.
// BRDF_Opaque_Specular and the tiling fragments cannot appear here, since they have no GLSL form.
std::vector<Case> Cases() {
    std::vector<Case> cases;
    const auto add = [&](Case c) { cases.push_back(std::move(c)); };
    const Values c1 = {0.9, 0.5, 0.2}, c2 = {0.3, 0.6, 0.8}, c3 = {0.7, 0.7, 0.1}, c4 = {1.5, 2.0, 0.5};
    const Values c5 = {0.25, 0.5, 1.0}, white = {1, 1, 1};

    // Utilities. F0 at a cosine of 1, white at 0.
    add({"Fresnel_Schlick", {{c1, {1}}, {c1, {0}}, {c1, {0.4}}}, [](const Args& a) {
             // At a cosine of 0.4, x is 0.6 and its fifth power 0.07776, so the red of c1 rises
             // from 0.9 to 0.907776 and the blue from 0.2 to 0.262208.
             const double x = 1.0 - a[1][0];
             return R3(Xyz(a[0]) + std::pow(x, 5) * OneMinus(Xyz(a[0])));
         }});
    add({"HVector_Local",
         {{{0.3, 0.5, 0.8}, {1, 0, 0}, {0, 0.6, 0.8}, {0.1, 0.2, 0.95, 0.4}}},
         [](const Args& a) {
             // The vector is projected on the tangent and the bitangent, giving 0.3 and 0.5 * 0.6
             // + 0.8 * 0.8 = 0.94. The third component is not computed: it is taken from element 2
             // of the cosines, here 0.95.
             const V3 h = Xyz(a[0]), t = Xyz(a[1]), b = Xyz(a[2]);
             return Result{h[0] * t[0] + h[1] * t[1] + h[2] * t[2], h[0] * b[0] + h[1] * b[1] + h[2] * b[2],
                           a[3][2], 0};
         }});
    // Half turns, clockwise: a half turn takes (1, 0, z) to (-1, 0, z), a quarter to (0, -1, z).
    add({"Rotate_Z", {{{1, 0, 0.5}, {0.5}}, {{1, 0, 0.5}, {1}}, {{0.3, -0.7, 2}, {0.3}}}, [](const Args& a) {
             const double theta = -kPi * a[1][0];
             const V3 v = Xyz(a[0]);
             return R3({v[0] * std::cos(theta) - v[1] * std::sin(theta),
                        v[0] * std::sin(theta) + v[1] * std::cos(theta), v[2]});
         }});
    add({"aSqrd", {{{0.1, 0.2, 0.3}, {0.6}}, {{0.1, 0.2, 0.3}, {1}}}, [](const Args& a) {
             // The third component of alpha is the larger squared alpha, as RoughnessToAlpha puts
             // it there, multiplied by the squared tangent of the angle. For 0.3 at a cosine of
             // 0.6 this is 0.3 * (1 / 0.36 - 1), about 0.533; at a cosine of 1 it is 0.
             return R1(a[0][2] * (1.0 / (a[1][0] * a[1][0]) - 1.0));
         }});
    // Comparable exponents of 1, and none below 0.
    add({"AlphaToPhong",
         {{{0}, {0.16, 0, 0}}, {{1}, {0.32, 0, 0}}, {{1}, {0.9, 0, 0}}, {{0}, {0.05, 0, 0}}},
         [](const Args& a) {
             // The flag selects the distribution's fit. Alpha 0.16 gives 0.4096 / 0.0256 - 15 = 1
             // with flag 0, and 0.32 gives 2.56 / 0.32 - 7 = 1 with flag 1. At 0.9 the second fit
             // would be about -4.2 and is held at 0.
             const double alpha = a[1][0];
             return R1(a[0][0] == 0 ? std::max(0.0, 0.4096 / (alpha * alpha) - 15)
                                    : std::max(0.0, 2.56 / alpha - 7));
         }});
    add({"RoughnessToAlpha",
         {{{0}, {0}, {0}}, {{0}, {1}, {0}}, {{1}, {1}, {0}}, {{1}, {0.5}, {1}}, {{1}, {0.6}, {0.3}}},
         [](const Args& a) {
             // The flag sets the upper limit of alpha, 0.7 or 1, and anisotropy shortens only the
             // second direction. For flag 1, roughness 0.6 and anisotropy 0.3 the result is 0.36,
             // 0.42 * 0.42 = 0.1764 and the larger square, 0.1296. Full anisotropy makes the
             // second roughness 0, which the lower clamp lifts to 0.001.
             const double limit = a[0][0] == 0 ? 0.7 : 1.0, r = a[1][0], v = r * (1 - a[2][0]);
             const double u = std::clamp(r * r, 0.001, limit), w = std::clamp(v * v, 0.001, limit);
             return R3({u, w, std::max(u * u, w * w)});
         }});
    // Schlick at alpha 0, a constant F0 from 0.7 on.
    add({"Fresnel_Rough",
         {{c1, {0.3}, {0, 0, 0}},
          {c1, {0.3}, {0.9, 0, 0}},
          {c1, {0.3}, {0.35, 0, 0}},
          {c1, {1}, {0.35, 0, 0}}},
         [](const Args& a) {
             // At alpha 0.35, t is 0.5 and the colour at grazing angles lies halfway between white
             // and F0: 0.95 for the red of c1. The minimum keeps t at 1 for alpha 0.9, where
             // extrapolating would push the colour past F0.
             const double x = 1.0 - a[1][0], t = std::min(0.7, a[2][0]) / 0.7;
             const V3 f0 = Xyz(a[0]), largest = Lerp(Splat(1.0), f0, t);
             return R3(f0 + std::pow(x, 5) * (largest - f0));
         }});
    add({"IORToReflectance", {{{1.5}}, {{1}}, {{2.4}}}, [](const Args& a) {
             // An index of 1.5 gives (-0.5 / 2.5) squared, 0.04, and an index of 1 reflects
             // nothing.
             const double r = (1 - a[0][0]) / (1 + a[0][0]);
             return R3(Splat(r * r));
         }});
    add({"ComputeOpacity", {{white, {0.7}}, {c1, {0}}, {{0, 0, 0}, {1}}, {c2, {0.5}}}, [](const Args& a) {
             const V3 f = Xyz(a[0]);
             // The rows reach both clamps: white or a transmission of 0 gives 1 and is cut to
             // 0.95, black with full transmission gives 0 and is lifted to 0.15. The last row
             // stays between them at about 0.783.
             return R1(std::clamp(1.0 - (1.0 - (f[0] + f[1] + f[2]) / 3.0) * a[1][0], 0.15, 0.95));
         }});
    add({"ColorToIlluminance", {{white}, {c1}}, [](const Args& a) {
             return R1(0.299 * a[0][0] + 0.587 * a[0][1] + 0.114 * a[0][2]);
         }});
    // Copies up to four values into a zeroed result, so one formula serves the pass-through
    // fragments of one, three and four components.
    const auto same = [](const Args& a) {
        Result r{};
        std::copy(a[0].begin(), a[0].end(), r.begin());
        return r;
    };
    add({"PassFloat", {{{0.75}}}, same});
    add({"PassFloat3", {{c4}}, same});
    add({"PassFloat4", {{kViewBelow}}, same});
    add({"PassInt", {{{7}}}, same});
    add({"PassConstFloat", {{{-2.5}}}, same});
    // A direction: the translation of the last row has no effect.
    add({"TransformVector",
         {{{1, 2, 3}, {0.8, 0.6, 0, 0, -0.6, 0.8, 0, 0, 0, 0, 2, 0, 1.5, -2, 3, 1}}},
         [](const Args& a) {
             // A row vector times a matrix stored row by row: column c takes elements c, 4 + c and
             // 8 + c, and elements 12 to 14 are never read. The vector (1, 2, 3) becomes (-0.4,
             // 2.2, 6), without being normalized.
             const Values& m = a[1];
             V3 out{};
             for (int c = 0; c < 3; ++c) {
                 out[c] = a[0][0] * m[c] + a[0][1] * m[4 + c] + a[0][2] * m[8 + c];
             }
             return R3(out);
         }});
    add({"NormalizeVector", {{{3, -4, 12}}}, [](const Args& a) { return R3((1.0 / 13.0) * Xyz(a[0])); }});
    // A bumped normal at right angles to the view gives way.
    add({"SelectNormal",
         {{{0, 0, 1}, {0, 0.6, 0.8}, {0, 0, 1}},
          {{0, 0, 1}, {0, 1, 0}, {0, 0, 1}},
          {{0, 0, 1}, {0, 0.6, -0.8}, {0, 0, 1}}},
         [](const Args& a) {
             // The comparison is strict, so the second row, whose dot product is exactly 0, falls
             // back to the first input just as the third row does with -0.8.
             const V3 b = Xyz(a[1]), v = Xyz(a[2]);
             return R3(b[0] * v[0] + b[1] * v[1] + b[2] * v[2] > 0 ? b : Xyz(a[0]));
         }});
    // The shadow lifts where the reflection turns from the light, and stays where it looks at it; GLSL keeps
    // the diffuse light (the record's first member).
    const auto record = [](V3 light, double shadow) {
        // Sixteen values in the order in which Literal reads them: the diffuse light at 0, the
        // specular light at 3, the direction at 6, the shadow at 9 and the two direct parts at 10
        // and 13. Formulas index the record by these positions, so a change of layout has to be
        // made in all of these places.
        Values v = {0.2, 0.4, 0.6, 1, 1, 1};
        v.insert(v.end(), light.begin(), light.end());
        v.push_back(shadow);
        v.insert(v.end(), {0.5, 0.5, 0.5, 0.7, 0.7, 0.7});
        return v;
    };
    add({"MarvaneMetalShadowFactor",
         {{record({0, 0, 1}, 0.25), {0, 0, 1}},
          {record({0, 0, 1}, 0.25), {1, 0, 0}},
          {record({0, 0, 1}, 0.25), {0, 0, -1}},
          {record({0, 0.6, 0.8}, 0.4), {0, 0, 1}}},
         [](const Args& a) {
             const V3 light = {a[0][6], a[0][7], a[0][8]}, r = Xyz(a[1]);
             // The clamp makes a reflection that points away count as one at a right angle: the
             // second and third rows both give 1. In the last row facing is 0.8 and the shadow
             // rises from 0.4 to 1 - 0.6 * 0.8 = 0.52.
             const double facing = std::clamp(light[0] * r[0] + light[1] * r[1] + light[2] * r[2], 0.0, 1.0);
             return Result{a[0][0], a[0][1], a[0][2], 1.0 - (1.0 - a[0][9]) * facing};
         }});
    // The combiners: the alpha of the cut-out and the opacity; translucency only while it is enabled; the lit
    // part divided by the opacity and clamped at 0 before emission is added; none of it at opacity 0. The
    // environment and the emission are scaled by the unlit scale, 0 in all light passes but the first.
    const Values none = {0, 0, 0};
    add({"MVCombiner",
         {{{0.5}, c1, none, c2, c3, {1}, {1}, {1}},
          {{1}, c1, c5, c2, c4, {1}, {0}, {1}},
          {{1}, c1, c5, c2, c3, {0.5}, {1}, {1}},
          {{1}, {-2, -2, -2}, c5, {0.5, 0.5, 0.5}, c3, {1}, {0}, {1}},
          {{1}, c1, c5, c2, c3, {0}, {1}, {1}},
          {{0.8}, c1, c5, c2, c3, {0}, {0}, {1}},
          {{1}, c1, c5, c2, c3, {0.5}, {1}, {0}},
          {{1}, c1, c5, c2, c4, {1}, {0}, {0.5}}},
         [](const Args& a) {
             // The red of the third row: (0.9 + 0.3) / 0.5 is 2.4, the emission adds 0.25 and the
             // translucency 0.7, together 3.35, with an alpha of 0.5. In the fourth row the lit
             // part is -1.5 and must be clamped before the emission is added, or it would eat the
             // emission up.
             const V3 t = a[6][0] != 0.0 ? Xyz(a[4]) : Splat(0.0);
             const double opacity = a[5][0], unlit = a[7][0];
             V3 lit = Splat(0.0);
             if (opacity > 0.0) {
                 lit = Map((1.0 / opacity) * (Xyz(a[1]) + unlit * Xyz(a[3])), Splat(0.0),
                           [](double x, double y) { return std::max(x, y); });
             }
             const V3 c = lit + unlit * Xyz(a[2]) + t;
             return Result{c[0], c[1], c[2], a[0][0] * opacity};
         }});
    add({"MVMetalCombiner",
         {{{0.5}, c1, c5, record({0, 0, 1}, 0), c2, c3, {1}, {1}, {1}},
          {{1}, c1, c5, record({0, 0, 1}, 0.25), c2, c3, {0.5}, {0}, {1}},
          {{1}, {-2, -2, -2}, none, record({0, 0, 1}, 1), c2, c3, {1}, {1}, {1}},
          {{1}, c1, c5, record({0, 0, 1}, 0.25), c2, c3, {0.5}, {1}, {0}}},
         [](const Args& a) {
             // Unlike MVCombiner this one does not divide by the opacity, which reaches only the
             // alpha. The shadow blends the lit part with the record's diffuse light: in the
             // second row red is 0.25 * 1.2 + 0.75 * 0.2 = 0.45, and 0.25 of emission makes it
             // 0.7.
             const V3 t = a[7][0] != 0.0 ? Xyz(a[5]) : Splat(0.0);
             const double s = a[3][9], unlit = a[8][0];
             const V3 lit = Map(Xyz(a[1]) + unlit * Xyz(a[4]), Splat(0.0),
                                [](double x, double y) { return std::max(x, y); });
             const V3 c = s * lit + (1.0 - s) * V3{a[3][0], a[3][1], a[3][2]} + unlit * Xyz(a[2]) + t;
             return Result{c[0], c[1], c[2], a[0][0] * a[6][0]};
         }});
    add({"ComputeFinalOpacity", {{{0.5}, {0.6}}, {{0.5}, {0}}}, [](const Args& a) {
             return R1(a[0][0] * a[1][0]);
         }});

    add({"DiffuseLobe", {{c1, {1}}, {c1, {0}}}, [](const Args& a) {
             return R3(a[1][0] ? (1.0 / kPi) * Xyz(a[0]) : Xyz(a[0]));
         }});
    add({"TransparentDiffuseLobe", {{c1, {0.25}, {1}}, {c1, {0.25}, {0}}}, [](const Args& a) {
             // The transmitted share is subtracted before the division by pi and the difference is
             // not clamped: the blue of c1 ends up at 0.2 - 0.25 = -0.05, and the shader has to
             // return the negative value too.
             const V3 color = Xyz(a[0]) - Splat(a[1][0]);
             return R3(a[2][0] ? (1.0 / kPi) * color : color);
         }});
    // The formula divides by both cosines and has no guard for the surface's horizon, so the rows
    // keep them above 0. The first row scales the colour by 2.5 * 0.75 / (4 * 0.8 * 0.6), about
    // 0.977.
    add({"MicrofacetLobe",
         {{{2.5}, {0.75}, c1, kLit}, {{0.1}, {1}, c2, {0.2, 0.3, 1, 1}}},
         [](const Args& a) { return R3((a[0][0] * a[1][0] / (4.0 * a[3][0] * a[3][1])) * Xyz(a[2])); }});
    // Pairs of alpha and a normal of unit length, shared by both distributions: straight up with
    // equal alphas, then two tilted normals with unequal ones. The square roots complete the
    // length, as in 0.09 + 0.04 + 0.87 = 1.
    const std::vector<Args> distributions = {{{0.3, 0.3, 0}, {0, 0, 1}},
                                             {{0.2, 0.5, 0}, {0.3, -0.2, std::sqrt(0.87)}},
                                             {{0.6, 0.1, 0}, {-0.1, 0.05, std::sqrt(0.9875)}}};
    add({"NDF_Beckmann", distributions, [](const Args& a) { return R1(Beckmann(Xyz(a[0]), Xyz(a[1]))); }});
    add({"NDF_GGX", distributions, [](const Args& a) { return R1(GGX(Xyz(a[0]), Xyz(a[1]))); }});
    // Exactly 1 below 1 / 1.6^2, and the fit's 1.0000569 at it.
    add({"G1_Beckmann", {{{0.1}}, {{0.390624}}, {{0.390625}}, {{2.0}}, {{17.0}}}, [](const Args& a) {
             // The argument has the form of aSqrd's result. The threshold 0.390625 is 25/64 and
             // exact in single precision, so shader and formula take the same branch at it, and
             // the row at 0.390624 is still a distinct float. The step of 5.7e-5 between the
             // branches is larger than the tolerance, so a shader comparing with <= would be
             // noticed.
             const double s = a[0][0];
             if (s < 0.390625) {
                 return R1(1.0);
             }
             const double a2 = 1.0 / s, r = std::sqrt(a2);
             return R1((3.535 * r + 2.181 * a2) / (1.0 + 2.276 * r + 2.577 * a2));
         }});
    add({"G1_GGX", {{{0}}, {{0.5}}, {{8}}}, [](const Args& a) {
             return R1(2.0 / (1.0 + std::sqrt(1.0 + a[0][0])));
         }});
    add({"Evaluate_G", {{{0.5}, {0.75}}}, [](const Args& a) { return R1(a[0][0] * a[1][0]); }});

    add({"BRDF_Opaque",
         {{c1, c2, c3, c4, kLit}, {c1, c2, c3, c4, kLightBelow}, {c1, c2, c3, c4, kViewBelow}},
         [](const Args& a) {
             // For the lit row red is 0.8 * 1.5 * (0.9 + 0.3 * 0.7) = 1.332. The other two rows
             // must be exactly black, one for each cosine that the guard tests.
             return Below(a[4]) ? Result{} : R3(a[4][0] * Xyz(a[3]) * (Xyz(a[0]) + Xyz(a[1]) * Xyz(a[2])));
         }});
    add({"BRDF_Opaque_Diffuse",
         {{c1, c2, kLit}, {c1, c2, kLightBelow}, {c1, c2, kViewBelow}},
         [](const Args& a) { return Below(a[2]) ? Result{} : R3(a[2][0] * Xyz(a[1]) * Xyz(a[0])); }});
    add({"BRDF_Metal", {{c2, c3, c4, kLit}, {c2, c3, c4, kViewBelow}}, [](const Args& a) {
             return Below(a[3]) ? Result{} : R3(a[3][0] * Xyz(a[2]) * Xyz(a[0]) * Xyz(a[1]));
         }});
    // Fractions 0, 1 and between; Fresnel colours of white leave the top specular alone.
    const Values bottom = {0.4, 0.9, 0.3, 0.2};
    add({"BRDF_Layered",
         {{c5, c3, c1, c2, c4, c3, {0}, c4, kLit, bottom},
          {c5, c3, c1, c2, c4, c3, {1}, c4, kLit, bottom},
          {c5, c3, c1, c2, c4, c3, {0.3}, c4, kLit, bottom},
          {white, c3, c1, c2, c4, c3, {0.3}, c4, kLit, bottom},
          {c5, c3, c1, c2, c4, c3, {0.3}, c4, kLightBelow, bottom}},
         [](const Args& a) {
             // The guard looks at the upper layer's cosines only; those of the lower layer just
             // scale its light.
             if (Below(a[8])) {
                 return Result{};
             }
             // Light passes the upper layer twice, so the lower part is reduced by both Fresnel
             // colours. In the first row red is 0.8 * 1.5 * 0.9 * 0.7 = 0.756 on top, plus 0.75 *
             // 0.3 * (0.4 * 1.5 * 0.3) = 0.0405 from below, together 0.7965.
             const V3 amount = OneMinus(Xyz(a[0])) * OneMinus(Xyz(a[1]));
             const double nl = a[8][0], nl2 = a[9][0];
             const V3 radiance = Xyz(a[7]);
             const V3 lower = Lerp(nl2 * radiance * Xyz(a[3]), nl2 * radiance * Xyz(a[4]), a[6][0]);
             return R3(nl * radiance * Xyz(a[2]) * Xyz(a[5]) + amount * lower);
         }});
    // One formula for BRDF_Transparent and BRDF_Glazing, which take the same six inputs. Their
    // rows split the guard: the first tests the light below the surface, the second the view.
    const auto transmitted = [](const Args& a) {
        return Below(a[5]) ? Result{}
                           : R3(a[5][0] * (Xyz(a[4]) * Xyz(a[0]) + Xyz(a[3]) * Xyz(a[1]) * Xyz(a[2])));
    };
    add({"BRDF_Transparent", {{c5, c1, c2, c4, c3, kLit}, {c5, c1, c2, c4, c3, kLightBelow}}, transmitted});
    add({"BRDF_Glazing", {{c5, c1, c2, c4, c3, kLit}, {c5, c1, c2, c4, c3, kViewBelow}}, transmitted});

    // With the flag raised the diffuse part keeps its (1 - F).
    add({"Environment_Opaque", {{{0}, c1, c2, c4, c5, c3}, {{1}, c1, c2, c4, c5, c3}}, [](const Args& a) {
             return R3(OneMinus(Xyz(a[4])) * Xyz(a[1]) * Xyz(a[2]) +
                       FresnelOf(a[0], a[4]) * Xyz(a[5]) * Xyz(a[3]));
         }});
    add({"Environment_Metal", {{{0}, c4, c5, c3}, {{1}, c4, c5, c3}}, [](const Args& a) {
             return R3(FresnelOf(a[0], a[2]) * Xyz(a[3]) * Xyz(a[1]));
         }});
    add({"Environment_Layered",
         {{{0}, {0}, c1, {0}, c2, c4, c3, c5, c1, c3},
          {{0}, {1}, c1, {1}, c2, c4, c3, c5, c1, c3},
          {{1}, {0}, c1, {0.4}, c2, c4, c3, c5, c1, c3}},
         [](const Args& a) {
             // Each layer has its own flag: a[0] for the top and a[1] for the metal below. The
             // second row raises the lower flag at a fraction of 1, because at 0 the metal part
             // drops out and the flag would have no effect.
             const V3 top = FresnelOf(a[0], a[7]) * Xyz(a[9]) * Xyz(a[5]);
             const V3 lower = Lerp(Xyz(a[2]) * Xyz(a[4]), FresnelOf(a[1], a[8]) * Xyz(a[6]), a[3][0]);
             return R3(top + OneMinus(Xyz(a[7])) * lower);
         }});
    // NdotV changes nothing.
    add({"Environment_Transparent",
         {{{0}, c1, {0.2}, c5, c3, c2, c4, {0.4}},
          {{0}, c1, {0.9}, c5, c3, c2, c4, {0.4}},
          {{1}, c1, {0.5}, c5, c3, c2, c4, {0.7}}},
         [](const Args& a) {
             // The transmission is subtracted here without a clamp as well. In the first row red
             // is 0.25 * 0.7 * 1.5 = 0.2625 reflected, plus 0.12 * 0.75 * (0.9 - 0.4) * 0.3 =
             // 0.0135, together 0.276.
             const V3 color = 0.12 * OneMinus(Xyz(a[3])) * (Xyz(a[1]) - Splat(a[7][0])) * Xyz(a[5]);
             return R3(FresnelOf(a[0], a[3]) * Xyz(a[4]) * Xyz(a[6]) + color);
         }});
    add({"Environment_Glazing",
         {{{0}, c4, c5, c3, c2, c1, c3, {0.3}}, {{1}, c4, c5, c3, c2, c1, c3, {0.3}}},
         [](const Args& a) {
             // The compensation uses a Fresnel colour of its own, a[5], so the flag that replaces
             // a[2] in the reflected part does not change it.
             const V3 compensation = 0.5 * OneMinus(Xyz(a[5])) * (Xyz(a[6]) - Splat(a[7][0])) * Xyz(a[4]);
             return R3(FresnelOf(a[0], a[2]) * Xyz(a[3]) * Xyz(a[1]) + compensation);
         }});
    add({"Environment_Ambient", {{c4, {0.35}}}, [](const Args& a) { return R3(a[1][0] * Xyz(a[0])); }});

    // A thickness of 0 or a camera range of no length lets all light through; depth 0 none.
    add({"Translucency",
         {{c4, {0.3}, c1, {0.5}, {1, 3}},
          {c4, {5}, c1, {0.5}, {1, 3}},
          {c4, {0.3}, c1, {0}, {1, 3}},
          {c4, {0.3}, c1, {0.5}, {2, 2}},
          {c4, {0}, c1, {1}, {0.1, 100}}},
         [](const Args& a) {
             // The thickness is a fraction of the camera range: 0.5 of the range from 1 to 3 is 1,
             // so a depth of 0.3 gives the factor 0.3. The test for a positive thickness also
             // keeps the division from running on 0, and the second row, with a depth of 5,
             // reaches the clamp at 1.
             const double thickness = a[3][0] * (a[4][1] - a[4][0]);
             const double factor = thickness > 0.0 ? std::clamp(a[1][0] / thickness, 0.0, 1.0) : 1.0;
             return R3(0.1 * factor * Xyz(a[0]) * Xyz(a[2]));
         }});
    add({"Emission", {{{0}, white}, {{2}, white}, {{1.5}, c2}}, [](const Args& a) {
             return R3(a[0][0] * Xyz(a[1]));
         }});

    add({"MarvaneGlazingTransmissionAdjust",
         {{c1, {0.2, 0.6, 0.9}}, {c1, white}, {{-0.5, 0.2, 2}, {0, 0, 0}}},
         [](const Args& a) {
             // What is reflected cannot be transmitted, so 1 - a[1] caps each channel: caps of
             // 0.8, 0.4 and 0.1 turn c1 into exactly those values. The floor of 0.00001 keeps the
             // upper bound above 0 where the reflection is white.
             const V3 limit =
                 Map(OneMinus(Xyz(a[1])), Splat(0.00001), [](double x, double y) { return std::max(x, y); });
             return R3(Map(Xyz(a[0]), limit, [](double x, double l) { return std::clamp(x, 0.0, l); }));
         }});
    // Either side of the rough threshold of alpha, and both clamps.
    add({"MarvaneGlazingComputeOpaque",
         {{c5, {0.002, 0, 0}, {0.8}, {0.6}},
          {c5, {0.0025, 0, 0}, {0.8}, {0.6}},
          {{0, 0, 0}, {0, 0, 0}, {0}, {1}},
          {white, {0.5, 0, 0}, {0.5}, {1}}},
         [](const Args& a) {
             // An alpha of exactly 0.0025 already counts as rough and gets the extra 0.25. The
             // first two rows therefore lie close together in alpha but far apart in result, at
             // about 0.751 and 0.868.
             const double alpha = a[1][0], e = alpha < 0.0025 ? 0.0 : 0.25;
             const double surface = std::exp(-(alpha + e) * a[2][0] * 3.1415926);
             const V3 f = OneMinus(Xyz(a[0]));
             const double opacity = 1.0 - (f[0] + f[1] + f[2]) / 3.0 * surface * a[3][0];
             return R1(std::clamp(opacity, 0.01, 0.99));
         }});
    return cases;
}

// Inputs that a graph never sets pass their defaults.
TEST_F(MarvaneRegistration, DefaultsOfTheInputsThatAGraphMayLeaveUnset) {
    // Nothing is connected or assigned after creation, so IsSet and the value can only come from
    // the prototype. The values are 0 or 1, which a float holds exactly, so they are compared
    // without a tolerance.
    RegisterAll();
    struct Row {
        const char* fragment;
        const char* input;
        float value;
    };
    for (const Row& row :
         {Row{"PassConstFloat", "value", 0.0f}, Row{"ComputeFinalOpacity", "opacity", 1.0f},
          Row{"ComputeFinalOpacity", "ExtraOpacity", 1.0f}, Row{"Emission", "EmissveLuminance_value", 0.0f},
          Row{"Translucency", "thickness", 1.0f}}) {
        const AutoPtr<ShadeFragment> fragment = ObjModel::Factory().CreateAs<ShadeFragment>(N(row.fragment));
        const InParameter* input = fragment->Input(N(row.input));
        ASSERT_TRUE(input) << row.fragment << "." << row.input;
        EXPECT_TRUE(input->IsSet()) << row.fragment << "." << row.input;
        EXPECT_EQ(input->AsFloat(), row.value) << row.fragment << "." << row.input;
    }
}

// Writes one input as GLSL. Only the light record needs treatment of its own; its constructor
// takes the members in declaration order, so the offsets must follow the layout that the record
// lambda in Cases builds.
std::string Literal(EType type, const Values& values) {
    if (type == EType::Struct) {
        // The light record: diffuseI, specularI, L, shadowFrac, directDiffuseI, directSpecularI.
        const auto v3 = [&](int at) {
            return GlslLiteral(EType::Float3, Values(&values[at], &values[at] + 3));
        };
        return "irradiance(" + v3(0) + ", " + v3(3) + ", " + v3(6) + ", " + GlslNumber(values[9]) + ", " +
               v3(10) + ", " + v3(13) + ")";
    }
    return GlslLiteral(type, values);
}

/// The light record shows its diffuse light and its shadow.
std::string ShownColor(const FragmentText& text, const std::string& call) {
    // A struct cannot be written to a pixel, so the call is put into the text twice, once for each
    // member shown. The formula of MarvaneMetalShadowFactor returns its four values in this same
    // arrangement.
    return text.resultType == EType::Struct ? "vec4((" + call + ").diffuseI, (" + call + ").shadowFrac)"
                                            : AsVec4(text, call);
}

class MarvaneRows : public FragmentRows {
protected:
    MarvaneRows() : FragmentRows(RegisterAll) {}

    // Hides the base function of the same name and binds the two helpers that know the light
    // record, so the tests pass only the case.
    Image Pixels(const Case& c) { return FragmentRows::Pixels(c.fragment, c.rows, Literal, ShownColor); }
};

TEST_F(MarvaneRows, MatchTheirFormulas) {
    for (const Case& c : Cases()) {
        // The shader computes in single precision, so the tolerance has to leave room for
        // rounding: 4e-6 is a little over 30 times the spacing of floats at 1.
        ExpectFormula(c, Pixels(c), 4e-6);
    }
}

// Each distribution of microfacet normals covers the projected hemisphere once: the integral of D (n.h) over
// the directions h of the hemisphere is 1, for isotropic and anisotropic roughness.
TEST_F(MarvaneRows, DistributionsIntegrateToOneOverTheProjectedHemisphere) {
    constexpr int kTheta = 2048, kPhi = 64;
    for (const char* name : {"NDF_Beckmann", "NDF_GGX"}) {
        const FragmentText text = Text(name);
        for (const V3& alpha : {V3{0.3, 0.3, 0}, V3{0.2, 0.5, 0}, V3{0.6, 0.15, 0}}) {
            // The second argument is the text h, not a number: it names the variable that the
            // snippet below declares for each direction of the integration.
            const std::string call =
                CallOf(text, {Literal(EType::Float3, {alpha[0], alpha[1], alpha[2]}), "h"});
            const double integral = HemisphereIntegral(
                text.functions,
                "    vec3 h = vec3(sin(theta) * cos(phi), sin(theta) * sin(phi), cos(theta));\n",
                call + " * cos(theta) * sin(theta)", kTheta, kPhi);
            // The tolerance is much wider than for single values because a sum over a finite grid
            // of 2048 by 64 directions stands in for the integral.
            EXPECT_NEAR(integral, 1.0, 2e-3) << name << " at alpha (" << alpha[0] << ", " << alpha[1] << ")";
        }
    }
}

} // namespace
} // namespace Vyr::Test

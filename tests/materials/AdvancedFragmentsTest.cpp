// The advanced material's own fragments and its name table: what is registered and how, every form compiled,
// and the GLSL texts run on the OpenGL device, one row of inputs per float pixel, against their formulas in
// double precision.

#include "materials/FragmentRows.h"
#include "support/FragmentSweep.h"
#include "support/RunThreads.h"
#include "vyr/fragments/Implementation.h"
#include "vyr/materials/AdvancedMaterialFragments.h"
#include "vyr/materials/AdvancedMaterialNames.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

namespace Vyr::Test {
namespace {

using namespace Devices;
using EType = EParameterType;

// Interned texts are one object each, so the tests compare names by pointer.
UString* N(std::string_view name) {
    return Intern(ToWide(name));
}

// Serves as the set-up for the sweep, the fixtures and the threads. It may be called repeatedly
// and from several threads at once, which the tests below rely on.
void RegisterAll() {
    InitializeAdvancedMaterialNames();
    RegisterAdvancedMaterialFragments();
}

// These are both the names in the factory and the names of the fragments' outputs. The sweep, the
// thread test and the registration test all run over this list, so a fragment added here is
// covered by each of them.
const std::vector<std::string> kNames = {"AMCombiner", "AMWardIso", "AMWardAniso",     "AMBlinnPhong",
                                         "UVClip3",    "UVClip4",   "adjustBumpAmount"};

INSTANTIATE_TEST_SUITE_P(Advanced, FragmentSweep, testing::ValuesIn(SweepCases(kNames, RegisterAll)),
                         SweepCaseName);

// ---- the name table ---------------------------------------------------------------------------------------

using AdvancedNames = SystemTest;

TEST_F(AdvancedNames, EveryEntryIsTheInternedTextAndEqualTextsAreOneObject) {
    InitializeAdvancedMaterialNames();
    const AdvancedMaterialNameTable& t = AdvancedMaterialNames();
    EXPECT_EQ(kAdvancedMaterialNameCount, 200);
// Expands once for each entry of the table. L##text turns the entry's narrow literal into the wide
// one that Intern takes, and the comparison is by pointer.
#define VYR_AM_CHECK(entry, text) EXPECT_EQ(t.entry, Intern(L##text)) << text;
    VYR_AM_NAMES(VYR_AM_CHECK)
#undef VYR_AM_CHECK
    EXPECT_EQ(t.irradiance, t.irradianceInput);
    EXPECT_EQ(t.DiffuseColor, t.DiffuseColorChannel);
    EXPECT_EQ(t.DiffuseLevel, t.DiffuseLevelChannel);
    EXPECT_EQ(t.SpecularColor, t.SpecularColorChannel);
    EXPECT_EQ(t.SpecularLevel, t.SpecularLevelChannel);
    EXPECT_EQ(t.ExtraOverrideAlpha, t.ExtraOverrideAlphaSemantic);
    EXPECT_EQ(t.UnlitScale, t.UnlitScaleSemantic);
    // A second initialisation must leave the entries as they are, because other code may already
    // hold the pointers.
    UString* const before = t.Bump2_bumpOffset;
    InitializeAdvancedMaterialNames();
    EXPECT_EQ(t.Bump2_bumpOffset, before);
}

// Threads that fill the table and register the fragments at once see a whole table and register each
// fragment once.
TEST_F(AdvancedNames, ThreadsThatStartAtOnceSeeAWholeTableAndRegisterOnce) {
    for (const std::string& name : kNames) {
        // An earlier registration in this process may have left the fragments in the factory, and
        // the threads would then find nothing to do. The result is not checked, as a fragment may
        // equally be absent.
        ObjModel::Factory().RemoveObject(N(name));
    }
    // Atomic because all eight threads count into the same variable.
    std::atomic<int> incomplete = 0;
    RunThreads(8, [&](int) {
        RegisterAll();
        const AdvancedMaterialNameTable& t = AdvancedMaterialNames();
        // Looked at by each thread straight after its own call, so a thread that returned while
        // another was still filling the table would find a null entry.
        if (!t.guard || !t.AMCombiner || !t.Cutout_texInvert) {
            ++incomplete;
        }
    });
    EXPECT_EQ(incomplete, 0);
    ListOfPUStrings names;
    ObjModel::Factory().ClassList(N("ShadeFragment"), names);
    for (const std::string& name : kNames) {
        // Exactly 1 catches both a fragment that was lost and one that two threads registered.
        EXPECT_EQ(std::ranges::count(names, N(name)), 1) << name;
    }
}

// ---- registration ---------------------------------------------------------------------------------------

using AdvancedRegistration = SystemTest;

TEST_F(AdvancedRegistration, OnlyTheMissingFragmentsAreBuilt) {
    RegisterAll();
    // The assertion also shows that the fragment had been registered. Otherwise finding it again
    // below would prove nothing about rebuilding.
    ASSERT_TRUE(ObjModel::Factory().RemoveObject(N("UVClip3")));
    // The first call finds only UVClip3 missing and builds it, and the second finds nothing
    // missing. A call that registered everything anew would leave names listed twice.
    RegisterAdvancedMaterialFragments();
    RegisterAdvancedMaterialFragments();
    ListOfPUStrings names;
    ObjModel::Factory().ClassList(N("ShadeFragment"), names);
    for (const std::string& name : kNames) {
        EXPECT_EQ(std::ranges::count(names, N(name)), 1) << name;
    }
}

// Null if the form at this index is not given as source text. The caller asserts on it before
// reading further.
SourceImplementation* FormOf(const ShadeFragment& fragment, int index) {
    return dynamic_cast<SourceImplementation*>(fragment.Implementation(index));
}

TEST_F(AdvancedRegistration, PrototypesCarryTheirShape) {
    RegisterAll();
    // The name in the factory and the function in the shader text are separate, and differ for the
    // first four.
    const std::pair<const char*, const char*> functions[] = {{"AMCombiner", "AMCombine"},
                                                             {"AMWardIso", "wardSpecularIso"},
                                                             {"AMWardAniso", "wardSpecularAniso"},
                                                             {"AMBlinnPhong", "blinnPhongSpecular"},
                                                             {"UVClip3", "UVClip3"},
                                                             {"UVClip4", "UVClip4"},
                                                             {"adjustBumpAmount", "adjustBumpAmount"}};
    for (const auto& [name, function] : functions) {
        SCOPED_TRACE(name);
        const AutoPtr<ShadeFragment> fragment = ObjModel::Factory().CreateAs<ShadeFragment>(N(name));
        ASSERT_TRUE(fragment);
        EXPECT_EQ(fragment->FragmentType(), EFragmentType::Plumbing);
        ASSERT_EQ(fragment->KeywordCount(), 1);
        EXPECT_EQ(fragment->Keyword(0), N(std::string_view(name) == "AMCombiner" ? "combiner" : "utility"));
        ASSERT_EQ(fragment->OutputCount(), 1);
        EXPECT_EQ(fragment->Output(0)->Name(), N(name));
        // The order is part of the check, since the forms are looked up by index.
        const std::pair<const char*, float> forms[] = {
            {"HLSL", 9.0f}, {"HLSL", 10.0f}, {"GLSL", 2.0f}, {"GLSL", 3.0f}};
        ASSERT_EQ(fragment->ImplementationCount(), 4);
        for (int i = 0; i < 4; ++i) {
            const SourceImplementation* form = FormOf(*fragment, i);
            ASSERT_TRUE(form);
            EXPECT_EQ(form->Renderer(), N("VyrRenderer"));
            EXPECT_EQ(form->Language(), N(forms[i].first));
            EXPECT_EQ(form->LanguageVersion(), forms[i].second);
            ASSERT_TRUE(form->FunctionName());
            EXPECT_EQ(form->FunctionName()->View(), function);
        }
        // Only adjustBumpAmount marks its inputs as not sharable, and it does so for all of them.
        const bool own = std::string_view(name) == "adjustBumpAmount";
        for (int i = 0; i < fragment->InputCount(); ++i) {
            EXPECT_EQ(fragment->Input(i)->IsNotSharableParam(), own) << i;
        }
    }
    // The inputs without a default are left unset; those with one are set.
    const AutoPtr<ShadeFragment> combiner = ObjModel::Factory().CreateAs<ShadeFragment>(N("AMCombiner"));
    // One more than the 20 values that CombinerArgs::Row lists. The input at index 0 carries the
    // GPUStage semantic and has no entry there.
    ASSERT_EQ(combiner->InputCount(), 21);
    EXPECT_EQ(combiner->Input(0)->Semantic(), N("GPUStage"));
    EXPECT_EQ(combiner->Input(N("Extra"))->Semantic(), N("ExtraColorAndAlpha"));
    EXPECT_FALSE(combiner->Input(N("UnlitScale"))->IsSet());
    EXPECT_TRUE(combiner->Input(N("SpecularFalloff"))->IsSet());
    EXPECT_EQ(combiner->Input(N("SpecularFalloff"))->AsFloat(), 0.5f);
    EXPECT_TRUE(Messages().empty());
}

// ---- the texts on the device ------------------------------------------------------------------------------

using V3 = std::array<double, 3>;

using Case = FormulaCase;

double Dot(const V3& a, const V3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

/// The combiner's arguments, in order.
struct CombinerArgs {
    double c = 1, Ka = 1, Kd = 1, Ks = 1, Fs = 0.5, t = 0, u = 1;
    V3 Ce{0, 0, 0}, La{0, 0, 0}, Ei{0, 0, 0}, Cd{0, 0, 0}, Ld{0, 0, 0}, Cs{0, 0, 0}, Ls{0, 0, 0}, Es{0, 0, 0},
        Ct{1, 1, 1};
    std::array<double, 4> extra{1, 1, 1, 1};
    bool override = false, conserve = false, metal = false;

    // The order is a contract with Combine, which reads the values by position: c is 0, Cd is 6, t
    // is 14, extra is 15 and metal is 19. An argument added in the middle moves every index after
    // it. Flags are passed as 0 or 1.
    Args Row() const {
        const auto v = [](const V3& x) { return Values(x.begin(), x.end()); };
        return {{c},
                v(Ce),
                {Ka},
                v(La),
                v(Ei),
                {Kd},
                v(Cd),
                v(Ld),
                {Ks},
                {Fs},
                v(Cs),
                v(Ls),
                v(Es),
                v(Ct),
                {t},
                Values(extra.begin(), extra.end()),
                {double(override)},
                {u},
                {double(conserve)},
                {double(metal)}};
    }
};

V3 Get(const Values& v) {
    return {v[0], v[1], v[2]};
}

Result Combine(const Args& a) {
    const double c = a[0][0], Ka = a[2][0], Kd0 = a[5][0], Ks = a[8][0], Fs = a[9][0], t = a[14][0],
                 u = a[17][0];
    const V3 Ce = Get(a[1]), La = Get(a[3]), Ei = Get(a[4]), Cd0 = Get(a[6]), Ld = Get(a[7]), Cs = Get(a[10]),
             Ls = Get(a[11]), Es = Get(a[12]), Ct = Get(a[13]);
    // Only the fourth value of extra enters the formula. The rows leave the other three at 1.
    const double extraA = a[15][3];
    const bool override = a[16][0] != 0, conserve = a[18][0] != 0, metal = a[19][0] != 0;
    double reflect = 0, transp = 0, diffuseE = 0;
    if (conserve) {
        // The energy is split three ways, with reflection taking its share first. For the metal
        // row, Cs averages 0.8, so reflect = 0.7 * 0.8 * 0.4 = 0.224, transp = 0.8 * 0.3 * 0.776 =
        // 0.18624 and diffuseE = 0.58976. The three add up to 1.
        reflect = Ks * Dot(Cs, {1.0 / 3, 1.0 / 3, 1.0 / 3}) * Fs;
        transp = 0.8 * t * (1 - reflect);
        diffuseE = 1 - transp - reflect;
    }
    V3 Cd;
    for (int i = 0; i < 3; ++i) {
        // Transparency pulls the diffuse colour towards Ct. At t = 1, as in the clear row, Cd is
        // Ct and the given colour no longer matters.
        Cd[i] = Cd0[i] + (Ct[i] - Cd0[i]) * t;
    }
    double Kd = Kd0;
    if (metal) {
        // A metal loses diffuse light by the weighted brightness of Cs, not by the plain average
        // used for reflect. In the metal row this is 0.81405, so Kd = 0.8 * (1 - 0.81405 * 0.28) =
        // 0.6177.
        Kd *= 1 - Dot(Cs, {0.212671, 0.715160, 0.072169}) * Ks * Fs;
    }
    // Has to follow the metal step, as it blends the already reduced Kd towards 1: 0.6177 + 0.3823
    // * 0.3 = 0.7324 in the metal row.
    Kd = Kd + (1 - Kd) * t;
    const double E = conserve ? diffuseE : 1;
    // Without conservation full transparency still leaves an alpha of 0.5. With it, transp is at
    // most 0.8 for t and reflect between 0 and 1, so alpha stays at 0.2 or more and the division
    // below cannot meet zero.
    const double alpha = conserve ? 1 - transp : 1 - 0.5 * t;
    Result out{};
    for (int i = 0; i < 3; ++i) {
        // A metal's highlight is tinted by the diffuse colour, after that colour has been blended
        // with Ct.
        const double S = metal ? Cd[i] * Cs[i] : Cs[i];
        double color = u * Ka * Cd[i] * La[i] * E + Kd * Cd[i] * (Ld[i] + u * Ei[i]) * E +
                       Ks * Fs * S * (Ls[i] + u * Es[i]);
        if (conserve) {
            color /= alpha;
        }
        // The emission Ce is added after the division by alpha, so it is scaled by u alone.
        out[i] = u * Ce[i] + color;
    }
    // An override drops the alpha computed above. The overriding row has t = 0.6 and gets 0.75 *
    // 0.8 = 0.6, where without the override it would be 0.7 * 0.6 = 0.42.
    out[3] = override ? c * extraA : alpha * c * extraA;
    return out;
}

// Slows the growth of the glossiness above 80, without a jump at 80 itself. A gloss of 0.5 gives
// 2^4 = 16, which stays, while 1.0 gives 256, which becomes 80 + sqrt(176), about 93.3.
double Soften(double g) {
    return g > 80 ? 80 + std::sqrt(g - 80) : g;
}

Result WardIso(const Args& a) {
    const V3 n = Get(a[0]), h = Get(a[1]);
    const double x = a[2][0], y = a[2][1], z = a[2][2], gloss = a[3][0];
    // Both cosines stand under the root in the divisor. The early return keeps a surface seen or
    // lit edge-on from dividing by zero.
    if (x * y < 1e-6) {
        return {};
    }
    const double denom = 4 * 3.141592654 * std::sqrt(x * y);
    V3 proj;
    for (int i = 0; i < 3; ++i) {
        // Takes from h its part along the normal and leaves the part in the surface plane. In the
        // first row h = (0.1, 0, 0.995) leaves (0.1, 0, 0), so p2 is 0.01.
        proj[i] = h[i] - z * n[i];
    }
    const double p2 = Dot(proj, proj), g = Soften(std::pow(2.0, 8 * gloss));
    double sum = 0;
    // Three lobes, each half as sharp as the one before and weighted 0.5, 1 and 1.5, so the
    // weights add up to 3. For gloss 0.5 the sharpness runs 16, 8, 4.
    for (int k = 0; k < 3; ++k) {
        const double gk = g / std::pow(2.0, k);
        sum += (0.5 + 0.5 * k) * std::exp(-(gk * gk * p2) / (z * z)) * gk * gk / denom;
    }
    return {sum * x, 0, 0, 0};
}

Result WardAniso(const Args& a) {
    const double x = a[0][0], y = a[0][1], z = a[0][2], ht = a[1][0], hb = a[1][1], gloss = a[2][0],
                 aniso = a[3][0];
    if (x * y < 1e-6) {
        return {};
    }
    const double denom = 4 * 3.141592654 * std::sqrt(x * y);
    // The anisotropy scales the sharpness before softening, so the two directions are softened
    // apart. In the second row 2^6.4 = 84.4 becomes about 82.1, while 84.4 * 0.3 = 25.3 stays.
    // With an anisotropy of 1 the formula agrees with WardIso.
    const double gT0 = std::pow(2.0, 8 * gloss), gB0 = gT0 * aniso;
    const double gT = Soften(gT0), gB = Soften(gB0);
    double sum = 0;
    for (int k = 0; k < 3; ++k) {
        const double s = std::pow(2.0, k), t = gT / s, b = gB / s;
        sum += (0.5 + 0.5 * k) * std::exp(-(ht * ht * t * t + hb * hb * b * b) / (z * z)) * t * b / denom;
    }
    return {sum * x, 0, 0, 0};
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    CombinerArgs plain;
    plain.Ce = {0.1, 0.2, 0.3}, plain.La = {0.2, 0.1, 0.4}, plain.Ei = {0.05, 0.1, 0.0};
    plain.Cd = {0.6, 0.5, 0.4}, plain.Ld = {0.7, 0.8, 0.9}, plain.Cs = {0.9, 0.8, 0.7};
    plain.Ls = {0.3, 0.2, 0.1}, plain.Es = {0.1, 0.1, 0.2}, plain.Ka = 0.6, plain.Kd = 0.8, plain.Ks = 0.7;
    plain.Fs = 0.4, plain.u = 0.9, plain.c = 0.75, plain.extra = {1, 1, 1, 0.8};
    // Copies of plain, so its values have to be complete before this line. Each copy then changes
    // only what its branch of the combiner needs.
    CombinerArgs opaque = plain, clear = plain, conserving = plain, metal = plain, overriding = plain;
    clear.t = 1;
    conserving.conserve = true, conserving.t = 0.5, conserving.Ks = 1, conserving.Cs = {1, 1, 1};
    conserving.Fs = 0.5;
    metal.metal = true, metal.t = 0.3, metal.conserve = true;
    overriding.override = true, overriding.t = 0.6;
    cases.push_back({"AMCombiner",
                     {opaque.Row(), clear.Row(), conserving.Row(), metal.Row(), overriding.Row()},
                     Combine});
    const double r = std::sqrt(0.5);
    // Each row lists the normal, h, the vector of cosines and the gloss. The last row has a light
    // almost edge-on: 0.001 * 0.5 = 5e-4 is still above the cutoff of 1e-6, so the lobes are
    // evaluated.
    cases.push_back({"AMWardIso",
                     {{{0, 0, 1}, {0.1, 0, 0.995}, {0.8, 0.7, 0.995, 0.9}, {0.5}},
                      {{0, 0, 1}, {0.05, 0.02, 0.998}, {0.6, 0.9, 0.998, 0.8}, {1.0}},
                      {{0, 0, 1}, {0.2, 0, 0.98}, {0.9, 0.8, 0.98, 0.9}, {0.75}},
                      {{0, 0, 1}, {r, 0, r}, {0.001, 0.5, r, 0.5}, {0.5}}},
                     WardIso});
    cases.push_back({"AMWardAniso",
                     {{{0.8, 0.7, 0.995, 0.9}, {0.1, 0.03}, {0.5}, {1.0}},
                      {{0.6, 0.9, 0.99, 0.8}, {0.05, 0.1}, {0.8}, {0.3}},
                      {{0.7, 0.7, 0.98, 0.9}, {0.1, 0.1}, {0.6}, {2.5}},
                      {{0.0005, 0.5, 0.9, 0.5}, {0.1, 0.1}, {0.5}, {1.0}}},
                     WardAniso});
    // The exponent is 128 times the gloss: 0.99^128 is about 0.276 and 0.97^64 about 0.142.
    cases.push_back(
        {"AMBlinnPhong", {{{0.5, 0.5, 0.99, 0.5}, {1.0}}, {{0.5, 0.5, 0.97, 0.5}, {0.5}}}, [](const Args& a) {
             return Result{std::pow(a[0][2], 128 * a[1][0]), 0, 0, 0};
         }});
    cases.push_back({"adjustBumpAmount", {{{0.3}, {0.01}}, {{5.0}, {-0.01}}}, [](const Args& a) {
                         return Result{a[0][0] * a[1][0], 0, 0, 0};
                     }});
    return cases;
}

class AdvancedRows : public FragmentRows {
protected:
    AdvancedRows() : FragmentRows(RegisterAll) {}
};

TEST_F(AdvancedRows, MatchTheirFormulas) {
    for (const Case& c : Cases()) {
        // The shader computes in single precision and the formula in double, so they agree only
        // within a tolerance. Each row of a case becomes one pixel.
        ExpectFormula(c, Pixels(c.fragment, c.rows), 2e-5);
    }
}

// The combiner's worked case: reflect 0.5, transparency 0.2, diffuse 0.3 of the energy, alpha 0.8.
TEST_F(AdvancedRows, TheCombinerConservesEnergyAsItsWorkedCaseSays) {
    // Cd equals Ct, so blending by t leaves the colour alone, and a Kd of 1 stays 1. Ls keeps its
    // default of zero, which leaves the diffuse term as the only colour.
    CombinerArgs a;
    a.conserve = true, a.Ks = 1, a.Cs = {1, 1, 1}, a.Fs = 0.5, a.t = 0.5, a.Cd = {0.4, 0.4, 0.4};
    a.Ld = {1, 1, 1}, a.Ct = {0.4, 0.4, 0.4}, a.Kd = 1;
    const Color got = Pixels("AMCombiner", {a.Row()}).At(0, 0);
    // diffuse 1 * 0.4 * 1 * 0.3 = 0.12, specular 1 * 0.5 * 1 * 0 = 0, over alpha 0.8.
    EXPECT_NEAR(got[0], 0.12 / 0.8, 1e-6);
    EXPECT_NEAR(got[3], 0.8, 1e-6);
}

// A coordinate outside the unit cube after the transform discards the pixel; one on its faces does not.
TEST_F(AdvancedRows, TheClipsDiscardOutsideTheUnitCube) {
    // A discarded pixel keeps the background. Its green of 0 can then be told from the 0.5 that a
    // kept pixel passes through.
    mBackground = {0, 0, 0, 0};
    const Values identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The offset stands in the last group of four values and moves x by 0.5. Both matrices are
    // needed, since identity alone would not show that the matrix is applied.
    const Values shifted = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5, 0, 0, 1};
    const std::vector<std::pair<Values, bool>> points = {{{0.5, 0.5, 0}, true},
                                                         {{1.2, 0.5, 0}, false},
                                                         {{-0.1, 0.5, 0}, false},
                                                         {{1, 0, 0}, true},
                                                         {{0.5, 0.5, 1.5}, false}};
    for (const char* name : {"UVClip3", "UVClip4"}) {
        std::vector<Args> rows;
        for (const auto& [u0, kept] : points) {
            const Values passed =
                std::string_view(name) == "UVClip3" ? Values{0.25, 0.5, 0.75} : Values{0.25, 0.5, 0.75, 1.0};
            rows.push_back({passed, u0, identity});
        }
        rows.push_back(
            {std::string_view(name) == "UVClip3" ? Values{0.25, 0.5, 0.75} : Values{0.25, 0.5, 0.75, 1},
             {0.6, 0.5, 0},
             shifted});
        const Image pixels = Pixels(name, rows);
        for (std::size_t r = 0; r < points.size(); ++r) {
            // The exact comparison is sound because 0.5 has an exact float value and is passed
            // through without arithmetic.
            EXPECT_EQ(pixels.At(static_cast<int>(r), 0)[1] == 0.5f, points[r].second)
                << name << ", row " << r;
        }
        // The shifted row comes after all the points, so its pixel index is points.size(). Its x
        // of 0.6 lies inside the cube until the matrix makes it 1.1.
        EXPECT_EQ(pixels.At(static_cast<int>(points.size()), 0)[1], 0.0f) << name << " shifted past 1";
    }
}

// The Ward lobes are each normalised for narrow lobes, so for a viewer head-on their light summed over the
// hemisphere of light directions is the sum of the three weights, 3, not 1: the three lobes are kept as hosts
// know them.
TEST_F(AdvancedRows, WardLobesIntegrateToTheirWeightsOverTheProjectedHemisphere) {
    // The lobes are narrow in theta and need many steps there. With the viewer on the normal and
    // an anisotropy of 1 the value does not change with phi, so 16 steps are plenty.
    constexpr int kTheta = 4096, kPhi = 16;
    for (const char* name : {"AMWardIso", "AMWardAniso"}) {
        const FragmentText text = Text(name);
        // Both values give sharp lobes, about 82 and 93 after softening. Broad lobes would stray
        // from the sum of the weights.
        for (double gloss : {0.8, 1.0}) {
            const bool iso = std::string_view(name) == "AMWardIso";
            // The light L at (theta, phi), the viewer and the normal on z; h = normalize(L + V).
            const std::string g = GlslNumber(gloss);
            // The viewer is on the normal, so the viewer's cosine is the constant 1.0. The
            // anisotropic form takes h in the plane as (h.x, h.y), with the tangent frame along
            // the axes.
            const std::string call =
                iso ? CallOf(text, {"vec3(0.0, 0.0, 1.0)", "h", "vec4(L.z, 1.0, h.z, dot(h, L))", g})
                    : CallOf(text, {"vec4(L.z, 1.0, h.z, dot(h, L))", "vec2(h.x, h.y)", g, "1.0"});
            const double integral = HemisphereIntegral(
                text.functions,
                "    vec3 L = vec3(sin(theta) * cos(phi), sin(theta) * sin(phi), cos(theta));\n"
                "    vec3 h = normalize(L + vec3(0.0, 0.0, 1.0));\n",
                call + " * sin(theta)", kTheta, kPhi);
            // Allows 2 percent of 3, because the normalisation holds only approximately for lobes
            // of finite width.
            EXPECT_NEAR(integral, 3.0, 0.06) << name << " at glossiness " << gloss;
        }
    }
}

} // namespace
} // namespace Vyr::Test

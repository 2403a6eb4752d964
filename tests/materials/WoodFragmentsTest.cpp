// The wood figure's fragments: every form compiled, their shapes, and the GLSL texts, with Direct3D 9's own
// ring ratio, drawn one value per pixel against the formulas computed here.

#include "support/FragmentSweep.h"
#include "support/Messages.h"
#include "support/PixelProbe.h"
#include "support/SystemFixture.h"
#include "vyr/fragments/Implementation.h"
#include "vyr/materials/WoodFragments.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <regex>

namespace Vyr::Test {
namespace {

using namespace Devices;

// One list feeds both the compile sweep and the registration test, so a fragment added here is
// covered by the two at once. The function-local static is built on first call, which spares the
// callers any dependence on initialisation order, and the returned reference stays valid for the
// whole run.
const std::vector<std::string>& WoodNames() {
    static const std::vector<std::string> names = {"GetXYLength",
                                                   "ScaleZ",
                                                   "DistortCurly",
                                                   "Distort3DPerlin",
                                                   "Distort3DCosineRadialDir",
                                                   "DistortRadiusLength",
                                                   "RingFractions",
                                                   "FallAndRise",
                                                   "MinInverseUnitExtent",
                                                   "ComputeEarlyWoodRatio",
                                                   "ComputeEarlyWoodRatioAA",
                                                   "DistortColor",
                                                   "LateColor",
                                                   "DiffuseAlbedo",
                                                   "ComputeWoodWeight",
                                                   "WoodUtilities",
                                                   "Weight2DNeighborImpulses",
                                                   "DarkenColorWithPores",
                                                   "DarkenColorWithRays",
                                                   "ComputeSurfaceRoughness",
                                                   "LatewoodDepthVariation",
                                                   "LatewoodHeightVariation",
                                                   "PoreDepthVariation",
                                                   "PoreHeightVariation",
                                                   "SumHeightVariation",
                                                   "OffsetPositionLeft",
                                                   "OffsetPositionRight",
                                                   "WoodBumpHeight",
                                                   "TangentToWorld",
                                                   "ComputeTB",
                                                   "ExpandStructTB"};
    return names;
}

// The registration function is passed along rather than called here, because the case list is made
// while GoogleTest registers tests, before any fixture's constructor or body has run.
INSTANTIATE_TEST_SUITE_P(Wood, FragmentSweep,
                         testing::ValuesIn(SweepCases(WoodNames(), CreateWoodShaderFragments)),
                         SweepCaseName);

// ---- registration ---------------------------------------------------------------------------------------

using EType = EParameterType;
using WoodRegistration = SystemTest;

// Turns plain text into the interned string that the object model uses for names. Comparing a name
// with N(...) compares pointers, not characters, so it holds when the other side was interned as
// well; texts that are compared by content go through View() instead.
UString* N(std::string_view name) {
    return Intern(ToWide(name));
}

SourceImplementation* FormOf(const ShadeFragment& fragment, int i) {
    return dynamic_cast<SourceImplementation*>(fragment.Implementation(i));
}

TEST_F(WoodRegistration, FragmentsShareTheFamilyFormExceptTheTangentFrame) {
    CreateWoodShaderFragments();
    EXPECT_TRUE(Messages().empty());
    // The order matters: entry i is compared with the implementation at index i, so reordering the
    // registered forms fails the test even if the set is the same.
    const std::pair<const char*, float> common[] = {
        {"HLSL", 10.0f}, {"HLSL", 9.0f}, {"GLSL", 2.0f}, {"GLSL", 3.0f}};
    for (const std::string& name : WoodNames()) {
        SCOPED_TRACE(name);
        const AutoPtr<ShadeFragment> fragment = ObjModel::Factory().CreateAs<ShadeFragment>(N(name));
        ASSERT_TRUE(fragment);
        // These two are still created above, which proves that they are registered, but their
        // counts differ (ComputeTB has three outputs and three forms, not one and four), so they
        // get their own checks further down.
        if (name == "ComputeTB" || name == "ExpandStructTB") {
            continue;
        }
        EXPECT_EQ(fragment->FragmentType(), EFragmentType::Plumbing);
        EXPECT_EQ(fragment->RequiredFeatureLevel(), EFeatureLevel{});
        ASSERT_EQ(fragment->KeywordCount(), 1);
        EXPECT_EQ(fragment->Keyword(0), N("utility"));
        ASSERT_EQ(fragment->OutputCount(), 1);
        EXPECT_EQ(fragment->Output(0)->Name(), N(name));
        ASSERT_EQ(fragment->ImplementationCount(), 4);
        for (int i = 0; i < 4; ++i) {
            const SourceImplementation* form = FormOf(*fragment, i);
            ASSERT_TRUE(form && form->FunctionName());
            EXPECT_EQ(form->Renderer(), N("VyrRenderer"));
            EXPECT_EQ(form->Language(), N(common[i].first));
            EXPECT_EQ(form->LanguageVersion(), common[i].second);
            EXPECT_EQ(form->FunctionName()->View(), FormOf(*fragment, 0)->FunctionName()->View());
        }
        EXPECT_EQ(FormOf(*fragment, 2)->Source(0)->View(), FormOf(*fragment, 3)->Source(0)->View());
    }

    // Inputs that the material feeds start set; those that the graph connects have no value.
    const AutoPtr<ShadeFragment> curly = ObjModel::Factory().CreateAs<ShadeFragment>(N("DistortCurly"));
    ASSERT_EQ(curly->InputCount(), 7);
    EXPECT_EQ(curly->Input(2)->Name(), N("WoodCurlyPattern_map"));
    EXPECT_EQ(curly->Input(6)->Type(), EType::Bool);
    const AutoPtr<ShadeFragment> ratio =
        ObjModel::Factory().CreateAs<ShadeFragment>(N("ComputeEarlyWoodRatioAA"));
    ASSERT_EQ(ratio->InputCount(), 5);
    EXPECT_TRUE(ratio->Input(1)->IsSet());
    EXPECT_FALSE(ratio->Input(2)->IsSet());
    EXPECT_FALSE(ratio->Input(4)->IsSet());
    const AutoPtr<ShadeFragment> late = ObjModel::Factory().CreateAs<ShadeFragment>(N("LateColor"));
    // A function's name need not be the fragment's: LateColor calls its function WoodLateColor,
    // and the drawn rows below have to use that name.
    EXPECT_EQ(FormOf(*late, 0)->FunctionName()->View(), "WoodLateColor");

    const AutoPtr<ShadeFragment> tb = ObjModel::Factory().CreateAs<ShadeFragment>(N("ComputeTB"));
    EXPECT_EQ(tb->RequiredFeatureLevel(), EFeatureLevel::Level4_0);
    EXPECT_EQ(tb->KeywordCount(), 0);
    ASSERT_EQ(tb->OutputCount(), 3);
    EXPECT_EQ(tb->Output(0)->Type(), EType::Struct);
    EXPECT_TRUE(tb->Output(1)->TestFlag(AParameter::FlagRequirementOnly));
    EXPECT_TRUE(tb->Output(2)->TestFlag(AParameter::FlagVaryingInput));
    ASSERT_EQ(tb->ImplementationCount(), 3);
    EXPECT_EQ(FormOf(*tb, 0)->LanguageVersion(), 9.0f);
    EXPECT_EQ(FormOf(*tb, 2)->Language(), N("GLSL"));

    const AutoPtr<ShadeFragment> expand = ObjModel::Factory().CreateAs<ShadeFragment>(N("ExpandStructTB"));
    EXPECT_EQ(expand->FragmentType(), EFragmentType::Structure);
    EXPECT_EQ(expand->RequiredFeatureLevel(), EFeatureLevel::Level2_0);
    ASSERT_EQ(expand->OutputCount(), 3);
    EXPECT_EQ(expand->Output(1)->Name(), N("Tw"));
    ASSERT_EQ(expand->ImplementationCount(), 4);
    EXPECT_EQ(FormOf(*expand, 0)->DeclarationBody(0)->View(), FormOf(*expand, 1)->DeclarationBody(0)->View());
    EXPECT_NE(FormOf(*expand, 0)->DeclarationBody(0)->View(), FormOf(*expand, 2)->DeclarationBody(0)->View());
}

// ---- drawn values ---------------------------------------------------------------------------------------

constexpr int kWidth = 64;

using Value = std::array<double, 4>;

/// One row of pixels: a GLSL expression of the column `x` (an int) and `fx` (its float), and the value that
/// it must give there.
struct Row {
    const char* what;
    // Must give a vec4, since it is assigned to `v` as it stands; channels that a row does not use
    // are filled with 0.0 and compared like the others.
    std::string expression;
    std::function<Value(int x)> expected;
    double tolerance = 1e-4;
    std::function<bool(int x)> skip = nullptr; ///< Columns on a boundary that float and double may split.
};

// The ring helpers computed here.
struct Rings {
    // Positions within a ring of width 1: [0] ends the fall, [1] ends the full earlywood, [2] is
    // the length of the full latewood and [3] is where the rise starts.
    Value fractions;
    double fall, rise;
};

// Splits a ring into its four stretches. With latewood 0.4 and early and late 0.5, e is 0.6 and
// the fractions are 0.6, 0.3, 0.2 and 0.8: full earlywood up to 0.3, a fall from there to 0.6,
// latewood up to 0.8 and a rise over the last 0.2.
Rings RingsOf(double latewood, double early, double late) {
    const double e = 1 - latewood;
    Rings r{{e, early * e, late * latewood, e + late * latewood}, 0, 0};
    r.fall = r.fractions[0] - r.fractions[1];
    r.rise = latewood - r.fractions[2];
    return r;
}

// Takes the radius to its place f in the ring and reads the profile there. For radius 0.45 and
// thickness 0.3, f is 0.5, and with the fractions 0.6 and 0.3 the result is 1 - 0.2 / 0.3, about
// 0.33. Radii are expected to be positive, as fmod keeps the sign of its argument.
double EarlyRatio(double radius, double thickness, const Rings& r) {
    const double f = std::fmod(radius, thickness) / thickness;
    // The order of the tests keeps the divisions off zero widths. With early and late both 1,
    // fractions 0 and 1 coincide, so no f is left for the falling branch, and fraction 3 is 1, so
    // f does not get past the latewood test.
    if (f <= r.fractions[1]) {
        return 1;
    }
    if (f <= r.fractions[0]) {
        return 1 - (f - r.fractions[1]) / r.fall;
    }
    if (f <= r.fractions[3]) {
        return 0;
    }
    return (f - r.fractions[3]) / r.rise;
}

// The lookup3 hash of two words, written out here from the published algorithm.
std::uint32_t Rot(std::uint32_t x, int k) {
    // k has to lie between 1 and 31, as it does in the calls below: with 0 the right shift would
    // be by the full 32 bits, which C++ leaves undefined.
    return (x << k) | (x >> (32 - k));
}

// Unsigned arithmetic is essential, since the steps rely on wrapping at 32 bits. The start value
// adds the key's length in bytes, two words being 8, and `initval` is the seed. In the mixing
// lines the comma runs the exclusive-or before the subtraction, so the two parts cannot be
// swapped. Callers cut the result into its low and high 16 bits and use them as two separate
// fractions.
std::uint32_t HashWord(std::uint32_t k0, std::uint32_t k1, std::uint32_t initval) {
    std::uint32_t a = 0xdeadbeef + (2u << 2) + initval, b = a, c = a;
    a += k0;
    b += k1;
    c ^= b, c -= Rot(b, 14);
    a ^= c, a -= Rot(c, 11);
    b ^= a, b -= Rot(a, 25);
    c ^= b, c -= Rot(b, 16);
    a ^= c, a -= Rot(c, 4);
    b ^= a, b -= Rot(a, 14);
    c ^= b, c -= Rot(b, 24);
    return c;
}

// The falloff takes the squared distance, which spares a square root: 0.25, half the radius, gives
// 0.75 cubed, about 0.42. The cut at 1 is needed because the cube of a negative number would
// subtract weight outside the radius.
double Wyvill(double rsq) {
    return rsq >= 1 ? 0 : (1 - rsq) * (1 - rsq) * (1 - rsq);
}

// Sums the falloff of the pores around a point, one pore to each cell of a square grid, placed by
// the cell's hash. The wood weight shrinks the pores' radius, not their height. A weight of 0 or
// below returns early, since at 0 the falloff would divide by the square of a zero radius.
double PoreWeight(double px, double py, double radius, double cell, double weight) {
    if (weight <= 0) {
        return 0;
    }
    const double R = radius * weight;
    double sum = 0;
    // A pore lies in its own cell, so only cells touched by the square of half-width R around the
    // point can matter. For px = 0.13 and cells of 0.2, R = 0.05 covers cell 0 alone, while R =
    // 0.24 covers cells -1 to 1.
    for (int j = static_cast<int>(std::floor((py - R) / cell));
         j <= static_cast<int>(std::floor((py + R) / cell)); ++j) {
        for (int i = static_cast<int>(std::floor((px - R) / cell));
             i <= static_cast<int>(std::floor((px + R) / cell)); ++i) {
            const std::uint32_t h =
                HashWord(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j), 33);
            // The low half of the hash moves the pore along x and the high half along y; dividing
            // by 65535 lets the offset reach both 0 and 1.
            const double cx = (i + (h & 0xFFFF) / 65535.0) * cell, cy = (j + (h >> 16) / 65535.0) * cell;
            sum += Wyvill(((px - cx) * (px - cx) + (py - cy) * (py - cy)) / (R * R));
        }
    }
    return sum;
}

// The fields are set by position, and `slices` comes last here, while the shader call passes it
// second, right after the length. `power` is not read by RayWeight; the expected colour uses it.
struct RaySetting {
    double length, ratio, radius, power;
    int slices;
};

// Sums the falloff of two rays, those of the point's slice around the axis in its own segment
// along z and in the nearer neighbouring one. Each ray is a line running straight out from the
// axis, at an angle and height taken from the hash of slice and segment.
double RayWeight(const std::array<double, 3>& p, const RaySetting& s) {
    const double PI = 3.14159;
    // The neighbour is the segment on the side to which the point leans. For z = -1.3 and a length
    // of 0.5, zs is -2.6, s0 is -3 and the rest is 0.4, so s1 is -4.
    const double zs = p[2] / s.length, s0 = std::floor(zs), s1 = zs - s0 > 0.5 ? s0 + 1 : s0 - 1;
    double slice = std::floor(((std::atan2(p[1], p[0]) + PI) / (2 * PI)) * s.slices);
    slice = slice == s.slices ? s.slices - 1 : slice;
    const double radial = std::hypot(p[0], p[1]);
    double weight = 0;
    for (const double seg : {s0, s1}) {
        // The cast goes through int because a negative double converted straight to unsigned is
        // undefined, while a negative int wraps as the hash expects.
        const std::uint32_t h = HashWord(static_cast<std::uint32_t>(static_cast<int>(slice)),
                                         static_cast<std::uint32_t>(static_cast<int>(seg)), 33);
        const double r1 = (h & 0xFFFF) / 65535.0;
        // A ray starts at up to 5 units from the axis, set by the same r1 that turns it within its
        // slice, so a point nearer to the axis than that start gets nothing from it.
        if (radial < 5.0 * r1) {
            continue;
        }
        const double angle = ((slice + r1) / s.slices) * 2 * PI - PI;
        const double z0 = (seg + (h >> 16) / 65535.0) * s.length;
        const double d[3] = {std::cos(angle), std::sin(angle), 0};
        // Dividing the height difference by the ratio stretches the ray's cross-section along z:
        // with a ratio of 2 it reaches twice as far in z as it does sideways.
        const double q[3] = {p[0], p[1], (p[2] - z0) / s.ratio};
        // The length of the cross product is the distance from the point to the ray's line,
        // without a division because d has length 1.
        const double c[3] = {d[1] * q[2] - d[2] * q[1], d[2] * q[0] - d[0] * q[2], d[0] * q[1] - d[1] * q[0]};
        const double dist = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        weight += Wyvill(dist * dist / (s.radius * s.radius));
    }
    return weight;
}

/// Whether a value lies within `margin` of a whole number.
bool NearWhole(double v, double margin) {
    return std::abs(v - std::round(v)) < margin;
}

// Draws formulas as pixels and compares them with values computed here. Functions collects the
// shader texts; Check wraps them in a probe whose main picks an expression by pixel row; Compare
// draws the probe on a quad, reads the target back and tests the columns. A test lists its cases
// as Row entries, and their position in the list is their pixel row in both the shader and the
// comparison.
class WoodRows : public PictureTest {
protected:
    WoodRows() { CreateWoodShaderFragments(); }

    /// The texts of registered fragments in one language, GLSL 3.0 unless said, with their declarations, one
    /// after the other.
    std::string Functions(const std::vector<const char*>& names, const char* language = "GLSL",
                          float version = 3.0f) {
        std::string out;
        for (const char* name : names) {
            const AutoPtr<ShadeFragment> fragment = ObjModel::Factory().CreateAs<ShadeFragment>(N(name));
            // GoogleTest's ASSERT macros return without a value and cannot be used in a function
            // that returns a string. A fragment or form that is missing is therefore reported and
            // passed over through the null checks, and the probe is built from the rest.
            EXPECT_TRUE(fragment) << name;
            const auto* form = fragment ? dynamic_cast<SourceImplementation*>(fragment->Implementation(
                                              N("VyrRenderer"), N(language), version, 0.0f))
                                        : nullptr;
            EXPECT_TRUE(form) << name;
            // Declarations go ahead of the functions that use them, since GLSL needs a type before
            // its first use. The same holds between fragments, so the order of `names` matters:
            // the tests list ExpandStructTB before ComputeTB.
            for (int i = 0; form && i < form->DeclarationCount(); ++i) {
                out += std::string(form->DeclarationBody(i)->View()) + "\n";
            }
            for (const FragmentText& text : form ? TextsOf(*fragment, *form) : std::vector<FragmentText>{}) {
                out += text.functions + "\n";
            }
        }
        return out;
    }

    /// The rows drawn through an HLSL text instead, run through glslang; `vec4` in the rows' expressions
    /// reads as `float4`.
    void CheckHlsl(const std::string& functions, const std::vector<Row>& rows, const std::string& options) {
        // Rewriting covers `vec4(` and nothing else, so a row drawn through HLSL has to keep to
        // calls and operators that both languages spell alike.
        const std::string probe = functions +
                                  "\nfloat4 PS_Probe(float4 position : SV_Position) : SV_Target {\n"
                                  "    int x = int(position.x);\n"
                                  "    int y = int(position.y);\n"
                                  "    float fx = float(x);\n"
                                  "    float4 v = 0.0;\n" +
                                  std::regex_replace(Selection(rows), std::regex("\\bvec4\\("), "float4(") +
                                  "    return v;\n}\n";
        Compare(MakeInstance(PixelProbeEffect(HlslProbeAsGlsl(probe, "PS_Probe", options))), rows);
    }

    /// The line of each row that sets v to its expression.
    static std::string Selection(const std::vector<Row>& rows) {
        std::string select;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            select += "    if (y == " + std::to_string(r) + ") { v = " + rows[r].expression + "; }\n";
        }
        return select;
    }

    void Check(const std::string& functions, const std::vector<Row>& rows,
               const std::function<void(EffectInstance*)>& bind = nullptr) {
        const std::string select = Selection(rows);
        const std::string declarations =
            "uniform texture1D permMap;\n"
            "uniform sampler1D permSampler = sampler_state { Texture = <permMap>; };\n"
            "uniform texture2D curlyMap;\n"
            "uniform sampler2D curlySampler = sampler_state { Texture = <curlyMap>; };\n";
        const std::string pixel = functions +
                                  "\nvoid main() {\n"
                                  "    int x = int(gl_FragCoord.x);\n"
                                  "    int y = int(gl_FragCoord.y);\n"
                                  "    float fx = float(x);\n"
                                  "    vec4 v = vec4(0.0);\n" +
                                  select + "    ColorOut = v;\n}\n";
        const std::string effect = PixelProbeEffect(pixel, declarations);
        const AutoPtr<EffectInstance> instance = MakeInstance(effect);
        ASSERT_TRUE(instance);
        if (bind) {
            bind(instance);
        }
        Compare(instance, rows);
    }

    void Compare(EffectInstance* instance, const std::vector<Row>& rows) {
        ASSERT_TRUE(instance);
        const int height = static_cast<int>(rows.size());
        const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT, 1, kWidth, height);
        RenderInto({target}, nullptr, [&] { PictureTest::Draw(MakeQuad(), instance); });
        const Image pixels = ReadBack(target);
        for (int r = 0; r < height; ++r) {
            for (int x = 0; x < kWidth; ++x) {
                if (rows[r].skip && rows[r].skip(x)) {
                    continue;
                }
                const Value expected = rows[r].expected(x);
                const auto got = pixels.At(x, height - 1 - r);
                for (int c = 0; c < 4; ++c) {
                    EXPECT_NEAR(got[c], expected[c], rows[r].tolerance)
                        << rows[r].what << ", column " << x << ", channel " << c;
                }
            }
        }
    }
};

TEST_F(WoodRows, RingsGiveTheEarlywoodRatio) {
    const std::string functions =
        Functions({"RingFractions", "FallAndRise", "ComputeEarlyWoodRatio", "ComputeEarlyWoodRatioAA"});
    // The radius grows by `step` a column, so that its derivative across x is `step` and across y 0.
    const auto ratioRow = [](const char* what, double latewood, double early, double late, double thickness,
                             double step, bool aa, double invUnitExt) {
        const Rings rings = RingsOf(latewood, early, late);
        // The same formula is written as shader text in `args` below, and the two must be changed
        // together. Starting at 0.0037 keeps column 0 off the edge of the first ring.
        // std::to_string prints six decimals, so a setting with more digits would differ between
        // shader and expectation.
        const auto radius = [=](int x) { return 0.0037 + step * x; };
        const std::string rf = "RingFractions(" + std::to_string(latewood) + ", " + std::to_string(early) +
                               ", " + std::to_string(late) + ")";
        const std::string args = "0.0037 + " + std::to_string(step) + " * fx, " + std::to_string(thickness) +
                                 ", " + rf + ", FallAndRise(" + std::to_string(latewood) + ", " + rf + ")";
        const std::string call =
            aa ? "ComputeEarlyWoodRatioAA(" + args + ", " + std::to_string(invUnitExt) + ")"
               : "ComputeEarlyWoodRatio(" + args + ")";
        Row row{what, "vec4(" + call + ", 0.0, 0.0, 0.0)", nullptr, 2e-4};
        row.expected = [=](int x) {
            double value = EarlyRatio(radius(x), thickness, rings);
            if (aa) {
                // The narrower slope's width in pixels decides the sample count. Two pixels give 4
                // / 2 = 2, 0.4 pixels give 10, cut to 4, and a slope of zero width divides to
                // infinity, which the clamp also brings to 4.
                const double pixels = std::min(rings.fall, rings.rise) * thickness * invUnitExt;
                const int n = static_cast<int>(std::clamp(4.0 / pixels, 1.0, 4.0));
                value = 0;
                for (int i = 0; i < n; ++i) {
                    // Of the n x n samples, those that differ in y alone fall on the same radius,
                    // since the radius does not change across y. Each of the n offsets along x
                    // therefore counts n times before the division by n * n.
                    value += n * EarlyRatio(radius(x) + i * step / n, thickness, rings);
                }
                value /= n * n;
            }
            return Value{value, 0, 0, 0};
        };
        // Keep clear of the ring's corners, where float and double may fall either side.
        row.skip = [=](int x) {
            // Quarter steps include the offsets for one, two and four samples. Three samples,
            // which slopes wider than 1 and up to 4/3 pixels would give, fall on thirds, so choose
            // settings that avoid them.
            for (int i = 0; i < 4; ++i) {
                const double f = std::fmod(radius(x) + i * step / 4, thickness) / thickness;
                for (const double corner :
                     {rings.fractions[0], rings.fractions[1], rings.fractions[3], 1.0}) {
                    if (std::abs(f - corner) < 1e-4 || f < 1e-4) {
                        return true;
                    }
                }
            }
            return false;
        };
        return row;
    };
    Check(functions, {
                         ratioRow("soft rings", 0.4, 0.5, 0.5, 0.3, 0.0113, false, 0),
                         ratioRow("hard rings", 0.4, 1.0, 1.0, 0.3, 0.0113, false, 0),
                         // Transitions 0.3 and 0.2 of a ring 1 wide: 0.2 x 20 = 4 pixels, one sample.
                         ratioRow("wide transitions", 0.4, 0.5, 0.5, 1.0, 0.0213, true, 20.0),
                         // 0.2 x 10 = 2 pixels: 2 x 2 samples.
                         ratioRow("two-pixel transitions", 0.4, 0.5, 0.5, 1.0, 0.0213, true, 10.0),
                         // 0.2 x 2 = 0.4 pixels: 4 x 4 samples.
                         ratioRow("narrow transitions", 0.4, 0.5, 0.5, 1.0, 0.0213, true, 2.0),
                         // No transition spans no pixels: still 4 x 4 samples.
                         ratioRow("no transitions", 0.4, 1.0, 1.0, 1.0, 0.0213, true, 2.0),
                     });
    // Direct3D 9's text has no derivatives to spread samples by: its anti-aliased ratio is the plain one.
    Row plain = ratioRow("Direct3D 9, anti-aliased soft rings", 0.4, 0.5, 0.5, 0.3, 0.0113, false, 0);
    plain.expression = ratioRow("", 0.4, 0.5, 0.5, 0.3, 0.0113, true, 20.0).expression;
    CheckHlsl(Functions({"RingFractions", "FallAndRise", "ComputeEarlyWoodRatio", "ComputeEarlyWoodRatioAA"},
                        "HLSL", 9.0f),
              {ratioRow("Direct3D 9, soft rings", 0.4, 0.5, 0.5, 0.3, 0.0113, false, 0), plain},
              "--hlsl-dx9-compatible");
}

TEST_F(WoodRows, PoresAndRaysFollowTheCellHash) {
    const std::string functions =
        Functions({"WoodUtilities", "Weight2DNeighborImpulses", "DarkenColorWithRays", "DarkenColorWithPores",
                   "ComputeWoodWeight"});
    // Points on a slanted line, crossing cells below and above zero, where hashes of negative cells wrap.
    const auto porePoint = [](int x) { return std::array<double, 2>{-0.61 + 0.0213 * x, 0.37 - 0.0171 * x}; };
    // Must spell the formula of porePoint. Over the 64 columns x runs from -0.61 to about 0.73 and
    // y from 0.37 to about -0.71, so with cells of 0.2 both coordinates change sign.
    const std::string porePointText = "vec3(-0.61 + 0.0213 * fx, 0.37 - 0.0171 * fx, 0.0)";
    const auto poreRow = [&](const char* what, double radius, double cell, double weight) {
        return Row{what,
                   "vec4(Weight2DNeighborImpulses(" + porePointText + ", " + std::to_string(radius) + ", " +
                       std::to_string(cell) + ", " + std::to_string(weight) +
                       ", permSampler, WoodUtilities()), 0.0, 0.0, 0.0)",
                   [=](int x) {
                       const auto p = porePoint(x);
                       return Value{PoreWeight(p[0], p[1], radius, cell, weight), 0, 0, 0};
                   },
                   2e-4};
    };
    // Rays: points around the axis at radii up to 8, along z over several segments.
    const RaySetting rays{0.5, 2.0, 1.0, 3.0, 16};
    const auto rayPoint = [](int x) {
        const double a = 0.731 * x, radial = 0.125 * x;
        return std::array<double, 3>{radial * std::cos(a), radial * std::sin(a), -1.3 + 0.0917 * x};
    };
    const std::string rayPointText =
        "vec3(0.125 * fx * cos(0.731 * fx), 0.125 * fx * sin(0.731 * fx), -1.3 + 0.0917 * fx)";
    const Value colour = {0.5, 0.6, 0.7, 0};
    Row rayRow{"rays",
               "vec4(DarkenColorWithRays(" + rayPointText +
                   ", vec3(0.5, 0.6, 0.7), 0.5, 16, 2.0, 1.0, 3.0, permSampler, WoodUtilities()), 0.0)",
               [&](int x) {
                   // The weight raises the exponent: no ray leaves the colour alone with 1, and a
                   // full one gives 3, taking 0.5 to 0.125.
                   const double e = (rays.power - 1) * RayWeight(rayPoint(x), rays) + 1;
                   return Value{std::pow(colour[0], e), std::pow(colour[1], e), std::pow(colour[2], e), 0};
               },
               2e-3};
    // A slice or segment edge may fall either side in float.
    rayRow.skip = [&](int x) {
        const auto p = rayPoint(x);
        const double slice = ((std::atan2(p[1], p[0]) + 3.14159) / (2 * 3.14159)) * rays.slices;
        const double zs = p[2] / rays.length;
        // A third edge lies at half a segment, where the nearer neighbour changes sides. Column 0
        // sits on the axis, where atan2 gives 0 and the slice is exactly 8, so it is skipped as
        // well.
        return NearWhole(slice, 1e-3) || NearWhole(zs, 1e-3) || NearWhole(zs - 0.5, 1e-3);
    };
    int rayHits = 0;
    for (int x = 0; x < kWidth; ++x) {
        rayHits += RayWeight(rayPoint(x), rays) > 0.01;
    }
    EXPECT_GT(rayHits, 8); // the points reach rays, so that a wrong hash shows

    Check(functions, {
                         poreRow("pores of the default size", 0.05, 0.2, 1.0),
                         poreRow("pores that reach across several cells", 0.3, 0.2, 0.8),
                         poreRow("no wood weight", 0.05, 0.2, 0.0),
                         rayRow,
                         Row{"pore darkening",
                             "vec4(DarkenColorWithPores(0.3, vec3(0.25, 0.5, 1.0), 3.0, fx / 32.0), 0.0)",
                             [](int x) {
                                 const double e = 2.0 * x / 32.0 + 1;
                                 return Value{std::pow(0.25, e), std::pow(0.5, e), 1.0, 0};
                             }},
                         Row{"wood weight by pore type", "vec4(ComputeWoodWeight(x % 5, 0.3), 0.0, 0.0, 0.0)",
                             [](int x) {
                                 // Type 1 takes the ratio itself, type 2 its complement 0.7 and
                                 // type 3 full weight. Types 0 and 4 give -1, which PoreWeight's
                                 // early return treats as no pores.
                                 const double weights[] = {-1, 0.3, 0.7, 1, -1};
                                 return Value{weights[x % 5], 0, 0, 0};
                             }},
                     });
    // A pore right on the point counts 1, and one at its radius nothing.
    EXPECT_EQ(Wyvill(0), 1.0);
    EXPECT_EQ(Wyvill(1), 0.0);
}

TEST_F(WoodRows, ColourAndBumpFormulas) {
    const std::string functions = Functions({"GetXYLength",
                                             "ScaleZ",
                                             "Distort3DPerlin",
                                             "Distort3DCosineRadialDir",
                                             "DistortRadiusLength",
                                             "DistortColor",
                                             "LateColor",
                                             "DiffuseAlbedo",
                                             "ComputeSurfaceRoughness",
                                             "LatewoodDepthVariation",
                                             "LatewoodHeightVariation",
                                             "PoreDepthVariation",
                                             "PoreHeightVariation",
                                             "SumHeightVariation",
                                             "OffsetPositionLeft",
                                             "OffsetPositionRight",
                                             "WoodBumpHeight",
                                             "TangentToWorld",
                                             "ExpandStructTB",
                                             "ComputeTB"});
    const auto t = [](int x) { return (x - 20) * 0.0731; };
    // Normals all round the sphere, the poles included.
    const auto normal = [](int x) {
        if (x == 0 || x == 1) {
            return std::array<double, 3>{0, 0, x == 0 ? 1.0 : -1.0};
        }
        const double a = 0.41 * x, b = 0.097 * x - 3.0;
        return std::array<double, 3>{std::cos(b) * std::cos(a), std::cos(b) * std::sin(a), std::sin(b)};
    };
    const std::string normalText =
        "(x == 0 ? vec3(0.0, 0.0, 1.0) : x == 1 ? vec3(0.0, 0.0, -1.0) : "
        "vec3(cos(0.097 * fx - 3.0) * cos(0.41 * fx), cos(0.097 * fx - 3.0) * sin(0.41 "
        "* fx), sin(0.097 * fx - 3.0)))";
    const auto frame = [&](int x) {
        const auto n = normal(x);
        // Normals that point down are mirrored first, so that e is the absolute z and 1 + e is at
        // least 1; without it h would divide by zero at (0, 0, -1). The sign is put back in the
        // results, tangent first, bitangent second.
        const double sign = n[2] < 0 ? -1 : 1;
        const double tx = sign * n[0], ty = sign * n[1], e = sign * n[2];
        const double h = 1 / (1 + e), hvx = h * ty, hvxy = -hvx * tx;
        return std::array<Value, 2>{Value{sign * (e + hvx * ty), sign * hvxy, -sign * tx, 0},
                                    Value{sign * hvxy, sign * (e + h * tx * tx), -sign * ty, 0}};
    };
    Check(
        functions,
        {
            Row{"length and scale",
                "vec4(GetXYLength(vec3(fx, 0.5 * fx, 9.0)), ScaleZ(vec3(1.0, 2.0, fx), 0.25))",
                [&](int x) {
                    return Value{std::hypot(x, 0.5 * x), 1, 2, 0.25 * x};
                }},
            Row{"noise distortion",
                "vec4(Distort3DPerlin(vec3(1.0, 2.0, 3.0), " + std::string("(fx - 20.0) * 0.0731") +
                    "), DistortRadiusLength(0.2, (fx - 20.0) * 0.0731))",
                [&](int x) {
                    return Value{1 + t(x), 2 + t(x), 3, std::max(0.2 + t(x), 0.0)};
                }},
            Row{"cosine fibres",
                "vec4(Distort3DCosineRadialDir(vec3(0.05 * fx, -0.03 * fx, 0.37 * fx), 3, vec4(0.1, 0.05, "
                "0.02, 9.0), vec4(1.0, 2.7, 5.3, 9.0)), 0.0)",
                [](int x) {
                    const double p[3] = {0.05 * x, -0.03 * x, 0.37 * x};
                    const double radius = std::hypot(p[0], p[1]);
                    if (radius < 0.00001) {
                        return Value{p[0], p[1], p[2], 0};
                    }
                    const double shift =
                        0.1 * std::cos(p[2]) + 0.05 * std::cos(2.7 * p[2]) + 0.02 * std::cos(5.3 * p[2]);
                    double w = std::clamp(radius / 1.5, 0.0, 1.0);
                    // The weight grows linearly up to 0.5 and follows a smoothstep from there to
                    // 1; the two meet, as 0.25 * (3 - 1) is 0.5. A radius of 1.5 or more gets the
                    // full shift.
                    w = w >= 0.5 ? w * w * (3 - 2 * w) : w;
                    return Value{p[0] + p[0] / radius * shift * w, p[1] + p[1] / radius * shift * w, p[2], 0};
                },
                2e-4},
            Row{"colours",
                "vec4(x % 2 == 0 ? WoodLateColor(0, vec3(0.9, 0.1, 0.1), vec3(0.25, 0.5, 1.0), 2.0) : "
                "DistortColor(vec3(0.25, 0.5, 1.0), 1.0), 0.0)",
                [](int x) {
                    return x % 2 == 0 ? Value{0.0625, 0.25, 1, 0} : Value{0.0625, 0.25, 1, 0};
                }},
            Row{"manual latewood, albedo, roughness",
                "vec4(WoodLateColor(1, vec3(0.9, 0.1, 0.3), vec3(fx), 2.0).xy, WoodDiffAlbedo(vec3(1.0), "
                "vec3(0.0), fx / 64.0).x, ComputeSurfaceRoughness(x % 2, fx / 64.0, 0.8, 0.2))",
                [](int x) {
                    const double r = x / 64.0;
                    return Value{0.9, 0.1, r, x % 2 ? r * 0.8 + (1 - r) * 0.2 : 0.2};
                }},
            Row{"depth and height variations",
                "vec4(LatewoodDepthVariation(1.0, vec2(0.3, 0.2), fx), LatewoodHeightVariation(0.25, 0.02, "
                "0.5), PoreDepthVariation(0.05, 0.5, fx), PoreHeightVariation(0.7, fx / 64.0, 0.02, 1.0))",
                [](int x) {
                    return Value{std::clamp(0.2 * x * 0.5, 0.0, 1.0), 0.75 * 0.02 * 0.5,
                                 std::clamp(0.5 * 0.05 * x, 0.0, 1.0), -(x / 64.0) * 0.02};
                }},
            Row{"bump normal",
                "vec4(WoodBumpHeight(0.01 * fx, 0.02, 0.003 * fx, 0.5), SumHeightVariation(fx, 0.5))",
                [](int x) {
                    // The normal is left at the length that the differences give, not normalised,
                    // so its third channel is 4e-6; under the default tolerance even a zero would
                    // pass there, hence the 1e-6 below.
                    const double e = 0.001;
                    return Value{-2 * e * (0.02 - 0.01 * x), -2 * e * (0.5 - 0.003 * x), 4 * e * e, x + 0.5};
                },
                1e-6},
            Row{"offsets",
                "vec4(OffsetPositionLeft(vec3(fx), vec3(1.0, 2.0, 3.0)).xy, OffsetPositionRight(vec3(fx), "
                "vec3(1.0, 2.0, 3.0)).yz)",
                [](int x) {
                    return Value{x - 0.001, x - 0.002, x + 0.002, x + 0.003};
                }},
            Row{"tangent", "vec4(ComputeTB(" + normalText + ").Tw, 0.0)", [&](int x) { return frame(x)[0]; }},
            Row{"bitangent", "vec4(ComputeTB(" + normalText + ").Bw, 0.0)",
                [&](int x) { return frame(x)[1]; }},
            Row{"tangent to world",
                "vec4(TangentToWorld(vec3(0.5, -2.0, fx), vec3(1.0, 0.0, 0.0), vec3(0.0, 1.0, 1.0), "
                "vec3(0.0, "
                "0.0, 3.0)), 0.0)",
                [](int x) {
                    return Value{0.5, -2, -2 + 3.0 * x, 0};
                }},
        });
    // The poles give the axes, mirrored below.
    EXPECT_EQ(frame(0)[0], (Value{1, 0, 0, 0}));
    EXPECT_EQ(frame(1)[1], (Value{0, -1, 0, 0}));
}

TEST_F(WoodRows, CurlyPatternPullsTheRadiusIn) {
    // The transform reads the pattern at (r / 4, 0.5) whatever the sector, so that texel floor(2 r) of eight
    // gives the pull; odd columns invert the tinted texel.
    const auto texel = [](int i) { return 0.1 * (i + 1); };
    const auto radius = [](int x) { return 0.05 + 0.059 * x; };
    const std::string point =
        "vec3((0.05 + 0.059 * fx) * cos(0.37 * fx), (0.05 + 0.059 * fx) * sin(0.37 * fx), "
        "0.3 * fx - 7.0)";
    Row row{
        "curly",
        "vec4(DistortCurly(" + point +
            ", 0.3, curlySampler, mat4(vec4(0.0), vec4(0.25, 0.0, 0.0, 0.0), vec4(0.0), vec4(0.0, 0.5, 0.0, "
            "1.0)), vec3(0.5, 1.0, 1.0), x % 2 == 1), 0.0)",
        [&](int x) {
            // At x = 10 the radius is 0.64, which reads texel 1, 0.2, halved by the tint to 0.1.
            // The pull has reached full strength from a radius of 0.5 on, so the point moves in to
            // 0.64 - 0.3 * 0.1 = 0.61.
            const double r = radius(x), a = 0.37 * x;
            const double tinted = texel(std::min(static_cast<int>(std::floor(2 * r)), 7)) * 0.5;
            const double w = x % 2 == 1 ? 1 - tinted : tinted;
            const double t = std::clamp(2 * r, 0.0, 1.0), smooth = t * t * (3 - 2 * t);
            const double pulled = r - 0.3 * w * smooth;
            return Value{pulled * std::cos(a), pulled * std::sin(a), 0.3 * x - 7.0, 0};
        },
        2e-4};
    row.skip = [&](int x) { return NearWhole(2 * radius(x), 1e-3); };

    // Read along the trunk instead, the pattern wrapping every 20 units: each sector of 45 degrees takes it
    // at its own offset, and a point between two sector lines blends the two readings.
    const double sectorOffsets[] = {0.450572, 0.114598, 0.886043, 0.315119,
                                    0.216133, 0.306264, 0.685616, 0.317907};
    const auto trunkCoordinate = [](int x, int k, double t, const double* offsets) {
        // Index k picks the sector line below or above t, and the remainder closes the circle: t =
        // 7.6 reads offsets 7 and 0.
        const int sector = static_cast<int>(std::fmod(k == 0 ? std::floor(t) : std::ceil(t), 8.0));
        return 0.05 * (0.3 * x - 7.0 + (offsets[sector] - 0.5) * 100.0);
    };
    const auto sectorOf = [&](int x) {
        const double theta = std::atan2(radius(x) * std::sin(0.37 * x), radius(x) * std::cos(0.37 * x));
        return (theta < 0 ? theta + 6.283185308 : theta) * 1.27323954;
    };
    Row sectors{
        "curly sectors",
        "vec4(DistortCurly(" + point +
            ", 0.3, curlySampler, mat4(vec4(0.05, 0.0, 0.0, 0.0), vec4(0.0), vec4(0.0), vec4(0.0, 0.5, 0.0, "
            "1.0)), vec3(1.0), false), 0.0)",
        [&](int x) {
            const double r = radius(x), a = 0.37 * x, t = sectorOf(x);
            double w[2];
            for (int k = 0; k < 2; ++k) {
                const double u = trunkCoordinate(x, k, t, sectorOffsets);
                w[k] = texel(static_cast<int>(std::floor((u - std::floor(u)) * 8)));
            }
            const double blend = w[0] + (w[1] - w[0]) * (t - std::floor(t));
            const double s = std::clamp(2 * r, 0.0, 1.0), smooth = s * s * (3 - 2 * s);
            const double pulled = r - 0.3 * blend * smooth;
            return Value{pulled * std::cos(a), pulled * std::sin(a), 0.3 * x - 7.0, 0};
        },
        2e-4};
    sectors.skip = [&](int x) {
        for (int k = 0; k < 2; ++k) {
            // Columns near a sector line need no skipping. The blend weight there is close to 0 or
            // 1, so both sides of the line give almost the same value, whichever sector rounding
            // picks.
            if (NearWhole(8 * trunkCoordinate(x, k, sectorOf(x), sectorOffsets), 1e-3)) {
                return true;
            }
        }
        return false;
    };
    int blended = 0;
    for (int x = 0; x < kWidth; ++x) {
        const double t = sectorOf(x);
        const auto texelAt = [&](int k) {
            const double u = trunkCoordinate(x, k, t, sectorOffsets);
            return std::floor((u - std::floor(u)) * 8);
        };
        blended += t - std::floor(t) > 0.1 && texelAt(0) != texelAt(1);
    }
    EXPECT_GT(blended, 16); // most points blend two different readings, so that a wrong offset shows

    Check(Functions({"DistortCurly"}), {row, sectors}, [&](EffectInstance* instance) {
        // Eight red values from 0.1 to 0.8, bound under the names that Check declares. The sampler
        // must neither filter nor clamp: the expectations read single texels, and the trunk
        // coordinate leaves the range 0 to 1.
        std::vector<Color> texels;
        for (int i = 0; i < 8; ++i) {
            texels.push_back(Color{static_cast<float>(texel(i)), 0.0f, 0.0f, 1.0f});
        }
        SetTexture(instance, "curlyMap", MakeTexture(Image(8, 1, texels), EFORMAT_R32G32B32A32_FLOAT));
        SetSampler(instance, "curlySampler", "PointWrap");
    });
}

} // namespace
} // namespace Vyr::Test

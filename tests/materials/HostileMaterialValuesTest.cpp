// What a host gets for a NaN or an infinity given to a material's setter of a float value, in every family:
// the value is refused with one warning that names the setter, and the old value stays.

#include "support/StockEffects.h"
#include "support/SystemFixture.h"
#include "vyr/materials/AdvancedMaterial.h"
#include "vyr/materials/BasicMaterialEffect.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/materials/MarvaneTileMaterial.h"
#include "vyr/materials/MarvaneWoodMaterial.h"
#include "vyr/materials/MultiDrawMaterialEffects.h"
#include "vyr/materials/UberAdvancedMaterialEffect.h"
#include "vyr/textures/TextureInstance.h"

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAre;

// NaN compares false with every number, so a range check that refuses only what is below or above
// a bound lets it through. An infinity slips past a bound on the other side only. Neither value
// stands in for the other, so the test tries NaN and both signs of infinity.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// The materials of every family, made afresh for each row.
struct Materials {
    // Fresh() fills this struct by position, so the order of the members is part of its contract.
    // The four materials held by value sit between the instances and are each filled by an empty
    // pair of braces.
    AutoPtr<BasicMaterialEffectInstance> basic;
    AutoPtr<UberAdvancedMaterialEffectInstance> uber;
    AdvancedMaterial advanced;
    MarvaneMaterial marvane;
    MarvaneWoodMaterial wood;
    MarvaneTileMaterial tile;
    AutoPtr<MultiDrawBasicMaterialEffectInstance> multiBasic;
    AutoPtr<MultiDrawSorbelMaterialEffectInstance> multiSorbel;
};

/// A setter given `bad` in one component, and what it holds, as floats.
struct Setter {
    // This is the name the warning must end with, not a free label: the test compares the whole
    // text. The same name may stand in several rows, since families share setter names.
    const char* name;
    // Gives `bad` to the setter once. A second call to a refusing setter in here would add a
    // second warning and fail the row.
    std::function<void(Materials&, float bad)> set;
    // Read once before and once after `set`, and the two lists must be equal. It must therefore
    // leave the materials as they are and return the same floats for the same state.
    std::function<std::vector<float>(const Materials&)> held;
};

// The overloads turn each kind of held value into one comparable form, so that the table can mix
// scalars, vectors, sources and matrices; VYR_HELD leaves the choice among them to overload
// resolution.
std::vector<float> Floats(float value) {
    return {value};
}
std::vector<float> Floats(const vec3<float>& v) {
    return {v.x, v.y, v.z};
}
std::vector<float> Floats(const vec4<float>& v) {
    return {v.x, v.y, v.z, v.w};
}
// Reads the literal, which is where the rows with a source put the bad value.
std::vector<float> Floats(const FloatSource& source) {
    return {source.Literal()};
}
std::vector<float> Floats(const ColorSource& source) {
    return Floats(source.Literal());
}
// Pointers do not convert to float, so these braces choose the vector's constructor from a range
// and give sixteen elements, not a list of two.
std::vector<float> Floats(const mat4<float>& m) {
    return {m.m, m.m + 16};
}

/// An advanced material has no getters: one that took a value no longer equals a fresh one.
std::vector<float> AdvancedUnchanged(const Materials& m) {
    // A fresh material reads 1 before the setter, and must still read 1 after it. This tells
    // something only for a value that equality looks at in the default configuration; for others
    // the answer would be 1 even if the value had been taken, which is why AdvancedUnchangedWhere
    // exists.
    return {m.advanced == AdvancedMaterial() ? 1.0f : 0.0f};
}

/// The same, for a value that equality compares only where `use` puts it to use, with a map of its own.
std::function<std::vector<float>(const Materials&)> AdvancedUnchangedWhere(void (*use)(AdvancedMaterial&,
                                                                                       TextureInstance*)) {
    // The table is built with `use` given as a plain function pointer, so the lambdas passed for
    // it cannot capture anything; the map they may need comes in as an argument.
    return [use](const Materials& m) {
        // Declared before the two materials, so it is destroyed after them and outlasts whatever
        // they do with the pointer.
        const AutoPtr<TextureInstance> map = new TextureInstance;
        // `use` works on a copy, because the row's own material must stay as the setter left it
        // for the comparison.
        AdvancedMaterial held = m.advanced, fresh;
        // Both sides get the same map. With a map each, they could differ by the texture alone,
        // before and after the setter alike, and the row would prove nothing.
        use(held, map.Get()), use(fresh, map.Get());
        return std::vector<float>{held == fresh ? 1.0f : 0.0f};
    };
}

/// How many records the table has, and whether it changed.
std::vector<float> SorbelTable(const Materials& m) {
    // A refused table must leave both numbers as they were, so refusing it must not raise the
    // changed flag either.
    return {static_cast<float>(m.multiSorbel->Materials().size()),
            m.multiSorbel->TableChanged() ? 1.0f : 0.0f};
}

// The expression is written in terms of the lambda's parameter, so it must call the materials `m`.
// The macro takes one argument: a comma outside parentheses in the expression would split it.
#define VYR_HELD(expression) [](const Materials& m) { return Floats(expression); }

// In each row only one component or element is bad and the others stay ordinary numbers, so a
// refusal can come only from a check that reaches that place. To cover a new setter, add a row
// with the name its warning gives and a reader that would notice the value.
const Setter kSetters[] = {
    {"TintColor",
     [](Materials& m, float bad) {
         m.basic->TintColor({1, bad, 1, 1});
     },
     VYR_HELD(m.basic->TintColor())},
    {"EmissiveColor",
     [](Materials& m, float bad) {
         m.basic->EmissiveColor({bad, 0, 0});
     },
     VYR_HELD(m.basic->EmissiveColor())},
    {"Glossiness", [](Materials& m, float bad) { m.basic->Glossiness(bad); },
     VYR_HELD(m.basic->Glossiness())},
    {"Opacity", [](Materials& m, float bad) { m.basic->Opacity(bad); }, VYR_HELD(m.basic->Opacity())},
    {"UVClipTransform",
     [](Materials& m, float bad) {
         mat4<float> transform;
         // Element 13 lies near the end of the sixteen, so a check that stops after the first few
         // would let this matrix through.
         transform.m[13] = bad;
         m.basic->UVClipTransform(transform);
     },
     VYR_HELD(m.basic->UVClipTransform())},
    {"EmissiveColor",
     [](Materials& m, float bad) {
         m.advanced.EmissiveColor({0, bad, 0});
     },
     AdvancedUnchanged},
    {"Anisotropy", [](Materials& m, float bad) { m.advanced.Anisotropy(bad); }, AdvancedUnchanged},
    {"IndexOfRefraction", [](Materials& m, float bad) { m.advanced.IndexOfRefraction(bad); },
     AdvancedUnchanged},
    {"CustomReflectivityRate", [](Materials& m, float bad) { m.advanced.CustomReflectivityRate(bad); },
     AdvancedUnchangedWhere([](AdvancedMaterial& a, TextureInstance*) { a.CustomReflectivity(true); })},
    {"BumpAmount2", [](Materials& m, float bad) { m.advanced.BumpAmount2(FloatSource(bad)); },
     AdvancedUnchangedWhere([](AdvancedMaterial& a, TextureInstance* map) { a.BumpMap2(map); })},
    {"BumpAmount", [](Materials& m, float bad) { m.advanced.BumpAmount(FloatSource(bad)); },
     AdvancedUnchanged},
    {"DiffuseColor",
     [](Materials& m, float bad) {
         m.advanced.DiffuseColor(ColorSource({0, 0, bad}));
     },
     AdvancedUnchanged},
    {"BumpAmount", [](Materials& m, float bad) { m.uber->BumpAmount(FloatSource(bad)); },
     VYR_HELD(m.uber->BumpAmount())},
    {"DiffuseColor",
     [](Materials& m, float bad) {
         m.uber->DiffuseColor(ColorSource({bad, 0, 0}));
     },
     VYR_HELD(m.uber->DiffuseColor())},
    {"Anisotropy", [](Materials& m, float bad) { m.uber->Anisotropy(bad); }, VYR_HELD(m.uber->Anisotropy())},
    {"TintColor",
     [](Materials& m, float bad) {
         m.uber->TintColor({bad, 1, 1, 1});
     },
     VYR_HELD(m.uber->TintColor())},
    {"SurfaceRoughness", [](Materials& m, float bad) { m.marvane.SurfaceRoughness(FloatSource(bad)); },
     VYR_HELD(m.marvane.SurfaceRoughness())},
    {"OpaqueEmissiveLuminance", [](Materials& m, float bad) { m.marvane.OpaqueEmissiveLuminance(bad); },
     VYR_HELD(m.marvane.OpaqueEmissiveLuminance())},
    {"DefaultEnvironmentShading", [](Materials& m, float bad) { m.marvane.DefaultEnvironmentShading(bad); },
     VYR_HELD(m.marvane.DefaultEnvironmentShading())},
    {"OpaqueTranslucentDepth", [](Materials& m, float bad) { m.marvane.OpaqueTranslucentDepth(bad); },
     VYR_HELD(m.marvane.OpaqueTranslucentDepth())},
    {"TransparentAbsorptionDistance",
     [](Materials& m, float bad) { m.marvane.TransparentAbsorptionDistance(FloatSource(bad)); },
     VYR_HELD(m.marvane.TransparentAbsorptionDistance())},
    {"RingThickness", [](Materials& m, float bad) { m.wood.RingThickness(bad); },
     VYR_HELD(m.wood.RingThickness())},
    {"EarlywoodColor",
     [](Materials& m, float bad) {
         m.wood.EarlywoodColor({0.1f, bad, 0.1f});
     },
     VYR_HELD(m.wood.EarlywoodColor())},
    // The wood's values that are bounded on one side only, where an infinity would pass the range.
    {"LatewoodColorPower", [](Materials& m, float bad) { m.wood.LatewoodColorPower(bad); },
     VYR_HELD(m.wood.LatewoodColorPower())},
    {"PoreCellSize", [](Materials& m, float bad) { m.wood.PoreCellSize(bad); },
     VYR_HELD(m.wood.PoreCellSize())},
    {"PoreRadius", [](Materials& m, float bad) { m.wood.PoreRadius(bad); }, VYR_HELD(m.wood.PoreRadius())},
    {"PoreColorPower", [](Materials& m, float bad) { m.wood.PoreColorPower(bad); },
     VYR_HELD(m.wood.PoreColorPower())},
    {"PoreDepth", [](Materials& m, float bad) { m.wood.PoreDepth(bad); }, VYR_HELD(m.wood.PoreDepth())},
    {"RayColorPower", [](Materials& m, float bad) { m.wood.RayColorPower(bad); },
     VYR_HELD(m.wood.RayColorPower())},
    {"RaySegmentLength", [](Materials& m, float bad) { m.wood.RaySegmentLength(bad); },
     VYR_HELD(m.wood.RaySegmentLength())},
    {"RayEllipseRadius", [](Materials& m, float bad) { m.wood.RayEllipseRadius(bad); },
     VYR_HELD(m.wood.RayEllipseRadius())},
    {"RayEllipseRadiusRatio", [](Materials& m, float bad) { m.wood.RayEllipseRadiusRatio(bad); },
     VYR_HELD(m.wood.RayEllipseRadiusRatio())},
    {"LatewoodBumpDepth", [](Materials& m, float bad) { m.wood.LatewoodBumpDepth(bad); },
     VYR_HELD(m.wood.LatewoodBumpDepth())},
    {"GrooveRoughness", [](Materials& m, float bad) { m.wood.GrooveRoughness(bad); },
     VYR_HELD(m.wood.GrooveRoughness())},
    {"CurlyDistortionScale", [](Materials& m, float bad) { m.wood.CurlyDistortionScale(bad); },
     VYR_HELD(m.wood.CurlyDistortionScale())},
    {"InsetSize", [](Materials& m, float bad) { m.tile.InsetSize(bad); },
     VYR_HELD(m.tile.Texturalizer().insetSize)},
    {"CornerRoundingAngle", [](Materials& m, float bad) { m.tile.CornerRoundingAngle(bad); },
     VYR_HELD(m.tile.Texturalizer().cornerRoundingAngle)},
    // The multi-draw tables take whole records; a bad value anywhere in any record refuses the table.
    {"Materials",
     [](Materials& m, float bad) {
         MultiDrawBasicMaterial record;
         record.Glossiness = bad;
         // The default record comes first and the bad one second, so the check has to go on past a
         // good record. The table is refused whole: keeping just the good record would change the
         // size and fail the row.
         m.multiBasic->Materials({MultiDrawBasicMaterial(), record});
     },
     [](const Materials& m) { return Floats(static_cast<float>(m.multiBasic->Materials().size())); }},
    {"Materials",
     [](Materials& m, float bad) {
         MultiDrawSorbelMaterial record;
         record.TintColor.y = bad;
         m.multiSorbel->Materials({MultiDrawSorbelMaterial(), record});
     },
     SorbelTable},
    {"Materials",
     [](Materials& m, float bad) {
         MultiDrawSorbelMaterial record;
         record.UVClipTransform.m[13] = bad;
         // With a single record the size may be the same whether or not the table was replaced, so
         // here the changed flag in SorbelTable counts as well.
         m.multiSorbel->Materials({record});
     },
     SorbelTable},
    {"Materials",
     [](Materials& m, float bad) {
         MultiDrawSorbelMaterial record;
         record.EmissiveColor.x = bad;
         m.multiSorbel->Materials({record});
     },
     SorbelTable},
};

#undef VYR_HELD

class HostileMaterialValues : public DeviceTest {
protected:
    Materials Fresh() {
        // This local reference ends with the function; from then on the test holds just the
        // instance made from the effect.
        const AutoPtr<IRenderEffect> basic = new BasicMaterialEffect(*mDevice, false);
        return {
            InterfaceCast<BasicMaterialEffectInstance>(basic->NewInstance()),
            NewStockInstance<UberAdvancedMaterialEffectInstance>(mDevice, L"Stock_UberAdvancedMaterial"),
            {},
            {},
            {},
            {},
            NewStockInstance<MultiDrawBasicMaterialEffectInstance>(mDevice, L"Stock_MultiDrawBasicMaterial"),
            NewStockInstance<MultiDrawSorbelMaterialEffectInstance>(mDevice,
                                                                    L"Stock_MultiDrawSorbelMaterial")};
    }
};

TEST_F(HostileMaterialValues, EverySetterRefusesWhatIsNotFiniteWithOneWarning) {
    for (const Setter& setter : kSetters) {
        for (const float bad : {kNaN, kInfinity, -kInfinity}) {
            SCOPED_TRACE(testing::Message() << setter.name << " " << bad);
            // New materials for each bad value, so that a value wrongly taken in one turn cannot
            // alter what the next turn reads as its starting state.
            Materials materials = Fresh();
            const std::vector<float> before = setter.held(materials);
            setter.set(materials, bad);
            // ElementsAre with one element accepts exactly one message, so a silent refusal and a
            // doubled warning both fail. It also needs Fresh() to log nothing and Messages() not
            // to repeat those of earlier turns. For the row RingThickness the text ends in ":
            // RingThickness".
            EXPECT_THAT(Messages(),
                        ElementsAre("A material value is not finite, and the old value is kept: " +
                                    std::string(setter.name)));
            // The lists are compared element by element, and NaN is unequal even to itself, so a
            // NaN that was stored fails here whatever the old value was.
            EXPECT_EQ(setter.held(materials), before);
        }
    }
}

} // namespace
} // namespace Vyr::Test

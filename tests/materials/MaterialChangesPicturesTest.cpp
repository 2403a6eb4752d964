// A change that a host makes to a look after it was drawn shows in the next picture: the picture that a
// device which has never drawn the look before gives for the changed state, pixel for pixel, in every family
// of looks that the change reaches.

#include "support/PictureTest.h"
#include "support/StockEffects.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/materials/AdvancedMaterial.h"
#include "vyr/materials/BasicMaterialEffect.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/materials/MarvaneWoodMaterial.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/Sys.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/textures/TextureInstance.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace Vyr::Test {
namespace {

using namespace Devices;

class MaterialChanges;

/// What a host holds of one look on one device: the instance that it draws now, and the change.
struct Look {
    std::function<EffectInstance*()> instance;
    std::function<void()> change;
};

/// Makes a look on the fixture's device; `fresh` tells the device that draws the changed look alone.
using MakeLook = std::function<Look(MaterialChanges&, bool fresh)>;

struct ChangeRow {
    std::string name;
    MakeLook make;
    /// What the change should say.
    std::vector<std::string> messages = {};
};

void PrintTo(const ChangeRow& row, std::ostream* out) {
    *out << row.name;
}

class MaterialChanges : public PictureTest, public testing::WithParamInterface<ChangeRow> {
public:
    MaterialChanges() : PictureTest(8, 8) {}

    AVirtualDevice& Device() { return *mDevice; }
    ADrawContext& Context() { return *mContext; }

    /// A texture of one colour, made on the device and drawn once, so that the device has had it bound
    /// before a look takes it.
    AutoPtr<TextureInstance> Plain(const Color& color) {
        const AutoPtr<TextureInstance> texture = new TextureInstance(MakeTexture(Image(4, 4, color)));
        const AutoPtr solid = NewSolid(mDevice);
        solid->Texture(texture);
        Render([&] { Draw(MakeQuad(), solid); });
        return texture;
    }

    /// The look drawn over the whole picture, lit by one light from the front.
    Image Picture(const Look& look) {
        mContext->LocalGraphicScheme(mScheme);
        const Image picture = Render([&] { Draw(Surface(), look.instance()); });
        mContext->LocalGraphicScheme(nullptr);
        return picture;
    }

    /// The changed look, made and changed on a device that has not drawn before.
    Image Fresh(const MakeLook& make) {
        AVirtualDevice* fresh = CreateDevice(DeviceNames::GLCore());
        AVirtualDevice* const device = std::exchange(mDevice, fresh);
        AutoPtr<ADrawContext> context = std::exchange(mContext, new ADrawContext(fresh));
        AutoPtr<ATarget> color = std::exchange(mColorTarget, MakeTarget(EFORMAT_R8G8B8A8_UNORM));
        AutoPtr<ATarget> depth = std::exchange(mDepthTarget, MakeTarget(EFORMAT_D24S8));
        Image picture;
        {
            const Look look = make(*this, true);
            look.change();
            picture = Picture(look);
        }
        mDevice = device;
        mContext = context;
        mColorTarget = color;
        mDepthTarget = depth;
        return picture;
    }

private:
    /// A square over the whole picture, facing the camera, with the tangent frame that a metal's highlight
    /// reads and texture coordinates that run over all of it.
    AutoPtr<SimpleMesh> Surface() { return MakeFramedQuad(); }

    static AutoPtr<GraphicScheme> Lit() {
        BasicLightValues values;
        values.type = ELightType::Directional;
        values.direction = Normalize(vec3<float>(0.3f, -0.2f, 1));
        values.color = values.specularColor = {0.6f, 0.6f, 0.6f};
        values.ambientColor = {0.1f, 0.1f, 0.1f};
        const AutoPtr scheme = new GraphicScheme;
        scheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(values)));
        return scheme;
    }

    const AutoPtr<GraphicScheme> mScheme = Lit();
};

// Three steady frames, the change, then the next frame.
TEST_P(MaterialChanges, TheNextPictureIsAFreshDevicesPictureOfTheChangedLook) {
    const ChangeRow& row = GetParam();
    Image before, after;
    {
        const Look look = row.make(*this, false);
        for (int frame = 0; frame < 3; ++frame) {
            before = Picture(look);
        }
        look.change();
        EXPECT_EQ(Messages(), row.messages);
        after = Picture(look);
    }
    const Image expected = Fresh(row.make);
    Messages();
    ASSERT_THAT(expected, testing::Not(SamePixels(before, kOneStep))) << "the change shows";
    EXPECT_THAT(after, SamePixels(expected, 0));
}

// ---- the families, each with the value that a change writes -------------------------------------------

const vec3<float> kRed(0.8f, 0.2f, 0.1f);
const vec3<float> kBlue(0.1f, 0.3f, 0.9f);
const vec3<float> kGreen(0.2f, 0.8f, 0.3f);

/// The looks of each family: `Make(fixture, color, map)` gives a look of that colour or map and a way to
/// give it another colour, as a host would.
struct Recolorable {
    std::function<EffectInstance*()> instance;
    std::function<void(const vec3<float>&)> recolor;
};

using MakeFamily = std::function<Recolorable(MaterialChanges&, const vec3<float>&, TextureInstance*)>;

Recolorable SolidLook(MaterialChanges& fixture, const vec3<float>& color, TextureInstance* map) {
    const AutoPtr<SolidEffectInstance> solid =
        NewStockInstance<SolidEffectInstance>(&fixture.Device(), L"Stock_Solid");
    solid->Color(color);
    if (map) {
        solid->Texture(map);
    }
    return {[solid] { return solid.Get(); }, [solid](const vec3<float>& c) { solid->Color(c); }};
}

Recolorable BasicLook(MaterialChanges& fixture, const vec3<float>& color, TextureInstance* map) {
    const AutoPtr<BasicMaterialEffectInstance> basic = InterfaceCast<BasicMaterialEffectInstance>(
        AcquireEffect(&fixture.Device(), Intern(L"Stock_BasicMaterial"))->NewInstance());
    basic->DiffuseColor(color);
    if (map) {
        basic->BaseTexture(map);
    }
    return {[basic] { return basic.Get(); }, [basic](const vec3<float>& c) { basic->DiffuseColor(c); }};
}

/// A material whose every change is followed by a new instance, as the host of a material value does.
template <class Material>
Recolorable Converted(MaterialChanges& fixture, std::shared_ptr<Material> material,
                      std::function<void(Material&, const vec3<float>&)> recolor) {
    // No environment light, as a scheme without one gives.
    const auto convert = [material](AVirtualDevice& device) {
        AutoPtr<EffectInstance> instance = material->ToEffectInstance(device);
        for (const wchar_t* none : {L"IrradianceEnv", L"SpecularEnv", L"SpecularEnv1"}) {
            if (const int index = instance->Values().Parameters().IndexOfName(Intern(none)); index >= 0) {
                instance->Values().AsFloat3(index, vec3<float>(0, 0, 0));
            }
        }
        return instance;
    };
    auto instance = std::make_shared<AutoPtr<EffectInstance>>(convert(fixture.Device()));
    AVirtualDevice* device = &fixture.Device();
    return {[instance] { return instance->Get(); },
            [material, instance, recolor, device, convert](const vec3<float>& c) {
                recolor(*material, c);
                *instance = convert(*device);
            }};
}

Recolorable AdvancedLook(MaterialChanges& fixture, const vec3<float>& color, TextureInstance* map) {
    auto material = std::make_shared<AdvancedMaterial>();
    material->DiffuseColor(map ? ColorSource(map) : ColorSource(color));
    return Converted<AdvancedMaterial>(
        fixture, material, [](AdvancedMaterial& m, const vec3<float>& c) { m.DiffuseColor(ColorSource(c)); });
}

Recolorable MetalLook(MaterialChanges& fixture, const vec3<float>& color, TextureInstance* map) {
    auto material = std::make_shared<MarvaneMaterial>();
    material->MaterialType(MarvaneMaterial::Metal);
    material->SurfaceRoughness(FloatSource(0.7f));
    material->MetalReflectance(map ? ColorSource(map) : ColorSource(color));
    return Converted<MarvaneMaterial>(fixture, material, [](MarvaneMaterial& m, const vec3<float>& c) {
        m.MetalReflectance(ColorSource(c));
    });
}

Recolorable WoodLook(MaterialChanges& fixture, const vec3<float>& color, TextureInstance*) {
    auto material = std::make_shared<MarvaneWoodMaterial>();
    material->EarlywoodColor(color);
    return Converted<MarvaneWoodMaterial>(
        fixture, material, [](MarvaneWoodMaterial& m, const vec3<float>& c) { m.EarlywoodColor(c); });
}

/// A family, and the parameter that its drawn instance leaves to the effect, with a new value for it.
struct FamilyRow {
    const char* name;
    MakeFamily make;
    bool hasMaps;
    const char* defaulted;
    std::function<void(AParameter&)> writeDefault;
};

const auto kHalfOpaque = [](AParameter& p) { p.AsFloat(0.5f); };
const auto kBlueGlow = [](AParameter& p) { p.AsFloat3(kBlue); };
const auto kBrighter = [](AParameter& p) { p.AsFloat(4.0f); };

const std::vector<FamilyRow> kFamilies = {{"Solid", SolidLook, true, "Opacity", kHalfOpaque},
                                          {"Basic", BasicLook, true, "Emissive Color", kBlueGlow},
                                          {"Advanced", AdvancedLook, true, "AmbientLevel", kBrighter},
                                          {"Metal", MetalLook, true, "emission", kBlueGlow},
                                          {"Wood", WoodLook, false, "emission", kBlueGlow}};

/// The map's texture replaced in place, through the texture instance that the look holds.
ChangeRow MapReplaced(const FamilyRow& family) {
    return {std::string(family.name) + "MapReplaced", [make = family.make](MaterialChanges& fixture, bool) {
                const AutoPtr<TextureInstance> map = fixture.Plain(Color(kRed, 1));
                const AutoPtr<TextureInstance> blue = fixture.Plain(Color(kBlue, 1));
                const Recolorable look = make(fixture, kRed, map);
                return Look{look.instance, [map, blue] { map->TheTexture(blue->TheTexture()); }};
            }};
}

/// A road by which a host writes the effect's own value of a parameter. Given the parameter and the setter of
/// the new value, it prepares what it writes from, before the look is drawn, and answers the write.
struct DefaultRoad {
    const char* name;
    std::function<std::function<void()>(AParameter* own, const std::function<void(AParameter&)>& write)>
        prepare;
};

/// The new value set on a copy of the parameter and marked clean, as a host's preset that has been read.
AutoPtr<AParameter> Preset(const AParameter& own, const std::function<void(AParameter&)>& write) {
    AutoPtr<AParameter> preset = static_cast<AParameter*>(own.Clone());
    write(*preset);
    preset->IsDirty(false);
    return preset;
}

/// A set of one parameter.
const AParameterSet& Holding(AParameterSet& set, AParameter* parameter) {
    set.Add(parameter);
    return set;
}

/// The preset's value held by values of a set of its own, as an instance holds it.
struct PresetValues {
    explicit PresetValues(const AutoPtr<AParameter>& preset) : values(Holding(set, preset)) {
        EXPECT_TRUE(values.CopyValue(0, preset));
    }
    AParameterSet set;
    ParameterValues values;
};

const std::vector<DefaultRoad> kDefaultRoads = {
    {"Changed", [](AParameter* own, const auto& write) { return [own, write] { write(*own); }; }},
    {"Copied", [](AParameter* own,
                  const auto& write) { return [own, preset = Preset(*own, write)] { own->Copy(preset); }; }},
    {"CopiedFromValues",
     [](AParameter* own, const auto& write) {
         const auto preset = std::make_shared<PresetValues>(Preset(*own, write));
         return [own, preset] { EXPECT_TRUE(preset->values.CopyValue(own, 0)); };
     }},
};

/// The effect's own value of a parameter that the drawn instance leaves to it, written by one road.
ChangeRow DefaultChanged(const FamilyRow& family, const char* parameter,
                         const std::function<void(AParameter&)>& write, const DefaultRoad& road) {
    return {std::string(family.name) + "Default" + road.name,
            [make = family.make, parameter, write, prepare = road.prepare](MaterialChanges& fixture, bool) {
                const Recolorable look = make(fixture, kRed, nullptr);
                EffectInstance* instance = look.instance();
                const int index = instance->Values().Parameters().IndexOfName(Intern(ToWide(parameter)));
                EXPECT_GE(index, 0) << parameter;
                EXPECT_FALSE(instance->Values().HasValue(index)) << parameter << " is the effect's";
                const AutoPtr<AParameter> own = instance->Effect()->Parameters()[index];
                // The effect may outlive the test in a cache: its value is put back with the look.
                const AutoPtr<AParameter> kept = static_cast<AParameter*>(own->Clone());
                const std::shared_ptr<void> restore(nullptr, [own, kept](void*) { own->CopyValue(kept); });
                // The look holds the parameter through `restore`.
                return Look{[look, restore] { return look.instance(); }, prepare(own, write)};
            }};
}

/// The host sets a stamp behind the device's, then gives the look two colours one after the other.
ChangeRow StampMovedBack(const FamilyRow& family) {
    return {std::string(family.name) + "StampMovedBack",
            [make = family.make](MaterialChanges& fixture, bool fresh) {
                const Recolorable look = make(fixture, kRed, nullptr);
                AVirtualDevice* device = &fixture.Device();
                return Look{look.instance, [look, device, fresh] {
                                if (!fresh) {
                                    device->SceneStamp(device->SceneStamp() - 5);
                                }
                                look.recolor(kBlue);
                                look.recolor(kGreen);
                            }};
            },
            {"The scene stamp cannot move back."}};
}

/// A plane that keeps the left half of the picture.
ChangeRow Clipped(const FamilyRow& family) {
    return {std::string(family.name) + "Clipped", [make = family.make](MaterialChanges& fixture, bool) {
                const Recolorable look = make(fixture, kRed, nullptr);
                ADrawContext* context = &fixture.Context();
                const AutoPtr<XPlaneSet<float>> planes = new XPlaneSet<float>;
                planes->Add({-1, 0, 0, 0});
                return Look{look.instance, [context, planes] { context->ClippingPlanes(planes); }};
            }};
}

std::vector<ChangeRow> Rows() {
    std::vector<ChangeRow> rows;
    for (const FamilyRow& family : kFamilies) {
        if (family.hasMaps) {
            rows.push_back(MapReplaced(family));
        }
        for (const DefaultRoad& road : kDefaultRoads) {
            rows.push_back(DefaultChanged(family, family.defaulted, family.writeDefault, road));
        }
        rows.push_back(StampMovedBack(family));
        rows.push_back(Clipped(family));
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(, MaterialChanges, testing::ValuesIn(Rows()),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace Vyr::Test

// Thousands of frames that make, change and drop materials, lights and graphic schemes, drawn by the OpenGL
// device under a memory limit that pages, through device losses and a reset between two lives.
//
// VYR_SOAK_FRAMES sets the frames of each round; the tests run a short soak, a long one is meant by hand.

#include "library/PageFolder.h"
#include "library/SoakGrid.h"
#include "lights/IESFiles.h"
#include "support/PictureTest.h"
#include "support/StockEffects.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/LightShape.h"
#include "vyr/lights/LightingMode.h"
#include "vyr/lights/PhotometricLight.h"
#include "vyr/materials/AdvancedMaterial.h"
#include "vyr/materials/BasicMaterialEffect.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/system/caches/CacheAccess.h"

#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace Vyr::Devices {
namespace {

using Vyr::Test::Image;

int FramesPerRound() {
    const char* frames = std::getenv("VYR_SOAK_FRAMES");
    return frames ? std::max(1, std::atoi(frames)) : 400;
}

/// A grid of things, each lit by one of a few schemes. Every look and light is made from the numbers here,
/// so that all can be made afresh after a reset.
class LitSoak : protected PageFolder, public Vyr::Test::PictureTest {
protected:
    static constexpr int kSide = 3;
    static constexpr int kSchemes = 3;

    enum class EMaterial { Basic, Advanced, MarvaneOpaque, MarvaneMetal, Count };
    enum class ELight { Distant, Point, ShadowedSpot, IES, Count };

    struct Thing {
        EMaterial material = EMaterial::Basic;
        vec3<float> color{0.5f, 0.5f, 0.5f};
        int scheme = 0;

        AutoPtr<SimpleMesh> mesh;
        AutoPtr<EffectInstance> look;
        std::unique_ptr<AdvancedMaterial> advanced;
        std::unique_ptr<MarvaneMaterial> marvane;
    };

    struct Light {
        ELight kind = ELight::Distant;
        vec3<float> color{0.3f, 0.3f, 0.3f};
        vec3<float> place{0, 0, -1};

        AutoPtr<LightInstance> instance;
        AutoPtr<ATarget> shadowMap;
        AutoPtr<IESLightingMode> web;
    };

    struct Scheme {
        std::vector<Light> lights;
        AutoPtr<GraphicScheme> scheme;
    };

    struct Census {
        std::map<std::string, int> classes;
        std::int64_t objects = 0;
        std::int64_t memory = 0;
        std::int64_t disk = 0;
        int effects = 0;
    };

    LitSoak() : PictureTest(48, 48) {
        Vyr::Test::IESFile lamp;
        lamp.horizontal = Vyr::Test::Angles(0, 90, 22.5);
        lamp.candela = [](double v, double h) { return 200 - v - 0.5 * h; };
        mIESFile = Intern(mFiles.Write("lamp.ies", lamp.Text()).View());
    }

    vec3<float> RandomColor(float most) {
        std::uniform_real_distribution<float> part(0.1f, most);
        return {part(mRandom), part(mRandom), part(mRandom)};
    }

    BasicLightValues ValuesOf(const Light& light) const {
        BasicLightValues values;
        values.color = values.specularColor = light.color;
        values.ambientColor = light.color * 0.1f;
        values.position = light.place;
        values.direction = Normalize(-light.place);
        values.attenuation = {1, 0, 0};
        switch (light.kind) {
            case ELight::Distant: values.type = ELightType::Directional; break;
            case ELight::Point: values.type = ELightType::Point; break;
            default:
                values.type = ELightType::Spot;
                values.spotCone = {1.2f, 2.0f};
                break;
        }
        return values;
    }

    void MakeLight(Light& light) {
        if (light.kind == ELight::IES) {
            light.web = new IESLightingMode(mIESFile);
            ASSERT_TRUE(light.web->GenerateTexture(mDevice));
            const AutoPtr lamp =
                new PhotometricLight(Intern(L"lamp"), light.web, AutoPtr<ALightShape>(new PointLightShape));
            lamp->LightColor(light.color);
            lamp->LightPosition(light.place, nullptr);
            lamp->LightDirection(Normalize(-light.place));
            light.instance = lamp->CreateLightInstance();
            return;
        }
        BasicLightValues values = ValuesOf(light);
        if (light.kind == ELight::ShadowedSpot) {
            // A map that sees nothing near the light: the spot's shadow falls nowhere, but is sampled.
            light.shadowMap = MakeTarget(EFORMAT_R32G32B32A32_FLOAT, 1, 16, 16);
            PaintShadowMap(light);
            values.castsShadow = true;
            values.shadowMap = new TextureInstance(light.shadowMap);
        }
        light.instance = new LightInstance(values);
    }

    void PaintShadowMap(const Light& light) {
        const ScopedValue background(mBackground, Vyr::Test::Color(1, 1, 1, 1));
        RenderInto({light.shadowMap}, nullptr, [] {});
    }

    void MakeScheme(Scheme& scheme) {
        scheme.scheme = new GraphicScheme;
        for (Light& light : scheme.lights) {
            MakeLight(light);
            scheme.scheme->AddInstance(light.instance);
        }
    }

    /// One of a few mixes of lights, each of the kinds in some, with new colours and places.
    void NewLights(Scheme& scheme, int mix) {
        for (Light& light : scheme.lights) {
            ReleaseTargetToCache(light.shadowMap);
        }
        static const std::vector<ELight> kMixes[] = {
            {ELight::Distant},
            {ELight::Point, ELight::ShadowedSpot},
            {ELight::IES, ELight::Distant},
            {ELight::Distant, ELight::Point, ELight::ShadowedSpot, ELight::IES},
        };
        const std::vector<ELight>& kinds = kMixes[mix % std::size(kMixes)];
        scheme.lights.assign(kinds.size(), {});
        for (Light& light : scheme.lights) {
            light.kind = kinds[&light - scheme.lights.data()];
            light.color = RandomColor(0.3f);
            std::uniform_real_distribution<float> unit(-1, 1);
            light.place = {unit(mRandom), unit(mRandom), -1.5f};
        }
    }

    void MakeLook(Thing& thing) {
        thing.look = nullptr;
        thing.advanced.reset();
        thing.marvane.reset();
        switch (thing.material) {
            case EMaterial::Basic: {
                const auto basic =
                    Vyr::Test::NewStockInstance<BasicMaterialEffectInstance>(mDevice, L"Stock_BasicMaterial");
                basic->DiffuseColor(thing.color);
                basic->SpecularColor(vec3<float>(0.2f, 0.2f, 0.2f));
                thing.look = basic;
                break;
            }
            case EMaterial::Advanced:
                thing.advanced = std::make_unique<AdvancedMaterial>();
                thing.advanced->DiffuseColor(ColorSource(thing.color));
                thing.advanced->SpecularGlossiness(FloatSource(0.5f));
                thing.look = thing.advanced->ToEffectInstance(*mDevice);
                break;
            default:
                thing.marvane = std::make_unique<MarvaneMaterial>();
                if (thing.material == EMaterial::MarvaneMetal) {
                    thing.marvane->MaterialType(MarvaneMaterial::Metal);
                    thing.marvane->MetalReflectance(ColorSource(thing.color));
                } else {
                    thing.marvane->OpaqueDiffuseColor(ColorSource(thing.color));
                }
                thing.look = thing.marvane->ToEffectInstance(*mDevice);
                // No environment: the scheme's lights alone.
                for (const char* none : {"IrradianceEnv", "SpecularEnv", "SpecularEnv1"}) {
                    const int index =
                        thing.look ? thing.look->Values().Parameters().IndexOfName(Intern(ToWide(none))) : -1;
                    if (index >= 0) {
                        thing.look->Values().Value(index, vec3<float>(0, 0, 0));
                    }
                }
                break;
        }
        ASSERT_NE(thing.look, nullptr) << "material " << static_cast<int>(thing.material);
    }

    /// A square that faces the camera, with the frame of tangents that the Marvane shading needs.
    AutoPtr<SimpleMesh> Square() {
        using U = EVertexFieldUsage;
        using T = EVertexFieldType;
        const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        std::vector<float> positions, normals, uvs, tangents, binormals;
        for (const int corner : {0, 1, 2, 1, 3, 2}) {
            positions.insert(positions.end(), {corners[corner][0], corners[corner][1], 0.5f});
            normals.insert(normals.end(), {0, 0, -1});
            uvs.insert(uvs.end(), {(corners[corner][0] + 1) / 2, (1 - corners[corner][1]) / 2});
            tangents.insert(tangents.end(), {1, 0, 0});
            binormals.insert(binormals.end(), {0, 1, 0});
        }
        return MeshOf(EPrimitiveType::TriangleList, {{U::Position, T::Float3, positions},
                                                     {U::Normal, T::Float3, normals},
                                                     {TexCoordUsage(0), T::Float2, uvs},
                                                     {U::Tangent, T::Float3, tangents},
                                                     {U::Binormal, T::Float3, binormals}});
    }

    void Make(Thing& thing) {
        thing.mesh = Square();
        MakeLook(thing);
    }

    void DrawThing(int index) {
        const Thing& thing = mThings[index];
        mContext->LocalGraphicScheme(mSchemes[thing.scheme].scheme);
        Draw(thing.mesh, thing.look, Vyr::Test::GridCell(index, kSide));
        mContext->LocalGraphicScheme(nullptr);
    }

    Image DrawAll() {
        return Render([&] {
            for (int index = 0; index < kSide * kSide; ++index) {
                DrawThing(index);
            }
        });
    }

    int AnyThing() { return static_cast<int>(mRandom() % mThings.size()); }

    /// Draws every kind of material under every mix of lights, so that what the churn can ask for, each
    /// variant of each effect and what the lights keep, is there before anything is counted.
    void WarmUp() {
        for (int mix = 0; mix < 4; ++mix) {
            for (Scheme& scheme : mSchemes) {
                NewLights(scheme, mix);
                MakeScheme(scheme);
            }
            for (int material = 0; material < static_cast<int>(EMaterial::Count); ++material) {
                for (Thing& thing : mThings) {
                    thing.material = static_cast<EMaterial>(material);
                    MakeLook(thing);
                }
                DrawAll();
            }
        }
    }

    /// Every thing and scheme as at the start, with new colours, drawn once: two censuses of the same scene
    /// differ only by what the frames between them left behind.
    void Arrange() {
        for (Thing& thing : mThings) {
            const int index = static_cast<int>(&thing - mThings.data());
            thing.material = static_cast<EMaterial>(index % static_cast<int>(EMaterial::Count));
            thing.color = RandomColor(0.9f);
            thing.scheme = index % kSchemes;
            MakeLook(thing);
        }
        for (Scheme& scheme : mSchemes) {
            NewLights(scheme, static_cast<int>(&scheme - mSchemes.data()) + 1);
            MakeScheme(scheme);
        }
        DrawAll();
    }

    /// Each frame changes one thing, light or scheme, and draws two things.
    void Churn(int frames) {
        for (int frame = 0; frame < frames && !HasFailure(); ++frame) {
            Thing& thing = mThings[AnyThing()];
            Scheme& scheme = mSchemes[mRandom() % kSchemes];
            switch (mRandom() % 8) {
                case 0:
                    thing.material =
                        static_cast<EMaterial>(mRandom() % static_cast<unsigned>(EMaterial::Count));
                    [[fallthrough]];
                case 1:
                    thing.color = RandomColor(0.9f);
                    MakeLook(thing);
                    break;
                case 2: thing.scheme = static_cast<int>(mRandom() % kSchemes); break;
                case 3: {
                    // A new colour through the light's live values; a photometric light takes it anew.
                    Light& light = scheme.lights[mRandom() % scheme.lights.size()];
                    light.color = RandomColor(0.3f);
                    if (light.kind == ELight::IES) {
                        scheme.scheme->RemoveInstance(light.instance);
                        MakeLight(light);
                        scheme.scheme->AddInstance(light.instance);
                    } else {
                        light.instance->LightProperties().Color(light.color);
                        light.instance->LightProperties().SpecularColor(light.color);
                        light.instance->LightProperties().AmbientColor(light.color * 0.1f);
                    }
                    break;
                }
                case 4:
                    NewLights(scheme, static_cast<int>(mRandom() % 4));
                    MakeScheme(scheme);
                    break;
                default: break;
            }
            RenderInto({mColorTarget}, mDepthTarget, [&] {
                DrawThing(AnyThing());
                DrawThing(AnyThing());
            });
        }
    }

    void LoseAndRestoreDevice() {
        mDevice->Caches().NotifyDeviceLost();
        mDevice->DeviceLostCB().Execute(mDevice);
        mDevice->Caches().NotifyDeviceRestored();
        mDevice->DeviceRestoredCB().Execute(mDevice);
        for (const Scheme& scheme : mSchemes) {
            for (const Light& light : scheme.lights) {
                if (light.shadowMap) {
                    PaintShadowMap(light);
                }
            }
        }
    }

    void DropAll() {
        for (Thing& thing : mThings) {
            thing.mesh = nullptr;
            thing.look = nullptr;
            thing.advanced.reset();
            thing.marvane.reset();
        }
        for (Scheme& scheme : mSchemes) {
            scheme.scheme = nullptr;
            for (Light& light : scheme.lights) {
                light.instance = nullptr;
                ReleaseTargetToCache(light.shadowMap);
                light.shadowMap = nullptr;
                light.web = nullptr;
            }
        }
    }

    /// Starts over on a new device, with everything as it was and so many bytes of each kind of memory.
    void Reset(std::uint64_t limit) {
        DropAll();
        mContext.Reset();
        mColorTarget = mDepthTarget = nullptr;
        ASSERT_TRUE(Sys::Reset());
        mDevice = CreateDevice(DeviceNames::GLCore());
        ObjModel::CPUMemoryLimit(limit);
        ObjModel::GPUMemoryLimit(limit);
        ObjModel::mMemoryMonitor->SystemMemoryLimit(limit);
        ObjModel::mMemoryMonitor->DeviceMemoryLimit(limit);
        mContext = new ADrawContext(mDevice);
        mContext->LocalViewerEnabled(false);
        mColorTarget = MakeTarget(EFORMAT_R8G8B8A8_UNORM);
        mDepthTarget = MakeTarget(EFORMAT_D24S8);
        std::ranges::for_each(mSchemes, [&](Scheme& scheme) { MakeScheme(scheme); });
        std::ranges::for_each(mThings, [&](Thing& thing) { Make(thing); });
    }

    Census TakeCensus() const {
        Census census{{},
                      0,
                      ObjModel::mMemoryMonitor->SystemMemory() + ObjModel::mMemoryMonitor->DeviceMemory(),
                      BytesOnDisk(),
                      mDevice->Caches().Effects().Count()};
        Objects::VisitLiveObjectCounts(
            [](void* classes, const char* name, int count) {
                (*static_cast<std::map<std::string, int>*>(classes))[name] = count;
            },
            &census.classes);
        for (const auto& [name, count] : census.classes) {
            census.objects += count;
        }
        return census;
    }

    /// The classes of which more objects live than before, for a failure to name.
    static std::string Grown(const Census& before, const Census& after) {
        std::string text;
        for (const auto& [name, count] : after.classes) {
            const auto was = before.classes.find(name);
            if (const int from = was == before.classes.end() ? 0 : was->second; count > from) {
                text += " " + name + " " + std::to_string(from) + "->" + std::to_string(count);
            }
        }
        return text;
    }

    std::mt19937 mRandom{7};
    Vyr::Test::ScratchFolder mFiles;
    UString* mIESFile = nullptr;
    std::array<Thing, kSide * kSide> mThings;
    std::array<Scheme, kSchemes> mSchemes;
};

TEST_F(LitSoak, MaterialsLightsAndSchemesSurvivePagingLossAndResetAndLeaveNothing) {
    constexpr std::uint64_t kTinyLimit = 64;
    const int frames = FramesPerRound();
    for (int life = 0; life < 2; ++life) {
        Reset(kTinyLimit);
        WarmUp();
        Churn(frames);
        Arrange();
        const Census early = TakeCensus();
        EXPECT_GT(early.disk, 0) << "nothing was paged";
        for (int round = 0; round < 3; ++round) {
            const Image beforeLoss = DrawAll();
            LoseAndRestoreDevice();
            EXPECT_THAT(DrawAll(), Vyr::Test::SamePixels(beforeLoss, 0))
                << "life " << life << ", round " << round;
            Churn(frames);
        }
        // Both censuses count the same scene, after every variant was made: a leak of one object in ten
        // frames would not pass. The target cache may keep a shadow map of each scheme, a target and its
        // raster, for reuse.
        Arrange();
        const Census late = TakeCensus();
        EXPECT_LE(late.objects, early.objects + 3 * frames / 10 + 2 * kSchemes) << Grown(early, late);
        EXPECT_LT(late.memory, 2 * early.memory + 4096);
        EXPECT_LE(late.disk, 2 * early.disk + 4096);
        // A variant for each kind of material in each mix of lights is all there is to compile; one for each
        // new look or scheme would add hundreds.
        EXPECT_LT(late.effects, early.effects + 10);
    }
    // The first picture after the churn is the next one too: what the last frames changed reached every
    // effect.
    const Image underPressure = DrawAll();
    EXPECT_THAT(DrawAll(), Vyr::Test::SamePixels(underPressure, 0));
    // The pictures compared are lit: each thing but a metal, whose highlight may fall outside it, shows
    // light.
    for (int index = 0; index < kSide * kSide; ++index) {
        float brightest = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const Vyr::Test::Color& c =
                    underPressure.At(index % kSide * 16 + x, 47 - (index / kSide * 16 + y));
                brightest = std::max(brightest, c[0] + c[1] + c[2]);
            }
        }
        if (mThings[index].material != EMaterial::MarvaneMetal) {
            EXPECT_GT(brightest, 0.05f)
                << "thing " << index << " of material " << static_cast<int>(mThings[index].material);
        }
    }
    // The same looks and lights made afresh on a new device.
    Reset(AMemoryMonitor::DEFAULT_DEVICE_LIMIT);
    EXPECT_THAT(DrawAll(), Vyr::Test::SamePixels(underPressure, 0));
    DropAll();
    // Every material of the soak, the opaque Marvane type's diffuse-only term among them, compiles on
    // OpenGL without a word.
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

} // namespace
} // namespace Vyr::Devices

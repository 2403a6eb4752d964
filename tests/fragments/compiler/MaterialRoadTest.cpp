// The whole road of a material: a fragment effect whose instance the draw asks for its compiled effect,
// which the effect cache generates from the material wired into the scheme, keeps, and hands to the device.

#include "common/effect_text/preprocessor/Preprocessor.h"
#include "fragments/Builders.h"
#include "support/CameraDepth.h"
#include "support/Glslang.h"
#include "support/PictureTest.h"
#include "support/ScratchFolder.h"
#include "support/ShaderTextCheck.h"
#include "support/TestAllocator.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/fragments/FragmentEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/fragments/ShaderStageSet.h"
#include "vyr/fragments/compiler/FragmentCompiler.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/LightProperties.h"
#include "vyr/lights/LightSet.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"
#include "vyr/textures/TextureInstance.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace Vyr::Test {
namespace {

using namespace Devices;

/// A Blinn surface lit by the lights of "light0" to "light7", with the library's fragments as members under
/// names of its own. The ambient term is off, so that the passes of many lights add up to one picture.
constexpr const char* kBlinnXml = R"(<fragment_graph name="xmlBlinn" ref="xmlBlinn" class="FragmentGraph"
        version="1.0" feature_level="20">
    <fragments>
        <fragment_ref name="combine" ref="addADSR"/>
        <fragment_ref name="sum" ref="accumLight"/>
        <fragment_ref name="diffuse" ref="lambertianDiffuse"/>
        <fragment_ref name="cosines" ref="shaderGeom"/>
        <fragment_ref name="light" ref="irradiance"/>
        <fragment_ref name="lights" ref="lightSelector8"/>
        <fragment_ref name="half" ref="HVector"/>
        <fragment_ref name="specular" ref="DGF_DOnly"/>
        <fragment_ref name="lobe" ref="blinnLobe"/>
    </fragments>
    <connections>
        <connect from="lights.lightSelector8" to="light.irradiance"/>
        <connect from="light.L" to="cosines.Lw"/>
        <connect from="light.L" to="half.Lw"/>
        <connect from="half.HVector" to="cosines.Hw"/>
        <connect from="cosines.shaderGeom" to="diffuse.NL_NV_NH_VH"/>
        <connect from="cosines.shaderGeom" to="lobe.NL_NV_NH_VH"/>
        <connect from="light.diffuseI" to="diffuse.diffuseI"/>
        <connect from="diffuse.lambertianDiffuse" to="sum.scaledDiffuse"/>
        <connect from="light.specularI" to="specular.specularI"/>
        <connect from="lobe.blinnLobe" to="specular.D"/>
        <connect from="specular.DGF_DOnly" to="sum.scaledSpecular"/>
        <connect from="sum.scaledDiffuse" to="combine.diffuseIn"/>
        <connect from="sum.scaledSpecular" to="combine.specularIn"/>
    </connections>
    <properties>
        <undefined name="GPUStage" ref="combine.GPUStage" semantic="GPUStage"/>
        <float name="ambientCoeff" ref="combine.ambientCoeff"/>
        <float name="diffuseCoeff" ref="combine.diffuseCoeff"/>
        <float name="specularCoeff" ref="combine.specularCoeff"/>
        <float name="extraOpacity" ref="combine.extraOpacity"/>
        <float4 name="diffuseColor" ref="combine.diffuseColor"/>
        <float3 name="specularColor" ref="combine.specularColor"/>
        <float3 name="emissionColor" ref="combine.emissionColor"/>
        <float3 name="ambientIn" ref="combine.ambientIn"/>
        <float3 name="IrradianceEnv" ref="combine.IrradianceEnv" flags="constantParam"/>
        <float3 name="IrradianceEnvGain" ref="combine.IrradianceEnvGain"/>
        <float3 name="Nw" ref="cosines.Nw" flags="varyingInputParam"/>
        <int name="selectionIndex" ref="lights.selectionIndex"/>
        <struct name="light0" ref="lights.light0"/>
        <struct name="light1" ref="lights.light1"/>
        <struct name="light2" ref="lights.light2"/>
        <struct name="light3" ref="lights.light3"/>
        <struct name="light4" ref="lights.light4"/>
        <struct name="light5" ref="lights.light5"/>
        <struct name="light6" ref="lights.light6"/>
        <struct name="light7" ref="lights.light7"/>
        <float3 name="Vw" ref="cosines.Vw" flags="varyingInputParam"/>
        <bool name="physicallyBasedDiffuse" ref="diffuse.physicallyBasedDiffuse"/>
        <float name="specularPower" ref="lobe.specularPower"/>
        <float3 name="lightIrradiance" ref="sum.lightIrradiance"/>
        <float3 name="lightDiffuse" ref="sum.lightDiffuse"/>
        <string name="selector" ref="sum.selector"/>
        <float name="fresnelIn" ref="combine.fresnelIn" flags="constantParam"/>
        <float3 name="reflectionIn" ref="combine.reflectionIn" flags="constantParam"/>
        <float3 name="GlossyEnv" ref="combine.GlossyEnv" flags="constantParam"/>
        <float3 name="GlossyEnvGain" ref="combine.GlossyEnvGain"/>
        <float3 name="RadianceEnv" ref="combine.RadianceEnv" flags="constantParam"/>
        <float3 name="RadianceEnvGain" ref="combine.RadianceEnvGain"/>
        <float3 name="refractionIn" ref="combine.refractionIn" flags="constantParam"/>
    </properties>
    <values>
        <float name="ambientCoeff" value="0"/>
        <float name="diffuseCoeff" value="1"/>
        <float name="specularCoeff" value="1"/>
        <float name="extraOpacity" value="1"/>
        <float4 name="diffuseColor" value="0.8,0.6,0.4,1"/>
        <float3 name="specularColor" value="0.9,0.7,1"/>
        <float3 name="emissionColor" value="0,0,0"/>
        <float3 name="IrradianceEnv" value="0,0,0"/>
        <int name="selectionIndex" value="0"/>
        <bool name="physicallyBasedDiffuse" value="false"/>
        <float name="specularPower" value="20"/>
        <string name="selector" value="lights"/>
        <float name="fresnelIn" value="0.5"/>
        <float3 name="reflectionIn" value="0,0,0"/>
        <float3 name="GlossyEnv" value="0,0,0"/>
        <float3 name="RadianceEnv" value="0,0,0"/>
        <float3 name="refractionIn" value="0,0,0"/>
    </values>
    <outputs>
        <float4 name="combine" ref="combine.addADSR"/>
    </outputs>
</fragment_graph>)";

AutoPtr<FragmentGraph> ReadGraph(std::string_view xml) {
    AutoPtr<FragmentGraph> graph = new FragmentGraph;
    StringBuilderA text;
    text.Add(xml);
    return graph->FromXML(text) ? graph : nullptr;
}

using V3 = vec3<double>;

V3 Normalized(const V3& v) {
    return v / std::sqrt(Dot(v, v));
}

double Saturated(double x) {
    return std::clamp(x, 0.0, 1.0);
}

struct DistantLight {
    V3 direction;
    V3 color;
    V3 specular;
};

/// The surface of `kBlinnXml` at a point of the quad that faces a camera at the origin.
Color ShadedBlinn(const V3& point, const std::vector<DistantLight>& lights) {
    const V3 n(0, 0, -1);
    const V3 v = Normalized(-point);
    const V3 kd(0.8, 0.6, 0.4);
    const V3 ks(0.9, 0.7, 1.0);
    V3 diffuse(0, 0, 0);
    V3 specular(0, 0, 0);
    for (const DistantLight& light : lights) {
        const V3 l = Normalized(-light.direction);
        const V3 h = Normalized(l + v);
        const double nl = Saturated(Dot(n, l)), nh = Saturated(Dot(n, h));
        diffuse += light.color * nl;
        specular += light.specular * Saturated((20.0 + 4.0) * std::pow(nh, 20.0) / 50.0 * nl);
    }
    const V3 sum = diffuse * kd + specular * ks;
    return Color(vec3<float>(sum), 1.0f);
}

std::vector<DistantLight> SomeLights(int count) {
    std::vector<DistantLight> lights;
    for (int i = 0; i < count; ++i) {
        const double t = 0.7 * i;
        lights.push_back({Normalized(V3(0.6 * std::cos(t), 0.5 * std::sin(1.3 * t), 1.0)),
                          V3(0.02 + 0.002 * (i % 5), 0.03, 0.025 - 0.001 * (i % 7)),
                          V3(0.02, 0.01 + 0.001 * (i % 4), 0.015)});
    }
    return lights;
}

AutoPtr<LightInstance> MakeLight(const DistantLight& light) {
    BasicLightValues values;
    values.type = ELightType::Directional;
    values.direction = vec3<float>(light.direction);
    values.color = vec3<float>(light.color);
    values.specularColor = vec3<float>(light.specular);
    values.ambientColor = {0, 0, 0};
    return new LightInstance(values);
}

AutoPtr<GraphicScheme> SchemeOf(const std::vector<DistantLight>& lights, bool unlimited) {
    AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    scheme->UnlimitedLightEnable(unlimited);
    for (const DistantLight& light : lights) {
        scheme->AddInstance(MakeLight(light));
    }
    return scheme;
}

class MaterialRoad : public PictureTest {
protected:
    MaterialRoad() : PictureTest(24, 24) {}

    /// The world position of a pixel of the quad at depth 0.5.
    V3 PointOf(int x, int y) const {
        return {-1.0 + (2.0 * x + 1.0) / mWidth, 1.0 - (2.0 * y + 1.0) / mHeight, 0.5};
    }

    /// A Direct3D 11 device that records what it is asked.
    static AVirtualDevice* RecordingDx11() {
        return CreateDiagDevice(DiagnosticSetup{.className = N("VirtualDeviceDx11")});
    }

    AutoPtr<AFragmentEffect> EffectOn(AFragment* pixel) {
        AutoPtr<AFragmentEffect> effect = new AFragmentEffect(*mDevice);
        effect->Initialize(pixel);
        return effect;
    }
};

// 0 lights, 1 light, and 20 in unlimited-light mode, drawn in passes of 8, 8 and 4 that add up.
TEST_F(MaterialRoad, ABlinnGraphReadFromXmlDrawsAsComputed) {
    const AutoPtr<FragmentGraph> graph = ReadGraph(kBlinnXml);
    ASSERT_TRUE(graph);
    const AutoPtr<AFragmentEffect> effect = EffectOn(graph);
    const AutoPtr<EffectInstance> instance = effect->NewInstance();
    ASSERT_TRUE(instance);
    for (const int count : {0, 1, 20}) {
        SCOPED_TRACE(testing::Message() << count << " lights");
        const std::vector<DistantLight> lights = SomeLights(count);
        const AutoPtr<GraphicScheme> scheme = SchemeOf(lights, count > 8);
        mContext->LocalGraphicScheme(scheme);
        const Image drawn = Render([&] { Draw(MakeQuad(), instance); });
        const Image expected(mWidth, mHeight,
                             [&](int x, int y) { return ShadedBlinn(PointOf(x, y), lights); });
        EXPECT_THAT(drawn, SamePixels(expected, 2 * kOneStep));
        if (count == 20) {
            const LightSetList* sets = effect->CreateLightSets(scheme);
            ASSERT_NE(sets, nullptr);
            ASSERT_EQ(sets->Count(), 3);
            EXPECT_EQ((*sets)[2]->mNativeCount, 4);
        }
        mContext->LocalGraphicScheme(nullptr);
    }
}

struct SummedCase {
    const char* graph;
    std::vector<std::pair<const char*, int>> selectors;
};

void PrintTo(const SummedCase& row, std::ostream* out) {
    *out << row.graph;
    for (const auto& [name, value] : row.selectors) {
        *out << ' ' << name << '=' << value;
    }
}

class SummedLights : public MaterialRoad, public testing::WithParamInterface<SummedCase> {
protected:
    /// The library's graph under these of three lights, drawn into a float target so that nothing clips.
    Image Lit(EffectInstance* instance, const std::vector<int>& lights) {
        static const DistantLight kLights[] = {
            {Normalized(V3(0.0, 0.0, 1.0)), V3(0.3, 0.05, 0.1), V3(0.2, 0.1, 0.05)},
            {Normalized(V3(0.6, 0.0, 0.8)), V3(0.05, 0.25, 0.1), V3(0.05, 0.2, 0.1)},
            {Normalized(V3(0.0, -0.8, 0.6)), V3(0.1, 0.1, 0.3), V3(0.1, 0.05, 0.2)}};
        std::vector<DistantLight> chosen;
        for (const int k : lights) {
            chosen.push_back(kLights[k]);
        }
        const AutoPtr<GraphicScheme> scheme = SchemeOf(chosen, false);
        mContext->LocalGraphicScheme(scheme);
        const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT);
        RenderInto({target}, mDepthTarget, [&] { Draw(Quad(), instance); });
        mContext->LocalGraphicScheme(nullptr);
        return ReadBack(target);
    }

    /// The quad of `MakeQuad` with a tangent along x at each vertex, for the anisotropic lobe.
    AutoPtr<SimpleMesh> Quad() {
        const std::vector<std::pair<float, float>> corners = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
        const std::vector<int> order = Sys::FrontIsCounterClockwise() ? std::vector<int>{0, 2, 1, 0, 3, 2}
                                                                      : std::vector<int>{0, 1, 2, 0, 2, 3};
        std::vector<Channel> channels = {{EVertexFieldUsage::Position, EVertexFieldType::Float3, {}},
                                         {EVertexFieldUsage::Normal, EVertexFieldType::Float3, {}},
                                         {EVertexFieldUsage::Tangent, EVertexFieldType::Float3, {}}};
        for (const int corner : order) {
            channels[0].values.insert(channels[0].values.end(),
                                      {corners[corner].first, corners[corner].second, 0.5f});
            channels[1].values.insert(channels[1].values.end(), {0, 0, -1});
            channels[2].values.insert(channels[2].values.end(), {1, 0, 0});
        }
        return MeshOf(EPrimitiveType::TriangleList, channels);
    }
};

// The library's selectable and layered materials add up what each light gives: under three lights the
// picture is the sum of the three pictures under each light alone (no ambient term), for each choice.
TEST_P(SummedLights, TheLibrarysMaterialsSumTheirLights) {
    const SummedCase& row = GetParam();
    const AutoPtr<AFragmentEffect> effect = EffectOn(ObjModel::Factory().CreateAs<AFragment>(N(row.graph)));
    const AutoPtr<EffectInstance> instance = effect->NewInstance();
    ASSERT_TRUE(instance);
    Set(instance, "ambientCoeff", 0.0f);
    for (const auto& [name, value] : row.selectors) {
        instance->Values().AsInt(IndexOf(instance, name), value);
    }
    Image sum(mWidth, mHeight, kBlack);
    for (int k = 0; k < 3; ++k) {
        const Image alone = Lit(instance, {k});
        EXPECT_THAT(alone, testing::Not(SamePixels(Image(mWidth, mHeight, kBlack), 1e-3f))) << k;
        sum = Image(mWidth, mHeight, [&](int x, int y) {
            const Color a = sum.At(x, y);
            const Color b = alone.At(x, y);
            return Color(a.x + b.x, a.y + b.y, a.z + b.z, b.w);
        });
    }
    EXPECT_THAT(Lit(instance, {0, 1, 2}), SamePixels(sum, 1e-4f));
}

INSTANTIATE_TEST_SUITE_P(
    , SummedLights,
    testing::Values(SummedCase{"ashikhminIso2Layer", {}},
                    SummedCase{"ashikhminNayarMaterial2",
                               {{"selectDiffuse", 0}, {"selectSpecular", 0}, {"selectFresnel", 0}}},
                    SummedCase{"ashikhminNayarMaterial2",
                               {{"selectDiffuse", 1}, {"selectSpecular", 0}, {"selectFresnel", 1}}},
                    SummedCase{"ashikhminNayarMaterial2",
                               {{"selectDiffuse", 0}, {"selectSpecular", 1}, {"selectFresnel", 1}}},
                    SummedCase{"ashikhminNayarMaterial2",
                               {{"selectDiffuse", 1}, {"selectSpecular", 1}, {"selectFresnel", 0}}}));

// Once compiled, a material draws frame after frame without allocating, and so without interning.
TEST_F(MaterialRoad, ASteadyDrawAllocatesNothing) {
    const AutoPtr<FragmentGraph> graph = ReadGraph(kBlinnXml);
    ASSERT_TRUE(graph);
    const AutoPtr<AFragmentEffect> effect = EffectOn(graph);
    const AutoPtr<EffectInstance> instance = effect->NewInstance();
    const AutoPtr<GraphicScheme> scheme = SchemeOf(SomeLights(3), false);
    mContext->LocalGraphicScheme(scheme);
    const AutoPtr<RenderItem> item = new RenderItem;
    item->RenderGeometry(MakeQuad());
    item->EffectInst(instance);
    const AutoPtr<ARenderCamera> camera =
        new ARenderCamera(new SharedMatrix(mView), new SharedMatrix(mProjection));
    ATarget* target = mColorTarget;
    const _Box2 viewport(0, 0, mWidth, mHeight);
    int allocations = -1;
    for (int frame = 0; frame < 4; ++frame) {
        const TestAllocator allocator;
        mDevice->BeginFrame();
        mDevice->BeginScene();
        mDevice->SetTargets(1, &target, mDepthTarget);
        mDevice->SetViewport(&viewport);
        mDevice->ClearTargets(EClearFlags::All, kClear);
        camera->Activate(*mContext);
        item->Draw(*mContext, true);
        mDevice->EndScene();
        mDevice->EndFrame();
        allocations = allocator.Allocations();
        EXPECT_TRUE(frame > 0 || allocations > 0) << "the allocator sees nothing";
    }
    EXPECT_EQ(allocations, 0);
    mContext->LocalGraphicScheme(nullptr);
}

// A copy of an instance draws with its own values, not with those of the instance it was copied from.
TEST_F(MaterialRoad, ACopiedInstanceDrawsItsOwnValues) {
    const AutoPtr<FragmentGraph> graph = ReadGraph(kBlinnXml);
    ASSERT_TRUE(graph);
    const AutoPtr<AFragmentEffect> effect = EffectOn(graph);
    const AutoPtr<EffectInstance> original = effect->NewInstance();
    const AutoPtr<GraphicScheme> scheme = SchemeOf(SomeLights(1), false);
    mContext->LocalGraphicScheme(scheme);
    const std::vector<DistantLight> lights = SomeLights(1);
    const Image expected(mWidth, mHeight, [&](int x, int y) { return ShadedBlinn(PointOf(x, y), lights); });
    EXPECT_THAT(Render([&] { Draw(MakeQuad(), original); }), SamePixels(expected, 2 * kOneStep));

    const AutoPtr<EffectInstance> copy = static_cast<EffectInstance*>(original->Clone());
    const Color emission(0.25f, 0.5f, 0.125f, 0.0f);
    Set(copy, "emissionColor", emission.xyz());
    const Image brighter(mWidth, mHeight, [&](int x, int y) { return expected.At(x, y) + emission; });
    EXPECT_THAT(Render([&] { Draw(MakeQuad(), copy); }), SamePixels(brighter, 2 * kOneStep));
    EXPECT_THAT(Render([&] { Draw(MakeQuad(), original); }), SamePixels(expected, 2 * kOneStep));
    mContext->LocalGraphicScheme(nullptr);
}

struct ChangeRoute {
    const char* name;
    /// False for a change that waits for the next scene.
    bool withinScene;
};

void PrintTo(const ChangeRoute& route, std::ostream* out) {
    *out << route.name;
}

/// Frames in which one instance draws the left half and then, after a change, the right half.
class ChangesBetweenDraws : public MaterialRoad, public testing::WithParamInterface<ChangeRoute> {};

// Draws that repeat under nothing changed are spared work; a change through each way a host has must still
// reach the next draw: in the same scene, or for a light in the next.
TEST_P(ChangesBetweenDraws, ReachTheNextDraw) {
    const std::string route = GetParam().name;
    const AutoPtr<FragmentGraph> graph = ReadGraph(kBlinnXml);
    ASSERT_TRUE(graph);
    const AutoPtr<AFragmentEffect> effect = EffectOn(graph);
    const AutoPtr<EffectInstance> instance = effect->NewInstance();
    std::vector<DistantLight> lights = SomeLights(1);
    const AutoPtr<LightInstance> light = MakeLight(lights[0]);
    const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    scheme->AddInstance(light);
    mContext->LocalGraphicScheme(scheme);
    const AutoPtr<SimpleMesh> left = MakeQuad(-1, -1, 0, 1);

    const Color emission(0.25f, 0.5f, 0.125f, 0.0f);
    const V3 brighter(0.3, 0.2, 0.1);
    mat4<float> world;
    const AutoPtr<EffectInstance> other = static_cast<EffectInstance*>(instance->Clone());
    Set(other, "emissionColor", emission.xyz());
    EffectInstance* second = instance;
    // Lights of the same kinds, so the same compiled effect, with other values.
    const std::vector<DistantLight> otherLights = {{Normalized(V3(-0.4, 0.3, 1.0)), brighter, brighter}};
    const AutoPtr<GraphicScheme> otherScheme = new GraphicScheme;
    otherScheme->AddInstance(MakeLight(otherLights[0]));
    // Made before the frames, so that only the change itself can tell the draw.
    DistantLight brighterLight = lights[0];
    brighterLight.color = brighter;
    const AutoPtr<LightInstance> replacement = MakeLight(brighterLight);
    const std::vector<DistantLight> first = lights;
    const auto change = [&] {
        if (route == "instance value") {
            Set(instance, "emissionColor", emission.xyz());
        } else if (route == "another instance") {
            second = other;
        } else if (route == "instance assigned" || route == "drawn instance assigned") {
            // It takes the other's contents, its values among them.
            static_cast<EffectInstance&>(*instance) = *other;
        } else if (route == "world") {
            world = Translation({1, 0, 0, 0});
        } else if (route == "camera") {
            // The projection alone moves: the eye, and so the shading, stay.
            const AutoPtr<ARenderCamera> camera =
                new ARenderCamera(new SharedMatrix(mView), new SharedMatrix(Translation({1, 0, 0, 0})));
            camera->Activate(*mContext);
        } else if (route == "another scheme") {
            mContext->LocalGraphicScheme(otherScheme);
        } else if (route == "light setter") {
            lights[0].color = brighter;
            light->LightProperties().Color(vec3<float>(brighter));
        } else if (route == "light input written") {
            lights[0].specular = brighter;
            light->ShaderFragment()->Input(N("specularColor"))->Value(vec3<float>(brighter));
        } else if (route == "light stamped") {
            // A host that wrote the light's fragment itself announces it for a later stamp.
            lights[0].specular = brighter;
            light->ShaderFragment()->Input(N("specularColor"))->Value(vec3<float>(brighter));
            light->StampModified(AFragmentInstance::WHOLE_INSTANCE, mDevice->SceneStamp() + 1);
        } else if (route == "light replaced") {
            // One of the same key takes the light's place, and so its name in the compiled effect.
            lights[0] = brighterLight;
            scheme->RemoveInstance(light);
            scheme->AddInstance(replacement);
        } else if (route == "light added") {
            lights.push_back(brighterLight);
            scheme->AddInstance(MakeLight(brighterLight));
        } else if (route == "light removed") {
            lights.clear();
            scheme->RemoveInstance(light);
        }
    };
    // The right half: the quad moved there, or a quad of its own with the new value.
    const auto expected = [&](int x, int y) {
        if (x < mWidth / 2) {
            return ShadedBlinn(PointOf(x, y), first);
        }
        if (route == "camera") {
            return ShadedBlinn(PointOf(x - mWidth / 2, y), lights);
        }
        if (route == "another scheme") {
            return ShadedBlinn(PointOf(x, y), otherLights);
        }
        const bool emits = route == "instance value" || route == "another instance" ||
                           route == "instance assigned" || route == "drawn instance assigned";
        return emits ? ShadedBlinn(PointOf(x, y), lights) + emission : ShadedBlinn(PointOf(x, y), lights);
    };

    if (route == "drawn instance assigned") {
        // Drawn, the other's values are no longer marked changed when the instance takes them.
        Render([&] { Draw(left, other); });
    }
    // The first frames compile and then draw the steady left half alone.
    for (int frame = 0; frame < 3; ++frame) {
        Render([&] { Draw(left, instance); });
    }
    if (GetParam().withinScene) {
        const Image drawn = Render([&] {
            Draw(left, instance);
            change();
            const bool moves = route == "world" || route == "camera";
            Draw(moves ? left : MakeQuad(0, -1, 1, 1), second, world);
        });
        EXPECT_THAT(drawn, SamePixels(Image(mWidth, mHeight, expected), 2 * kOneStep));
    } else {
        const AutoPtr<SimpleMesh> whole = MakeQuad();
        Render([&] {
            Draw(whole, instance);
            change();
        });
        EXPECT_THAT(Render([&] { Draw(whole, instance); }),
                    SamePixels(Image(mWidth, mHeight,
                                     [&](int x, int y) { return ShadedBlinn(PointOf(x, y), lights); }),
                               2 * kOneStep));
    }
    mContext->LocalGraphicScheme(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    , ChangesBetweenDraws,
    testing::Values(ChangeRoute{"instance value", true}, ChangeRoute{"another instance", true},
                    ChangeRoute{"world", true}, ChangeRoute{"camera", true},
                    ChangeRoute{"light setter", false}, ChangeRoute{"light input written", false},
                    ChangeRoute{"light stamped", true}, ChangeRoute{"light replaced", true},
                    ChangeRoute{"light added", false}, ChangeRoute{"light removed", false},
                    ChangeRoute{"another scheme", true}, ChangeRoute{"instance assigned", true},
                    ChangeRoute{"drawn instance assigned", true}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::erase(name, ' ');
        return name;
    });

// A scheme's key may change within a scene, as when it stops receiving shadows: the next draw of a steady
// material takes it.
TEST_F(MaterialRoad, AKeyChangedWithinASceneReachesTheNextDraw) {
    const AutoPtr<FragmentGraph> graph = ReadGraph(kBlinnXml);
    ASSERT_TRUE(graph);
    const AutoPtr<AFragmentEffect> effect = EffectOn(graph);
    const AutoPtr<EffectInstance> instance = effect->NewInstance();
    const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    scheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(ELightType::Directional, true)));
    mContext->LocalGraphicScheme(scheme);
    const AutoPtr<SimpleMesh> quad = MakeQuad();
    for (int frame = 0; frame < 3; ++frame) {
        Render([&] { Draw(quad, instance); });
    }
    UString* receiving = nullptr;
    Render([&] {
        Draw(quad, instance);
        Draw(quad, instance);
        receiving = scheme->ActivateCompositeKey();
        scheme->ReceiveShadow(false);
        Draw(quad, instance);
    });
    EXPECT_NE(scheme->ActivateCompositeKey(), receiving);
    mContext->LocalGraphicScheme(nullptr);
}

// A spot light of the library whose graph samples its own shadow map, four taps, over a floor and a square
// above it: the floor is dark exactly where a ray towards the light meets the square.
TEST_F(MaterialRoad, AShadowedSpotLightDarkensWhatARayCastFinds) {
    constexpr int kSize = 24;
    constexpr float kFloor = 0.8f, kBlocker = 0.4f, kHalfBlocker = 0.3f;
    // Rays that pass this near the square's edge meet a blend of the map's taps.
    constexpr float kEdgeMargin = 0.15f;
    BasicLightValues spot;
    spot.type = ELightType::Spot;
    spot.color = {0.9f, 0.6f, 0.3f};
    spot.specularColor = {0, 0, 0};
    spot.ambientColor = {0, 0, 0};
    spot.position = {0.2f, -0.1f, 0};
    spot.direction = {0, 0, 1};
    spot.spotCone = {2.4f, 2.6f};
    const auto drawScene = [&](EffectInstance* instance, bool blocker) {
        UseState("FillNoCull");
        Draw(MakeQuad(-1, -1, 1, 1, kFloor), instance);
        if (blocker) {
            Draw(MakeQuad(-kHalfBlocker, -kHalfBlocker, kHalfBlocker, kHalfBlocker, kBlocker), instance);
        }
    };

    // The map, from the light's camera.
    SBox3 scene(vec3<double>(-1, -1, kBlocker - 0.1), vec3<double>(1, 1, kFloor + 0.1));
    const AutoPtr camera = new ARenderCamera;
    ASSERT_TRUE(ARenderCamera::ComputeLightCamera(*camera, BasicLightProperties(spot), scene));
    mView = camera->ViewMatrix()->ToMat4();
    mProjection = camera->ProjectionMatrix()->ToMat4();
    const AutoPtr<ATarget> depthMap = MakeTarget(Objects::EFORMAT_R32G32B32A32_FLOAT);
    mBackground = Color(1, 1, 1, 1);
    const AutoPtr<EffectInstance> depth = NewCameraDepth(mDevice);
    RenderInto({depthMap}, mDepthTarget, [&] { drawScene(depth, true); });
    mView = mProjection = mat4<float>();
    mBackground = kClear;

    const AutoPtr<LightInstance> light = new LightInstance(spot);
    light->ShaderFragment(AutoPtr<AFragment>(ObjModel::Factory().CreateAs<AFragment>(N("spotLightS4"))));
    // The new graph's inputs take the light's values.
    light->LightProperties().AssignValues(spot);
    AFragment& lightGraph = *light->ShaderFragment();
    ASSERT_NE(lightGraph.Input(N("shadowMap")), nullptr);
    lightGraph.Input(N("shadowMap"))->AsTexture(AutoPtr<TextureInstance>(new TextureInstance(depthMap)));
    lightGraph.Input(N("lightViewProj"))
        ->Value((*camera->ViewMatrix() * *camera->ProjectionMatrix()).ToMat4());
    lightGraph.Input(N("shadowMapSize"))->AsInt(kSize);
    const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    scheme->AddInstance(light);
    mContext->LocalGraphicScheme(scheme);

    const AutoPtr<FragmentGraph> graph = ReadGraph(kBlinnXml);
    ASSERT_TRUE(graph);
    const AutoPtr<AFragmentEffect> effect = EffectOn(graph);
    const AutoPtr<EffectInstance> instance = effect->NewInstance();
    const Image picture = Render([&] { drawScene(instance, false); });
    mContext->LocalGraphicScheme(nullptr);

    // Lit, the spot is a distant light along the ray to it, dimmed by its cone.
    const float innerCos = std::cos(spot.spotCone.x / 2), outerCos = std::cos(spot.spotCone.y / 2);
    int shadowed = 0, lit = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const vec3<float> p(-1 + (2 * x + 1.0f) / kSize, 1 - (2 * y + 1.0f) / kSize, kFloor);
            const vec3<float> along = spot.position - p;
            const vec3<float> hit = p + along * ((kBlocker - kFloor) / along.z);
            const float inside = kHalfBlocker - std::max(std::abs(hit.x), std::abs(hit.y));
            if (std::abs(inside) < kEdgeMargin) {
                continue;
            }
            const Color drawn = picture.At(x, y);
            if (inside > 0) {
                ++shadowed;
                EXPECT_THAT(drawn, IsColor(Color(0, 0, 0, 1))) << x << ", " << y << " lies in the shadow";
                continue;
            }
            ++lit;
            const V3 toLight = Normalized(V3(along));
            const double t =
                Saturated((Dot(toLight, -V3(spot.direction)) - outerCos) / (innerCos - outerCos));
            const V3 color = V3(spot.color) * (t * t * (3 - 2 * t));
            const Color expected = ShadedBlinn(V3(p), {{-toLight, color, color}});
            EXPECT_THAT(drawn, IsColor(expected, 2 * kOneStep)) << x << ", " << y << " is lit";
        }
    }
    EXPECT_GT(shadowed, 40);
    EXPECT_GT(lit, 120);
}

/// The text that the device compiled the effect from.
std::string SourceTextOf(const IRenderEffect* effect) {
    const EffectBufferHashKey& source = effect->GetBufferHashKey();
    return std::string(static_cast<const char*>(source.Buffer()), static_cast<std::size_t>(source.Size()));
}

/// The text with the numbers at the ends of names, which tell fragments and locals apart, renumbered in the
/// order in which they first appear.
std::string Renumbered(const std::string& text) {
    static const std::regex number("[A-Za-z_]([0-9]+)");
    std::map<std::string, int> renumbering;
    std::string out;
    auto last = text.cbegin();
    for (std::sregex_iterator match(text.begin(), text.end(), number), end; match != end; ++match) {
        out.append(last, (*match)[1].first);
        const auto [entry, added] = renumbering.try_emplace((*match)[1].str(), std::ssize(renumbering));
        out += "#" + std::to_string(entry->second);
        last = (*match)[1].second;
    }
    return out.append(last, text.cend());
}

// The same material for Direct3D 11, then OpenGL, then Direct3D 11 on a device with a cache of its own: the
// two HLSL texts are one text under other fragment ids, and glslang compiles its stages.
TEST_F(MaterialRoad, ATextDoesNotDependOnTheCompilesBeforeIt) {
    const AutoPtr<FragmentGraph> graph = ReadGraph(kBlinnXml);
    ASSERT_TRUE(graph);
    const AutoPtr<GraphicScheme> scheme = SchemeOf(SomeLights(2), false);
    const auto compile = [&](AVirtualDevice& device) {
        const AutoPtr<AFragmentEffect> effect = new AFragmentEffect(device);
        effect->Initialize(graph);
        const AutoPtr<EffectInstance> instance = effect->NewInstance();
        scheme->UpdateActivateCompositeKey(device.SceneStamp());
        const IRenderEffect* compiled = device.Caches().Effects().Acquire(
            effect->Material(), dynamic_cast<const AFragmentEffectInstance&>(*instance), scheme, nullptr);
        return compiled ? SourceTextOf(compiled) : std::string();
    };
    const std::string first = compile(*RecordingDx11());
    const std::string glsl = compile(*mDevice);
    const std::string third = compile(*RecordingDx11());
    ASSERT_NE(first, "");
    EXPECT_NE(glsl, "");
    EXPECT_EQ(Renumbered(first), Renumbered(third));
    EXPECT_TRUE(GlslangAccepts(Preprocessed(first, {}), false)) << first;
}

/// The effect cache's side of the road, on a Direct3D 11 device that records its calls.
class MaterialCache : public DeviceTest {
protected:
    MaterialCache() : DeviceTest(DiagnosticSetup{.className = N("VirtualDeviceDx11")}) {
        mEffect->Initialize(mGraph);
        mInstance = mEffect->NewInstance();
        mScheme->UpdateActivateCompositeKey(mDevice->SceneStamp());
        TakeCalls(mDevice);
    }
    ~MaterialCache() override {
        ShaderStageCompiler::ErrorOutputDirectory(KString());
        Sys::FragmentCompilerVersion(EFragmentCompilerVersion::StageCompiler);
    }

    IRenderEffect* Acquire() {
        return mDevice->Caches().Effects().Acquire(mEffect->Material(), Instance(), mScheme, nullptr);
    }
    const AFragmentEffectInstance& Instance() const {
        return dynamic_cast<const AFragmentEffectInstance&>(*mInstance);
    }
    int Compiles() { return static_cast<int>(TakeCalls(mDevice, "NewFXEffect").size()); }
    static std::vector<std::string> FilesIn(const ScratchFolder& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Root())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    const AutoPtr<FragmentGraph> mGraph = ReadGraph(kBlinnXml);
    const AutoPtr<AFragmentEffect> mEffect = new AFragmentEffect(*mDevice);
    AutoPtr<EffectInstance> mInstance;
    const AutoPtr<GraphicScheme> mScheme = SchemeOf(SomeLights(1), false);
};

TEST_F(MaterialCache, TheSameRequestCompilesOnce) {
    IRenderEffect* effect = Acquire();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(Compiles(), 1);
    // The device reads the HLSL text: the material's values and the matrices that the system supplies.
    EXPECT_GE(effect->Parameters().IndexOfName(N("diffuseColor")), 0);
    const AParameterSet* item = dynamic_cast<ARenderEffect&>(*effect).ParametersItem();
    ASSERT_NE(item, nullptr);
    EXPECT_GE(item->IndexOfSemantic(N("worldviewprojection")), 0);
    EXPECT_EQ(Acquire(), effect);
    EXPECT_EQ(AcquireEffect(mDevice, mEffect->Material(), Instance(), mScheme), effect);
    // A stage set without stages changes nothing.
    const AutoPtr<ShaderStageSet> noStages = new ShaderStageSet;
    EXPECT_EQ(mDevice->Caches().Effects().Acquire(mEffect->Material(), Instance(), mScheme, noStages),
              effect);
    EXPECT_EQ(Compiles(), 0);
    // Another key of the instance is another effect.
    EXPECT_TRUE(mInstance->InstancedFlag(true));
    IRenderEffect* instanced = Acquire();
    EXPECT_NE(instanced, effect);
    EXPECT_EQ(Compiles(), 1);
}

// The effect's name is cut to its first 256 characters, not bytes: a name of two-byte characters keeps 256
// of them, whole. (The device refuses such a name in its entry points, so the text is read from the dump.)
TEST_F(MaterialCache, TheCompileNameIsCutToCharacters) {
    const ScratchFolder folder;
    ShaderStageCompiler::ErrorOutputDirectory(folder.Path(""));
    std::wstring name;
    for (int i = 0; i < 300; ++i) {
        name += L'\u00e9';
    }
    mEffect->Material()->Name(Intern(name));
    EXPECT_EQ(Acquire(), nullptr);
    Messages();
    const std::vector<std::string> files = FilesIn(folder);
    ASSERT_EQ(files.size(), 1u);
    const std::string text = folder.Read(files[0]);
    std::string kept;
    for (int i = 0; i < 256; ++i) {
        kept += "\xc3\xa9";
    }
    EXPECT_NE(text.find("// Compiled Fragment: " + kept + "\r\n"), std::string::npos) << text.substr(0, 800);
}

// A text that the device refuses is written into the error folder under the effect's name, made safe as a
// file name and cut to 256 characters, and the error effect stands in without being kept.
TEST_F(MaterialCache, ARefusedTextIsDumpedAndNotKept) {
    const ScratchFolder folder;
    ShaderStageCompiler::ErrorOutputDirectory(folder.Path(""));
    const std::string name = "../escape/" + std::string(300, 'm');
    mEffect->Material()->Name(N(name));
    IRenderEffect* standIn = mDevice->Caches().Effects().Acquire(N("Stock_Solid"));
    mDevice->Caches().Effects().ErrorEffect(standIn);

    Diag(mDevice).FailCalls("NewFXEffect");
    EXPECT_EQ(Acquire(), standIn);
    EXPECT_EQ(Compiles(), 1);
    Messages();
    const std::vector<std::string> files = FilesIn(folder);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], ".._escape_" + std::string(240, 'm') + "11.fx");
    const std::string dumped = folder.Read(files[0]);
    EXPECT_NE(dumped.find("technique10 main"), std::string::npos) << dumped;

    // Nothing was kept: the next request compiles again.
    EXPECT_EQ(Acquire(), standIn);
    EXPECT_EQ(Compiles(), 1);
    Messages();
    Diag(mDevice).FailCalls("NewFXEffect", false);
    mDevice->Caches().Effects().ErrorEffect(nullptr);
}

// With the single-pass compiler, a refused text goes into that compiler's error folder.
TEST_F(MaterialCache, TheSinglePassCompilersRefusedTextIsDumpedInItsFolder) {
    const ScratchFolder folder;
    FragmentCompiler::ErrorOutputDirectory(folder.Path(""));
    Sys::FragmentCompilerVersion(EFragmentCompilerVersion::FragmentCompiler);
    Diag(mDevice).FailCalls("NewFXEffect");
    EXPECT_EQ(Acquire(), nullptr);
    EXPECT_EQ(Compiles(), 1);
    Messages();
    const std::vector<std::string> files = FilesIn(folder);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(folder.Read(files[0]).find("technique10 main"), std::string::npos);
    Diag(mDevice).FailCalls("NewFXEffect", false);
    FragmentCompiler::ErrorOutputDirectory(KString());
}

// After a draw whose compile failed, the default instance's record holds no effect: the topology is asked of
// a new compile, which fails again, and then succeeds once the device takes the text.
TEST_F(MaterialCache, ATopologyAfterAFailedCompileIsAskedAnew) {
    const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
    context->LocalGraphicScheme(mScheme);
    Diag(mDevice).FailCalls("NewFXEffect");
    mEffect->Update(*context, mEffect->DefaultInstance());
    EXPECT_EQ(mEffect->GetPassCount(*context), 0);
    EXPECT_EQ(mEffect->RequiredPrimitiveType(EPrimitiveType::TriangleList, nullptr), EPrimitiveType::None);
    Messages();
    Diag(mDevice).FailCalls("NewFXEffect", false);
    EXPECT_EQ(mEffect->RequiredPrimitiveType(EPrimitiveType::TriangleList, nullptr),
              EPrimitiveType::TriangleList);
    context->LocalGraphicScheme(nullptr);
}

// Errors of the compiler are given as a warning, and the effect's file in the error folder is written.
TEST_F(MaterialCache, CompilerErrorsAreReported) {
    const ScratchFolder folder;
    ShaderStageCompiler::ErrorOutputDirectory(folder.Path(""));
    AddInput(*mGraph->Fragment(N("lobe")), "oddValue", EType::Double);
    EXPECT_EQ(Acquire(), nullptr);
    EXPECT_THAT(Messages(),
                testing::Contains(testing::StartsWith("Fragment compiler errors. bad parameter type")));
    const std::vector<std::string> files = FilesIn(folder);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], TextOf(mEffect->Material()->Name()) + TextOf(mEffect->Material()->Name()) + "_0" +
                            TextOf(mScheme->ActivateCompositeKey()) + "11.fx");
}

TEST_F(MaterialCache, AnUnknownCompilerVersionGivesNoEffect) {
    const ScratchFolder folder;
    ShaderStageCompiler::ErrorOutputDirectory(folder.Path(""));
    Sys::FragmentCompilerVersion(static_cast<EFragmentCompilerVersion>(2));
    EXPECT_EQ(Acquire(), nullptr);
    EXPECT_THAT(Messages(), testing::Contains("Unknown fragment compiler version."));
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{});
}

// Twenty lights in groups of at most eight, each of which compiles; two disabled lights take no place.
TEST_F(MaterialCache, LightSetsSplitTheLightsThatAreOn) {
    EXPECT_EQ(mEffect->CreateLightSets(nullptr), nullptr);
    const AutoPtr<GraphicScheme> dark = new GraphicScheme;
    dark->UnlimitedLightEnable(true);
    EXPECT_EQ(mEffect->CreateLightSets(dark), nullptr);

    for (const int disabled : {0, 2}) {
        SCOPED_TRACE(testing::Message() << disabled << " disabled");
        const AutoPtr<GraphicScheme> scheme = SchemeOf(SomeLights(20), true);
        for (int i = 0; i < disabled; ++i) {
            scheme->Light(3 + 5 * i)->Enabled(false);
        }
        scheme->UpdateCompositeKey(mDevice->SceneStamp());
        ObjModel::WarningDialogEnabled(true);
        const LightSetList* sets = mEffect->CreateLightSets(scheme);
        EXPECT_TRUE(ObjModel::WarningDialogEnabled());
        ASSERT_NE(sets, nullptr);
        std::vector<int> counts;
        for (const LightSet* set : *sets) {
            counts.push_back(set->mNativeCount + set->mShadowedCount);
            for (const int position : *set) {
                const AFragmentInstance* instance = scheme->GetSortedInstance(position);
                const auto* light = dynamic_cast<const LightInstance*>(instance);
                EXPECT_TRUE(!light || light->Enabled());
            }
        }
        EXPECT_EQ(counts, (std::vector<int>{8, 8, 4 - disabled}));
        EXPECT_EQ(mEffect->CreateLightSets(scheme), sets);
        EXPECT_EQ(scheme->ActivateLightSet(), nullptr);
    }
    GraphicScheme::ClearLightSetTable();
}

// A group answered with the error effect did not compile: it is tried smaller, and none is kept.
TEST_F(MaterialCache, LightSetsKeepNoGroupThatDrawsTheErrorEffect) {
    IRenderEffect* standIn = mDevice->Caches().Effects().Acquire(N("Stock_Solid"));
    mDevice->Caches().Effects().ErrorEffect(standIn);
    Diag(mDevice).FailCalls("NewFXEffect");
    const AutoPtr<GraphicScheme> scheme = SchemeOf(SomeLights(20), true);
    scheme->UpdateCompositeKey(mDevice->SceneStamp());
    const LightSetList* sets = mEffect->CreateLightSets(scheme);
    EXPECT_TRUE(!sets || sets->begin() == sets->end());
    Messages();
    Diag(mDevice).FailCalls("NewFXEffect", false);
    mDevice->Caches().Effects().ErrorEffect(nullptr);
    GraphicScheme::ClearLightSetTable();
}

} // namespace
} // namespace Vyr::Test

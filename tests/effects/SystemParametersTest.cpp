/*
 * Checks what the registered shader-parameter semantics send to the device for a given draw
 * context, item, mesh and scheme. Most tests put a state on the fixture's context, compile a small
 * effect that declares one parameter with the semantic under test, draw once, and compare the
 * recorded device call as text or numbers. Where a value is a struct array or an object pointer, a
 * test calls the registered function itself with a recording target. The context, item and mesh
 * are shared within a test, so a setting stays in force until it is changed.
 */
#include "effects/EffectFixture.h"
#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/IndexBufferBuilder.h"
#include "vyr/buffers/MultiDrawParamBuffer.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/effects/parameters/ParameterActivation.h"
#include "vyr/effects/parameters/SystemShaderParameters.h"
#include "vyr/fragments/Fragment.h"
#include "vyr/fragments/FragmentParameter.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/lights/IBLInstance.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/Shadower.h"
#include "vyr/lights/VoxelClipRegions.h"
#include "vyr/lights/VoxelConeTracingSetting.h"
#include "vyr/objects/math/Locale.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/states/DeviceState.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/Raster.h"
#include "vyr/textures/Texture.h"
#include "vyr/textures/TextureInstance.h"

#include <glm/ext.hpp>

#include <numbers>

namespace Vyr::Devices {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// GLM stores a matrix column by column, and the sixteen doubles are taken over in that order and
// narrowed to float. A translation therefore sits in elements 12 to 14, which the expected texts
// and the index arithmetic further down rely on.
mat4<float> FromGLM(const glm::dmat4& matrix) {
    return mat4<float>(glm::value_ptr(matrix));
}

/// On a device with clip depth -1..1, where the device-dependent matrices differ from the plain ones.
class SystemParametersTest : public EffectTest {
protected:
    // The members below are already built when this body runs, so it can use kView, kWorld, mMesh
    // and mItem. The context gets the projection with depth 0..1, while the expected values use
    // kDeviceProj with depth -1..1: the conversion between the two is part of what the matrix
    // tests check.
    SystemParametersTest() : EffectTest(DeviceSetup()) {
        mContext->ViewMatrix(new SharedMatrix(FromGLM(kView)));
        mContext->ProjMatrix(new SharedMatrix(FromGLM(glm::perspectiveLH_ZO(0.9, 1.5, 2.0, 50.0))));
        mItem->WorldMatrix(new SharedMatrix(FromGLM(kWorld)));
        mItem->RenderGeometry(mMesh);
        mContext->ActiveItem(mItem);
    }

    // Static because its result is an argument to the base constructor, at which time no member of
    // this class exists yet.
    static DiagnosticSetup DeviceSetup() {
        DiagnosticSetup setup;
        setup.caps.clipDepthZeroToOne = false;
        // The clipping-plane test depends on this limit: it enables a plane beyond the first three
        // and expects it not to be counted.
        setup.caps.features.MaxClipPlanes = 3;
        return setup;
    }

    /// What one draw sends for a parameter "p" of that type and semantic.
    std::vector<DeviceCall> Calls(const std::string& type, const std::string& semantic) {
        // Tests change the context between two calls with the same semantic and expect the new
        // value. Each call therefore begins a new scene stamp, builds a fresh instance and reports
        // the device as lost before the draw.
        mDevice->NextSceneStamp();
        const AutoPtr<EffectInstance> instance = InstanceWith(type + " p : " + semantic + ';');
        instance->Effect()->OnDeviceLost();
        return RunDraw(*mContext, *instance);
    }

    // Only the first call is returned, so a further call in the same draw would go unnoticed here.
    // A draw that records no call gives the word "nothing", which the tables use as an expected
    // value.
    std::string Sent(const std::string& type, const std::string& semantic) {
        const Texts texts = TextsOf(Calls(type, semantic));
        return texts.empty() ? "nothing" : texts.at(0);
    }

    // Argument 0 of the recorded call is the parameter, so the numbers start at 1 and there are 16
    // for each matrix. The size check also proves how many matrices were sent. It leaves only this
    // helper when it fails, and the calling test goes on.
    void ExpectMatrices(const std::string& semantic, const std::vector<glm::dmat4>& expected) {
        SCOPED_TRACE(semantic);
        const DeviceCall call = Calls("float4x4", semantic).at(0);
        ASSERT_EQ(call.arguments.size(), 1 + 16 * expected.size());
        // One index runs over all matrices: i = 20 is element 4 of matrix 1, found in argument 21.
        // The tolerance covers the difference between the floats that were sent and the doubles of
        // GLM.
        for (std::size_t i = 0; i < 16 * expected.size(); ++i) {
            EXPECT_NEAR(call.Number(1 + i), glm::value_ptr(expected[i / 16])[i % 16], 1e-4)
                << "element " << i;
        }
    }

    // Scale is applied first, then the rotation, then the translation. The scale is uneven, so the
    // inverse transpose differs from the world matrix even in its 3x3 block, and a row that sent
    // the wrong one of the two would fail.
    const glm::dmat4 kWorld =
        glm::scale(glm::rotate(glm::translate(glm::dmat4(1), {1, 2, 3}), 0.7, {1, 2, 2}), {1, 2, 0.5});
    const glm::dmat4 kView = glm::lookAtLH(glm::dvec3(3, 4, -5), {0, 1, 0}, {0, 1, 0});
    // Same field of view, aspect and planes as the projection set in the constructor, but for clip
    // depth -1..1. Both lines have to change together.
    const glm::dmat4 kDeviceProj = glm::perspectiveLH_NO(0.9, 1.5, 2.0, 50.0);
    const AutoPtr<SimpleMesh> mMesh = new SimpleMesh;
    const AutoPtr<RenderItem> mItem = new RenderItem;
};

TEST_F(SystemParametersTest, MatricesAgreeWithGLM) {
    // Vectors are multiplied from the right, so the space that applies first stands last in each
    // product.
    const std::pair<std::string, glm::dmat4> products[] = {
        {"World", kWorld},
        {"View", kView},
        {"Projection", kDeviceProj},
        {"WorldView", kView * kWorld},
        {"ViewProjection", kDeviceProj * kView},
        {"WorldViewProjection", kDeviceProj * kView * kWorld},
    };
    // Each product is tested under four semantics, for example WorldView, WorldViewTranspose,
    // WorldViewInverse and WorldViewInverseTranspose, which makes 24 in all.
    for (const auto& [name, matrix] : products) {
        ExpectMatrices(name, {matrix});
        ExpectMatrices(name + "Transpose", {glm::transpose(matrix)});
        ExpectMatrices(name + "Inverse", {glm::inverse(matrix)});
        ExpectMatrices(name + "InverseTranspose", {glm::inverseTranspose(matrix)});
    }

    // An item that was given no texture matrix sends the identity rather than nothing.
    ExpectMatrices("TextureMatrix", {glm::dmat4(1)});
    mItem->TextureMatrix(new SharedMatrix(FromGLM(kView * kWorld)));
    // The item is made active again after its matrix is replaced, as wherever these tests change
    // one.
    mContext->ActiveItem(mItem);
    ExpectMatrices("TextureMatrix", {kView * kWorld});
    ExpectMatrices("TextureMatrixIT", {glm::inverseTranspose(kView * kWorld)});
}

TEST_F(SystemParametersTest, TheWorldInverseTransposeOfAProjectiveWorld) {
    // A world with a projection in it has no (0, 0, 0, 1) last row and cannot invert through its 3x3 block.
    const glm::dmat4 world = kDeviceProj * kWorld;
    // WorldInverse is checked along with the transposed form, so both rows have to take the full
    // 4x4 inverse for such a world.
    mItem->WorldMatrix(new SharedMatrix(FromGLM(world)));
    mContext->ActiveItem(mItem);
    ExpectMatrices("WorldInverseTranspose", {glm::inverseTranspose(world)});
    ExpectMatrices("WorldInverse", {glm::inverse(world)});
}

// A draw reads the item's commonest matrices itself rather than through their rows: each draw sends its own
// item's, and a function that replaces such a row's is followed.
TEST_F(SystemParametersTest, TheItemsMatricesFollowEachItemAndTheirFunctions) {
    // One instance serves all the draws of this test, unlike in Calls, so anything it kept from an
    // earlier item would show. The three calls are expected in the order of declaration.
    const AutoPtr<EffectInstance> instance = InstanceWith(
        "float4x4 w : World;  float4x4 n : WorldInverseTranspose;  float4x4 c : WorldViewProjection;");
    // The first world comes back at the end, so a draw has to follow a change in both directions.
    for (const glm::dmat4& world : {kWorld, glm::translate(glm::dmat4(1), {4, 5, 6}), kWorld}) {
        mItem->WorldMatrix(new SharedMatrix(FromGLM(world)));
        mContext->ActiveItem(mItem);
        const std::vector<DeviceCall> calls = RunDraw(*mContext, *instance);
        ASSERT_EQ(calls.size(), 3u);
        const glm::dmat4 expected[] = {world, glm::inverseTranspose(world), kDeviceProj * kView * world};
        // 48 is three matrices of 16 elements, each in its own call: i = 20 reads element 4 of
        // call 1, the inverse transpose.
        for (std::size_t i = 0; i < 48; ++i) {
            EXPECT_NEAR(calls[i / 16].Number(1 + i % 16), glm::value_ptr(expected[i / 16])[i % 16], 1e-4)
                << "matrix " << i / 16 << ", element " << i % 16;
        }
    }

    // Index 0 of the item parameters is w, as the expected text confirms. Its function is replaced
    // by one that sends the integer 7, so a draw that still took the world matrix straight from
    // the item would send a matrix instead.
    auto& effect = dynamic_cast<ARenderEffect&>(*instance->Effect());
    (*effect.ParametersItem())[0]->ActivationFunction(
        [](ADrawContext&, const AParameter*& parameter, const ParameterValues*, int,
           IParameterActivationTarget* target) { target->ActivateInt(*parameter, 7); });
    EXPECT_EQ(TextsOf(RunDraw(*mContext, *instance)).at(0), "ActivateInt(w, 7)");
}

TEST_F(SystemParametersTest, MultiDrawMatricesFollowTheWorldsAndTheCamera) {
    // The mesh has no multi-draw buffer yet, and the row then makes no call at all.
    EXPECT_EQ(Sent("float4x4", "WorldMD"), "nothing");
    const AutoPtr<MultiDrawParamBuffer> buffer = new MultiDrawParamBuffer;
    // The rows find the buffer through this attachment name on the mesh, so the name is part of
    // what is tested.
    mMesh->AddRefCountedAttachment(Intern(L"MultiDrawParamBuffer"), buffer);
    // A copy of what the buffer should hold. Together with view it is captured by reference below,
    // so each later change has to be made both here and in the buffer or context.
    std::vector<glm::dmat4> worlds;
    glm::dmat4 view = kView;

    const auto expectAll = [&] {
        // The spellings differ in case on purpose of the lookup: semantics are matched without
        // regard to it. The matrix beside each name is what is multiplied onto every world, the
        // identity for the plain world rows.
        const std::pair<std::string, glm::dmat4> spaces[] = {
            {"world", glm::dmat4(1)}, {"WorldView", view}, {"WORLDVIEWPROJ", kDeviceProj * view}};
        for (const auto& [space, camera] : spaces) {
            // The form goes between the space and the ending, as in WorldViewITMD. Three spaces
            // with four forms give twelve semantics for each call of expectAll.
            for (const std::string form : {"", "T", "I", "IT"}) {
                std::vector<glm::dmat4> expected;
                for (const glm::dmat4& world : worlds) {
                    const glm::dmat4 matrix =
                        form.starts_with('I') ? glm::inverse(camera * world) : camera * world;
                    expected.push_back(form.ends_with('T') ? glm::transpose(matrix) : matrix);
                }
                ExpectMatrices(space + form + "MD", expected);
            }
        }
    };
    // emplace_back returns the new element, so the list and the buffer receive the same matrix in
    // one step. The lines below use the result of an assignment in the same way.
    buffer->AddWorldMatrix(FromGLM(worlds.emplace_back(kWorld)));
    expectAll();

    buffer->UpdateWorldMatrix(0, FromGLM(worlds[0] = glm::inverse(kWorld)));
    // Index 1 is one past the only entry. The update must add nothing, which the next line proves:
    // the matrix added there still gets index 1.
    buffer->UpdateWorldMatrix(1, Identity());
    EXPECT_EQ(buffer->AddWorldMatrix(FromGLM(worlds.emplace_back(kView))), 1);
    // The camera changes without a change to the buffer's worlds, so products with an earlier view
    // must not be sent again.
    mContext->ViewMatrix(new SharedMatrix(FromGLM(view = glm::inverse(kView))));
    expectAll();

    // After the reset the buffer holds one world where it held two. The size check in
    // ExpectMatrices fails if an old one is still sent.
    buffer->Reset();
    buffer->AddWorldMatrix(FromGLM((worlds = {kWorld})[0]));
    expectAll();
}

TEST_F(SystemParametersTest, CameraValuesComeFromThePlainProjection) {
    // The device's -1..1 depth would double the near distance, and take an orthographic one to the middle.
    for (const glm::dmat4& projection :
         {glm::perspectiveLH_ZO(0.9, 1.5, 2.0, 50.0), glm::orthoLH_ZO(-3.0, 3.0, -2.0, 2.0, 2.0, 50.0)}) {
        // With near 2 and far 50 the perspective depth terms are 50/48 = 1.0417 and -100/48 =
        // -2.0833. Depth 0 lies at 2.0833/1.0417 = 2 and depth 1 at 2.0833/0.0417 = 50. The terms
        // for -1..1 are 1.0833 and -4.1667, and would put the near plane at about 3.85.
        mContext->ProjMatrix(new SharedMatrix(FromGLM(projection)));
        const DeviceCall range = Calls("float2", "CameraRange").at(0);
        EXPECT_NEAR(range.Number(1), 2.0, 1e-4);
        // The far distance of a perspective matrix depends on the small difference between 1.0417
        // and 1, which magnifies float rounding, hence the wider tolerance.
        EXPECT_NEAR(range.Number(2), 50.0, 1e-3);
    }
    // The context still has the orthographic projection from the last turn of the loop. It is
    // left-handed, so depth grows along +z and the sign is 1; the right-handed one below gives -1.
    EXPECT_EQ(Sent("float", "ProjectionZSense"), "ActivateFloat(p, 1)");
    mContext->ProjMatrix(new SharedMatrix(FromGLM(glm::perspectiveRH_ZO(0.9, 1.5, 2.0, 50.0))));
    EXPECT_EQ(Sent("float", "ProjectionZSense"), "ActivateFloat(p, -1)");

    // This is the eye point of kView, recovered from the view matrix because no position has been
    // set.
    EXPECT_EQ(Sent("float3", "WorldCameraPosition"), "ActivateFloat3(p, 3, 4, -5)");
    const vec3<float> position(7, 8, 9);
    // A position given to the context takes precedence over the one in the view matrix, which
    // stays as it was.
    mContext->CameraPosition(&position);
    EXPECT_EQ(Sent("float3", "WorldCameraPosition"), "ActivateFloat3(p, 7, 8, 9)");
}

TEST_F(SystemParametersTest, SettingsOfTheContextAndTheGeometry) {
    // Corners, not a corner and a size: 110 - 10 and 220 - 20 give the 100 by 200 that
    // ViewportPixelSize sends. The origin does not count.
    const _Box2 viewport(10, 20, 110, 220);
    mDevice->SetViewport(&viewport);
    // 1 << 18 is 262144, and the row sends 0.25, which is that value divided by 2 to the power of
    // 20.
    mContext->DepthPriority(1 << 18);
    mContext->AlphaTestFunction(ECompare::Less);
    mContext->ExtraColorAndAlpha({0.25f, 0.5f, 0.75f, 1.0f});
    // The callback answers with a negative level, and GeomLOD is expected to send 0 rather than
    // -0.5.
    mContext->LODforDeviceCB([](float) { return -0.5f; });
    mContext->IsLeftHanded(false);
    const AutoPtr<TextureInstance> map = new TextureInstance(new DummyOwner(1, 1));
    // The thickness map and the depth texture are the same object, yet only the depth texture is
    // sent at first: the thickness map and its sampler go as null until translucency is enabled.
    mContext->ThicknessMap(map);
    mContext->DepthTexture(map);
    mMesh->ModelBox(Box3(1, 2, 3, 4, 5, 6));
    map->SamplerState(new ASamplerState);
    mContext->UnlitScale(0.5f);
    mContext->VertexColorDWORD(true);
    mContext->ExtraOverrideAlpha(true);
    mContext->AlphaTestReference(0.375f);
    mContext->FlipBackFacingNormals(true);
    mContext->DrawOrderZ(0.125f);
    mContext->TileScale({2, 3});
    mContext->TileOffset({0.5f, 0.25f});
    mContext->LineWeight(1.5f);
    mContext->BackgroundColor({0.125f, 0.25f, 0.5f, 1});
    // The table below keeps a pointer into this string, so it must outlive the loop. The stamp is
    // read once, and the draws in between advance the scene stamp but must leave the frame stamp
    // alone.
    const std::string frame = "ActivateInt(p, " + std::to_string(Sys::FrameStamp()) + ")";

    // Type, semantic and expected text. The type matters: ExtraColorAndAlpha sends three or four
    // numbers according to the width of the parameter, and nothing to a single float. The texts
    // are compared exactly, which works because fractions such as 0.375 have an exact float value.
    const char* const cases[][3] = {
        {"float4", "BackgroundColor", "ActivateFloat4(p, 0.125, 0.25, 0.5, 1)"},
        {"int", "FrameNumber", frame.c_str()},
        {"float", "UnlitScale", "ActivateFloat(p, 0.5)"},
        {"bool", "VertexColorIsDword", "ActivateBool(p, 1)"},
        {"bool", "ExtraOverrideAlpha", "ActivateBool(p, 1)"},
        {"float", "AlphaTestReference", "ActivateFloat(p, 0.375)"},
        {"bool", "FlipBackFacingNormals", "ActivateBool(p, 1)"},
        {"float", "DrawOrderZ", "ActivateFloat(p, 0.125)"},
        {"float2", "TileScale", "ActivateFloat2(p, 2, 3)"},
        {"float2", "TileOffset", "ActivateFloat2(p, 0.5, 0.25)"},
        {"float", "LineWeight", "ActivateFloat(p, 1.5)"},
        {"float", "PointSize", "ActivateFloat(p, 1)"},
        {"bool", "EnableTranslucency", "ActivateBool(p, 0)"},
        {"SamplerState", "ThicknessMapSampler", "ActivateSampler(p, null)"},
        {"SamplerState", "DepthTextureSampler", "ActivateSampler(p, ptr)"},
        {"float2", "ViewportPixelSize", "ActivateFloat2(p, 100, 200)"},
        {"float", "DepthPriority", "ActivateFloat(p, 0.25)"},
        {"int", "AlphaTestFunction", "ActivateInt(p, 8)"},
        {"float3", "ExtraColorAndAlpha", "ActivateFloat3(p, 0.25, 0.5, 0.75)"},
        {"float4", "ExtraColorAndAlpha", "ActivateFloat4(p, 0.25, 0.5, 0.75, 1)"},
        {"float", "ExtraColorAndAlpha", "nothing"},
        {"float", "GeomLOD", "ActivateFloat(p, 0)"},
        {"float", "LeftHandedSign", "ActivateFloat(p, -1)"},
        {"Texture2D", "ThicknessMap", "ActivateTexture(p, null, 0, 0)"},
        {"Texture2D", "DepthTexture", "ActivateTexture(p, ptr, 0, 0)"},
        {"float4", "BoundingBox", "ActivateFloat4Array(p, 1, 2, 3, 1, 4, 5, 6, 1)"},
        {"bool", "HasEdgeNormalFlagTexture", "ActivateBool(p, 0)"},
        {"Texture2D", "MeshEdgeNormalFlagTexture", "nothing"},
        {"int", "PassCounter", "nothing"},
    };
    for (const auto& [type, semantic, expected] : cases) {
        EXPECT_EQ(Sent(type, semantic), expected) << semantic;
    }

    // Only this switch changes between the null results in the table and the pointers expected
    // here.
    mContext->TranslucencyEnabled(true);
    EXPECT_EQ(Sent("bool", "EnableTranslucency"), "ActivateBool(p, 1)");
    EXPECT_EQ(Sent("SamplerState", "ThicknessMapSampler"), "ActivateSampler(p, ptr)");
    // The attachment's name is not the semantic's name. The row looks it up on the mesh, and made
    // no call in the table above while it was absent.
    mMesh->AddRefCountedAttachment(Intern(L"EnhancedMeshEdgeNormalsFlagsTexture"), map->TheTexture());
    EXPECT_EQ(Sent("Texture2D", "ThicknessMap"), "ActivateTexture(p, ptr, 0, 0)");
    EXPECT_EQ(Sent("Texture2D", "MeshEdgeNormalFlagTexture"), "ActivateTexture(p, ptr, 0, 0)");
    EXPECT_EQ(Sent("StructuredBuffer<float4>", "MeshEdgeNormalsBuffer"), "nothing");
    // A buffer with a single index is enough, since only the presence of a shader resource view is
    // checked and its contents are not.
    IndexBufferBuilder indices;
    indices.AddIndex(0);
    mMesh->AddRefCountedAttachment(Intern(L"MeshEdgeNormalsBuffer"), indices.ToIndexBuffer(mDevice, true));
    EXPECT_EQ(Sent("StructuredBuffer<float4>", "MeshEdgeNormalsBuffer"), "ActivateBufferSRV(p, ptr)");
}

TEST_F(SystemParametersTest, OnlyPlanesThatTheDeviceSupportsAreCounted) {
    // ClippingPlanes makes no call without planes, but the matrix rows still send zeros, so a
    // shader reads four empty planes and not values left from before.
    const std::string zeros = "ActivateMatrix(p, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)";
    EXPECT_EQ(Sent("float4", "ClippingPlanes"), "nothing");
    EXPECT_EQ(Sent("float4x4", "ClippingPlanes0_3"), zeros);

    const AutoPtr<XPlaneSet<float>> planes = new XPlaneSet<float>;
    // The planes differ only in their last component, which equals their index, so the sent
    // numbers tell which planes were taken.
    for (int i = 0; i < 5; ++i) {
        planes->Add({1, 0, 0, static_cast<float>(i)});
    }
    // Bits 0, 2 and 3 are set. The device supports three planes, so only indices 0 to 2 count, and
    // of these 0 and 2 are enabled: the count is 2 and the array holds the planes ending in 0 and
    // 2.
    planes->EnabledMask(0b01101);
    mContext->ClippingPlanes(planes);
    EXPECT_EQ(Sent("int", "ClippingPlaneCount"), "ActivateInt(p, 2)");
    EXPECT_EQ(Sent("float4", "ClippingPlanes"), "ActivateFloat4Array(p, 1, 0, 0, 0, 1, 0, 0, 2)");
    // The matrix rows pack the enabled planes without the device's limit, so plane 3 appears here
    // as the third, followed by an empty one. With three enabled planes none is left for the row
    // 4_7.
    EXPECT_EQ(Sent("float4x4", "ClippingPlanes0_3"),
              "ActivateMatrix(p, 1, 0, 0, 0, 1, 0, 0, 2, 1, 0, 0, 3, 0, 0, 0, 0)");
    EXPECT_EQ(Sent("float4x4", "ClippingPlanes4_7"), zeros);
}

// The pass counter tells the pass of the context's active effect instance, and nothing without one.
TEST_F(SystemParametersTest, ThePassCounterTellsTheActivePass) {
    // Two passes are needed to see the counter move; both use the same shaders, so the counter is
    // what tells them apart.
    const AutoPtr<EffectInstance> instance = Compile(R"(
        int p : PassCounter;
        float4 VS(float3 position : POSITION) : SV_Position { return float4(position, 1); }
        float4 PS() : SV_Target { return 1; }
        technique Main {
            pass P0 { VertexShader = compile vs_3_0 VS(); PixelShader = compile ps_3_0 PS(); }
            pass P1 { VertexShader = compile vs_3_0 VS(); PixelShader = compile ps_3_0 PS(); }
        })")
                                                 .NewInstance();
    // The instance is drawn but is not the context's active one, and that alone keeps the row
    // silent.
    EXPECT_THAT(TextsOf(RunDraw(*mContext, *instance)), testing::IsEmpty());
    mContext->ActiveEffectInstance(instance);
    IRenderEffect& effect = *instance->Effect();
    // The effect is driven by hand from here on, as Activate, then ActivatePass and Apply for each
    // pass, then PassesFinished, so that the parameters are applied while a known pass is active.
    effect.Activate(*mContext, false);
    for (int pass = 0; pass < 2; ++pass) {
        effect.ActivatePass(*mContext, pass);
        instance->Effect()->OnDeviceLost();
        instance->Apply(*mContext);
        // The calls are taken in each turn, so the second turn does not find those of the first.
        // Other calls may be among them, hence Contains.
        EXPECT_THAT(TextsOf(Vyr::Test::Diag(mDevice).TakeCalls()),
                    testing::Contains("ActivateInt(p, " + std::to_string(pass) + ")"));
    }
    effect.PassesFinished(*mContext);
    // The context belongs to the fixture and outlives this local instance, so it is taken off
    // before the test ends.
    mContext->ActiveEffectInstance(nullptr);
}

// The single-light rows read the first activated light; its direction goes as a unit vector, even where
// the light keeps one that is nearly so.
TEST_F(SystemParametersTest, TheSingleLightRowsSendTheFirstLight) {
    const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    mContext->LocalGraphicScheme(scheme);
    // The scheme exists but has no light, and then no call is made, rather than a black colour.
    EXPECT_EQ(Sent("float3", "LightColor"), "nothing");

    BasicLightValues first;
    first.type = ELightType::Spot;
    first.color = {0.5f, 0.25f, 1};
    first.ambientColor = {0.125f, 0.25f, 0.375f};
    first.specularColor = {1, 0.75f, 0.5f};
    first.position = {1, 2, 3};
    // The length is 0.995, close enough to 1 that a loose check would let it pass; the row must
    // still send 0, 0, 1.
    first.direction = {0, 0, 0.995f};
    BasicLightValues second;
    second.direction = {3, 4, 0};
    const AutoPtr<LightInstance> light = new LightInstance(first);
    scheme->AddInstance(light);
    scheme->AddInstance(new LightInstance(second));
    const char* const cases[][2] = {
        {"LightColor", "ActivateFloat3(p, 0.5, 0.25, 1)"},
        {"LightAmbientColor", "ActivateFloat3(p, 0.125, 0.25, 0.375)"},
        {"LightSpecularColor", "ActivateFloat3(p, 1, 0.75, 0.5)"},
        {"LightDirection", "ActivateFloat3(p, 0, 0, 1)"},
        {"LightPosition", "ActivateFloat3(p, 1, 2, 3)"},
    };
    for (const auto& [semantic, expected] : cases) {
        EXPECT_EQ(Sent("float3", semantic), expected) << semantic;
    }

    // The second light moves up to first place. Its direction 3, 4, 0 has length 5 and goes as
    // 0.6, 0.8, 0, and its position is the default.
    scheme->RemoveInstance(light);
    EXPECT_EQ(Sent("float3", "LightDirection"), "ActivateFloat3(p, 0.6, 0.8, 0)");
    EXPECT_EQ(Sent("float3", "LightPosition"), "ActivateFloat3(p, 0, 0, 0)");

    // A light in a locale of its own is seen from the context's.
    ALocale lightLocale({1000, 0, 0}), worldLocale({0, 100, 0});
    // The light's position 1, 2, 3 lies at 1001, 2, 3 once its locale is added. Taking off the
    // context's locale of 0, 100, 0 gives the expected 1001, -98, 3.
    first.locale = &lightLocale;
    first.shadowMapTransform = Translation({1, 2, 3, 0});
    // Index 0 puts the light before the one already there; appended at the end it would not be the
    // one that the single-light rows read.
    scheme->AddInstance(new LightInstance(first), 0);
    mContext->WorldLocale(&worldLocale);
    EXPECT_EQ(Sent("float3", "LightPosition"), "ActivateFloat3(p, 1001, -98, 3)");
    // The shadow transform takes points in the context's locale, so the shift goes the other way:
    // 0 - 1000 + 1 = -999 and 100 - 0 + 2 = 102, with z unchanged at 3.
    const std::string shifted = Sent("float4x4", "shadowmapxform");
    EXPECT_TRUE(shifted.starts_with("ActivateMatrix(p, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -999, 102, 3, 1)"))
        << shifted;
    // worldLocale is a local variable, while the context belongs to the fixture.
    mContext->WorldLocale(nullptr);
}

// The shadow rows read the shadow-map shadowers of the lights: the single ones that of the first light, the
// scene's ones the first that has the value, and the arrays one entry for each light of the light array.
TEST_F(SystemParametersTest, TheShadowRowsReadTheShadowersOfTheLights) {
    const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    mContext->LocalGraphicScheme(scheme);
    // Builds the chain that the rows follow: a light, its shadow-map shadower, and the fragment
    // whose name is the kind of shadower and whose inputs hold the values. The map width and the x
    // translation differ between the lights, so a result shows which light it came from.
    const auto addLight = [&](const wchar_t* kind, int mapWidth, float x,
                              const std::function<void(AFragment&)>& inputs) {
        BasicLightValues values;
        values.shadowMap = new TextureInstance(new DummyOwner(mapWidth, 16));
        values.shadowMapTransform = Translation({x, 0, 0, 0});
        const AutoPtr<LightInstance> light = new LightInstance(values);
        const AutoPtr<AFragment> fragment = new ShadeFragment;
        fragment->Name(Intern(kind));
        inputs(*fragment);
        const AutoPtr<ShadowMapShadower> shadower = new ShadowMapShadower;
        shadower->ShaderFragment(fragment);
        light->Shadower(shadower);
        scheme->AddInstance(light);
    };
    // The name and the semantic are the same string. The fragment's input list takes the new
    // parameter, and the pointer is returned only so that the caller can set its value.
    const auto input = [](AFragment& fragment, const char* semantic, EParameterType type, int count = 0) {
        UString* name = Intern(ToWide(semantic));
        auto* parameter = new InParameter(&fragment, name, type, count);
        parameter->Semantic(name);
        fragment.Inputs().Add(parameter);
        return parameter;
    };
    const mat4<float> cascades[] = {Translation({1, 0, 0, 0}), Translation({2, 0, 0, 0})};
    // This light is first and has no shadowColor and no cascade inputs. Its lightView moves by 7
    // while the light's own shadow transform moves by 5, so the transform array below can tell the
    // two apart.
    addLight(L"shadowerExpVar4", 64, 5, [&](AFragment& fragment) {
        input(fragment, "range", EParameterType::Float2)->AsFloat2(1, 50);
        input(fragment, "border", EParameterType::Float)->AsFloat(0.25f);
        input(fragment, "expFactor", EParameterType::Float2)->AsFloat2(40, 8);
        input(fragment, "threshold", EParameterType::Float)->AsFloat(0.125f);
        input(fragment, "power", EParameterType::Float)->AsFloat(3);
        input(fragment, "lightView", EParameterType::Matrix)->AsMatrix(Translation({7, 0, 0, 0}));
        input(fragment, "shadowDensity", EParameterType::Float)->AsFloat(0.75f);
    });
    // This light has no threshold or exponent inputs, and its cascades move by 1 and 2 while the
    // light's own transform moves by 6.
    addLight(L"shadowerCSM4", 32, 6, [&](AFragment& fragment) {
        input(fragment, "splits", EParameterType::Float4)->AsFloat4(1, 2, 3, 4);
        input(fragment, "lightViewProj", EParameterType::Float4x4, 2)->AsMatrixArray(cascades, 2);
        input(fragment, "projectionzsense", EParameterType::Float)->AsFloat(-1);
        input(fragment, "shadowColor", EParameterType::Float3)->AsFloat3(0.5f, 0.25f, 0);
        input(fragment, "shadowDensity", EParameterType::Float)->AsFloat(0.5f);
    });
    // Every call that one draw makes.
    const auto sent = [&](const std::string& declaration) {
        // Unlike Sent, this takes a whole declaration, so that p can be an array, and joins all
        // the calls, so that an unexpected second one fails the comparison.
        mDevice->NextSceneStamp();
        const AutoPtr<EffectInstance> instance = InstanceWith(declaration + ';');
        std::string calls;
        for (const std::string& call : TextsOf(RunDraw(*mContext, *instance))) {
            calls += (calls.empty() ? "" : "; ") + call;
        }
        return calls.empty() ? "nothing" : calls;
    };
    // Padding for arrays of eight. substr(3) drops one ", 0" and leaves six, for rows where two
    // lights already have an entry.
    const std::string zeros7 = ", 0, 0, 0, 0, 0, 0, 0)";
    // The CSM rows look at the first light alone and find no cascades there. The shadow colour is
    // absent from the first light, so the scene-wide row goes on to the second; the density is
    // present in both and comes from the first, 0.75.
    const char* const cases[][2] = {
        {"float2 p : EVSMRange", "ActivateFloat2(p, 1, 50)"},
        {"float p : EVSMBorder", "ActivateFloat(p, 0.25)"},
        {"float2 p : EVSMExpFactor", "ActivateFloat2(p, 40, 8)"},
        {"float p : EVSMThreshold", "ActivateFloat(p, 0.125)"},
        {"float p : EVSMPower", "ActivateFloat(p, 3)"},
        {"float4 p : CSMDepthSplits", "nothing"},
        {"float p : CSMProjZSense", "nothing"},
        {"float p : UberShadowDensity", "ActivateFloat(p, 0.75)"},
        {"float3 p : ubershadowmapshadowcolor", "ActivateFloat3(p, 0.5, 0.25, 0)"},
        {"float p : ubershadowmapshadowdensity", "ActivateFloat(p, 0.75)"},
        {"int p : shadowmapsize", "ActivateInt(p, 64)"},
    };
    for (const auto& [declaration, expected] : cases) {
        EXPECT_EQ(sent(declaration), expected) << declaration;
    }
    EXPECT_EQ(sent("int p[8] : ubershadowmapsizearray"), "ActivateIntArray(p, 64, 32" + zeros7.substr(3));
    // The second light has no threshold but keeps its place with a 0, so an index means the same
    // light in each of these arrays.
    EXPECT_EQ(sent("float p[8] : ubershadowmapthresholdarray"),
              "ActivateFloatArray(p, 0.125, 0" + zeros7.substr(3));
    // The first 35 characters reach just past the second light's pair, which is 0, 0 because it
    // has no expFactor.
    EXPECT_EQ(sent("float2 p[8] : ubershadowmapexpfactorarray").substr(0, 35),
              "ActivateFloat2Array(p, 40, 8, 0, 0,");
    const std::string transforms = sent("float4x4 p[8] : UberShadowmapXformArray");
    // The cascaded light's transform is its first cascade's.
    EXPECT_TRUE(
        transforms.starts_with("ActivateMatrixArray(p, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1, "
                               "1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, "))
        << transforms;
    // Two lights have a map, and the places after them are filled with null.
    EXPECT_THAT(sent("Texture2D p[8] : ubershadowmaparray"),
                testing::StartsWith("ActivateTextureArray(p, ptr, ptr, null"));

    // With the cascaded light first, the variance values are gone and the cascades come.
    scheme->RemoveInstance(scheme->GetActivatedLight(0));
    // The second light still has no range, and the single rows never fall back to another light.
    EXPECT_EQ(sent("float2 p : EVSMRange"), "nothing");
    EXPECT_EQ(sent("float4 p : CSMDepthSplits"), "ActivateFloat4(p, 1, 2, 3, 4)");
    EXPECT_EQ(sent("float p : CSMProjZSense"), "ActivateFloat(p, -1)");
    EXPECT_EQ(sent("float p : ubershadowmapshadowdensity"), "ActivateFloat(p, 0.5)");
    const std::string zero = ", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0";
    // The parameter has room for four matrices and the light has two cascades, moved by 1 and 2;
    // the rest of the array is sent as zeros.
    EXPECT_EQ(
        sent("float4x4 p[4] : CSMLightViewProj"),
        "ActivateMatrixArray(p, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, "
        "0, 1, 0, 2, 0, 0, 1" +
            zero + zero + ")");
}

// The light array holds the directional lights, then the point lights, then the spots, of the first lights
// that fit it; the counts of each type follow the same first lights.
TEST_F(SystemParametersTest, TheLightArrayAndItsCountsTakeTheFirstLightsThatFit) {
    // The raw bytes of the struct array are read through this type, so the order and size of its
    // fields must match what the row writes: seven groups of four floats.
    struct Record {
        float color[4], ambient[4], specular[4], direction[4], position[4], attenuation[4], cone[4];
    };
    struct ArrayTarget : LastValueTarget {
        void ActivateInt(P, int value) override { lastInt = value; }
        void ActivateStructArray(P, const void* data, int count) override {
            const auto* first = static_cast<const Record*>(data);
            // The records are copied during the call, so the test does not depend on the sender's
            // memory afterwards. Null data gives an empty list, whatever the count says.
            records.assign(first, first + (data ? count : 0));
            sentCount = count;
        }
        // Both start at -1, a value that no count can have, so a row that sends nothing differs
        // from one that sends 0.
        int lastInt = -1, sentCount = -1;
        std::vector<Record> records;
    };
    // Calls the registered function directly, with size as the parameter's array length. The
    // function takes the parameter pointer by reference, which is why a separate variable is
    // needed.
    const auto send = [&](const wchar_t* semantic, int size) {
        ArrayTarget target;
        const AutoPtr<AParameter> parameter = new AParameter(Intern(L"p"), EParameterType::Float4, size);
        const AParameter* sent = parameter;
        Sys::ShaderParameters().Find(Intern(semantic))->Function(*mContext, sent, nullptr, 0, &target);
        return target;
    };
    // The light of each type by its colour's red.
    const auto ids = [](const ArrayTarget& target) {
        std::vector<float> red;
        for (const Record& record : target.records) {
            red.push_back(record.color[0]);
        }
        return red;
    };

    const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    mContext->LocalGraphicScheme(scheme);
    // Without lights one record is still sent, with a zero in the fourth colour component, and not
    // an empty array.
    const ArrayTarget dark = send(L"lightarray", 8);
    ASSERT_EQ(dark.sentCount, 1) << "a dark record overwrites the first";
    EXPECT_EQ(dark.records[0].color[3], 0);
    EXPECT_EQ(send(L"pointlightcount", 0).lastInt, 0);

    // The id goes into red for the colour, green for the ambient and blue for the specular colour,
    // so mixed-up fields show as well as mixed-up lights.
    const auto add = [&](ELightType type, float id) {
        BasicLightValues values;
        values.type = type;
        values.color = {id, 0, 0};
        values.ambientColor = {0, id, 0};
        values.specularColor = {0, 0, id};
        values.position = {1, 2, 3};
        values.direction = {0, 3, 4};
        values.attenuation = {1, 0.5f, 0.25f};
        values.range = 20;
        values.spotCone = {2 * std::numbers::pi_v<float> / 3, std::numbers::pi_v<float>};
        scheme->AddInstance(new LightInstance(values));
    };
    // The order is deliberately not that of the array: spot 1, point 2, directional 3, point 4,
    // and a user light that has no place in it.
    add(ELightType::Spot, 1);
    add(ELightType::Point, 2);
    add(ELightType::Directional, 3);
    add(ELightType::Point, 4);
    add(ELightType::User, 5);

    EXPECT_THAT(ids(send(L"lightarray", 8)), ElementsAre(3, 2, 4, 1));
    // The limit applies before the sorting. The first two lights are spot 1 and point 2, and
    // sorting them puts the point first; the directional light 3 is cut off although its type
    // leads the array.
    EXPECT_THAT(ids(send(L"lightarray", 2)), ElementsAre(2, 1));
    const ArrayTarget none = send(L"lightarray", 0);
    EXPECT_EQ(none.sentCount, 0);
    // Size 0 means no limit, so both points count. Size 2 covers the spot and one point, hence one
    // point and no directional light; size 3 adds the directional one but not yet the second
    // point.
    const struct {
        const wchar_t* semantic;
        int size, count;
    } counts[] = {
        {L"pointlightcount", 0, 2}, {L"pointlightcount", 2, 1}, {L"pointlightcount", 3, 1},
        {L"dirlightcount", 2, 0},   {L"dirlightcount", 3, 1},   {L"spotlightcount", 0, 1},
        {L"spotlightcount", 1, 1},  {L"dirlightcount", 0, 1},
    };
    for (const auto& [semantic, size, count] : counts) {
        EXPECT_EQ(send(semantic, size).lastInt, count) << ToUtf8(semantic) << " of " << size;
    }

    // Each type fills the fields that it has, and leaves the others zero.
    const std::vector<Record> records = send(L"lightarray", 8).records;
    // Taking the array by reference keeps its length of four in the type, so a shorter field would
    // not compile.
    const auto row = [](const float(&v)[4]) { return std::vector<float>(v, v + 4); };
    const Record& directional = records[0];
    EXPECT_THAT(row(directional.ambient), ElementsAre(0, 3, 0, 1));
    EXPECT_THAT(row(directional.specular), ElementsAre(0, 0, 3, 1));
    // The light's direction 0, 3, 4 has length 5. It is normalized and turned round, so it points
    // towards the light, and its fourth component is 0.
    EXPECT_THAT(row(directional.direction), ElementsAre(0, -0.6f, -0.8f, 0));
    EXPECT_THAT(row(directional.position), ElementsAre(0, 0, 0, 0));
    EXPECT_THAT(row(directional.attenuation), ElementsAre(0, 0, 0, 0));
    const Record& point = records[1];
    EXPECT_THAT(row(point.direction), ElementsAre(0, 0, 0, 0));
    EXPECT_THAT(row(point.position), ElementsAre(1, 2, 3, 1));
    // The range of 20 travels in the fourth component, after the three attenuation factors.
    EXPECT_THAT(row(point.attenuation), ElementsAre(1, 0.5f, 0.25f, 20));
    EXPECT_THAT(row(point.cone), ElementsAre(0, 0, 0, 0));
    const Record& spot = records[3];
    EXPECT_THAT(row(spot.direction), ElementsAre(0, -0.6f, -0.8f, 0));
    EXPECT_THAT(row(spot.position), ElementsAre(1, 2, 3, 1));
    // The cone holds cosines of half the angles: a full angle of 2 pi / 3 gives cos(pi / 3) = 0.5,
    // and pi gives cos(pi / 2) = 0. The tolerance is for the rounding of pi.
    EXPECT_NEAR(spot.cone[0], 0.5f, 1e-6);
    EXPECT_NEAR(spot.cone[1], 0.0f, 1e-6);
}

// The image-based rows read the scheme's last image-based lighting that has the shader; without one, the
// environments that feed the material's input of that name, the last one first.
TEST_F(SystemParametersTest, TheEnvironmentRowsTakeTheLastImageBasedLightingElseTheEnvironments) {
    // The three environment calls share one list because a fresh target is used for each semantic.
    // The list keeps the order of the calls, which is what the last-first rule is checked against.
    struct EnvironmentTarget : LastValueTarget {
        void ActivateIrradianceEnvParameters(P, EnvironmentInstance* environment) override {
            sent.push_back(environment);
        }
        void ActivateRadianceEnvParameters(P, EnvironmentInstance* environment) override {
            sent.push_back(environment);
        }
        void ActivateGlossEnvParameters(P, EnvironmentInstance* environment) override {
            sent.push_back(environment);
        }
        void ActivateTexture(P, IBaseRaster* raster, bool linearize, bool) override {
            texture = raster;
            srgb = linearize;
        }
        void ActivateSampler(P, ASamplerState* state) override { sampler = state; }
        std::vector<EnvironmentInstance*> sent;
        // The address 1 is a marker that is only compared, never followed. It lets a test tell a
        // null that was sent from a call that was not made; the sampler below starts the same way.
        IBaseRaster* texture = reinterpret_cast<IBaseRaster*>(1);
        bool srgb = false;
        ASamplerState* sampler = reinterpret_cast<ASamplerState*>(1);
    };
    const auto send = [&](const wchar_t* semantic) {
        EnvironmentTarget target;
        const AutoPtr<AParameter> parameter = new AParameter(Intern(L"p"), EParameterType::Texture2);
        const AParameter* sent = parameter;
        Sys::ShaderParameters().Find(Intern(semantic))->Function(*mContext, sent, nullptr, 0, &target);
        return target;
    };
    const auto map = [&](const wchar_t* semantic) { return send(semantic).texture; };
    // Makes a fragment with one input for each name and texture, all of the given type. An empty
    // list gives a shader that exists but has no texture, a case of its own further down.
    const auto fragment = [](std::initializer_list<std::pair<const wchar_t*, TextureInstance*>> textures,
                             EParameterType type = EParameterType::Texture2) {
        const AutoPtr<AFragment> made = new ShadeFragment;
        for (const auto& [name, texture] : textures) {
            auto* input = new InParameter(made, Intern(name), type, 0);
            input->AsTexture(texture);
            made->Inputs().Add(input);
        }
        return made;
    };
    // A new object each time, so that comparing pointers tells which texture was chosen.
    const auto texture = [] { return AutoPtr<TextureInstance>(new TextureInstance(new DummyOwner(4, 4))); };
    const auto environment = [&](const wchar_t* feeds, TextureInstance* map, EParameterType type) {
        const AutoPtr<EnvironmentInstance> made = new EnvironmentInstance;
        made->ShaderFragment(map ? fragment({{L"map", map}}, type) : fragment({}));
        made->TargetParamName(Intern(feeds));
        return made;
    };

    const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    mContext->LocalGraphicScheme(scheme);
    // With an empty scheme the environment rows make no call, while the map and sampler rows send
    // null.
    EXPECT_THAT(send(L"iblirradiance").sent, IsEmpty());
    EXPECT_EQ(map(L"environmentradiancemap"), nullptr);
    EXPECT_EQ(send(L"environmentradiancemapsampler").sampler, nullptr);

    const AutoPtr<TextureInstance> cube = texture(), flat = texture(), diffuse = texture();
    // feeds names the material input that an environment supplies. "Elsewhere" matches neither
    // row, and blank has the right name but no map.
    const AutoPtr<EnvironmentInstance> first = environment(L"SpecularEnv", cube, EParameterType::TextureCube),
                                       second = environment(L"SpecularEnv", flat, EParameterType::Texture2),
                                       third =
                                           environment(L"IrradianceEnv", diffuse, EParameterType::Texture2),
                                       other = environment(L"Elsewhere", diffuse, EParameterType::Texture2),
                                       older =
                                           environment(L"IrradianceEnv", cube, EParameterType::TextureCube),
                                       blank = environment(L"SpecularEnv", nullptr, EParameterType::Texture2);
    for (EnvironmentInstance* each :
         {older.Get(), first.Get(), second.Get(), third.Get(), other.Get(), blank.Get()}) {
        scheme->AddInstance(each);
    }
    // The radiance row sends all environments that feed SpecularEnv, from the last added to the
    // first, even the one without a map. The irradiance row sends just the last one, so older is
    // left out.
    EXPECT_THAT(send(L"iblradiance").sent, ElementsAre(blank.Get(), second.Get(), first.Get()));
    EXPECT_THAT(send(L"iblirradiance").sent, ElementsAre(third.Get()));
    EXPECT_THAT(send(L"iblgloss").sent, IsEmpty());
    // The map row passes over blank, which has no texture, and takes the next one back.
    EXPECT_EQ(map(L"environmentradiancemap"), flat->TheTexture());
    EXPECT_EQ(map(L"environmentirradiancemap"), diffuse->TheTexture());
    EXPECT_EQ(map(L"environmentglossymap"), nullptr) << "only image-based lighting has a glossy map";
    scheme->RemoveInstance(second);
    // With second gone, the map comes from first. The semantic is another spelling for the same
    // row's value.
    EXPECT_EQ(map(L"radianceenvironmentmap"), cube->TheTexture());

    // Image-based lighting comes before the environments.
    const AutoPtr<TextureInstance> radiance = texture(), glossy = texture(), irradiance = texture();
    radiance->SamplerState(new ASamplerState);
    // This flag of the sampler state is what makes the map go out with linearize set; glossy has
    // no sampler state and goes without it.
    radiance->SamplerState()->LinearizeSRGB(true);
    const AutoPtr<IBLInstance> lit = new IBLInstance;
    lit->SpecularShader(fragment({{L"radiance_tex", radiance}, {L"glossy_tex", glossy}}));
    lit->IrradianceShader(fragment({{L"cube", irradiance}}, EParameterType::TextureCube));
    scheme->AddInstance(lit);
    // The environments are still in the scheme, but none of them is sent beside the image-based
    // lighting.
    EXPECT_THAT(send(L"iblradiance").sent, ElementsAre(lit.Get()));
    EXPECT_THAT(send(L"iblirradiance").sent, ElementsAre(lit.Get()));
    EXPECT_THAT(send(L"iblgloss").sent, ElementsAre(lit.Get()));
    const EnvironmentTarget radianceMap = send(L"environmentradiancemap");
    EXPECT_EQ(radianceMap.texture, radiance->TheTexture());
    EXPECT_TRUE(radianceMap.srgb);
    EXPECT_EQ(send(L"radianceenvironmentmapsampler").sampler, radiance->SamplerState());
    EXPECT_EQ(send(L"environmentglossymapsampler").sampler, nullptr);
    EXPECT_EQ(map(L"environmentglossymap"), glossy->TheTexture());
    EXPECT_FALSE(send(L"environmentglossymap").srgb);
    EXPECT_EQ(map(L"environmentirradiancemap"), irradiance->TheTexture()) << "a cube when it has no texture";

    // A map of another shape cannot be sampled; a texture input named "tex" comes before a cube.
    AutoPtr<ASimpleTexture> sphere;
    // The texture comes back through the last argument. A real one from the cache is needed here,
    // because its environment type is changed below.
    mDevice->Caches().Textures().Acquire({.format = EFORMAT_R8G8B8A8_UNORM}, nullptr, EResizeMethod::Default,
                                         sphere);
    sphere->EnvMapType(EEnvMapType::Sphere);
    radiance->TheTexture(sphere);
    // The scheme still has an environment with a usable cube, but an unsuitable map in the
    // image-based lighting gives null and does not fall back to it.
    EXPECT_EQ(map(L"environmentradiancemap"), nullptr);
    sphere->EnvMapType(EEnvMapType::LatitudeLongitude);
    EXPECT_EQ(map(L"environmentradiancemap"), sphere.Get());
    // Both inputs are plain textures here and "cube" stands first, so the choice follows the name
    // and not the position.
    lit->IrradianceShader(fragment({{L"cube", irradiance}, {L"tex", glossy}}));
    EXPECT_EQ(map(L"environmentirradiancemap"), glossy->TheTexture());

    // One without a texture leaves the map to the environments; one without the shader leaves none.
    const AutoPtr<IBLInstance> bare = new IBLInstance;
    // The shader exists but has no inputs. This is different from having no shader, which is
    // tested further down.
    bare->SpecularShader(fragment({}));
    scheme->AddInstance(bare);
    EXPECT_THAT(send(L"iblradiance").sent, ElementsAre(bare.Get()));
    // bare has no irradiance shader, so the environments answer. lit was never removed and has
    // one, but it no longer counts once bare has been added.
    EXPECT_THAT(send(L"iblirradiance").sent, ElementsAre(third.Get()));
    EXPECT_EQ(map(L"environmentradiancemap"), cube->TheTexture());
    // The environment row above sends third, yet the map row sends null: a lighting that lacks the
    // shader blocks the map, whereas one whose shader has no texture lets the environments supply
    // it.
    EXPECT_EQ(map(L"environmentirradiancemap"), nullptr);
    bare->SpecularShader(nullptr);
    EXPECT_THAT(send(L"iblgloss").sent, IsEmpty());
    // Without its specular shader bare no longer answers for radiance, so the environments come
    // back, last first, while the map turns null although first still has a cube.
    EXPECT_THAT(send(L"iblradiance").sent, ElementsAre(blank.Get(), first.Get()));
    EXPECT_EQ(map(L"environmentradiancemap"), nullptr);
}

// The cone-tracing rows send what the scheme's setting holds, and nothing without a setting.
TEST_F(SystemParametersTest, TheConeTracingRowsSendTheSchemesSetting) {
    const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    mContext->LocalGraphicScheme(scheme);
    EXPECT_EQ(Sent("float3", "SkyColor"), "nothing");
    const AutoPtr<VoxelConeTracingSetting> setting = new VoxelConeTracingSetting;
    scheme->VoxelConeTracing(setting);
    // The switch reports whether a sky map is set, so it sends 0 here and 1 in the table. The two
    // rows after it need a clip region manager and make no call until there is one.
    EXPECT_EQ(Sent("bool", "EnableVCTEnvTexture"), "ActivateBool(p, 0)");
    EXPECT_EQ(Sent("float3", "ClipmapCenterWorld"), "nothing");
    EXPECT_EQ(Sent("float", "Level0VoxelSize"), "nothing");

    setting->Voxels(new TextureInstance(new DummyOwner(4, 4)));
    setting->Voxels()->SamplerState(new ASamplerState);
    setting->SkyMap(new TextureInstance(new DummyOwner(2, 2)));
    setting->SkyColor({0.25f, 0.5f, 0.75f});
    setting->CurClipLevel(3);
    setting->VoxelWorldSize({1, 2, 4});
    setting->VoxelColorMultiplier(1.5f);
    // The box measures 3 by 4 by 12, and its diagonal, the root of 9 + 16 + 144, is the 13 that
    // MaxTraceDistance sends.
    setting->VoxelizationWorldBox(Box3(1, 2, 3, 4, 6, 15));
    setting->Quality(EVoxelConeTracingQuality::High);
    setting->VoxelizationWVPMatrices(Translation({1, 0, 0, 0}), Translation({2, 0, 0, 0}),
                                     Translation({3, 0, 0, 0}));
    // The setting receives a plain pointer to this local. It is declared after the setting and so
    // destroyed before it, which is why the pointer is cleared at the end of the test.
    Utilities::ClipRegionManager clipMap;
    clipMap.Init({1, 2, 3}, 64);
    setting->SetClipRegionManager(&clipMap);
    const char* const cases[][3] = {
        {"Texture3D", "VCTVoxelsTexture", "ActivateTexture(p, ptr, 1, 0)"},
        {"Texture2D", "VCTDitherTexture", "ActivateTexture(p, null, 0, 0)"},
        {"Texture2D", "VCTEnvTexture", "ActivateTexture(p, ptr, 0, 0)"},
        {"bool", "EnableVCTEnvTexture", "ActivateBool(p, 1)"},
        {"float3", "SkyColor", "ActivateFloat3(p, 0.25, 0.5, 0.75)"},
        {"int", "VoxelizationClipLevel", "ActivateInt(p, 3)"},
        {"float3", "VoxelizationVoxelWorldSize", "ActivateFloat3(p, 1, 2, 4)"},
        {"float", "VoxelColorMultiplier", "ActivateFloat(p, 1.5)"},
        {"float", "MaxTraceDistance", "ActivateFloat(p, 13)"},
        {"float", "MinSpecularCone", "ActivateFloat(p, 4)"},
        {"float", "VoxelMultiSample", "ActivateFloat(p, 4)"},
        {"SamplerState", "VCTVoxelsSampler", "ActivateSampler(p, ptr)"},
        {"SamplerState", "VCTDitherSampler", "ActivateSampler(p, null)"},
    };
    for (const auto& [type, semantic, expected] : cases) {
        EXPECT_EQ(Sent(type, semantic), expected) << semantic;
    }
    const DeviceCall matrices = Calls("float4x4", "VoxelizationWVPMatrices").at(0);
    ASSERT_EQ(matrices.arguments.size(), 1u + 3 * 16);
    for (int i = 0; i < 3; ++i) {
        // Element 12 of a matrix is its x translation, which is 1, 2 and 3 in the order given to
        // the setting. For i = 2 that is argument 45.
        EXPECT_EQ(matrices.Number(1 + 16 * i + 12), i + 1) << i;
    }
    // Compared with what the manager itself reports, since the centre and the voxel size are its
    // own results and not values set here.
    const DeviceCall centre = Calls("float3", "ClipmapCenterWorld").at(0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(centre.Number(1 + i), clipMap.ClipCenterPosition()[i]) << i;
    }
    // front() on an empty list is undefined, so the test has to stop here if there are no regions.
    ASSERT_FALSE(clipMap.CoordRegions().empty());
    EXPECT_EQ(Calls("float", "Level0VoxelSize").at(0).Number(1), clipMap.CoordRegions().front().voxelSize);
    setting->SetClipRegionManager(nullptr);
}

// A draw context made without a device reaches every row, with an item, a camera, planes and an effect
// instance that lead the rows as far as they go; those that need the device answer as a device without a
// viewport, a target, states or clipping planes would.
TEST_F(SystemParametersTest, EveryRowAnswersForAContextWithoutADevice) {
    // The fixture's item and effect instance are reused, but this context has a null device. Apart
    // from the two values checked below, the test passes if every function returns for every type.
    const AutoPtr<ADrawContext> bare = new ADrawContext(nullptr);
    bare->ViewMatrix(new SharedMatrix(FromGLM(kView)));
    bare->ProjMatrix(new SharedMatrix(FromGLM(kDeviceProj)));
    bare->ActiveItem(mItem);
    const AutoPtr<XPlaneSet<float>> planes = new XPlaneSet<float>;
    planes->Add({1, 0, 0, 1});
    planes->EnabledMask(1);
    bare->ClippingPlanes(planes);
    const AutoPtr<EffectInstance> instance = InstanceWith("float p;");
    bare->ActiveEffectInstance(instance);

    LastValueTarget target;
    int rows = 0;
    for (const auto& entry : Sys::ShaderParameters()) {
        SCOPED_TRACE(ToUtf8(entry.key->View()));
        ++rows;
        // Rows choose what to send by the parameter's type, so each row is run with eight types to
        // reach its different branches.
        for (const EParameterType type :
             {EParameterType::Bool, EParameterType::Int, EParameterType::Float, EParameterType::Float2,
              EParameterType::Float3, EParameterType::Float4, EParameterType::Matrix,
              EParameterType::Texture2}) {
            const AutoPtr<AParameter> parameter = new AParameter(entry.key, type);
            const AParameter* sent = parameter;
            entry.value.Function(*bare, sent, nullptr, 0, &target);
            // Interned strings are compared by pointer, so equal text has to give the same object.
            // The target is shared by all rows, and the value is read straight after the call that
            // sets it.
            if (type == EParameterType::Float2 && entry.key == Intern(L"viewportpixelsize")) {
                EXPECT_EQ(target.lastFloat2, vec2<float>(0, 0));
            }
            if (type == EParameterType::Float && entry.key == Intern(L"pointsize")) {
                EXPECT_EQ(target.lastFloat, 1.0f);
            }
        }
    }
    // A lower bound, so that rows registered in addition to the library's own do not fail the
    // test.
    EXPECT_GE(rows, 163) << "the library's own rows";
}

TEST_F(SystemParametersTest, TheRegistryKeepsTheFirstEntryOfASemantic) {
    SystemShaderParameters& registry = Sys::ShaderParameters();
    // World is already registered and the name is matched without regard to case, so the entry is
    // refused. It has no function, and if it replaced the old one a draw with World would have
    // nothing to call.
    EXPECT_FALSE(registry.Add({Intern(L"WORLD"), nullptr, EParameterActivationGroup::Frame}));
    // The group is still Item and not Frame, so the refused entry left no trace in the registered
    // one.
    EXPECT_EQ(registry.Find(Intern(L"world"))->Group, EParameterActivationGroup::Item);
    // The lookup ignores case, but the entry keeps its name as it was first written.
    EXPECT_EQ(registry.Find(Intern(L"worldviewprojection"))->Name, Intern(L"WorldViewProjection"));

    AParameter unknown(nullptr, Intern(L"Diffuse"), AParameter::EType::Float, true);
    // No row exists for this name, and the registry says so by returning false.
    EXPECT_FALSE(registry.UpdateParameter(unknown));
}

} // namespace
} // namespace Vyr::Devices

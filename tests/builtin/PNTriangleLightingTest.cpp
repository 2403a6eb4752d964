// A lit material on curved PN triangles takes its normals from the surface that the tessellation builds.

#include "support/PictureTest.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/materials/BasicMaterialEffect.h"
#include "vyr/system/caches/CacheAccess.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using Usage = EVertexFieldUsage;
using enum EVertexFieldType;

constexpr int kSize = 32;

class PNTriangleLighting : public PictureTest {
protected:
    PNTriangleLighting() : PictureTest(kSize, kSize) {
        mContext->LODforDeviceCB([](float) { return 32.0f; });
        mContext->LocalGraphicScheme(mScheme);
        mMaterial = InterfaceCast<BasicMaterialEffectInstance>(
            AcquireEffect(mDevice, VYR_NAME(L"Stock_BasicMaterial"))->NewInstance());
        mMaterial->DiffuseColor({0.9f, 0.8f, 0.7f});
        mMaterial->AmbientColor({0, 0, 0});
        mMaterial->SpecularColor({0, 0, 0});
        BasicLightValues sun;
        sun.direction = Normalize(vec3<float>(0.3f, -0.4f, 1));
        sun.color = {0.8f, 0.9f, 1};
        mScheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(sun)));
    }

    Image Picture(EPrimitiveType type) {
        const auto triangle =
            MeshOf(type, {{Usage::Position, Float3, {-1, 1, 0.5f, 1, 1, 0.5f, -1, -1, 0.5f}},
                          {Usage::Normal, Float3, {0, 0, -1, 0, 0, -1, 0, 0, -1}}});
        return Render([&] { Draw(triangle, mMaterial); });
    }

    const AutoPtr<GraphicScheme> mScheme = new GraphicScheme;
    AutoPtr<BasicMaterialEffectInstance> mMaterial;
};

// Every normal of a flat triangle is the face's: the surface in between is lit as the triangle drawn whole.
TEST_F(PNTriangleLighting, AFlatPNTriangleIsLitEvenlyAsTheTriangleItself) {
    const Image plain = Picture(EPrimitiveType::TriangleList);
    ASSERT_EQ(plain.Count(kClear), kSize * (kSize + 1) / 2);
    const float lit = 0.9f * 0.8f * Dot(Normalize(vec3<float>(0.3f, -0.4f, 1)), vec3<float>(0, 0, 1));
    ASSERT_NEAR(plain.At(4, 4).x, lit, kOneStep);
    mMaterial->PNTriangleEnabled(true);
    EXPECT_THAT(Picture(PatchList(3)), SamePixels(plain, 2 * kOneStep, kSize));
}

} // namespace
} // namespace Vyr::Test

// The basic material drawn by the OpenGL device, against its lighting worked out here per vertex and
// interpolated as the rasterizer does.

#include "support/PictureTest.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/materials/BasicMaterialEffect.h"
#include "vyr/system/caches/CacheAccess.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Usage = EVertexFieldUsage;
using enum EVertexFieldType;
using Effect = BasicMaterialEffect;

constexpr int kSize = 32;
constexpr float kDepth = 0.5f;

struct LightSums {
    vec3<float> ambient{0, 0, 0}, diffuse{0, 0, 0}, specular{0, 0, 0};
};

/// The material's per-vertex model: Blinn-Phong through lit(), attenuated by the distance plus 1.
LightSums Lighting(const GraphicScheme& scheme, const vec3<float>& p, const vec3<float>& n,
                   const vec3<float>& eye, float exponent) {
    LightSums sums;
    for (int i = 0; i < scheme.LightCount(); ++i) {
        const BasicLightProperties& light = scheme.Light(i)->LightProperties();
        vec3<float> l = Normalize(-light.Direction());
        float a = 1;
        if (light.Type() != ELightType::Directional) {
            const vec3<float> toLight = light.Position() - p;
            const float d = Length(toLight), md = d + 1;
            const vec3<float> k = light.Attenuation();
            a = d > light.Range() ? 0 : 1 / (k.x + k.y * md + k.z * md * md);
            const vec3<float> axis = l;
            l = toLight / d;
            if (light.Type() == ELightType::Spot) {
                const vec2<float> cone = light.SpotlightCosConeParam().Effective();
                a *= std::clamp((Dot(l, axis) - cone.y) / (cone.x - cone.y), 0.0f, 1.0f);
            }
        }
        const float nl = Dot(n, l), nh = Dot(n, Normalize(eye + l));
        sums.ambient += light.AmbientColor() * a;
        sums.diffuse += light.Color() * (std::max(nl, 0.0f) * a);
        sums.specular += light.SpecularColor() * ((nl < 0 || nh < 0 ? 0 : std::pow(nh, exponent)) * a);
    }
    return sums;
}

vec3<float> Saturate(const vec3<float>& c) {
    return Min(Max(c, vec3<float>(0)), vec3<float>(1));
}

class BasicMaterialPicture : public PictureTest {
protected:
    BasicMaterialPicture() : PictureTest(kSize, kSize) {
        mContext->LocalGraphicScheme(mScheme);
        mMaterial = InterfaceCast<BasicMaterialEffectInstance>(
            AcquireEffect(mDevice, VYR_NAME(L"Stock_BasicMaterial"))->NewInstance());
    }

    /// The picture's corners, top left, top right, bottom left and bottom right, as two triangles that meet
    /// on the diagonal from the top right to the bottom left, facing the camera, with texture coordinates (0,
    /// 0) at the top left.
    AutoPtr<SimpleMesh> Quad() {
        const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        std::vector<float> positions, normals, uvs;
        for (const int corner : {0, 1, 2, 1, 3, 2}) {
            positions.insert(positions.end(), {corners[corner][0], corners[corner][1], kDepth});
            normals.insert(normals.end(), {0, 0, -1});
            uvs.insert(uvs.end(), {(corners[corner][0] + 1) / 2, (1 - corners[corner][1]) / 2});
        }
        return MeshOf(EPrimitiveType::TriangleList, {{Usage::Position, Float3, positions},
                                                     {Usage::Normal, Float3, normals},
                                                     {TexCoordUsage(0), Float2, uvs}});
    }

    /// What the rasterizer makes of values at the four corners, at each pixel's centre.
    static Image Interpolated(const std::array<Color, 4>& corner) {
        return Image(kSize, kSize, [&](int px, int py) {
            const float s = (px + 0.5f) / kSize, t = (py + 0.5f) / kSize;
            return s + t >= 1 ? corner[1] * (1 - t) + corner[3] * (s + t - 1) + corner[2] * (1 - s)
                              : corner[0] * (1 - s - t) + corner[1] * s + corner[2] * t;
        });
    }

    /// Compares the pixels for which a depth is expected; the others give NaN.
    void ExpectDepths(SimpleMesh* mesh, const std::function<float(float x, float y)>& depthAt) {
        Render([&] { Draw(mesh, mMaterial); });
        const Image depths = ReadBack(mDepthTarget);
        for (int py = 0; py < kSize; ++py) {
            for (int px = 0; px < kSize; ++px) {
                const float expected = depthAt((2 * px + 1.0f) / kSize - 1, 1 - (2 * py + 1.0f) / kSize);
                if (!std::isnan(expected)) {
                    ASSERT_NEAR(depths.At(px, py).x, expected, 2e-3) << px << ", " << py;
                }
            }
        }
    }

    AutoPtr<LightInstance> AddLight(BasicLightValues values) {
        AutoPtr<LightInstance> light = new LightInstance(values);
        mScheme->AddInstance(light);
        return light;
    }

    const AutoPtr<GraphicScheme> mScheme = new GraphicScheme;
    AutoPtr<BasicMaterialEffectInstance> mMaterial;
};

TEST_F(BasicMaterialPicture, LightsFollowTheBlinnPhongModelWithTheirAttenuation) {
    BasicMaterialEffectInstance& m = *mMaterial;
    m.DiffuseColor({0.6f, 0.5f, 0.4f});
    m.AmbientColor({0.5f, 0.6f, 0.7f});
    m.EmissiveColor({0.05f, 0, 0.1f});
    m.SpecularColor({0.5f, 0.4f, 0.3f});
    m.Glossiness(8);
    m.Opacity(0.75f);

    BasicLightValues sun;
    sun.direction = Normalize(vec3<float>(0.3f, -0.2f, 1));
    sun.color = {0.3f, 0.25f, 0.2f};
    sun.ambientColor = {0.1f, 0.05f, 0.1f};
    sun.specularColor = {0.4f, 0.4f, 0.4f};
    AddLight(sun);
    BasicLightValues bulb;
    bulb.type = ELightType::Point;
    bulb.position = {0.6f, 0.5f, 0.1f};
    bulb.color = {0.5f, 0.3f, 0.1f};
    bulb.ambientColor = {0.05f, 0.05f, 0};
    bulb.attenuation = {0.4f, 0.3f, 0.2f};
    bulb.range = 1.3f; // the far corner lies beyond it
    AddLight(bulb);
    BasicLightValues spot;
    spot.type = ELightType::Spot;
    spot.position = {-0.5f, -0.4f, -0.3f};
    spot.direction = Normalize(vec3<float>(0.2f, 0.1f, 1));
    spot.spotCone = {0.6f, 1.8f};
    spot.color = {0.1f, 0.3f, 0.5f};
    spot.attenuation = {1, 0.1f, 0};
    AddLight(spot);

    // The eye looks along z from the origin; a local viewer sees it from each vertex.
    const vec2<float> corners[4] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    for (const bool local : {false, true}) {
        mContext->LocalViewerEnabled(local);
        std::array<Color, 4> colors;
        for (int i = 0; i < 4; ++i) {
            const vec3<float> p(corners[i].x, corners[i].y, kDepth), n(0, 0, -1);
            const LightSums sums =
                Lighting(*mScheme, p, n, local ? Normalize(-p) : vec3<float>(0, 0, -1), m.Glossiness());
            const vec3<float> lit = sums.diffuse * m.DiffuseColor() + m.AmbientColor() * sums.ambient +
                                    m.EmissiveColor() + m.SpecularColor() * sums.specular;
            colors[static_cast<std::size_t>(i)] = Color(Saturate(lit), 1);
        }
        Image expected = Interpolated(colors);
        for (Color& pixel : const_cast<std::vector<Color>&>(expected.Pixels())) {
            pixel.w = 0.75f;
        }
        EXPECT_THAT(Render([&] { Draw(Quad(), mMaterial); }), SamePixels(expected, 2 * kOneStep))
            << (local ? "a local viewer" : "a distant viewer");
    }
}

TEST_F(BasicMaterialPicture, ATexturedSurfaceIsDarkenedWhereTheShadowMapIsNearer) {
    BasicMaterialEffectInstance& m = *mMaterial;
    m.DiffuseColor({0.8f, 0.7f, 0.6f});
    m.AmbientColor({0.5f, 0.5f, 0.5f});
    m.EmissiveColor({0.1f, 0, 0});
    m.SpecularColor({0.3f, 0.3f, 0.3f});
    m.Glossiness(4);
    const Image texels(
        2, 2,
        {Color(1, 0.5f, 0.25f, 1), Color(0.5f, 1, 1, 1), Color(1, 1, 0.5f, 1), Color(0.25f, 0.5f, 1, 1)});
    m.BaseTexture(TextureInstance::CreateFromRaster(*mContext, MakeTexture(texels), ETextureFilter::Point,
                                                    ETextureAddress::Clamp));

    // The light looks along z; its clip space is the world's, so the map's depth is compared with 0.5.
    constexpr int kMapSize = 8;
    const auto storedDepth = [](int column) { return column < 3 ? 0.25f : column == 3 ? 0.5f : 1.0f; };
    const Image depths(kMapSize, kMapSize, [&](int x, int) { return Color(storedDepth(x), 0, 0, 1); });
    BasicLightValues sun;
    sun.castsShadow = true;
    sun.direction = Normalize(vec3<float>(0.1f, 0.2f, 1));
    sun.color = {0.6f, 0.5f, 0.4f};
    sun.ambientColor = {0.2f, 0.2f, 0.3f};
    sun.shadowMap =
        TextureInstance::CreateFromRaster(*mContext, MakeTexture(depths, EFORMAT_R32G32B32A32_FLOAT),
                                          ETextureFilter::Point, ETextureAddress::Clamp);
    AddLight(sun);
    mScheme->ReceiveShadow(true);

    const LightSums sums = Lighting(*mScheme, {0, 0, kDepth}, {0, 0, -1}, {0, 0, -1}, m.Glossiness());
    const vec3<float> lit = Saturate(sums.diffuse * m.DiffuseColor());
    const vec3<float> ambient = m.AmbientColor() * sums.ambient + m.EmissiveColor();
    const vec3<float> specular = Saturate(m.SpecularColor() * sums.specular);
    const float t = 1.0f / kMapSize;
    const auto lookup = [&](float u) {
        return storedDepth(std::clamp(static_cast<int>(std::floor(u * kMapSize)), 0, kMapSize - 1));
    };
    const Image expected(kSize, kSize, [&](int px, int py) {
        const float x = (2 * px + 1.0f) / kSize - 1;
        const float u = x * 0.5f + 0.5f - 0.5f * t;
        const float f = u * kMapSize - std::floor(u * kMapSize);
        const float shadow =
            Lerp(kDepth <= lookup(u) ? 1.0f : 0.0f, kDepth <= lookup(u + t) ? 1.0f : 0.0f, f);
        const Color texel = texels.At(2 * px >= kSize, 2 * py >= kSize);
        return Color(lit * shadow * texel.xyz() + ambient + specular * shadow, 1);
    });
    EXPECT_THAT(Render([&] { Draw(Quad(), mMaterial); }), SamePixels(expected, 2 * kOneStep));
}

// The cut-out test sees the material's alpha alone; the extra alpha and the tint come after it.
TEST_F(BasicMaterialPicture, TheCutOutTestsTheAlphaBeforeTheExtraAlphaAndTheTint) {
    mMaterial->CutoutOpacity(0.5f);
    mMaterial->TintColor({1, 1, 1, 0.5f});
    mContext->ExtraColorAndAlpha({1, 1, 1, 0.5f});
    mMaterial->Opacity(0.6f);
    const Image kept = Render([&] { Draw(Quad(), mMaterial); });
    EXPECT_EQ(kept.CountOtherThan(kept.At(0, 0)), 0);
    EXPECT_NEAR(kept.At(0, 0).w, 0.6f * 0.5f * 0.5f, kOneStep);
    mMaterial->Opacity(0.4f);
    EXPECT_THAT(Render([&] { Draw(Quad(), mMaterial); }), AllPixels(kClear));
}

// A textured material adds its emissive colour per pixel, in the share of the unlit colour that the pass
// draws; the texture modulates only the lit colour.
TEST_F(BasicMaterialPicture, WithABaseTextureTheEmissiveIsAddedPerPixelByTheUnlitScale) {
    BasicMaterialEffectInstance& m = *mMaterial;
    m.SpecularColor({0, 0, 0});
    m.DiffuseColor({0.5f, 0.6f, 0.7f});
    m.AmbientColor({0.4f, 0.4f, 0.4f});
    m.EmissiveColor({0.25f, 0.125f, 0});
    const Color texel(0.5f, 1, 0.75f, 1);
    m.BaseTexture(TextureInstance::CreateFromRaster(*mContext, MakeTexture(Image(1, 1, texel)),
                                                    ETextureFilter::Point, ETextureAddress::Clamp));
    BasicLightValues sun;
    sun.direction = Normalize(vec3<float>(0.2f, 0.3f, 1));
    sun.color = {0.5f, 0.5f, 0.5f};
    sun.ambientColor = {0.25f, 0.25f, 0.25f};
    AddLight(sun);
    const LightSums sums = Lighting(*mScheme, {0, 0, kDepth}, {0, 0, -1}, {0, 0, -1}, 0);
    const vec3<float> lit = Saturate(sums.diffuse * m.DiffuseColor() + m.AmbientColor() * sums.ambient);
    for (const float unlitScale : {1.0f, 0.0f}) {
        mContext->UnlitScale(unlitScale);
        EXPECT_THAT(Render([&] { Draw(Quad(), mMaterial); }),
                    AllPixels(Color(lit * texel.xyz() + m.EmissiveColor() * unlitScale, 1), 2 * kOneStep))
            << unlitScale;
    }
}

// An inverted base texture modulates by one less its colour; with the alpha flag its alpha scales the
// opacity.
TEST_F(BasicMaterialPicture, ABaseTextureMayBeInvertedAndLendItsAlpha) {
    BasicMaterialEffectInstance& m = *mMaterial;
    m.SpecularColor({0, 0, 0});
    m.DiffuseColor({0.5f, 0.6f, 0.7f});
    m.AmbientColor({0.4f, 0.4f, 0.4f});
    m.Opacity(0.75f);
    const Color texel(0.5f, 1, 0.25f, 0.5f);
    const AutoPtr<TextureInstance> texture = TextureInstance::CreateFromRaster(
        *mContext, MakeTexture(Image(1, 1, texel)), ETextureFilter::Point, ETextureAddress::Clamp);
    m.BaseTexture(texture);
    BasicLightValues sun;
    sun.direction = Normalize(vec3<float>(0.2f, 0.3f, 1));
    sun.color = {0.5f, 0.5f, 0.5f};
    sun.ambientColor = {0.25f, 0.25f, 0.25f};
    AddLight(sun);
    const LightSums sums = Lighting(*mScheme, {0, 0, kDepth}, {0, 0, -1}, {0, 0, -1}, 0);
    const vec3<float> lit = Saturate(sums.diffuse * m.DiffuseColor() + m.AmbientColor() * sums.ambient);
    texture->Invert(true);
    EXPECT_THAT(Render([&] { Draw(Quad(), mMaterial); }),
                AllPixels(Color(lit * (vec3<float>(1) - texel.xyz()), 0.75f), 2 * kOneStep));
    texture->Invert(false);
    m.BaseTextureAlphaFlag(true);
    EXPECT_THAT(Render([&] { Draw(Quad(), mMaterial); }),
                AllPixels(Color(lit * texel.xyz(), 0.75f * 0.5f), 2 * kOneStep));
}

// A reflecting material blends its lit colour towards the environment times its specular colour; the
// environment here is one colour in every direction.
TEST_F(BasicMaterialPicture, AReflectionBlendsTowardsTheEnvironmentTimesTheSpecularColour) {
    BasicMaterialEffectInstance& m = *mMaterial;
    m.DiffuseColor({0.6f, 0.5f, 0.4f});
    m.AmbientColor({0.5f, 0.6f, 0.7f});
    m.SpecularColor({0.5f, 0.8f, 0.3f});
    m.ReflectionBlend(0.25f);
    const Color environment(0.8f, 0.4f, 1.0f, 1.0f);
    m.EnvironmentTexture(TextureInstance::CreateFromRaster(*mContext, MakeTexture(Image(2, 1, environment)),
                                                           ETextureFilter::Point, ETextureAddress::Clamp));
    BasicLightValues sun; // with no highlight of its own
    sun.direction = Normalize(vec3<float>(0.3f, -0.2f, 1));
    sun.color = {0.3f, 0.25f, 0.2f};
    sun.ambientColor = {0.1f, 0.05f, 0.1f};
    sun.specularColor = {0, 0, 0};
    AddLight(sun);
    const vec2<float> corners[4] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    std::array<Color, 4> colors;
    for (int i = 0; i < 4; ++i) {
        const vec3<float> p(corners[i].x, corners[i].y, kDepth), n(0, 0, -1);
        const LightSums sums = Lighting(*mScheme, p, n, {0, 0, -1}, m.Glossiness());
        const vec3<float> lit = Saturate(sums.diffuse * m.DiffuseColor() + m.AmbientColor() * sums.ambient);
        colors[static_cast<std::size_t>(i)] =
            Color(lit + (environment.xyz() * m.SpecularColor() - lit) * m.ReflectionBlend(), 1);
    }
    EXPECT_THAT(Render([&] { Draw(Quad(), mMaterial); }), SamePixels(Interpolated(colors), 2 * kOneStep));
}

// A map twice as wide as high wraps the sphere by longitude and latitude: the reflection's longitude picks
// the column. The normals lean apart from left to right, and the two-texel map blends linearly between its
// texel centres, so each pixel's colour follows the angle of its interpolated reflection.
TEST_F(BasicMaterialPicture, ALatitudeLongitudeMapIsReadAtTheReflectionsLongitude) {
    BasicMaterialEffectInstance& m = *mMaterial;
    m.SpecularColor({1, 1, 1});
    m.ReflectionBlend(1);
    const Color west(0.2f, 0.9f, 0.1f, 1), east(1.0f, 0.1f, 0.6f, 1);
    m.EnvironmentTexture(TextureInstance::CreateFromRaster(
        *mContext, MakeTexture(Image(2, 1, [&](int x, int) { return x == 0 ? west : east; })),
        ETextureFilter::Linear, ETextureAddress::Clamp));
    constexpr float kLean = 0.35f;
    const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    std::vector<float> positions, normals;
    for (const int corner : {0, 1, 2, 1, 3, 2}) {
        positions.insert(positions.end(), {corners[corner][0], corners[corner][1], kDepth});
        normals.insert(normals.end(), {kLean * corners[corner][0], 0, -1});
    }
    const AutoPtr<SimpleMesh> quad =
        MeshOf(EPrimitiveType::TriangleList,
               {{Usage::Position, Float3, positions}, {Usage::Normal, Float3, normals}});
    // The view looks along +z; the reflection at a corner of normal n is v - 2 (v . n) n.
    std::array<vec3<float>, 4> reflections;
    for (int i = 0; i < 4; ++i) {
        const vec3<float> v(0, 0, 1), n = Normalize(vec3<float>(kLean * corners[i][0], 0, -1));
        reflections[static_cast<std::size_t>(i)] = v - n * (2 * Dot(v, n));
    }
    const Image expected(kSize, kSize, [&](int px, int py) {
        const float s = (px + 0.5f) / kSize, t = (py + 0.5f) / kSize;
        const vec3<float> r =
            s + t >= 1 ? reflections[1] * (1 - t) + reflections[3] * (s + t - 1) + reflections[2] * (1 - s)
                       : reflections[0] * (1 - s - t) + reflections[1] * s + reflections[2] * t;
        const float u = std::atan2(r.x, -r.z) / (2 * std::numbers::pi_v<float>)+0.5f;
        const float f = std::clamp(2 * u - 0.5f, 0.0f, 1.0f);
        return Color(west.xyz() * (1 - f) + east.xyz() * f, 1);
    });
    EXPECT_THAT(Render([&] { Draw(quad, mMaterial); }), SamePixels(expected, 2 * kOneStep));
}

// The targets of ambient occlusion: the colour, nothing in the second, the view depth and the view normal
// mapped to 0 to 1, turned round on back faces when the context flips them.
TEST_F(BasicMaterialPicture, OcclusionTargetsHoldTheViewDepthAndNormal) {
    mScheme->SSAOTargets(true);
    mContext->FlipBackFacingNormals(true);
    mMaterial->SpecularColor({0, 0, 0});
    mMaterial->DiffuseColor({0, 0, 0});
    mMaterial->AmbientColor({0, 0, 0});
    mMaterial->EmissiveColor({0.25f, 0.5f, 0.75f});
    std::vector<AutoPtr<ATarget>> targets;
    for (int i = 0; i < 4; ++i) {
        targets.push_back(MakeTarget(EFORMAT_R32G32B32A32_FLOAT));
    }
    // Mirrored, the quad shows its back face, while its normal still faces the camera; moved away, it lies
    // deeper in view.
    const struct {
        const char* name;
        bool front;
        mat4<float> world;
        float depth;
    } placements[] = {{"front", true, mat4<float>(), kDepth},
                      {"back", false, Scale({-1, 1, 1}), kDepth},
                      {"moved away", true, Translation({0, 0, 0.25f, 0}), kDepth + 0.25f}};
    for (const auto& [name, front, world, depth] : placements) {
        RenderInto({targets[0], targets[1], targets[2], targets[3]}, mDepthTarget, [&, &world = world] {
            UseState("FillNoCull");
            Draw(Quad(), mMaterial, world);
        });
        SCOPED_TRACE(name);
        EXPECT_THAT(ReadBack(targets[0]), AllPixels({0.25f, 0.5f, 0.75f, 1}, 1e-5f));
        EXPECT_THAT(ReadBack(targets[1]), AllPixels({0, 0, 0, 0}, 1e-5f));
        EXPECT_THAT(ReadBack(targets[2]), AllPixels({depth, 0, 0, 0}, 1e-5f));
        // The normal (0, 0, -1), negated on the back face.
        EXPECT_THAT(ReadBack(targets[3]), AllPixels({0.5f, 0.5f, front ? 0.0f : 1.0f, 1}, 1e-5f));
    }
}

// A scene that gives the material no light it takes draws unlit, whatever an earlier draw of the variant
// left.
TEST_F(BasicMaterialPicture, ASceneWithoutATakenLightDrawsUnlit) {
    BasicMaterialEffectInstance& m = *mMaterial;
    m.SpecularColor({0, 0, 0});
    m.DiffuseColor({0.8f, 0.6f, 0.4f});
    m.AmbientColor({0.5f, 0.5f, 0.5f});
    m.EmissiveColor({0.125f, 0.25f, 0});
    const Color unlit(m.EmissiveColor(), 1);
    BasicLightValues lamp;
    lamp.position = {0, 0, 0};
    lamp.direction = {0, 0, 1};
    lamp.color = {0.5f, 0.5f, 0.5f};
    lamp.ambientColor = {0.25f, 0.25f, 0.25f};
    // The invalid type stands for a scene with no light at all.
    for (const ELightType untaken : {ELightType::Line, ELightType::Rect, ELightType::Invalid}) {
        for (const ELightType earlier : {ELightType::Point, ELightType::Directional, ELightType::Spot}) {
            SCOPED_TRACE(testing::Message()
                         << static_cast<int>(earlier) << " then " << static_cast<int>(untaken));
            lamp.type = earlier;
            AutoPtr<LightInstance> first = AddLight(lamp);
            EXPECT_THAT(Render([&] { Draw(Quad(), mMaterial); }),
                        testing::Not(AllPixels(unlit, 2 * kOneStep)));
            mScheme->RemoveInstance(first);

            lamp.type = untaken;
            AutoPtr<LightInstance> only = untaken != ELightType::Invalid ? AddLight(lamp) : nullptr;
            EXPECT_THAT(Render([&] { Draw(Quad(), mMaterial); }), AllPixels(unlit, 2 * kOneStep));
            EXPECT_THAT(Messages(), testing::Each(testing::StartsWith("bad light type ")));
            if (only) {
                mScheme->RemoveInstance(only);
            }
        }
    }
}

// OpenGL's text has no light buffer, so a many-light scheme is drawn through the light list, and says so
// once.
TEST_F(BasicMaterialPicture, ManyLightModeDrawsThroughTheLightListWithOneWarning) {
    mMaterial->DiffuseColor({0.6f, 0.5f, 0.4f});
    mMaterial->SpecularColor({0.5f, 0.4f, 0.3f});
    mMaterial->EmissiveColor({0.05f, 0, 0.1f});
    BasicLightValues lamp;
    lamp.direction = Normalize(vec3<float>(0.3f, -0.2f, 1));
    lamp.color = {0.3f, 0.25f, 0.2f};
    lamp.ambientColor = {0.1f, 0.05f, 0.1f};
    for (const ELightType type : {ELightType::Directional, ELightType::Point, ELightType::Spot}) {
        lamp.type = type;
        lamp.position = {0.2f * static_cast<float>(type), 0.1f, -0.5f};
        AddLight(lamp);
    }
    const Image ordinary = Render([&] { Draw(Quad(), mMaterial); });
    mScheme->ManyLightEnable(true);
    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_THAT(Render([&] { Draw(Quad(), mMaterial); }), SamePixels(ordinary)) << frame;
    }
    EXPECT_THAT(Messages(), testing::ElementsAre(testing::HasSubstr("no many-light path")));
}

// The vertex colours may take the place of the diffuse colour, with their alpha, or of the ambient colour,
// and the context's extra colour that of the diffuse colour; each is lit as the material's own would be.
TEST_F(BasicMaterialPicture, VertexAndExtraColoursTakeThePlaceOfTheMaterialsColours) {
    BasicMaterialEffectInstance& m = *mMaterial;
    m.DiffuseColor({0.6f, 0.5f, 0.4f});
    m.AmbientColor({0.5f, 0.6f, 0.7f});
    m.SpecularColor({0, 0, 0});
    m.Opacity(0.75f);
    BasicLightValues sun;
    sun.direction = Normalize(vec3<float>(0.3f, -0.2f, 1));
    sun.color = {0.3f, 0.25f, 0.2f};
    sun.ambientColor = {0.2f, 0.3f, 0.1f};
    AddLight(sun);
    mContext->ExtraColorAndAlpha({0.2f, 0.9f, 0.4f, 1});

    const vec2<float> corners[4] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    const Color vertexColors[4] = {{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 0.25f}, {1, 1, 1, 0.75f}};
    std::vector<float> positions, normals, colors;
    for (const int corner : {0, 1, 2, 1, 3, 2}) {
        positions.insert(positions.end(), {corners[corner].x, corners[corner].y, kDepth});
        normals.insert(normals.end(), {0, 0, -1});
        const Color& c = vertexColors[corner];
        colors.insert(colors.end(), {c.x, c.y, c.z, c.w});
    }
    const AutoPtr<SimpleMesh> mesh =
        MeshOf(EPrimitiveType::TriangleList, {{Usage::Position, Float3, positions},
                                              {Usage::Normal, Float3, normals},
                                              {Usage::Color, Float4, colors}});
    const LightSums sums = Lighting(*mScheme, {0, 0, kDepth}, {0, 0, -1}, {0, 0, -1}, m.Glossiness());
    const vec3<float> extra(0.2f, 0.9f, 0.4f);
    const struct {
        const char* name;
        std::function<void()> configure;
        std::function<Color(const Color& vertex)> lit;
    } rows[] = {
        {"diffuse from the vertices, with their alpha",
         [&] { m.DiffuseColorSource(Effect::ColorSourceVertex), m.VertexColorAlphaFlag(true); },
         [&](const Color& c) {
             return Color(Saturate(sums.diffuse * c.xyz() + m.AmbientColor() * sums.ambient), c.w);
         }},
        {"ambient from the vertices", [&] { m.AmbientColorSource(Effect::ColorSourceVertex); },
         [&](const Color& c) {
             return Color(Saturate(sums.diffuse * m.DiffuseColor() + c.xyz() * sums.ambient), 0.75f);
         }},
        {"diffuse from the extra colour", [&] { m.DiffuseColorSource(Effect::ColorSourceExtra); },
         [&](const Color&) {
             return Color(Saturate(sums.diffuse * extra + m.AmbientColor() * sums.ambient), 0.75f);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m.DiffuseColorSource(Effect::ColorSourceParameter);
        m.AmbientColorSource(Effect::ColorSourceParameter);
        m.VertexColorAlphaFlag(false);
        row.configure();
        std::array<Color, 4> expected;
        for (std::size_t i = 0; i < 4; ++i) {
            expected[i] = row.lit(vertexColors[i]);
        }
        EXPECT_THAT(Render([&] { Draw(mesh, mMaterial); }), SamePixels(Interpolated(expected), 2 * kOneStep));
    }
}

// The UV clip draws only where the transformed texture coordinates lie in the unit square, and there as it
// would without the clip: here where 2u - 0.5 does.
TEST_F(BasicMaterialPicture, TheUVClipDrawsOnlyWhereTheTransformedCoordinatesLieInTheUnitSquare) {
    BasicLightValues sun;
    sun.direction = Normalize(vec3<float>(0.3f, -0.2f, 1));
    sun.color = {0.3f, 0.25f, 0.2f};
    AddLight(sun);
    const Image whole = Render([&] { Draw(Quad(), mMaterial); });
    mMaterial->UVClipFlag(true);
    mMaterial->UVClipTransform(mat4<float>(2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.5f, 0, 0, 1));
    const Image clipped = Render([&] { Draw(Quad(), mMaterial); });
    for (int py = 0; py < kSize; ++py) {
        for (int px = 0; px < kSize; ++px) {
            const float u = (px + 0.5f) / kSize;
            EXPECT_EQ(clipped.At(px, py), u > 0.25f && u < 0.75f ? whole.At(px, py) : kClear)
                << px << ", " << py;
        }
    }
    EXPECT_NE(whole.At(16, 16), kClear);
}

// With the draw order in use, each vertex lies at the context's draw order plus its own, less 1, wherever its
// position puts it. Draw order is given in the device's clip space, which starts at -1 here.
TEST_F(BasicMaterialPicture, ADrawOrderPlacesEachVertexInDepth) {
    mMaterial->UseDrawOrderZ(true);
    mContext->DrawOrderZ(0.75f);
    const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    std::vector<float> positions, normals, orders;
    for (const int corner : {0, 1, 2, 1, 3, 2}) {
        positions.insert(positions.end(), {corners[corner][0], corners[corner][1], kDepth});
        normals.insert(normals.end(), {0, 0, -1});
        orders.push_back(corners[corner][1] > 0 ? 0.6f : 0.4f);
    }
    ExpectDepths(MeshOf(EPrimitiveType::TriangleList, {{Usage::Position, Float3, positions},
                                                       {Usage::Normal, Float3, normals},
                                                       {Usage::DrawOrderZ, Float1, orders}}),
                 [](float, float y) { return 0.5f + 0.5f * (0.75f + 0.4f + 0.2f * (y + 1) / 2 - 1); });
}

class TessellatedPicture : public BasicMaterialPicture {
protected:
    TessellatedPicture() {
        mContext->LODforDeviceCB([](float) { return 32.0f; });
    }
};

float DeCasteljau(std::vector<float> values, float t) {
    for (; values.size() > 1; values.pop_back()) {
        for (std::size_t i = 0; i + 1 < values.size(); ++i) {
            values[i] = Lerp(values[i], values[i + 1], t);
        }
    }
    return values[0];
}

TEST_F(TessellatedPicture, BezierPatchesFollowDeCasteljau) {
    const auto heightAt = [](int row, int column) {
        return 0.1f + 0.13f * static_cast<float>((5 * row + 3 * column + row * column) % 7);
    };
    for (const int order : {3, 4}) {
        std::vector<float> points, normals;
        for (int i = 0; i < order * order; ++i) {
            const int row = i / order, column = i % order;
            points.insert(points.end(), {2.0f * column / (order - 1) - 1, 1 - 2.0f * row / (order - 1),
                                         heightAt(row, column)});
            normals.insert(normals.end(), {0, 0, -1});
        }
        mMaterial->BezierPatchEnabled(order == 3 ? Effect::BezierPatchQuadratic : Effect::BezierPatchCubic);
        const AutoPtr<SimpleMesh> patch = MeshOf(
            PatchList(order * order), {{Usage::Position, Float3, points}, {Usage::Normal, Float3, normals}});
        ExpectDepths(patch, [&](float x, float y) {
            std::vector<float> rows, heights(static_cast<std::size_t>(order));
            for (int row = 0; row < order; ++row) {
                for (int column = 0; column < order; ++column) {
                    heights[static_cast<std::size_t>(column)] = heightAt(row, column);
                }
                rows.push_back(DeCasteljau(heights, (x + 1) / 2));
            }
            return DeCasteljau(rows, (1 - y) / 2);
        });
        // A patch has no draw order of its own: with the draw order in use it lies at the context's.
        mMaterial->UseDrawOrderZ(true);
        mContext->DrawOrderZ(0.25f);
        ExpectDepths(patch, [](float, float) { return 0.5f + 0.5f * 0.25f; });
        mMaterial->UseDrawOrderZ(false);
        mMaterial->BezierPatchEnabled(Effect::BezierPatchNone);
    }
}

// A patch whose height rises and falls along its rows only: its normal at x is at right angles to the slope
// there, the derivative of the row's curve, which is the curve of its heights' differences times its degree.
TEST_F(TessellatedPicture, BezierPatchNormalsFollowTheSlopeOfTheirRows) {
    const std::vector<float> heights = {0.2f, 0.6f, 0.3f, 0.7f};
    mScheme->SSAOTargets(true);
    std::vector<AutoPtr<ATarget>> targets;
    for (int i = 0; i < 4; ++i) {
        targets.push_back(MakeTarget(EFORMAT_R32G32B32A32_FLOAT));
    }
    for (const int order : {3, 4}) {
        SCOPED_TRACE(order);
        const std::vector<float> row(heights.begin(), heights.begin() + order);
        std::vector<float> points, normals, differences;
        for (int i = 0; i < order * order; ++i) {
            const int r = i / order, column = i % order;
            points.insert(points.end(), {2.0f * column / (order - 1) - 1, 1 - 2.0f * r / (order - 1),
                                         row[static_cast<std::size_t>(column)]});
            normals.insert(normals.end(), {0, 0, -1});
        }
        for (std::size_t i = 0; i + 1 < row.size(); ++i) {
            differences.push_back(static_cast<float>(order - 1) * (row[i + 1] - row[i]));
        }
        mMaterial->BezierPatchEnabled(order == 3 ? Effect::BezierPatchQuadratic : Effect::BezierPatchCubic);
        const auto patch = MeshOf(PatchList(order * order),
                                  {{Usage::Position, Float3, points}, {Usage::Normal, Float3, normals}});
        RenderInto({targets[0], targets[1], targets[2], targets[3]}, mDepthTarget,
                   [&] { Draw(patch, mMaterial); });
        const Image written = ReadBack(targets[3]);
        for (int px = 0; px < kSize; ++px) {
            // x runs from -1 to 1 as the curve's parameter runs from 0 to 1.
            const float slope = DeCasteljau(differences, (px + 0.5f) / kSize) / 2;
            for (const int py : {3, kSize / 2, kSize - 4}) {
                // Stored as n / 2 + 1/2; at right angles to the row's tangent (1, 0, slope).
                const Color at = written.At(px, py);
                const vec3<float> n(2 * at.x - 1, 2 * at.y - 1, 2 * at.z - 1);
                ASSERT_NEAR(n.x + slope * n.z, 0, 2e-2f) << px << ", " << py;
                ASSERT_NEAR(n.y, 0, 1e-2f) << px << ", " << py;
                ASSERT_NEAR(Length(n), 1, 1e-2f) << px << ", " << py;
            }
        }
        mMaterial->BezierPatchEnabled(Effect::BezierPatchNone);
    }
}

// Only the first corner's normal leans, so only the two control points beside it leave the plane. The
// triangle is shown thirty times as deep as it is, which keeps their sideways shift too small to see.
TEST_F(TessellatedPicture, APNTriangleBulgesAlongItsNormals) {
    constexpr float kLean = 0.01f, kStretch = 30;
    const std::vector<float> corners = {-1, 1, 0, 1, 1, 0, -1, -1, 0};
    const vec3<float> leaning = Normalize(vec3<float>(-kLean, 2 * kLean, -1));
    mView = Multiply(Translation({0, 0, kDepth, 0}), Scale({1, 1, kStretch}));
    mMaterial->PNTriangleEnabled(true);
    const std::vector<float> normals = {leaning.x, leaning.y, leaning.z, 0, 0, -1, 0, 0, -1};
    ExpectDepths(MeshOf(PatchList(3), {{Usage::Position, Float3, corners}, {Usage::Normal, Float3, normals}}),
                 [&](float x, float y) {
                     const float right = (x + 1) / 2, down = (1 - y) / 2, corner = 1 - right - down;
                     const float first = -2 * kLean / 3, second = -4 * kLean / 3;
                     const float centre = 1.5f * (first + second) / 6;
                     const float z = 3 * corner * corner * (first * right + second * down) +
                                     6 * corner * right * down * centre;
                     return corner > 0.02f ? kDepth + kStretch * z : NAN;
                 });
}

} // namespace
} // namespace Vyr::Test

// Graphs of the surface builder drawn on the OpenGL device into float targets, each pixel compared with the
// graph's formula computed here in double precision from the pixel's place: the vector test shaders, a
// textured surface under a distant light, and the diffuse and Fresnel choices of the selectable graphs.

#include "fragments/library/SurfaceShader.h"
#include "support/PictureTest.h"
#include "support/Vectors.h"
#include "vyr/system/Sys.h"

#include <array>
#include <cmath>
#include <functional>

namespace Vyr::Test {
namespace {

using namespace SurfaceShaders;

// Narrows to float only here, at the very end, so that the expected values are computed in double
// precision throughout.
Color ColorOf(const V3& rgb, double alpha) {
    return Color(static_cast<float>(rgb[0]), static_cast<float>(rgb[1]), static_cast<float>(rgb[2]),
                 static_cast<float>(alpha));
}

/// The quad's normal, which faces the camera.
constexpr V3 kNormal = {0, 0, -1};
// Allows for the shader's single precision against the double precision of the formulas. It relies
// on float targets: the step of an 8-bit channel, about 0.004, is some twenty times larger.
constexpr float kTolerance = 2e-4f;

// Gives the tests the world position of each pixel and a way to draw a shader into float targets.
// With both, a test can state its expected picture as a function of the pixel.
class SurfacePictures : public PictureTest {
protected:
    /// The world position of a pixel's centre on the quad, which fills the picture at depth 0.5: the camera
    /// is the identity.
    V3 Position(int x, int y) const {
        // The half pixel leads to the centre, and y is turned round because rows count downwards
        // while the world's y points up. In a picture 4 pixels wide, x = 0 gives -0.75 and x = 3
        // gives 0.75.
        return {-1.0 + (2.0 * x + 1.0) / mWidth, 1.0 - (2.0 * y + 1.0) / mHeight, 0.5};
    }
    /// The unit vector from a pixel to the camera, at the origin.
    V3 View(int x, int y) const { return Normalize(Scale(Position(x, y), -1.0)); }

    /// Compiles the shader, lets `set` give its values, and draws `mesh`, or else the quad, into float
    /// targets, one for each colour output, which it reads back.
    std::vector<Image> Draw(Shader& shader, const std::function<void(EffectInstance*)>& set, int targets = 1,
                            SimpleMesh* mesh = nullptr) {
        // Compiling happens here, so choices that are fixed at compile time must be set on the
        // shader's copy before this call, and ordinary values inside `set`.
        const Compiled compiled = CompileFor(*mDevice, shader);
        EXPECT_TRUE(compiled.compiled) << compiled.errors << compiled.text;
        const AutoPtr<EffectInstance> instance = MakeInstance(compiled.text);
        // Returns as many blank pictures as targets were asked for, so that a caller can still
        // index the result after the failure has been recorded.
        if (!instance) {
            ADD_FAILURE() << compiled.text;
            return std::vector<Image>(targets, Image(mWidth, mHeight, [](int, int) { return kClear; }));
        }
        set(instance);
        // One vector keeps the targets alive until they have been read back; the other holds the
        // plain pointers which the rendering call takes.
        std::vector<AutoPtr<ATarget>> owned;
        std::vector<ATarget*> colors;
        for (int i = 0; i < targets; ++i) {
            owned.push_back(MakeTarget(EFORMAT_R32G32B32A32_FLOAT));
            colors.push_back(owned.back());
        }
        // The base class's Draw is named in full, because the Draw of this class hides it.
        // Wrapping the plain pointer gives both branches of the choice the same type.
        RenderInto(colors, mDepthTarget,
                   [&] { PictureTest::Draw(mesh ? AutoPtr<SimpleMesh>(mesh) : MakeQuad(), instance); });
        std::vector<Image> pictures;
        // The pictures come back in the order of the colour outputs, so index 1 is the second
        // output.
        for (ATarget* target : colors) {
            pictures.push_back(ReadBack(target));
        }
        return pictures;
    }

    /// The quad of `MakeQuad` as two front-facing triangles whose vertices all carry `tangent`.
    AutoPtr<SimpleMesh> QuadWithTangent(const V3& tangent) {
        // Clockwise from the upper left corner, as seen with y pointing up.
        const std::vector<std::pair<float, float>> corners = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
        // The two orders describe the same triangles with opposite winding, so that the quad faces
        // the camera under either convention. With the wrong one, the back would be turned to it.
        const std::vector<int> order = Sys::FrontIsCounterClockwise() ? std::vector<int>{0, 2, 1, 0, 3, 2}
                                                                      : std::vector<int>{0, 1, 2, 0, 2, 3};
        // The loop below fills the first and the third channel by index, so their places in this
        // list must stay. The normal is given once and not extended.
        std::vector<Channel> channels = {{EVertexFieldUsage::Position, EVertexFieldType::Float3, {}},
                                         {EVertexFieldUsage::Normal, EVertexFieldType::Float3, {0, 0, -1}},
                                         {EVertexFieldUsage::Tangent, EVertexFieldType::Float3, {}}};
        // Six corners, since the two triangles do not share vertices: position and tangent each
        // end with 18 floats.
        for (const int corner : order) {
            channels[0].values.insert(channels[0].values.end(),
                                      {corners[corner].first, corners[corner].second, 0.5f});
            for (const double t : tangent) {
                channels[2].values.push_back(static_cast<float>(t));
            }
        }
        return MeshOf(EPrimitiveType::TriangleList, channels);
    }

    // Fixes the size to that of the targets, so the comparisons only have to state a pixel's
    // colour.
    Image Picture(const std::function<Color(int x, int y)>& pixelAt) const {
        return Image(mWidth, mHeight, pixelAt);
    }
};

TEST_F(SurfacePictures, VectorShadersShowTheNormalTheTangentAndThePositionAsColours) {
    Shader normal("testNormal");
    // A vector is shown as (v + 1) / 2, which brings components from -1 to 1 into the range of a
    // colour. The normal (0, 0, -1) gives (0.5, 0.5, 0) on every pixel.
    EXPECT_THAT(Draw(normal, [](EffectInstance*) {})[0],
                SamePixels(Picture([](int, int) { return Color(0.5f, 0.5f, 0.0f, 1.0f); }), kTolerance));
    // The tangent is not of unit length: the graph shows it normalised.
    const V3 tangent = {0.4, -1.2, 0.3};
    Shader tangentShader("testTangent");
    // The mesh is a temporary, but it lives until the whole statement has ended, and thus through
    // the drawing.
    EXPECT_THAT(Draw(
                    tangentShader, [](EffectInstance*) {}, 1, QuadWithTangent(tangent))[0],
                SamePixels(Picture([&](int, int) {
                               // The tangent's length is 1.3, so the normalised x is 0.308 and red
                               // 0.654. Without normalising, red would be 0.7, far outside the
                               // tolerance.
                               return ColorOf(Scale(Add(Normalize(tangent), {1, 1, 1}), 0.5), 1.0);
                           }),
                           kTolerance));
    // Render target 0 takes the normal, render target 1 the position.
    Shader both("testMultiOut");
    // One draw fills both targets, so the two comparisons below also show that the outputs are not
    // exchanged.
    const std::vector<Image> pictures = Draw(
        both, [](EffectInstance*) {}, 2);
    EXPECT_THAT(pictures[0],
                SamePixels(Picture([](int, int) { return Color(0.5f, 0.5f, 0.0f, 1.0f); }), kTolerance));
    EXPECT_THAT(pictures[1], SamePixels(Picture([&](int x, int y) {
                                            const V3 p = Position(x, y);
                                            // The position varies from pixel to pixel in red and
                                            // green; blue is 0.75 everywhere, from the depth of
                                            // 0.5.
                                            return ColorOf(Scale(Add(p, {1, 1, 1}), 0.5), 1.0);
                                        }),
                                        kTolerance));
}

// The texture is the diffuse colour of the Blinn surface with its geometry and Fresnel terms, lit by the one
// distant light; the ambient light is switched off, the rest keeps the surface's values.
TEST_F(SurfacePictures, ATexturedSurfaceShadesEachTexelUnderItsLight) {
    // Red grows with x and green with y, in different steps, so each of the 16 texels is distinct
    // and a flipped or exchanged axis changes the picture. Alpha runs from 0.5 to 0.75 and shows
    // whether the texture's alpha reaches the output.
    const Image texels(4, 4, [](int x, int y) {
        return Color(0.25f * static_cast<float>(x + 1), 0.2f * static_cast<float>(y + 1), 0.5f,
                     0.25f * static_cast<float>(x + y) / 6.0f + 0.5f);
    });
    const AutoPtr<ASimpleTexture> texture = MakeTexture(texels, EFORMAT_R32G32B32A32_FLOAT);
    // These values feed the expected formula, and the vectors appear again as float literals in
    // the settings below. Both places have to be changed together.
    const V3 direction = {0.4, -0.6, 0.6};
    const V3 lightColor = {1.0, 0.8, 0.6};
    const V3 lightSpecular = {0.5, 0.7, 0.9};
    const V3 specularColor = {0.9, 0.8, 0.7};
    const double intensity = 1.5, ks = 0.75, power = 30, f0 = 0.3;

    Shader shader("blinnDGFTexDistantLight");
    const Image picture = Draw(shader, [&](EffectInstance* instance) {
        SetTexture(instance, "diffuse_map", texture);
        // Point sampling keeps neighbouring texels from blending, which lets the expected picture
        // read a single texel for each pixel.
        SetSampler(instance, "diffuse_samp", "PointClamp");
        // The expected picture goes straight from pixel to texel, so the texture coordinates must
        // arrive without scaling or shift.
        Set(instance, "diffuse_texTransform", mat4<float>());
        Set(instance, "ambientCoeff", 0.0f);
        Set(instance, "specularCoeff", static_cast<float>(ks));
        Set(instance, "specularColor", vec3<float>(0.9f, 0.8f, 0.7f));
        Set(instance, "specularPower", static_cast<float>(power));
        Set(instance, "f0", static_cast<float>(f0));
        Set(instance, "distantLight_intensity", static_cast<float>(intensity));
        Set(instance, "distantLight_direction", vec3<float>(0.4f, -0.6f, 0.6f));
        Set(instance, "distantLight_color", vec3<float>(1.0f, 0.8f, 0.6f));
        Set(instance, "distantLight_specularColor", vec3<float>(0.5f, 0.7f, 0.9f));
    })[0];

    // The light's direction tells where its rays travel, whereas the cosines need the vector
    // towards the light, hence the sign.
    const V3 l = Normalize(Scale(direction, -1.0));
    const Image expected = Picture([&](int x, int y) {
        // Integer division splits the picture into 4 by 4 blocks. In a picture 8 pixels wide, x =
        // 5 falls into column 5 * 4 / 8 = 2.
        const Color texel = texels.At(x * 4 / mWidth, y * 4 / mHeight);
        const V3 cd = {texel.x, texel.y, texel.z};
        const V3 v = View(x, y);
        const auto [h, nl, nv, nh, vh] = Cosines(kNormal, l, v);
        // With a power of 30 the lobe's factor is 34 / 50 = 0.68. The cosine nl is already part of
        // this term, so the specular sum below must not multiply by it again.
        const double d = Sat((power + 4) * std::pow(nh, power) / 50 * nl);
        // The small constant guards the division when vh is 0, and the clamp keeps the geometry
        // term from brightening the result.
        const double g = Sat(2 * nh / (vh + 1e-7) * std::min(nl, nv));
        // Schlick's curve over vh: 0.3 when looking along the half vector, rising towards 1 at
        // grazing angles.
        const double f = f0 + (1 - f0) * std::pow(1 - vh, 5);
        V3 rgb{};
        for (int i = 0; i < 3; ++i) {
            // The Lambert cosine enters here, with the light's colour; the specular part uses the
            // light's separate specular colour instead.
            const double diffuse = nl * lightColor[i] * intensity;
            const double specular = lightSpecular[i] * intensity * d * g * f;
            rgb[i] = diffuse * cd[i] + ks * specular * specularColor[i];
        }
        // Alpha is the texel's own and is not lit.
        return ColorOf(rgb, texel.w);
    });
    EXPECT_THAT(picture, SamePixels(expected, kTolerance));
}

/// A Lambert or Oren-Nayar term, chosen when the shader is compiled, under given cosines and light.
TEST_F(SurfacePictures, TheDiffuseChoiceComputesOnlyTheChosenTerm) {
    const V3 l = Normalize({-0.3, 0.5, -0.8});
    const V3 diffuseI = {0.9, 0.6, 0.3};
    // The cosines are inputs of this graph and are deliberately not those of l: the real one would
    // be about 0.81. The formula below must therefore use these numbers and not compute them from
    // the vectors.
    const double nl = 0.7, nv = 0.8, roughness = 0.6;
    for (const int choice : {0, 1}) {
        SCOPED_TRACE(choice);
        Shader shader("lambertNayarSelect");
        // The choice is part of the compiled text, so it has to be made before Draw compiles the
        // shader, and each choice gets a shader of its own.
        shader.Copy().Input(N("selectDiffuse"))->AsInt(choice);
        const Image picture = Draw(shader, [&](EffectInstance* instance) {
            Set(instance, "NL_NV_NH_VH", vec4<float>(0.7f, 0.8f, 0.9f, 0.95f));
            Set(instance, "diffuseI", vec3<float>(0.9f, 0.6f, 0.3f));
            // The Lambert term needs neither the light vector nor the roughness, so they are set
            // only for the other choice.
            if (choice == 1) {
                Set(instance, "Lw",
                    vec3<float>(static_cast<float>(l[0]), static_cast<float>(l[1]),
                                static_cast<float>(l[2])));
                Set(instance, "diffuseRoughness", static_cast<float>(roughness));
            }
        })[0];
        const Image expected = Picture([&](int x, int y) {
            double scale = nl;
            if (choice == 1) {
                const double r2 = roughness * roughness;
                // The two Oren-Nayar coefficients. For a roughness of 0.6, r2 is 0.36, which gives
                // a = 0.739 and b = 0.36.
                const double a = 1 - 0.5 * r2 / (r2 + 0.33), b = 0.45 * r2 / (r2 + 0.09);
                const V3 v = View(x, y);
                // The sine of the larger angle times the tangent of the smaller one, written with
                // cosines alone. For 0.7 and 0.8 this is 0.428 / 0.8 = 0.536; the small constant
                // guards the division.
                const double s = std::sqrt((1 - nl * nl) * (1 - nv * nv)) / (1e-7 + std::max(nl, nv));
                // The cosine of the angle between light and view after their parts along the
                // normal are taken off. It is clamped, so a view from the light's far side adds
                // nothing.
                const double c =
                    Sat(Dot(Normalize(Sub(v, Scale(kNormal, nv))), Normalize(Sub(l, Scale(kNormal, nl)))));
                scale = nl * (a + b * c * s);
            }
            return ColorOf(Scale(diffuseI, scale), 1.0);
        });
        EXPECT_THAT(picture, SamePixels(expected, kTolerance));
    }
}

// One input switches both Fresnel outputs: Schlick's from the index of refraction, or the custom curve.
TEST_F(SurfacePictures, TheFresnelChoiceSwitchesBothOutputs) {
    // Indexed by the output: the first output is expected to follow nl, the second nv. The values
    // repeat the first two components of the vector set below.
    const double cosines[] = {0.35, 0.6};
    const double ior = 1.8, f0 = 0.1, f1 = 0.9, power = 3.0;
    for (const int choice : {0, 1}) {
        for (const int output : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "choice " << choice << ", output " << output);
            // The second argument picks which of the fragment's outputs the shader shows.
            Shader shader("fresnelSelect", output);
            shader.Copy().Input(N("selectFresnel"))->AsInt(choice);
            const Image picture = Draw(shader, [&](EffectInstance* instance) {
                Set(instance, "NL_NV_NH_VH", vec4<float>(0.35f, 0.6f, 0.9f, 0.95f));
                if (choice == 0) {
                    Set(instance, "ior", static_cast<float>(ior));
                } else {
                    Set(instance, "f0", static_cast<float>(f0));
                    Set(instance, "f1", static_cast<float>(f1));
                    Set(instance, "fresnelPower", static_cast<float>(power));
                }
            })[0];
            const double c = 1 - cosines[output];
            // The reflectance at normal incidence from the index of refraction: for 1.8 it is (0.8
            // / 2.8) squared, about 0.082.
            const double schlick0 = std::pow((ior - 1) / (ior + 1), 2);
            // For the custom curve at output 0, c is 0.65 and the value 0.1 + 0.8 * 0.65^3, about
            // 0.32. Schlick's curve has the fixed exponent 5 and ends at 1 instead of f1.
            const double value = choice == 0 ? schlick0 + (1 - schlick0) * std::pow(c, 5)
                                             : f0 + (f1 - f0) * std::pow(c, power);
            EXPECT_THAT(picture, SamePixels(Picture([&](int, int) {
                                                return ColorOf({value, value, value}, 1.0);
                                            }),
                                            kTolerance));
        }
    }
}

// The selectable material with the Lambert term and the isotropic lobe; the one built from the three
// selectable graphs, with the custom Fresnel chosen, shades alike, and alike again with the Oren-Nayar term.
TEST_F(SurfacePictures, BothSelectableMaterialsShadeTheirChosenTerms) {
    const V3 direction = {0.3, -0.5, 0.7};
    const V3 diffuseColor = {0.6, 0.4, 0.2};
    const V3 specularColor = {0.9, 0.8, 0.7};
    const double ks = 0.8, power = 20, f0 = 0.2, f1 = 0.9, fresnelPower = 4, opacity = 0.5;
    const V3 l = Normalize(Scale(direction, -1.0));
    // One expected picture serves both materials. The light is white with intensity 1, so its
    // colour does not appear in the formula.
    const Image expected = Picture([&](int x, int y) {
        const V3 v = View(x, y);
        const auto [h, nl, nv, nh, vh] = Cosines(kNormal, l, v);
        // For a power of 20 the factor is 21 / 10 = 2.1. This term is not clamped, unlike the lobe
        // of the textured surface, and contains nl already.
        const double d = nl * (power + 1) / 10 * std::pow(nh, power);
        const double g = Sat(1 / (vh * std::max(nv, nl) + 1e-7));
        // This material takes its Fresnel term over nl, while the textured surface uses vh and the
        // layered one nv. The formulas look alike but cannot be merged into one helper without
        // passing the cosine.
        const double f = f0 + (f1 - f0) * std::pow(1 - nl, fresnelPower);
        return ColorOf(Add(Scale(diffuseColor, nl), Scale(specularColor, ks * d * g * f)), opacity);
    });
    for (const char* name : {"ashikhminNayarMaterial", "ashikhminNayarMaterial2"}) {
        SCOPED_TRACE(name);
        Shader shader(name);
        shader.Copy().Input(N("selectDiffuse"))->AsInt(0);
        shader.Copy().Input(N("selectSpecular"))->AsInt(0);
        // Only the material built from selectable graphs has this input, so the lookup gives null
        // for the other one, whose Fresnel term is the custom curve without a choice.
        if (InParameter* fresnel = shader.Copy().Input(N("selectFresnel"))) {
            fresnel->AsInt(1);
        }
        const Image picture = Draw(shader, [&](EffectInstance* instance) {
            Set(instance, "distantLight_direction", vec3<float>(0.3f, -0.5f, 0.7f));
            Set(instance, "distantLight_color", vec3<float>(1.0f, 1.0f, 1.0f));
            Set(instance, "distantLight_specularColor", vec3<float>(1.0f, 1.0f, 1.0f));
            Set(instance, "distantLight_intensity", 1.0f);
            Set(instance, "ambientCoeff", 0.0f);
            Set(instance, "diffuseCoeff", 1.0f);
            Set(instance, "specularCoeff", static_cast<float>(ks));
            Set(instance, "specularColor", vec3<float>(0.9f, 0.8f, 0.7f));
            Set(instance, "diffuseColor", vec4<float>(0.6f, 0.4f, 0.2f, 1.0f));
            Set(instance, "opacity", static_cast<float>(opacity));
            Set(instance, "specularPower", static_cast<float>(power));
            Set(instance, "f0", static_cast<float>(f0));
            Set(instance, "f1", static_cast<float>(f1));
            Set(instance, "fresnelPower", static_cast<float>(fresnelPower));
        })[0];
        EXPECT_THAT(picture, SamePixels(expected, kTolerance));
    }
    // Collects one picture for each material in the order of the loop, to be compared with each
    // other and not with a formula.
    std::vector<Image> rough;
    for (const char* name : {"ashikhminNayarMaterial", "ashikhminNayarMaterial2"}) {
        Shader shader(name);
        shader.Copy().Input(N("selectDiffuse"))->AsInt(1);
        if (InParameter* fresnel = shader.Copy().Input(N("selectFresnel"))) {
            fresnel->AsInt(1);
        }
        // Whatever is not set here keeps its default, so this comparison also needs the two
        // materials to agree in their defaults.
        rough.push_back(Draw(shader, [](EffectInstance* instance) {
            Set(instance, "distantLight_direction", vec3<float>(0.3f, -0.5f, 0.7f));
            Set(instance, "diffuseRoughness", 0.7f);
        })[0]);
    }
    // Much tighter than the usual tolerance, because both pictures come from the same device and
    // no double precision formula is involved.
    EXPECT_THAT(rough[1], SamePixels(rough[0], 1e-6f));
    EXPECT_THAT(rough[0], testing::Not(SamePixels(expected, kTolerance))) << "the Oren-Nayar term is another";
}

/// The refraction of `incident` at the normal for the ratio of indices `eta`, as the shading languages give
/// it.
V3 Refract(const V3& incident, const V3& normal, double eta) {
    // `incident` points towards the surface and `eta` is the index outside divided by the one
    // inside. A negative k means total reflection and gives the zero vector. With 1 / 1.4, as used
    // below, k is at least 0.49, so that case does not arise here.
    const double d = Dot(normal, incident);
    const double k = 1 - eta * eta * (1 - d * d);
    return k < 0 ? V3{} : Sub(Scale(incident, eta), Scale(normal, eta * d + std::sqrt(k)));
}

// A clear Ashikhmin-Shirley coat over a Lambert base: the coat's light counts whole, the base's is lit and
// seen along the directions bent into the coat and weighted by what the coat lets through.
TEST_F(SurfacePictures, TheLayeredSurfaceWeighsTheBaseByWhatTheCoatLetsThrough) {
    const V3 direction = {0.3, -0.5, 0.7};
    const V3 lightColor = {1.0, 0.9, 0.8};
    const V3 diffuseColor = {0.6, 0.5, 0.4};
    const V3 absorption = {0.2, 0.4, 0.6};
    const double power = 30, f0 = 0.1, f1 = 0.8, fresnelPower = 4, ior = 1.4, thickness = 0.5;
    const V3 l = Normalize(Scale(direction, -1.0));
    const Image expected = Picture([&](int x, int y) {
        const V3 v = View(x, y);
        const auto [h, nl, nv, nh, vh] = Cosines(kNormal, l, v);
        const double d = nl * (power + 1) / 10 * std::pow(nh, power);
        const double g = Sat(1 / (vh * std::max(nv, nl) + 1e-7));
        // Over nv, not nl: the coat's Fresnel term follows the view.
        const double f = f0 + (f1 - f0) * std::pow(1 - nv, fresnelPower);
        const V3 specular = Scale(lightColor, d * g * f);
        // Refract expects a ray that runs into the surface, while l points away from it. So the
        // vector is turned before the call and the result turned back, to point out of the base
        // again.
        const V3 inL = Scale(Refract(Scale(l, -1.0), kNormal, 1 / ior), -1.0);
        const V3 inV = Scale(Refract(Scale(v, -1.0), kNormal, 1 / ior), -1.0);
        const double r = (ior - 1) / (ior + 1), r0 = r * r;
        // What the coat's surface lets pass is 1 minus Schlick's reflectance. For an index of 1.4,
        // r0 is about 0.028, so about 0.972 passes at normal incidence.
        const auto transmitted = [&](const V3& w) {
            return Sat(1 - (r0 + (1 - r0) * std::pow(1 - Dot(kNormal, w), 5)));
        };
        // The way down and up again through the coat, in units of its thickness. Straight along
        // the normal it is 2, and slanted rays travel further.
        const double path = 1 / Dot(kNormal, inL) + 1 / Dot(kNormal, inV);
        V3 rgb{};
        for (int i = 0; i < 3; ++i) {
            // Absorption along the path, times the passage into the coat and out of it, the latter
            // two taken with the directions outside. On a path of 2, red keeps exp(-0.5 * 0.2 *
            // 2), about 0.82.
            const double through =
                std::exp(-thickness * absorption[i] * path) * transmitted(l) * transmitted(v);
            // The base is lit by the bent ray, so its cosine comes from inL and not from nl.
            const double diffuse = through * Sat(Dot(kNormal, inL)) * lightColor[i];
            // The coat's highlight is added after the weighting, since its light does not pass
            // through the coat.
            rgb[i] = diffuse * diffuseColor[i] + specular[i];
        }
        return ColorOf(rgb, 1.0);
    });
    Shader shader("ashikhminIso2Layer");
    const Image picture = Draw(shader, [&](EffectInstance* instance) {
        Set(instance, "distantLight_direction", vec3<float>(0.3f, -0.5f, 0.7f));
        Set(instance, "distantLight_color", vec3<float>(1.0f, 0.9f, 0.8f));
        // The same colour as the diffuse one above, because the expected picture uses a single
        // light colour for coat and base.
        Set(instance, "distantLight_specularColor", vec3<float>(1.0f, 0.9f, 0.8f));
        Set(instance, "distantLight_intensity", 1.0f);
        // Ambient light is off, and the coefficients and specular colour below are 1, so none of
        // them appears in the expected formula. Another value here would need a factor there.
        Set(instance, "ambientCoeff", 0.0f);
        Set(instance, "diffuseCoeff", 1.0f);
        Set(instance, "specularCoeff", 1.0f);
        Set(instance, "specularColor", vec3<float>(1.0f, 1.0f, 1.0f));
        Set(instance, "diffuseColor", vec4<float>(0.6f, 0.5f, 0.4f, 1.0f));
        Set(instance, "specularPower", static_cast<float>(power));
        Set(instance, "f0", static_cast<float>(f0));
        Set(instance, "f1", static_cast<float>(f1));
        Set(instance, "fresnelPower", static_cast<float>(fresnelPower));
        Set(instance, "ior", static_cast<float>(ior));
        Set(instance, "thickness", static_cast<float>(thickness));
        Set(instance, "coeffOfAbsorbtion", vec3<float>(0.2f, 0.4f, 0.6f));
    })[0];
    EXPECT_THAT(picture, SamePixels(expected, kTolerance));
}

} // namespace
} // namespace Vyr::Test

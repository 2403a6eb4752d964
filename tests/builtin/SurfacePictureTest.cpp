// The depth-map, Gooch, zebra and gradient effects on OpenGL, against their formulas.

#include "shaders/SilhouetteTexts.h"
#include "support/PictureTest.h"
#include "support/StockEffects.h"
#include "vyr/effects/builtin/DepthMapEffect.h"
#include "vyr/effects/builtin/GoochEffect.h"
#include "vyr/effects/builtin/GradientEffect.h"
#include "vyr/effects/builtin/ZebraEffect.h"
#include "vyr/objects/math/Plane.h"

#include <numbers>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Vector = vec3<float>;

// Draws a slanted plane on OpenGL with the depth-map, Gooch, zebra and gradient effects and
// compares the pixels with the same formulas computed on the CPU. `PointAt` finds the point of the
// plane behind a pixel, and `ImageOf` applies a colour function to these points to build the
// expected image. `Picture` carries the plane back into model space and draws it through the real
// matrices. Both sides share `mNormalAt`, `UVAt` and `mVertexColor`, so a test that changes one
// changes the drawing too. The last test runs the silhouette's edge rule in a small shader of its
// own.
constexpr int kSize = 32;
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kNear = 1, kFar = 9;

// The normal has to have unit length. (0, 0, 1) against (0, 0, -1) comes back as (0, 0, -1).
Vector Reflect(const Vector& incident, const Vector& normal) {
    return incident - normal * (2 * Dot(incident, normal));
}

/// A slanted plane that fills a perspective view, drawn into a float target through a world and a view matrix
/// that both turn and move it. The tests describe it in a view space whose z points away from the viewer.
class SurfacePicture : public PictureTest {
protected:
    SurfacePicture() {
        // A float target keeps values above 1, such as a depth clamped to 1 with a bias added,
        // which an 8-bit one would cut off.
        mColorTarget = MakeTarget(EFORMAT_R32G32B32A32_FLOAT);
        UseZSense(1);
    }

    /// -1 is a right-handed camera.
    void UseZSense(float sense) {
        // Projection and view change together: mirroring z in the view makes up for the other
        // projection, so that both cameras see the same picture.
        mProjection =
            ADevMatrix::ComputePerspectiveProjection({-1, 1, -1, 1, kNear, kFar}, sense > 0).ToMat4();
        mView = Multiply(Scale({1, 1, sense}), mLeftHandedView);
    }

    /// The point of the plane that a pixel shows.
    static Vector PointAt(int x, int y) {
        // The ray through the pixel's centre, with z = 1. The plane is z = 3 + x / 4, so the ray
        // meets it at t = 3 / (1 - ray.x / 4). For column 0, ray.x is -0.969 and t is 2.42; for
        // column 31 it is 3.96, so these are the least and greatest depths in the picture.
        const Vector ray((2.0f * x + 1) / kSize - 1, 1 - (2.0f * y + 1) / kSize, 1);
        return ray * (3 / (1 - ray.x / 4));
    }

    static Image ImageOf(const std::function<Color(const Vector&)>& colorAt) {
        return Image(kSize, kSize, [&](int x, int y) { return colorAt(PointAt(x, y)); });
    }

    /// `mNormalAt` has to be affine, as these are.
    static vec2<float> UVAt(const Vector& point) { return {0.2f * point.x + 0.4f, 0.15f * point.y + 0.5f}; }

    Image Picture(EffectInstance* instance) {
        // Transposing the inverse transpose leaves the inverse of view times world, which takes
        // the view-space plane to model space. It uses the left-handed view for either camera, so
        // the geometry stays the same when the sense changes.
        const mat4<float> toModel = Transpose(InverseTranspose(Multiply(mLeftHandedView, mWorld)));
        std::vector<float> vertices;
        // The visible part of the plane runs from about -2.3 to 3.8 in x and stays within 3.9 in
        // y, so these corners cover the whole picture.
        for (const auto& [x, y] : {std::pair{-3.0f, 5.0f}, {5, 5}, {-3, -5}, {5, -5}}) {
            const Vector point(x, y, 3 + x / 4);
            // A w of 1 moves the point along, and a w of 0 only turns the normal. One matrix
            // serves for both because world and view turn and move but do not scale.
            const vec4<float> p = toModel * vec4<float>(point, 1),
                              n = toModel * vec4<float>(mNormalAt(point), 0);
            const Color& c = mVertexColor;
            // Twelve floats for each vertex, in the order of the format flags below.
            vertices.insert(vertices.end(),
                            {p.x, p.y, p.z, n.x, n.y, n.z, c.x, c.y, c.z, c.w, UVAt(point).x, UVAt(point).y});
        }
        using enum EVertexFormat;
        const auto mesh =
            MakeMesh(EPrimitiveType::TriangleStrip, Position | Normal | FloatColor | TexCoord0, vertices);
        return Render([&] { Draw(mesh, instance, mWorld); });
    }

    const mat4<float> mWorld = Multiply(Translation({0.5f, -1, 2, 0}), RotationX(0.7f));
    const mat4<float> mLeftHandedView = Multiply(Translation({1, 0, 1.5f, 0}), RotationY(-0.4f));
    // Evaluated at the four corners only and interpolated in between, which gives back the
    // function's value at a pixel only if it is affine. The length is free, as the expected values
    // normalise it where needed.
    std::function<Vector(const Vector&)> mNormalAt = [](const Vector&) { return Vector(0, 0, -1); };
    Color mVertexColor{0.9f, 0.3f, 0.6f, 0.25f};
};

Color Grey(float value) {
    return {value, value, value, 1};
}

TEST_F(SurfacePicture, ADepthMapHoldsEachKindOfDepthWithEitherHandedness) {
    const auto map = NewStockInstance<DepthMapEffectInstance>(mDevice, L"Stock_DepthMap");
    for (const float sense : {1.0f, -1.0f}) {
        SCOPED_TRACE(sense);
        UseZSense(sense);
        // The values depend on the sense, so that one left over from the first camera would show
        // with the second.
        const float bias = 0.02f + 0.01f * sense, from = 2.6f + 0.1f * sense, to = 4.5f;
        map->ConstantBias(bias);
        map->Range({from, to});
        // The bias is added after the clamp. With sense 1 the range is 2.7 to 4.5, so a depth of
        // 3.6 gives 0.5 + 0.03, and the nearest pixels, at 2.42, give the bias alone.
        const auto inRange = [&](float depth) {
            return Grey(Clamp((depth - from) / (to - from), 0, 1) + bias);
        };

        map->Type(DepthMapEffect::Type::Projected);
        EXPECT_THAT(Picture(map),
                    SamePixels(ImageOf([&](const Vector& p) {
                                   // Runs from 0 at the near plane to 1 at the far plane; at z = 3
                                   // it is 9/8 * (1 - 1/3) = 0.75.
                                   return Grey(kFar / (kFar - kNear) * (1 - kNear / p.z) + bias);
                               }),
                               1e-3f));
        map->Type(DepthMapEffect::Type::Linear);
        EXPECT_THAT(Picture(map), SamePixels(ImageOf([&](const Vector& p) { return inRange(p.z); }), 1e-3f));
        // Measures from the eye to the point, so it exceeds the linear depth away from the middle
        // of the picture.
        map->Type(DepthMapEffect::Type::Radial);
        EXPECT_THAT(Picture(map),
                    SamePixels(ImageOf([&](const Vector& p) { return inRange(Length(p)); }), 1e-3f));
    }
}

TEST_F(SurfacePicture, TheSlopeBiasIsTwiceThePixelsChangeInDepth) {
    const auto map = NewStockInstance<DepthMapEffectInstance>(mDevice, L"Stock_DepthMap");
    const Image plain = Picture(map);
    // Projected depth changes evenly across the picture, and only along x.
    const float step = plain.At(11, 5).x - plain.At(10, 5).x;
    map->SlopeBiasFlag(true);
    // From one pixel to the next 1/z changes by 1/192, so the depth changes by 9/8 / 192 = 0.0059,
    // and each pixel should gain about 0.0117. The tolerance is a tenth of a step, enough to tell
    // a factor of 2 from 1 or 3.
    EXPECT_THAT(
        Picture(map),
        SamePixels(Image(kSize, kSize, [&](int x, int y) { return Grey(plain.At(x, y).x + 2 * step); }),
                   step / 10));
}

TEST_F(SurfacePicture, ClipPlanesCutAllButTheZebra) {
    const AutoPtr<XPlaneSet<float>> planes = new XPlaneSet<float>;
    planes->Add({0, 1, 0, 0}); // The view keeps y as it is.
    for (const std::wstring_view name :
         {L"Stock_DepthMap", L"Stock_Gooch", L"Stock_Gradient", L"Stock_Zebra"}) {
        const auto instance = NewStockInstance<EffectInstance>(mDevice, name.data());
        // The planes of the previous pass are still set, and the reference picture has to be free
        // of them.
        mContext->ClippingPlanes(nullptr);
        Image expected = Picture(instance);
        // The plane must cover the target, or a pixel that was not drawn would pass for one that
        // was clipped.
        ASSERT_EQ(expected.Count(kClear), 0);
        if (name != L"Stock_Zebra") {
            // y = 0 lies between rows 15 and 16, so no pixel centre falls on the clipping plane.
            expected.Fill(0, kSize / 2, kSize, kSize, kClear);
        }
        mContext->ClippingPlanes(planes);
        EXPECT_THAT(Picture(instance), SamePixels(expected)) << ToUtf8(name);
    }
}

class GoochPicture : public SurfacePicture {
protected:
    /// The lighting equation for a left-handed view, with the instance's other values.
    Color Shaded(const Vector& normal, const Vector& warm, const Vector& cool, const Color& base) const {
        const Vector light = Normalize(mGooch->LightDirection()), one(1);
        // The direction points away from the light, so a normal facing it has a dot product of -1
        // and a warmth of 1; one turned away has 0, and one at a right angle 0.5.
        const float warmth = (1 - Dot(light, normal)) / 2;
        // Each tone is cut to 1 before they are mixed, and the sum with the highlight is cut again
        // below.
        const Vector tone = Lerp(Min(cool + base.xyz() * mGooch->DiffuseCool(), one),
                                 Min(warm + base.xyz() * mGooch->DiffuseWarm(), one), warmth);
        // The half turned from the light gets no highlight. In this view space z points away from
        // the viewer, so the negated z tells how far the reflection points towards them.
        const float highlight =
            warmth > 0.5f ? std::pow(Max(-Reflect(light, normal).z, 0.0f), mGooch->Shininess()) : 0;
        return {Min(tone + mGooch->HighlightColor() * highlight, one), base.w};
    }

    Color Shaded(const Vector& normal, const Color& base) const {
        return Shaded(normal, mGooch->WarmColor(), mGooch->CoolColor(), base);
    }

    Image PictureWithNormal(const Vector& normal) {
        // Three times the unit length, so the effect has to normalise what it gets. The normal
        // stays set for later pictures.
        mNormalAt = [=](const Vector&) { return normal * 3.0f; };
        return Picture(mGooch);
    }

    const AutoPtr<GoochEffectInstance> mGooch =
        NewStockInstance<GoochEffectInstance>(mDevice, L"Stock_Gooch");
    const Vector mTilted = Normalize(Vector(0.3f, 0.2f, -1));
};

TEST_F(GoochPicture, FollowsTheEquationAsEachValueChanges) {
    // Without a light the result is halfway between the tones: a warm 0.9, 0.9, 0.4 and a cool
    // 0.2, 0.2, 0.6 give 0.55, 0.55, 0.5.
    EXPECT_THAT(PictureWithNormal(mTilted), AllPixels({0.55f, 0.55f, 0.5f, 1}, 1e-4f)) << "without a light";

    // The changes add up. The light comes first because the equation needs its direction, and the
    // index in a failure message tells which change was the last.
    const std::function<void()> changes[] = {[&] {
                                                 mGooch->LightDirection({-2, -1, 4});
                                             },
                                             [&] {
                                                 mGooch->HighlightColor({0.1f, 0.2f, 0.3f});
                                             },
                                             [&] {
                                                 mGooch->WarmColor({0.7f, 0.3f, 0});
                                             },
                                             [&] {
                                                 mGooch->CoolColor({0, 0.3f, 0.9f});
                                             },
                                             [&] {
                                                 mGooch->BaseColor({0.8f, 0.2f, 0.5f});
                                             },
                                             [&] { mGooch->DiffuseWarm(0.3f); },
                                             [&] { mGooch->DiffuseCool(0.6f); },
                                             [&] { mGooch->Shininess(2); },
                                             [&] { mGooch->Opacity(0.4f); }};
    for (const auto& change : changes) {
        // Reaches an instance that has already been drawn, so a value that is not handed over
        // again shows up as a stale picture.
        change();
        // The last is turned from the light, and would reflect it towards the viewer from behind.
        for (const Vector& normal : {mTilted, Normalize(Vector(-1, 0, -0.8f)), -mTilted}) {
            EXPECT_THAT(PictureWithNormal(normal),
                        AllPixels(Shaded(normal, {mGooch->BaseColor(), mGooch->Opacity()}), 1e-4f))
                << &change - changes;
        }
    }

    const Image leftHanded = PictureWithNormal(mTilted);
    UseZSense(-1);
    // The light is given in view space, so its z changes sign with the camera's and the picture
    // has to stay the same.
    mGooch->LightDirection({-2, -1, -4});
    EXPECT_THAT(PictureWithNormal(mTilted), SamePixels(leftHanded, 1e-4f));
}

TEST_F(GoochPicture, OnlyNormalsWellBehindTheOutlineAreFlipped) {
    mGooch->LightDirection({1, 0, 1});
    // Draws once before the flag is set, so that the flag has to take effect on an instance in
    // use.
    PictureWithNormal(mTilted);
    mContext->FlipBackFacingNormals(true);
    // The normals point away from the viewer by z = 0.0995 and 0.196. The first must be shaded as
    // it is and the second reversed, so the limit lies between them.
    const Vector grazing = Normalize(Vector(1, 0, 0.1f)), behind = Normalize(Vector(1, 0, 0.2f));
    EXPECT_THAT(PictureWithNormal(grazing), AllPixels(Shaded(grazing, kBlack), 1e-4f));
    EXPECT_THAT(PictureWithNormal(behind), AllPixels(Shaded(-behind, kBlack), 1e-4f));
}

TEST_F(GoochPicture, TheBaseColourComesFromAnySourceAndCanChooseTheTones) {
    mGooch->LightDirection({1, -1, 0.5f});
    mGooch->Opacity(0.8f);
    mContext->ExtraColorAndAlpha({0.1f, 0.7f, 0.4f, 0.5f});
    mGooch->VertexColorSource(GoochEffect::ColorSource::ExtraColor);
    // The alpha is the opacity of 0.8 times the extra alpha of 0.5.
    EXPECT_THAT(PictureWithNormal(mTilted), AllPixels(Shaded(mTilted, {0.1f, 0.7f, 0.4f, 0.4f}), 1e-4f));
    mGooch->VertexColorSource(GoochEffect::ColorSource::VertexColors);
    // The colour now comes from the vertices, but their alpha of 0.25 stays out until the flag
    // below is set.
    EXPECT_THAT(PictureWithNormal(mTilted), AllPixels(Shaded(mTilted, {mVertexColor.xyz(), 0.4f}), 1e-4f));

    mGooch->VertexColorAlphaFlag(true);
    // Warm and cool tones are now looked up by the base colour instead of being taken from the
    // instance.
    mGooch->WarmCoolColorSourceLiteral(false);
    // clang-format off
    const Vector warmTones[] = {{.55f, .55f, .55f}, {.35f, .4f, .1f}, {.45f, .45f, .2f}, {.5f, .5f, 0},
                                {.45f, .45f, .25f}, {.35f, .3f, .1f}, {.5f, .5f, .2f},   {.6f, .6f, .2f}};
    const Vector coolTones[] = {{.2f, .2f, .3f}, {.1f, .5f, .15f}, {.1f, .1f, .7f},  {.1f, .1f, .75f},
                                {0, 0, .7f},     {.1f, .15f, .7f}, {.1f, .1f, .75f}, {0, 0, .6f}};
    // clang-format on
    Vector warm(0), cool(0);
    // Blends the tones of the eight corners of the colour cube by how near the base colour is to
    // each. The weights add up to 1; for the vertex colour 0.9, 0.3, 0.6 the greatest is that of
    // corner 5, red and blue, with 0.9 * 0.7 * 0.6 = 0.378.
    for (int corner = 0; corner < 8; ++corner) {
        // Bit 4 stands for red, 2 for green and 1 for blue; a bit that is not set takes the rest
        // of the channel up to 1.
        const auto share = [&](int bit, float channel) { return corner & bit ? channel : 1 - channel; };
        const float weight = share(4, mVertexColor.x) * share(2, mVertexColor.y) * share(1, mVertexColor.z);
        warm += warmTones[corner] * weight;
        cool += coolTones[corner] * weight;
    }
    // 0.125 is the vertex alpha of 0.25 times the extra alpha of 0.5; the opacity no longer takes
    // part.
    EXPECT_THAT(PictureWithNormal(mTilted),
                AllPixels(Shaded(mTilted, warm, cool, {mVertexColor.xyz(), 0.125f}), 1e-4f));
}

float SmoothStep(float from, float to, float x) {
    // Flat at 0 below `from` and at 1 above `to`, so the ends have to differ. Midway t is 0.5 and
    // so is the result.
    const float t = Clamp((x - from) / (to - from), 0, 1);
    return t * t * (3 - 2 * t);
}

float StripeCoordinate(int type, const Vector& n, const Vector& r, float direction) {
    // A direction of 0 measures along y and 1 along x, with a blend in between. Cases 0 to 5 are
    // centred on 0.5 and stay between 0 and 1, so the density is the number of stripes over the
    // whole range.
    const float acrossN = Lerp(n.y, n.x, direction), acrossR = Lerp(r.y, r.x, direction);
    switch (type) {
        case 0: return 0.5f + acrossR / (2 * std::hypot(r.x, r.y, r.z + 1));
        case 1: return 0.5f + std::asin(r.z) / kPi;
        case 2: return 0.5f + std::atan2(r.z, acrossR) / (2 * kPi);
        case 3: return 0.5f + std::atan2(n.z, acrossN) / (2 * kPi);
        case 4: return 0.5f + std::asin(acrossN) / kPi;
        case 5: return 0.5f + std::asin(acrossR) / kPi;
        // Type 6 has the same coordinate everywhere. Its phase is 0, which leaves the whole
        // picture in the first colour.
        default: return 0;
    }
}

TEST_F(SurfacePicture, ZebraStripesHaveThePhaseOfTheirMapping) {
    const auto zebra = NewStockInstance<ZebraEffectInstance>(mDevice, L"Stock_Zebra");
    mNormalAt = [](const Vector& p) { return Vector(0.2f * p.x - 0.3f, 0.15f * p.y, -1); };
    for (int type = 0; type <= 6; ++type) {
        zebra->ZebraEffectType(static_cast<ZebraEffect::_ZebraEffectType>(type));
        Picture(zebra); // So that the values below reach a variant that is already in use.
        // A density that is not whole, so that a mapping off by a whole turn shows.
        const float direction = 0.1f * type + 0.2f, density = 5.5f + type;
        const Vector color0(0.1f * type, 0, 1), color1(1, 1, 0.1f * type);
        zebra->StripeDir(direction);
        zebra->StripeDensity(density);
        zebra->StripeColor0(color0);
        zebra->StripeColor1(color1);
        const Image expected = ImageOf([&](const Vector& p) {
            const Vector n = Normalize(mNormalAt(p));
            const float turns = density * StripeCoordinate(type, n, Normalize(Reflect(-p, n)), direction);
            // Taking off the floor keeps the phase from 0 up to 1, for negative turns too.
            const float phase = turns - std::floor(turns);
            // The second colour comes in between phases 0 and 0.1, holds until 0.5 and is gone at
            // 0.6. At a phase of 0.05 the two are mixed evenly.
            return Color(Lerp(color0, color1, SmoothStep(0, 0.1f, phase) - SmoothStep(0.5f, 0.6f, phase)), 1);
        });
        // The driver's asin is good to about 1e-3, which the flank of a stripe magnifies.
        EXPECT_THAT(Picture(zebra), SamePixels(expected, 0.04f)) << type;
    }
}

TEST_F(SurfacePicture, EachGradientHasItsFalloff) {
    // 1 at the centre, falling to 0 at a radius of 0.5. The limit on the radius keeps the cosine
    // from going negative further out.
    const auto dome = [](float x, float y) { return std::cos(Min(std::hypot(x, y), 0.5f) * kPi); };
    // The position in this list is the number cast to `GradientType` below, so the order matters.
    // The fourth entry halves its coordinates, which puts its centre at u = 0.5, v = 0 and its rim
    // at a distance of 1.
    const std::function<float(float, float)> shares[] = {
        [](float u, float) { return u; },
        [](float u, float) { return std::sin(u * kPi); },
        [&](float u, float v) { return dome(u - 0.5f, v - 0.5f); },
        [&](float u, float v) { return dome(u / 2 - 0.25f, v / 2); },
        [&](float u, float v) { return dome(u * 0.33f - 0.17f, v / 2); },
        [](float u, float) { return u; }};

    const auto gradient = NewStockInstance<GradientEffectInstance>(mDevice, L"Stock_Gradient");
    const Color first(1, 0.2f, 0, 0.9f), second(0, 0.6f, 1, 0.3f);
    gradient->Color1(first);
    gradient->Color2(second);
    mContext->ExtraColorAndAlpha({0, 0, 0, 0.5f});
    for (int type = 0; type < std::ssize(shares); ++type) {
        // Turns the texture coordinates first and then moves them; the angle grows with the type,
        // so the first one is only moved.
        const mat4<float> transform = Multiply(Translation({0.1f, -0.05f, 0, 0}), RotationZ(0.1f * type));
        gradient->Type(static_cast<GradientEffect::GradientType>(type));
        gradient->Transform(transform);
        const Image expected = ImageOf([&](const Vector& p) {
            const vec4<float> uv = transform * vec4<float>(UVAt(p).x, UVAt(p).y, 0, 1);
            // The extra alpha scales the alpha of both colours, to 0.45 and 0.15 at the ends, and
            // leaves their other channels alone.
            return Lerp(first, second, shares[type](uv.x, uv.y)) * Color(1, 1, 1, 0.5f);
        });
        EXPECT_THAT(Picture(gradient), SamePixels(expected, 1e-3f)) << type;
    }
}

TEST_F(SurfacePicture, AnInvertedGradientFollowsTheFlagAndEitherColour) {
    const auto gradient = NewStockInstance<GradientEffectInstance>(mDevice, L"Stock_Gradient");
    const auto ramp = [](const Color& from, const Color& to) {
        return SamePixels(ImageOf([&](const Vector& p) { return Lerp(from, to, UVAt(p).x); }), 1e-3f);
    };
    EXPECT_THAT(Picture(gradient), ramp(kWhite, kBlack));
    gradient->InvertFlag(true);
    EXPECT_THAT(Picture(gradient), ramp(kBlack, kWhite));
    gradient->Color1(kRed);
    // A channel above 1 is refused and red stays. The blue set below likewise outlasts a colour
    // with a negative channel.
    gradient->Color1({1.2f, 0, 0, 1});
    EXPECT_THAT(Picture(gradient), ramp(kBlack, kRed));
    gradient->Color2(kBlue);
    gradient->Color2({0, -0.1f, 0, 1});
    EXPECT_THAT(Picture(gradient), ramp(kBlue, kRed));
}

TEST_F(SurfacePicture, AGradientObeysTheAlphaTestAndTheDrawOrder) {
    const auto gradient = NewStockInstance<GradientEffectInstance>(mDevice, L"Stock_Gradient");
    // White at both ends, so that only alpha varies. It is 1 - u, which passes the test where u is
    // below 0.55.
    gradient->Color2({1, 1, 1, 0});
    mContext->AlphaTestEnabled(true);
    mContext->AlphaTestFunction(ECompare::Greater);
    mContext->AlphaTestReference(0.45f);
    EXPECT_THAT(Picture(gradient), SamePixels(ImageOf([](const Vector& p) {
                                                  const float alpha = 1 - UVAt(p).x;
                                                  return alpha > 0.45f ? Color(1, 1, 1, alpha) : kClear;
                                              }),
                                              1e-3f));

    // Drops the camera, as the triangle below is given in clip space and covers the whole target.
    mView = mProjection = {};
    mContext->AlphaTestEnabled(false);
    mContext->DrawOrderZ(0.7f);
    gradient->UseDrawOrderZ(true);
    using enum EVertexFormat;
    // The draw order and the texture coordinates are all 0.9, whichever of them comes first.
    const auto triangle =
        MakeMesh(EPrimitiveType::TriangleList, Position | DrawOrderZ | TexCoord0,
                 {-1, -1, 0, .9f, .9f, .9f, -1, 3, 0, .9f, .9f, .9f, 3, -1, 0, .9f, .9f, .9f});
    Render([&] { Draw(triangle, gradient); });
    // The context's 0.7 and the vertex's 0.9, less 1, give a clip depth of 0.6, which is stored as
    // 0.8. The position's own z of 0 would give 0.5.
    EXPECT_NEAR(ReadBack(mDepthTarget).At(5, 5).x, 0.5 + 0.5 * (0.7 + 0.9 - 1), 1e-6);
}

// The silhouette effect does not draw on OpenGL, but its rule for edges runs there.
TEST_F(SurfacePicture, ASilhouetteEdgeLiesBetweenAFrontFaceAndABackFaceOrABorder) {
    std::string_view rule = kSilhouetteTexts.direct3D10;
    // Cuts the edge functions out of the Direct3D text. Both markers have to stay in that text, in
    // this order, for the piece to be found.
    rule.remove_prefix(rule.find("float3 FaceNormal"));
    rule = rule.substr(0, rule.find("BEGIN_CONSTANTS"));
    // With `float3` defined as `vec3` the Direct3D functions compile as GLSL. The edge runs from
    // the origin to (0, 1, 0), the triangle's third corner is (1, 0, 0), and the answer fills the
    // quad with ones or zeros.
    const auto probe = MakeInstance("#define float3 vec3\n" + std::string(rule) + R"(
        uniform vec3 neighbour;
        uniform vec3 towards;
        uniform bool borders;
        attribute vertexInS { vec3 position : POSITION; }
        attribute between { float unused : TEXCOORD0; }
        attribute fragOutS { vec4 color; }
        GLSLShader VS { void main() { gl_Position = vec4(position, 1); } }
        GLSLShader PS { void main() {
            color = vec4(IsSilhouetteEdge(vec3(0), vec3(0, 1, 0), vec3(1, 0, 0), neighbour, towards, borders));
        } }
        technique Main { pass P0 {
            VertexShader (in vertexInS, out between VS_OUT) = VS;
            PixelShader (in between PIX_IN, out fragOutS) = PS;
        } })");

    // The triangle lies in the plane z = 0. `flat` continues it on the other side of the edge,
    // `foldedBack` folds over it so that the two face opposite ways, and `border` repeats the
    // triangle's own third corner, which stands for having no neighbour.
    const Vector flat(-1, 0, 0), foldedBack(1, 0, 1), border(1, 0, 0), front(0, 0, 1);
    const struct {
        Vector neighbour, towards;
        // A fold is drawn whatever the flag says, and a border only with it. With `towards`
        // reversed nothing is drawn, so an edge is left to the triangle that faces the front and
        // is not drawn from both sides.
        bool borders, isDrawn;
    } cases[] = {{flat, front, true, false},        {foldedBack, front, false, true},
                 {foldedBack, -front, true, false}, {border, front, false, false},
                 {border, front, true, true},       {border, -front, true, false}};
    for (const auto& each : cases) {
        Set(probe, "neighbour", each.neighbour);
        Set(probe, "towards", each.towards);
        Set(probe, "borders", each.borders);
        EXPECT_THAT(Render([&] { Draw(MakeQuad(), probe); }), AllPixels(each.isDrawn ? kWhite : kClear))
            << &each - cases;
    }
}

} // namespace
} // namespace Vyr::Test

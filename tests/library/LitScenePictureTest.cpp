// The lit scene of the demo, drawn here in float from the example's own source, and checked for what a
// person looks for in it: a highlight on every ball, gold that reads as gold, a floor that fills the frame,
// the brushed metal's drawn out across its grooves, shadows whose edges fade over several pixels and that the
// fill light keeps from black, and the downlight's pool.

#define LIT_SCENE_WITHOUT_MAIN
#include "lit_scene.cpp"
#include "support/PictureTest.h"

#include <algorithm>
#include <cmath>

namespace Vyr::Test {
namespace {

using namespace Devices;
namespace Scene = Examples::LitScene;

constexpr int kWidth = Scene::kWidth;
constexpr int kHeight = Scene::kHeight;

float Brightness(const Color& c) {
    return c[0] + c[1] + c[2];
}

class LitScenePicture : public PictureTest {
protected:
    LitScenePicture() : PictureTest(kWidth, kHeight) {}

    Image Picture(bool shadow, bool fill, bool downlight) {
        Scene::Scene scene(*mDevice, downlight ? EXAMPLES_FOLDER L"/downlight.ies" : nullptr);
        const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT);
        RenderInto({target}, mDepthTarget, [&] { scene.Draw(*mContext, shadow, fill); });
        return ReadBack(target);
    }

    /// Where the scene's camera shows a point, in pixels of the picture.
    static vec2<float> OnScreen(const vec3<float>& p) {
        const vec3<float> forward = Normalize(Scene::kTarget - Scene::kEye);
        const vec3<float> right = Normalize(Cross(vec3<float>(0, 1, 0), forward));
        const vec3<float> up = Cross(forward, right);
        const vec3<float> d = p - Scene::kEye;
        const float t = std::tan(Scene::kFov / 2), aspect = float(kWidth) / kHeight;
        const float depth = Dot(d, forward);
        const float nx = Dot(d, right) / depth / (t * aspect), ny = Dot(d, up) / depth / t;
        return {(nx + 1) * kWidth / 2, (1 - ny) * kHeight / 2};
    }

    /// The pixels well inside the disc that a ball covers.
    static std::vector<vec2<int>> BallPixels(int ball) {
        const vec3<float> centre = Scene::BallCentre(ball);
        const vec2<float> middle = OnScreen(centre);
        const float radius = std::abs(OnScreen(centre + vec3<float>(Scene::kBallRadius, 0, 0)).x - middle.x);
        std::vector<vec2<int>> pixels;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (std::hypot(x + 0.5f - middle.x, y + 0.5f - middle.y) < 0.85f * radius) {
                    pixels.push_back({x, y});
                }
            }
        }
        return pixels;
    }

    /// Where the camera's ray through a pixel's centre meets the floor.
    static vec3<float> OnFloor(int x, int y) {
        const vec3<float> forward = Normalize(Scene::kTarget - Scene::kEye);
        const vec3<float> right = Normalize(Cross(vec3<float>(0, 1, 0), forward));
        const vec3<float> up = Cross(forward, right);
        const float t = std::tan(Scene::kFov / 2), aspect = float(kWidth) / kHeight;
        const float nx = -1 + (2 * x + 1.0f) / kWidth, ny = 1 - (2 * y + 1.0f) / kHeight;
        const vec3<float> ray = forward + right * (nx * t * aspect) + up * (ny * t);
        return Scene::kEye + ray * (-Scene::kEye.y / ray.y);
    }

    /// How far the segment from a point to the key light passes outside the nearest ball: below 0 it meets
    /// one.
    static float Clearance(const vec3<float>& p) {
        const vec3<float> light = Scene::KeyLight().position;
        float nearest = 1e9f;
        for (int ball = 0; ball < Scene::kBalls; ++ball) {
            const vec3<float> c = Scene::BallCentre(ball), along = light - p;
            const float s = std::clamp(Dot(c - p, along) / Dot(along, along), 0.0f, 1.0f);
            nearest = std::min(nearest, Length(p + along * s - c) - Scene::kBallRadius);
        }
        return nearest;
    }

    /// Whether a pixel shows the floor, away from the balls' outlines.
    static bool ShowsFloor(int x, int y) {
        if (y < 4 || y >= kHeight - 1 || x < 1 || x >= kWidth - 1) {
            return false;
        }
        const vec3<float> p = OnFloor(x, y);
        if (std::abs(p.x) > Scene::kFloorHalf.x - 0.1f || std::abs(p.z) > Scene::kFloorHalf.y - 0.1f) {
            return false;
        }
        for (int ball = 0; ball < Scene::kBalls; ++ball) {
            const vec3<float> centre = Scene::BallCentre(ball);
            const vec2<float> middle = OnScreen(centre);
            const float radius =
                std::abs(OnScreen(centre + vec3<float>(Scene::kBallRadius, 0, 0)).x - middle.x);
            if (std::hypot(x + 0.5f - middle.x, y + 0.5f - middle.y) < 1.15f * radius + 2) {
                return false;
            }
        }
        return true;
    }
};

// As the screen shows it: each channel clamped to 1.
float Shown(const Color& c) {
    return std::min(c[0], 1.0f) + std::min(c[1], 1.0f) + std::min(c[2], 1.0f);
}

// A highlight is a bright patch: the ball's brightest pixel, as shown, stands well above the pixels a third
// of the ball's radius and more away from it.
TEST_F(LitScenePicture, EveryBallShowsAHighlight) {
    const Image picture = Picture(true, true, true);
    for (int ball = 0; ball < Scene::kBalls; ++ball) {
        SCOPED_TRACE(Scene::kBallNames[ball]);
        const std::vector<vec2<int>> pixels = BallPixels(ball);
        ASSERT_GT(pixels.size(), 2000u);
        vec2<int> brightest = pixels[0];
        for (const vec2<int>& p : pixels) {
            if (Shown(picture.At(p.x, p.y)) > Shown(picture.At(brightest.x, brightest.y))) {
                brightest = p;
            }
        }
        const vec3<float> centre = Scene::BallCentre(ball);
        const float radius =
            std::abs(OnScreen(centre + vec3<float>(Scene::kBallRadius, 0, 0)).x - OnScreen(centre).x);
        float around = 0;
        int count = 0;
        for (const vec2<int>& p : pixels) {
            const float d = std::hypot(float(p.x - brightest.x), float(p.y - brightest.y));
            if (d >= 0.35f * radius && d < 0.5f * radius) {
                around += Shown(picture.At(p.x, p.y));
                ++count;
            }
        }
        ASSERT_GT(count, 50);
        const float peak = Shown(picture.At(brightest.x, brightest.y));
        // Lit from one side without a highlight, the basic ball's brightest pixel is less than twice this.
        EXPECT_GT(peak, 2 * around / count) << "at " << brightest.x << ", " << brightest.y;
    }
}

// The polished gold, as the screen shows it, is a bright yellow: in dim surroundings it mirrors a dark olive,
// its red a third of this. And the floor fills the frame up to its top rows.
TEST_F(LitScenePicture, TheGoldReadsAsGoldAndTheSceneFillsTheFrame) {
    const Image picture = Picture(true, true, true);
    Color mean(0, 0, 0, 0);
    const std::vector<vec2<int>> pixels = BallPixels(2);
    for (const vec2<int>& p : pixels) {
        const Color& c = picture.At(p.x, p.y);
        mean += Color(std::min(c[0], 1.0f), std::min(c[1], 1.0f), std::min(c[2], 1.0f), 0);
    }
    mean = mean / float(pixels.size());
    EXPECT_GT(mean[0], 0.55f);
    EXPECT_GT(mean[1], 0.6f * mean[0]);
    EXPECT_LT(mean[1], 0.9f * mean[0]);
    EXPECT_LT(mean[2], 0.5f * mean[0]);

    int background = 0;
    for (int y = 0; y < kHeight / 3; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            background += picture.At(x, y) == kClear;
        }
    }
    EXPECT_LT(background, kWidth * kHeight / 3 / 20) << "of the top third, the background";
}

// The brushed metal against the same metal without anisotropy, each a ball that fills a picture of its own,
// lit from the camera: the plain one's highlight is round, the brushed one's is drawn out along the tangent,
// which runs around the ball's vertical axis, across the grooves, and is a band some pixels high.
TEST_F(LitScenePicture, TheBrushedMetalsHighlightIsDrawnOutAcrossItsGrooves) {
    const AutoPtr<SimpleMesh> ball = Examples::Tessellate(*mDevice, 64, 32, Examples::Sphere, true);
    BasicLightValues light;
    light.type = ELightType::Directional;
    light.direction = Normalize(vec3<float>(0, 0, 1));
    light.ambientColor = {0, 0, 0};
    const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    scheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(light)));
    mat4<float> world;
    world.m[0] = world.m[5] = world.m[10] = 0.4f;
    world.m[14] = 0.5f;
    // How far the highlight reaches across and along the grooves, in pixels.
    const auto extent = [&](float anisotropy) {
        const AutoPtr<EffectInstance> look =
            Scene::Metal(*mDevice, {0.8f, 0.8f, 0.82f}, Scene::kBrushedRoughness, anisotropy);
        mContext->LocalGraphicScheme(scheme);
        const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT);
        RenderInto({target}, mDepthTarget, [&] { Draw(ball, look, world); });
        mContext->LocalGraphicScheme(nullptr);
        const Image picture = ReadBack(target);
        vec2<int> low(kWidth, kHeight), high(-1, -1);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (Shown(picture.At(x, y)) > 1.5f) {
                    low = {std::min(low.x, x), std::min(low.y, y)};
                    high = {std::max(high.x, x), std::max(high.y, y)};
                }
            }
        }
        return high - low;
    };
    const vec2<int> plain = extent(0), brushed = extent(Scene::kBrushedAnisotropy);
    // The picture's camera stretches x by the picture's aspect.
    ASSERT_GT(plain.y, 2);
    EXPECT_NEAR(float(plain.x) / plain.y, float(kWidth) / kHeight, 0.5f) << "round";
    EXPECT_GT(brushed.x, 2 * plain.x) << "wider";
    EXPECT_LT(brushed.y, plain.y / 2) << "and lower";
    EXPECT_GE(brushed.y, 3) << "a band a few pixels high, not a line";
}

// Where the ray from the floor to the key light misses the balls, the floor shows what it shows without
// shadows; where it meets one, what the fill light alone gives it, which is more than nothing, and nothing
// without the fill light. Across the shadows' edges the key light's share fades over several pixels.
TEST_F(LitScenePicture, TheShadowsFallWhereRaysMeetTheBallsWithSoftEdgesAndNotBlack) {
    const Image both = Picture(true, true, false);
    const Image bothUnshadowed = Picture(false, true, false);
    const Image key = Picture(true, false, false);
    const Image keyUnshadowed = Picture(false, false, false);
    constexpr float kMargin = 0.07f; // the filter's reach on the floor, and more
    constexpr float kTolerance = 6e-3f;
    int inShadow = 0, inLight = 0, wrong = 0;
    std::vector<int> runs;
    float fillInShadow = 0;
    for (int y = 0; y < kHeight; ++y) {
        int run = 0;
        for (int x = 0; x < kWidth; ++x) {
            // The wood's grooves that turn away from the key light show nothing of it.
            const float keyAlone = Brightness(keyUnshadowed.At(x, y));
            if (!ShowsFloor(x, y) || keyAlone < 0.1f) {
                run = 0;
                continue;
            }
            const float fillAlone = Brightness(bothUnshadowed.At(x, y)) - keyAlone;
            const float drawn = Brightness(both.At(x, y));
            const float clearance = Clearance(OnFloor(x, y));
            if (clearance < -kMargin) {
                ++inShadow;
                fillInShadow += fillAlone;
                if ((std::abs(drawn - fillAlone) > kTolerance || Brightness(key.At(x, y)) > 1e-3f) &&
                    ++wrong <= 5) {
                    ADD_FAILURE() << "pixel " << x << ", " << y << " in shadow: " << drawn << " for "
                                  << fillAlone << ", " << Brightness(key.At(x, y)) << " without the fill";
                }
            } else if (clearance > kMargin) {
                ++inLight;
                if (std::abs(drawn - Brightness(bothUnshadowed.At(x, y))) > kTolerance && ++wrong <= 5) {
                    ADD_FAILURE() << "pixel " << x << ", " << y << " in the light: " << drawn << " for "
                                  << Brightness(bothUnshadowed.At(x, y));
                }
            }
            // The key light's share of what it gives without shadows; the edge's pixels in runs along the
            // row.
            const float share = (drawn - fillAlone) / keyAlone;
            if (share > 0.1f && share < 0.9f) {
                ++run;
            } else if (run > 0) {
                runs.push_back(run);
                run = 0;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(inShadow, 2000);
    EXPECT_GT(inLight, 20000);
    EXPECT_GT(fillInShadow / std::max(inShadow, 1), 0.03f) << "the fill light reaches into the shadows";
    ASSERT_GT(runs.size(), 50u);
    std::sort(runs.begin(), runs.end());
    // A filter that steps by the wrong texel size halves this.
    EXPECT_GE(runs[runs.size() / 2], 6) << "the edge spans several pixels";
}

TEST_F(LitScenePicture, TheDownlightThrowsAPoolBelowItself) {
    const Image with = Picture(true, true, true);
    const Image without = Picture(true, true, false);
    const vec3<float> below(Scene::kDownlightAt.x, 0, Scene::kDownlightAt.z);
    const vec2<float> middle = OnScreen(below);
    // Some forty degrees aside, the narrow beam gives far less.
    const vec2<float> aside = OnScreen(below + vec3<float>(-1.2f, 0, 0));
    const auto gain = [&](const vec2<float>& at) {
        return Brightness(with.At(int(at.x), int(at.y))) - Brightness(without.At(int(at.x), int(at.y)));
    };
    EXPECT_GT(gain(middle), 0.3f);
    EXPECT_LT(gain(aside), 0.25f * gain(middle));
}

} // namespace
} // namespace Vyr::Test

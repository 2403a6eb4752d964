// The lit families scene of the demo, drawn here in float: where a ray from the floor to the spot light
// meets the floating tile, each family shows what it shows with no light at all, and elsewhere what the
// light gives it without a shadow; and every family sums its lights, each of which reaches it.

#include "common/LitFamilies.h"
#include "lights/IESFiles.h"
#include "support/PictureTest.h"
#include "support/ScratchFolder.h"
#include "vyr/lights/LightingMode.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Examples::LitFamilies;

constexpr int kWidth = 480;
constexpr int kHeight = 210; // the demo's aspect
/// Points this near an edge of a patch may fall either way at this size.
constexpr float kMargin = 0.04f;
/// Points whose ray to the light passes this near the tile's edge lie where the filter fades the shadow's
/// edge, over a texel of the map.
constexpr float kShadowMargin = 0.1f;
constexpr float kTolerance = 2e-3f;

struct Hit {
    vec3<float> point;
    int family; ///< -1 for the floor
};

class LitFamiliesPicture : public PictureTest {
protected:
    LitFamiliesPicture() : PictureTest(kWidth, kHeight) {}

    struct Lights {
        bool spot = false, bulb = false, shadow = false;
        PhotometricLight* photometric = nullptr;
    };

    Image Picture(const Lights& lights) {
        LitFamilies scene(*mDevice, lights.spot, lights.bulb);
        scene.Shadow(lights.shadow);
        scene.Photometric(lights.photometric);
        scene.ShowTile(false); // the camera sees all of the floor; the tile still casts
        const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT);
        RenderInto({target}, mDepthTarget, [&] { scene.Draw(*mContext); });
        return ReadBack(target);
    }

    /// What the camera's ray through a pixel's centre meets, away from the patches' edges.
    static std::optional<Hit> Trace(int x, int y) {
        const vec3<float> forward = Normalize(LitFamilies::kTarget - LitFamilies::kEye);
        const vec3<float> right = Normalize(Cross(vec3<float>(0, 1, 0), forward));
        const vec3<float> up = Cross(forward, right);
        const float t = std::tan(LitFamilies::kFov / 2), aspect = float(kWidth) / kHeight;
        const float nx = -1 + (2 * x + 1.0f) / kWidth, ny = 1 - (2 * y + 1.0f) / kHeight;
        const vec3<float> ray = forward + right * (nx * t * aspect) + up * (ny * t);
        const auto onPlane = [&](float height) {
            return LitFamilies::kEye + ray * ((height - LitFamilies::kEye.y) / ray.y);
        };
        const vec3<float> top = onPlane(LitFamilies::kPatchLift);
        for (int i = 0; i < LitFamilies::kFamilies; ++i) {
            const float inside = LitFamilies::kPatchHalf -
                                 std::max(std::abs(top.x - LitFamilies::kPatchX[i]), std::abs(top.z));
            if (std::abs(inside) < kMargin) {
                return std::nullopt;
            }
            if (inside > 0) {
                return Hit{top, i};
            }
        }
        const vec3<float> floor = onPlane(0);
        if (std::max(std::abs(floor.x) - 2.2f, std::abs(floor.z) - 1.1f) > -kMargin) {
            return std::nullopt;
        }
        return Hit{floor, -1};
    }

    /// Whether the ray from a point to the spot light meets the tile: true, false, or nothing near its edge.
    static std::optional<bool> InShadow(const vec3<float>& p) {
        const vec3<float> light = LitFamilies::Spot().position;
        const vec3<float> at = p + (light - p) * ((LitFamilies::kCasterHeight - p.y) / (light.y - p.y));
        const float inside = std::min({at.x - LitFamilies::kTileMin.x, LitFamilies::kTileMax.x - at.x,
                                       at.z - LitFamilies::kTileMin.y, LitFamilies::kTileMax.y - at.z});
        if (std::abs(inside) < kShadowMargin) {
            return std::nullopt;
        }
        return inside > 0;
    }

    static float Gain(const Color& lit, const Color& dark) {
        return lit[0] + lit[1] + lit[2] - dark[0] - dark[1] - dark[2];
    }

    static bool Near(const Color& a, const Color& b) {
        for (int i = 0; i < 3; ++i) {
            if (std::abs(a[i] - b[i]) > kTolerance) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(LitFamiliesPicture, TheSpotLightsShadowFallsWhereRaysToItMeetTheTile) {
    const Image shadowed = Picture({.spot = true, .shadow = true});
    const Image unshadowed = Picture({.spot = true});
    const Image dark = Picture({});
    // Per family and the floor (last): points compared in shadow and in the light.
    int inShadow[LitFamilies::kFamilies + 1] = {}, inLight[LitFamilies::kFamilies + 1] = {};
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::optional<Hit> hit = Trace(x, y);
            const std::optional<bool> shadow = hit ? InShadow(hit->point) : std::nullopt;
            if (!shadow) {
                continue;
            }
            const int slot = hit->family < 0 ? LitFamilies::kFamilies : hit->family;
            const Color& expected = *shadow ? dark.At(x, y) : unshadowed.At(x, y);
            if (!Near(shadowed.At(x, y), expected)) {
                if (++wrong <= 10) {
                    ADD_FAILURE() << "pixel " << x << ", " << y << (*shadow ? " in shadow" : " in the light")
                                  << " on " << (hit->family < 0 ? "the floor" : LitFamilies::kNames[slot]);
                }
            }
            ++(*shadow ? inShadow : inLight)[slot];
        }
    }
    EXPECT_EQ(wrong, 0);
    // The shadow crosses the advanced and the metal patch and the floor; the others lie in the light.
    for (const int slot : {1, 2, LitFamilies::kFamilies}) {
        EXPECT_GT(inShadow[slot], 100) << slot;
    }
    for (int slot = 0; slot <= LitFamilies::kFamilies; ++slot) {
        EXPECT_GT(inLight[slot], 100) << slot;
    }
}

// Across the shadow's edges the spot light's share fades over several pixels, as a map whose
// texel covers some pixels gives it; a map much finer than the screen steps from pixel to pixel.
TEST_F(LitFamiliesPicture, TheShadowsEdgesAreSoft) {
    const Image shadowed = Picture({.spot = true, .shadow = true});
    const Image unshadowed = Picture({.spot = true});
    const Image dark = Picture({});
    std::vector<int> runs;
    for (int y = 0; y < kHeight; ++y) {
        int run = 0;
        for (int x = 0; x < kWidth; ++x) {
            const std::optional<Hit> hit = Trace(x, y);
            const float full = Gain(unshadowed.At(x, y), dark.At(x, y));
            if (!hit || full < 0.05f) {
                run = 0;
                continue;
            }
            const float share = Gain(shadowed.At(x, y), dark.At(x, y)) / full;
            if (share > 0.1f && share < 0.9f) {
                ++run;
            } else if (run > 0) {
                runs.push_back(run);
                run = 0;
            }
        }
    }
    ASSERT_GT(runs.size(), 20u);
    std::sort(runs.begin(), runs.end());
    EXPECT_GE(runs[runs.size() / 2], 4) << "the edge spans several pixels";
}

// Under the demo's lights, outside the shadow, the metal is a bright gold and the wood a light brown: in
// black surroundings the metal shows only its lights' highlights, and the wood's physically based diffuse a
// third of what the others' gives, and both read as dark brown.
TEST_F(LitFamiliesPicture, TheMetalAndTheWoodAreNotDarkBrown) {
    const Image picture = Picture({.spot = true, .bulb = true});
    for (const int family : {2, 3}) {
        SCOPED_TRACE(LitFamilies::kNames[family]);
        Color mean(0, 0, 0, 0);
        int count = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const std::optional<Hit> hit = Trace(x, y);
                if (hit && hit->family == family) {
                    mean += picture.At(x, y), ++count;
                }
            }
        }
        ASSERT_GT(count, 300);
        mean = mean / float(count);
        EXPECT_GT(mean[0], 0.45f);
        EXPECT_GT(mean[1], 0.45f * mean[0]);
        EXPECT_LT(mean[2], 0.6f * mean[0]);
    }
}

// With both lights, as the demo draws them, the floor's shadow keeps the point light's light.
TEST_F(LitFamiliesPicture, TheFloorsShadowIsNotBlack) {
    const Image picture = Picture({.spot = true, .bulb = true, .shadow = true});
    int shadowed = 0, black = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::optional<Hit> hit = Trace(x, y);
            if (hit && hit->family < 0 && InShadow(hit->point).value_or(false)) {
                ++shadowed;
                const Color& c = picture.At(x, y);
                black += std::max({c[0], c[1], c[2]}) < 0.03f;
            }
        }
    }
    EXPECT_GT(shadowed, 100);
    EXPECT_EQ(black, 0);
}

// Each family sums the light of the spot and of the point light, and each light reaches it.
TEST_F(LitFamiliesPicture, EachFamilyAddsUpItsLights) {
    const Image both = Picture({.spot = true, .bulb = true});
    const Image spot = Picture({.spot = true});
    const Image bulb = Picture({.bulb = true});
    const Image dark = Picture({});
    for (int family = 0; family < LitFamilies::kFamilies; ++family) {
        SCOPED_TRACE(LitFamilies::kNames[family]);
        int compared = 0, spotReaches = 0, bulbReaches = 0, wrong = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const std::optional<Hit> hit = Trace(x, y);
                if (!hit || hit->family != family) {
                    continue;
                }
                const Color none = dark.At(x, y);
                const Color sum = spot.At(x, y) + bulb.At(x, y) - none;
                if (std::max({sum[0], sum[1], sum[2]}) > 0.98f) {
                    continue; // where the sum would be clamped
                }
                wrong += !Near(both.At(x, y), sum);
                spotReaches += Gain(spot.At(x, y), none) > 0.01f;
                bulbReaches += Gain(bulb.At(x, y), none) > 0.003f;
                ++compared;
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(compared, 300);
        EXPECT_GT(spotReaches, compared / 2);
        EXPECT_GT(bulbReaches, compared / 4);
    }
}

// An IES light beside an isotropic one of the same intensity at the same place: each pixel gains what the
// isotropic light gives it, times the profile's candela toward the pixel over the profile's largest, with the
// profile's vertical angle measured from the light's direction.
TEST_F(LitFamiliesPicture, AnIESLightSendsItsProfileAlongItsDirection) {
    const ScratchFolder folder;
    IESFile file;
    file.vertical = Angles(0, 180, 10);
    file.candela = [](double v, double) { return 100 - 0.5 * v; }; // brightest along the light
    const AutoPtr ies = new IESLightingMode(Intern(folder.Write("lamp.ies", file.Text()).View()));
    // Only the cache's own loading makes the web texture; a mode made from a file must make it itself.
    ASSERT_TRUE(ies->GenerateTexture(mDevice));

    const vec3<float> position(0, 1.4f, 0.1f);
    const vec3<float> direction = Normalize(vec3<float>(0.5f, -1, -0.2f));
    const auto lamp = [&](ALightingMode* mode) {
        AutoPtr light =
            new PhotometricLight(Intern(L"lamp"), mode, AutoPtr<ALightShape>(new PointLightShape));
        light->LightPosition(position, static_cast<ALocale*>(nullptr));
        light->LightDirection(direction);
        return light;
    };
    const Image profiled = Picture({.photometric = lamp(ies)});
    const Image even = Picture({.photometric = lamp(AutoPtr<ALightingMode>(new IsotropicLightingMode))});
    const Image dark = Picture({});

    // The basic family takes no photometric light; the others do.
    for (int family = 1; family < LitFamilies::kFamilies; ++family) {
        SCOPED_TRACE(LitFamilies::kNames[family]);
        int compared = 0, wrong = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const std::optional<Hit> hit = Trace(x, y);
                if (!hit || hit->family != family) {
                    continue;
                }
                const Color none = dark.At(x, y), full = even.At(x, y);
                if (Gain(full, none) < 0.03f || std::max({full[0], full[1], full[2]}) > 0.98f) {
                    continue;
                }
                const vec3<float> toPoint = Normalize(hit->point - position);
                const double v =
                    std::acos(std::clamp(Dot(toPoint, direction), -1.0f, 1.0f)) * 180 / std::numbers::pi;
                const float share = static_cast<float>(file.candela(v, 0) / 100);
                const Color got = profiled.At(x, y);
                for (int c = 0; c < 3; ++c) {
                    const float expected = none[c] + (full[c] - none[c]) * share;
                    // The web's samples stand half a texel from their angles at its ends.
                    if (std::abs(got[c] - expected) > 0.03f * (full[c] - none[c]) + kTolerance) {
                        if (++wrong <= 5) {
                            ADD_FAILURE() << "pixel " << x << ", " << y << " channel " << c << ": " << got[c]
                                          << " for " << expected << " at " << v << " degrees";
                        }
                    }
                }
                ++compared;
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(compared, 100);
    }
}

// The demo's downlight throws a warm pool on the floor below itself, which its narrow beam keeps there.
TEST_F(LitFamiliesPicture, TheDownlightThrowsAWarmPoolOnTheFloor) {
    const AutoPtr<PhotometricLight> downlight =
        LitFamilies::Downlight(*mDevice, EXAMPLES_FOLDER L"/downlight.ies");
    ASSERT_TRUE(downlight);
    const Image with = Picture({.spot = true, .bulb = true, .shadow = true, .photometric = downlight});
    const Image without = Picture({.spot = true, .bulb = true, .shadow = true});
    const vec3<float> below(LitFamilies::kDownlightAt.x, 0, LitFamilies::kDownlightAt.z);
    Color pool(0, 0, 0, 0), aside(0, 0, 0, 0);
    int inPool = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::optional<Hit> hit = Trace(x, y);
            if (!hit || hit->family >= 0) {
                continue;
            }
            const float away = Length(hit->point - below);
            const Color gain = with.At(x, y) - without.At(x, y);
            if (away < 0.15f) {
                pool += gain, ++inPool;
            } else if (away > 0.9f) {
                aside += gain, ++outside;
            }
        }
    }
    ASSERT_GT(inPool, 20);
    ASSERT_GT(outside, 1000);
    pool = pool / float(inPool), aside = aside / float(outside);
    EXPECT_GT(pool[0], 0.25f) << "the pool shows";
    EXPECT_GT(pool[0], 2 * pool[2]) << "and is warm";
    EXPECT_LT(aside[0], 0.2f * pool[0]) << "and narrow";
}

} // namespace
} // namespace Vyr::Test

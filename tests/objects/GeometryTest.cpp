/*
 * Checks boxes, rays, planes, plane sets and locales against results that can be worked out by
 * hand. Plane sections are measured by summing cross products, and the triangles made from a
 * section must add up to the same measure. Several plane set and locale checks use coordinates
 * near 1e9, where rounding to float too early would show. Failing allocations and logged messages
 * are observed by scoped helpers, so where these are declared matters.
 */
#include "support/Messages.h"
#include "support/TestAllocator.h"
#include "vyr/buffers/IndexBufferBuilder.h"
#include "vyr/buffers/VertexBufferBuilder.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/objects/math/Locale.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/objects/math/Ray.h"

#include <gtest/gtest.h>

#include <numbers>

namespace Vyr::Objects {
namespace {

using Point = vec3<double>;

TEST(Box, EmptinessSurvivesEveryOperation) {
    SBox3 box{Box3()};
    EXPECT_EQ(box.min, SBox3::mInfinity);
    box.Enlarge(1e30);
    box.TransformAndRebox(Scale(vec3(0.0f)));
    box.Extend(SBox3());
    const ALocale locale({1e20, 0, 0});
    EXPECT_EQ(ALocaleStrategy::TransformBox(box, &locale, nullptr), SBox3());
    EXPECT_EQ(box.ToBox3(), Box3());
    EXPECT_FALSE(box.Intersects(SBox3(-1, -1, -1, 1, 1, 1)));
}

TEST(Box, ReboxesItsTransformedCorners) {
    SBox3 box(0, 0, 0, 1, 2, 3);
    // Bits 0, 1 and 2 of a corner index choose the maximum of x, y and z. Here 5 is 0b101, so x
    // and z come from the maximum and y from the minimum.
    EXPECT_EQ(box[5], Point(1, 0, 3));
    const _Box2 flat(0, 1, 2, 3);
    EXPECT_EQ(flat[2], vec2<float>(0, 3));
    EXPECT_EQ(flat[3], vec2<float>(2, 3));
    {
        Vyr::Test::MessageLog log;
        // Index 0 is valid and logs nothing, while 4 and -1 log one message each and fall back to
        // the minimum corner.
        EXPECT_EQ(flat[0], flat.min);
        EXPECT_EQ(flat[4], flat.min);
        EXPECT_EQ(flat[-1], flat.min);
        EXPECT_THAT(log.Take(), testing::ElementsAre("box index out of range", "box index out of range"));
    }
    EXPECT_EQ(box[SBox3::FarthestCorner(Point(-1, 1, -1))], Point(0, 2, 0));
    // The quarter turn comes first and takes (x, y) to (-y, x), so y from 0 to 2 becomes x from -2
    // to 0, and the move makes that 8 to 10. The new extents are 2, 1 and 3, hence a half diagonal
    // of sqrt(4 + 1 + 9) / 2.
    box.TransformAndRebox(Multiply(Translation({10, 0, 0, 0}), RotationZ(1, 0)));
    EXPECT_EQ(box, SBox3(8, 0, 0, 10, 1, 3));
    EXPECT_DOUBLE_EQ(box.Radius(), std::sqrt(14.0) / 2);
}

TEST(Ray, MeasuresTrueDistancesAlsoBehindItsOrigin) {
    // The direction is ten units long, so results counted in multiples of it would be -0.3 and (1,
    // 0, 20) instead.
    const Ray<double> ray({1, 0, 0}, {0, 0, 10});
    EXPECT_DOUBLE_EQ(ray.ClosestPointTo({7, 7, -3}), -3);
    EXPECT_EQ(ray.PointAtDistance(2), Point(1, 0, 2));
}

/// The area of a section, negative if its corners run the wrong way round and too small if they cross.
double SignedArea(const SPlaneSection& section) {
    Point twice;
    for (int i = 0; i < section.count; ++i) {
        // Around a closed outline the cross products add up to twice the area along the normal,
        // wherever the origin lies. The result is a true area only if the normal has unit length.
        // The remainder joins the last corner to the first, and with no corners the loop never
        // divides by zero.
        twice += Cross(section.corners[i], section.corners[(i + 1) % section.count]);
    }
    return Dot(twice, section.normal) / 2;
}

TEST(Plane, SectionsOfACubeHaveTheirKnownShapes) {
    using std::numbers::sqrt2, std::numbers::sqrt3;
    // The unmoved cube runs from -1 to 1 on each axis, and a plane holds a, b, c, d of ax + by +
    // cz + d = 0. So {0, -3, 0, 1} lies at y = 1/3 and cuts a 2 by 2 square. A plane that merely
    // touches an edge counts as a miss and has no corners.
    const struct {
        const char* name;
        XPlane<float> plane;
        int corners;
        double area;
    } kCases[] = {
        {"across", {0, -3, 0, 1}, 4, 4},
        {"a face", {1, 0, 0, -1}, 4, 4},
        {"through two edges", {1, 1, 0, 0}, 4, 4 * sqrt2},
        {"through three corners", {1, 1, 1, -1}, 3, 2 * sqrt3},
        {"hexagon", {1, 1, 1, 0}, 6, 3 * sqrt3},
        {"touching an edge", {1, 1, 0, -2}, 0, 0},
        {"beside", {0, 0, 1, 5}, 0, 0},
        {"no normal", {0, 0, 0, 0}, 0, 0},
    };
    // Also with the cube and the plane moved away from the origin.
    const Point moves[] = {{0, 0, 0}, {5, -7, 3}};
    for (const auto& c : kCases) {
        for (const Point& move : moves) {
            const vec4<float> equation = c.plane.Equation();
            // Moving a plane lowers its constant by the dot product of normal and move. For {1, 0,
            // 0, -1} and 5 in x, -1 becomes -6, so x = 6 still meets the face of the box from 4 to
            // 6.
            const XPlane<float> plane(
                vec4<float>(equation.xyz(), float(equation.w - Dot(Point(equation.xyz()), move))));
            const SPlaneSection section = plane.BoundedBy(SBox3(move - Point(1), move + Point(1)));
            EXPECT_EQ(section.count, c.corners) << c.name;
            EXPECT_NEAR(SignedArea(section), c.area, 1e-5) << c.name << " moved by " << move.x;
        }
    }
}

TEST(Plane, TessellationCoversTheSectionAndFacesAlongTheNormal) {
    const SPlaneSection hexagon = XPlane<float>(1, 1, 1, 0).BoundedBy(SBox3(-1, -1, -1, 1, 1, 1));
    const AutoPtr<Devices::VertexFormat> format =
        new Devices::VertexFormat(EVertexFormat::Position | EVertexFormat::Normal | EVertexFormat::Tangent |
                                  EVertexFormat::Binormal | EVertexFormat::TexCoord0);
    Devices::VertexBufferBuilder vertices(0, format);
    for (const bool leftHanded : {true, false}) {
        Devices::IndexBufferBuilder indices;
        ASSERT_TRUE(hexagon.Tessellate(vertices, indices, leftHanded));
        // Reading a corner also moves the builder's current vertex, so the normal used for a
        // triangle below is that of its third corner, read last.
        const auto corner = [&](int i) {
            vertices.CurrentVertex(indices.GetAt(i));
            return vertices.Position();
        };
        float area = 0;
        for (int i = 0; i < indices.Count(); i += 3) {
            const vec3<float> a = corner(i), b = corner(i + 1), c = corner(i + 2);
            area += Dot(Cross(b - a, c - a), vertices.Normal()) / 2;
        }
        // Front faces are clockwise, which in a left-handed world is the way of the cross product.
        EXPECT_NEAR(leftHanded ? area : -area, SignedArea(hexagon), 1e-5);
    }
    // Each corner is mapped by the unit axes of the plane, which run across the normal.
    for (int i = 0; i < vertices.VertexCount(); ++i) {
        vertices.CurrentVertex(i);
        const vec3<float> n = vertices.Normal(), t = vertices.Tangent(), b = vertices.Bitangent();
        EXPECT_NEAR(Length(t), 1, 1e-6);
        EXPECT_NEAR(Length(b), 1, 1e-6);
        // One factor is zero when the cross product equals the unit normal or its opposite, so
        // either handedness of the axes passes.
        EXPECT_NEAR(Length(Cross(t, b) - Normalize(n)) * Length(Cross(t, b) + Normalize(n)), 0, 1e-5);
        const vec2<float> uv = vertices.TexCoord2D(0);
        EXPECT_NEAR(uv.x, Dot(vertices.Position(), t), 1e-5);
        EXPECT_NEAR(uv.y, Dot(vertices.Position(), b), 1e-5);
    }

    // Triangles that find no room fail the tessellation.
    Devices::VertexBufferBuilder roomy(16, format);
    {
        // Both builders exist before allocations start to fail, so only growth during the call can
        // run out. A hexagon takes four triangles, thus twelve indices.
        Devices::IndexBufferBuilder indices(1);
        Vyr::Test::TestAllocator allocator;
        allocator.Fail(true);
        EXPECT_FALSE(hexagon.Tessellate(roomy, indices, true));
    }

    // A plane that misses the box has nothing to tessellate.
    Devices::VertexBufferBuilder none(0, format);
    Devices::IndexBufferBuilder noIndices;
    EXPECT_FALSE(
        XPlane<float>(0, 0, 1, 5).BoundedBy(SBox3(-1, -1, -1, 1, 1, 1)).Tessellate(none, noIndices, true));
    EXPECT_EQ(noIndices.Count(), 0);
}

TEST(Plane, TheHostsWorldIsLeftHandedUnlessItSaysOtherwise) {
    EXPECT_TRUE(GlobalPrimitiveSetting::mIsLeftHanded);
}

TEST(PlaneSet, CombiningKeepsOnlyEnabledPlanesInTheWiderPrecision) {
    const AutoPtr<XPlaneSet<float>> first = new XPlaneSet<float>;
    first->Add({1, 0, 0, 1});
    first->Add({0, 1, 0, 2});
    first->Enable(0, false);
    const AutoPtr<XPlaneSet<double>> second = new XPlaneSet<double>;
    second->Add({0, 0, 1, 1e9 + 0.5});

    // With one set missing, the other comes back as the same object, not as a copy.
    EXPECT_EQ(APlaneSetBase::CombinePlanes(nullptr, second).Get(), second.Get());
    EXPECT_EQ(APlaneSetBase::CombinePlanes(nullptr, nullptr).Get(), nullptr);

    const AutoPtr<APlaneSetBase> both = APlaneSetBase::CombinePlanes(first, second);
    // The disabled plane is left out and the rest close up: plane 1 of the first set becomes plane
    // 0, and the second set's plane follows.
    EXPECT_EQ(both->EnabledMask(), 0b11);
    EXPECT_EQ(both->PlaneAsDouble(0), XPlane<double>(0, 1, 0, 2));
    EXPECT_EQ(both->PlaneAsDouble(1), (*second)[0]);

    // Widened alone, a set keeps every plane and which of them are enabled.
    const XPlaneSet<double> widened(*first);
    ASSERT_EQ(widened.Count(), 2);
    EXPECT_EQ(widened[0], XPlane<double>(1, 0, 0, 1));
    EXPECT_EQ(widened[1], XPlane<double>(0, 1, 0, 2));
    EXPECT_EQ(widened.EnabledMask(), 0b10);
}

TEST(PlaneSet, HoldsUpToSixteenAndCombinesSingleSetsInSinglePrecision) {
    XPlaneSet<float> three(3);
    three.EnabledMask(0xFF);
    EXPECT_EQ(three.EnabledMask(), 0b111) << "only planes that are there";
    three.Enable(1, false);
    // Disabling twice must not switch the plane back on, and enabling index 3 of a set of three
    // has no effect.
    three.Enable(1, false);
    three.Enable(3, true);
    EXPECT_EQ(three.EnabledMask(), 0b101);

    const AutoPtr<XPlaneSet<float>> full = new XPlaneSet<float>;
    for (int i = 0; i < APlaneSetBase::MAX_PLANES; ++i) {
        ASSERT_TRUE(full->Add({1, 0, 0, float(i)}));
    }
    EXPECT_FALSE(full->Add({0, 1, 0, 0}));
    EXPECT_EQ(full->EnabledMask(), 0xFFFF);

    const AutoPtr<XPlaneSet<float>> one = new XPlaneSet<float>;
    one->Add({0, 1, 0, 2});
    EXPECT_EQ(APlaneSetBase::CombinePlanes(one, nullptr).Get(), one.Get());
    EXPECT_EQ(APlaneSetBase::CombinePlanes(one, one).Get(), one.Get());
    const AutoPtr<XPlaneSet<float>> held = new XPlaneSet<float>(three);
    const AutoPtr<APlaneSetBase> two = APlaneSetBase::CombinePlanes(one, held);
    EXPECT_FALSE(two->IsDouble());
    EXPECT_EQ(two->Count(), 3);
    Vyr::Test::MessageLog log;
    EXPECT_EQ(APlaneSetBase::CombinePlanes(full, one)->Count(), APlaneSetBase::MAX_PLANES);
    EXPECT_THAT(log.Take(), testing::ElementsAre("Too many planes to combine; the last are dropped."));
}

// Here floats are 64 units apart, yet each conversion must keep fractions of a unit.
constexpr Point kFarAway(1e9 + 0.25, -7e8, 3);

TEST(Locale, KeepsPrecisionFarFromTheOrigin) {
    GridLocaleStrategy strategy;
    const mat4<double> model({0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {kFarAway, 1});
    const mat4<double> view =
        ADevMatrix::ComputeViewMatrix(kFarAway - Point(0, 0, 5000), {0, 0, 1}, {0, 1, 0});
    ALocale* modelLocale = strategy.LocaleForTransform(model);
    ALocale* viewLocale = strategy.LocaleForTransform(Inverse(view));
    // The camera stands 5000 units away in z. If both shared a locale, the transform between
    // locales below would go untested.
    ASSERT_NE(modelLocale, viewLocale);
    EXPECT_EQ(modelLocale, strategy.LocaleForPoint(kFarAway + 1));
    EXPECT_EQ(modelLocale->Strategy(), &strategy);

    const ADevMatrix localView = viewLocale->ToLocalView(view);
    const ADevMatrix modelView = modelLocale->ToLocalTransform(model) *
                                 ALocaleStrategy::CalculateViewTransform(modelLocale, localView, viewLocale);
    // The model turns (0.125, 0.5) into (-0.5, 0.125), and the camera's distance adds the depth.
    // The comparison is exact, so the huge offsets must be gone before values become floats.
    EXPECT_EQ(modelView.TransformPoint(vec3<float>(0.125f, 0.5f, 0)), vec3<float>(-0.5f, 0.125f, 5000));
    EXPECT_EQ(viewLocale->ToWorldView(localView), view);

    const Point local = modelLocale->ToLocalPoint(kFarAway);
    EXPECT_EQ(ALocaleStrategy::TransformPoint(local, modelLocale, viewLocale),
              viewLocale->ToLocalPoint(kFarAway));
    const SBox3 box(local, local + Point(1, 2, 3));
    EXPECT_EQ(ALocaleStrategy::TransformBox(box, modelLocale, viewLocale),
              SBox3(viewLocale->ToLocalPoint(kFarAway), viewLocale->ToLocalPoint(kFarAway + Point(1, 2, 3))));
}

TEST(Locale, PlanesAreMovedBeforeTheyAreRounded) {
    const ALocale locale({1e9, -7e8, 0});
    XPlaneSet<double> planes(2);
    planes[1] = XPlane<double>(kFarAway, {2, 0, 0});
    planes.Enable(0, false);
    // The null source stands for world space: x goes from 1e9 + 0.25 to 0.25. Rounded to float
    // first, the fraction would vanish and the plane would land at 0.
    const AutoPtr<XPlaneSet<float>> moved = planes.TransformLocale(nullptr, &locale);
    EXPECT_EQ((*moved)[1].GetPointOnPlane(), vec3<float>(0.25f, 0, 0));
    EXPECT_EQ(moved->EnabledMask(), 0b10);
}

} // namespace
} // namespace Vyr::Objects

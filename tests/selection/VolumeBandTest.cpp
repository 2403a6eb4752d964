/*
 * Compares the volume regions with independent models of the same shapes, for touching and for
 * containment. A model describes its shape by half-spaces in the shape's own space; it brings an
 * element there with the inverse world matrix and clips it by one face after another, and whatever
 * is left touches the shape. Answers are given for faces moved out or in by a small band, so the
 * two differ only for elements close to the surface. A region and its model must be given the same
 * placement, or the comparison means nothing.
 */
#include "BandModel.h"
#include "vyr/selection/CubeRegion.h"
#include "vyr/selection/CylinderRegion.h"
#include "vyr/selection/MeshRegion.h"
#include "vyr/selection/RayRegion.h"
#include "vyr/selection/SphereRegion.h"

#include <algorithm>
#include <numbers>

namespace Vyr::Devices {
namespace {

using Test::Corners;
using Test::EBand;
using Test::RegionModel;
using Point = vec3<double>;
/// The points p with Dot(normal, p) <= w, for each (unit normal, w).
using Polytope = std::vector<vec4<double>>;

Polytope BoxBetween(const Point& min, const Point& max) {
    return {{1, 0, 0, max.x},   {0, 1, 0, max.y},   {0, 0, 1, max.z},
            {-1, 0, 0, -min.x}, {0, -1, 0, -min.y}, {0, 0, -1, -min.z}};
}

/// Within a thousandth of its radius of a cylinder about the z axis.
Polytope Prism(double radius, double bottom, double top) {
    // The sides are tangent to the circle, so the corners stick out to radius / cos(2.5 degrees),
    // about 1.00095 times the radius.
    constexpr int kSides = 72;
    Polytope prism{{0, 0, 1, top}, {0, 0, -1, -bottom}};
    for (int side = 0; side < kSides; ++side) {
        const double angle = 2 * std::numbers::pi * side / kSides;
        prism.emplace_back(std::cos(angle), std::sin(angle), 0, radius);
    }
    return prism;
}

/// Within a hundredth of its radius of a ball; the faces follow a Fibonacci spiral.
Polytope Ball(const Point& center, double radius) {
    constexpr int kFaces = 400;
    Polytope ball;
    for (int face = 0; face < kFaces; ++face) {
        // Heights run evenly from 0.9975 for face 0 to -0.9975 for face 399, so 1 - z * z stays
        // above 0.
        const double z = 1 - (2.0 * face + 1) / kFaces,
                     angle = 2 * std::numbers::pi * std::numbers::phi * face;
        const Point normal(vec2<double>(std::cos(angle), std::sin(angle)) * std::sqrt(1 - z * z), z);
        ball.emplace_back(normal, Dot(normal, center) + radius);
    }
    return ball;
}

/// Whether anything of an element is left once all faces, moved out by `margin`, have cut it.
bool Meets(const Polytope& polytope, double margin, Corners polygon) {
    for (auto face = polytope.begin(); face != polytope.end() && !polygon.empty(); ++face) {
        const auto beyond = [&](const Point& p) {
            return face->x * p.x + face->y * p.y + face->z * p.z - face->w - margin;
        };
        if (std::ranges::none_of(polygon, [&](const Point& p) { return beyond(p) > 0; })) {
            continue;
        }
        const Corners whole = std::exchange(polygon, {});
        // The last corner pairs with the first, so a segment is walked both ways, and a single
        // point is paired with itself and never yields a crossing.
        for (std::size_t k = 0; k < whole.size(); ++k) {
            const Point &a = whole[k], &b = whole[(k + 1) % whole.size()];
            if (beyond(a) <= 0) {
                polygon.push_back(a);
            }
            if (beyond(a) * beyond(b) < 0) {
                // With a 1 inside and b 3 beyond, the crossing lies at -1 / (-1 - 3) = 0.25 of the
                // way from a to b.
                polygon.push_back(Lerp(a, b, beyond(a) / (beyond(a) - beyond(b))));
            }
        }
    }
    return !polygon.empty();
}

/// A volume in a space of its own, whose faces move by `band` either way.
class PlacedModel : public RegionModel {
protected:
    PlacedModel(const ADevMatrix& world, double band)
        : mFromWorld(Inverse(world.ToMat4<double>())), mBand(band) {}

    double Margin(EBand band) const { return band == EBand::Grown ? mBand : -mBand; }
    Corners Own(Corners element) const {
        for (Point& corner : element) {
            corner = (mFromWorld * vec4<double>(corner, 1)).xyz();
        }
        return element;
    }

private:
    mat4<double> mFromWorld;
    double mBand;
};

class ConvexModel : public PlacedModel {
public:
    ConvexModel(Polytope shape, const ADevMatrix& world, double band)
        : PlacedModel(world, band), mShape(std::move(shape)) {}

    bool Touches(const Corners& element, EBand band) const override {
        return Meets(mShape, Margin(band), Own(element));
    }
    // A convex shape holds an element as soon as it holds all its corners.
    bool Contains(const Corners& element, EBand band) const override {
        return std::ranges::all_of(element, [&](const Point& corner) { return Touches({corner}, band); });
    }

private:
    Polytope mShape;
};

/// The box from -1 to 1 without the quarter in which x and y are both positive.
class NotchedModel : public PlacedModel {
public:
    explicit NotchedModel(const ADevMatrix& world) : PlacedModel(world, 1e-3) {}

    bool Touches(const Corners& element, EBand band) const override {
        return Meets(BoxBetween(Point(-1), {0, 1, 1}), Margin(band), Own(element)) ||
               Meets(BoxBetween(Point(-1), {1, 0, 1}), Margin(band), Own(element));
    }
    bool Contains(const Corners& element, EBand band) const override {
        // Corners alone do not settle it for a notched shape: the segment from (-0.5, 0.9, 0) to
        // (0.9, -0.5, 0) has both ends inside, but its middle (0.2, 0.2, 0) lies in the notch. The
        // notch takes the opposite margin, since it shrinks when the shape grows.
        return std::ranges::all_of(element, [&](const Point& corner) { return Touches({corner}, band); }) &&
               !Meets(BoxBetween({0, 0, -2}, Point(2)), -Margin(band), Own(element));
    }
};

/// The corridor is round for vertices and square for edges; a face must meet the ray or have a corner near
/// it.
class RayModel : public PlacedModel {
public:
    RayModel(const ADevMatrix& world, double tolerance)
        : PlacedModel(world, 1e-3),
          mRound(Prism(tolerance, 0, kFar)),
          mSquare(BoxBetween({-tolerance, -tolerance, 0}, {tolerance, tolerance, kFar})) {}

    bool IsProbe() const override { return true; }
    bool Contains(const Corners&, EBand) const override { return false; }
    bool Touches(const Corners& element, EBand band) const override {
        const Corners own = Own(element);
        if (own.size() == 2) {
            return Meets(mSquare, Margin(band), own);
        }
        // The ray is a box of no width, so the 1e-7 leaves room for rounding in the crossing
        // points.
        return Meets(BoxBetween({}, {0, 0, kFar}), 1e-7, own) ||
               std::ranges::any_of(
                   own, [&](const Point& corner) { return Meets(mRound, Margin(band), {corner}); });
    }

private:
    static constexpr double kFar = 100;

    Polytope mRound, mSquare;
};

class VolumeBandTest : public Test::BandTest {
protected:
    /// Stretched, sheared, turned and off centre.
    static ADevMatrix Askew() {
        ADevMatrix shape = Scale({0.7f, 0.9f, 0.6f});
        // This entry makes x depend on y: before the turn, x becomes 0.7 x + 0.3 y.
        shape.M21 = 0.3f;
        return shape * EulerRotation({0.4f, -0.7f, 0.3f}) * Translation({0.1f, -0.05f, 0.15f, 0});
    }

    void Check(const RegionModel& model, const RegionAtScale& regionAt) {
        ExpectAgreement(model, ESelectionType::Touch, regionAt);
        ExpectAgreement(model, ESelectionType::Inside, regionAt);
    }

    void Check(ISelectionRegion3D& region, const ADevMatrix& world, const RegionModel& model) {
        Check(model, [&](float scale) -> ISelectionRegion& {
            // The scale follows the world matrix, so the region grows about the world's origin,
            // together with its offset.
            region.WorldMatrix(new SharedMatrix(world * Scale(vec3<float>(scale))), nullptr);
            return region;
        });
    }
};

TEST_F(VolumeBandTest, Cube) {
    CubeRegion cube;
    // The x of Min is the greater one; the region must sort the corners to match the model's box
    // from -0.7 to 0.9.
    cube.Min({0.9f, -0.6f, -1});
    cube.Max({-0.7f, 0.8f, 0.75f});
    Check(cube, Askew(), ConvexModel(BoxBetween({-0.7, -0.6, -1}, {0.9, 0.8, 0.75}), Askew(), 1e-3));
}

TEST_F(VolumeBandTest, Cylinder) {
    CylinderRegion cylinder(0.9f, 1.6f);
    // The height of 1.6 runs from -0.8 to 0.8 along z. The band of 2e-3 is wider than the prism's
    // error of about 0.9 * 0.00095.
    Check(cylinder, Askew(), ConvexModel(Prism(0.9, -0.8, 0.8), Askew(), 2e-3));
}

TEST_F(VolumeBandTest, Sphere) {
    const vec3<float> center(0.4f, -0.2f, 0), translation(-0.1f, 0.2f, 0.1f);
    const ADevMatrix world = ADevMatrix(Scale(vec3<float>(0.5f))) * Translation({translation, 0});
    SphereRegion sphere(center, 1.4f);
    // The sphere is placed by a scale and a translation instead of a matrix, so both are
    // multiplied by the scale here. The band of 0.015 exceeds a hundredth of the radius, 0.014, by
    // which the model's faces may miss the sphere.
    Check(ConvexModel(Ball(Point(center), 1.4), world, 0.015), [&](float scale) -> ISelectionRegion& {
        sphere.Scale(0.5f * scale);
        sphere.Translation(translation * scale);
        return sphere;
    });
}

TEST_F(VolumeBandTest, MeshWithANotch) {
    // The first corner of the outline sees all the others, so the caps are fans about it.
    const vec2<float> outline[] = {{0, 0}, {0, 1}, {-1, 1}, {-1, -1}, {1, -1}, {1, 0}};
    Vyr::Test::Points points;
    Vyr::Test::Indices indices;
    for (unsigned k = 0; k < 6; ++k) {
        // Outline point k becomes vertex 2k on the bottom and 2k + 1 on the top; the modulo joins
        // the last point to the first.
        const unsigned low = 2 * k, next = 2 * ((k + 1) % 6);
        points.insert(points.end(), {{outline[k], -1}, {outline[k], 1}});
        indices.insert(indices.end(), {low, next, low + 1, next, next + 1, low + 1});
        // The two sides that contain the fan's centre would give collapsed triangles, so only the
        // other four add to the caps.
        if (low != 0 && next != 0) {
            indices.insert(indices.end(), {0, low, next, 1, low + 1, next + 1});
        }
    }
    MeshRegion mesh;
    ASSERT_TRUE(mesh.SetMesh(MeshOf(EPrimitiveType::TriangleList, points, indices, EElementFormat::Index16)));
    Check(mesh, Askew(), NotchedModel(Askew()));
}

TEST_F(VolumeBandTest, RayThatStartsAmongTheMeshes) {
    // The left factor applies first: the start moves 0.6 back along the ray's own z axis, and the
    // result is then placed askew.
    const ADevMatrix world = ADevMatrix(Translation({0, 0, -0.6f, 0})) * Askew();
    RayRegion ray(0.15f);
    Check(ray, world, RayModel(world, 0.15));
}

} // namespace
} // namespace Vyr::Devices

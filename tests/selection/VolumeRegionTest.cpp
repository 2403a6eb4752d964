// What the volumes do besides selecting the right elements, which is left to the comparison with a model.

#include "MeshPickFixture.h"
#include "vyr/geometry/LineMappings.h"
#include "vyr/objects/math/Locale.h"
#include "vyr/selection/CubeRegion.h"
#include "vyr/selection/CylinderRegion.h"
#include "vyr/selection/MeshRegion.h"
#include "vyr/selection/RayRegion.h"
#include "vyr/selection/SphereRegion.h"

namespace Vyr::Devices {
namespace {

using testing::ElementsAre;
using testing::FloatEq;

// Hits pile up in mHits over several Select calls until Take reads one property of each and
// empties the list, so a test that looks at mHits directly depends on what ran before.
class VolumeRegionTest : public MeshPickTest {
protected:
    /// Of a small box around the point.
    EISect Classify(ISelectionRegion& region, const vec3<double>& point, double halfSize = 0.01) {
        // The region is placed anew on each call, so that it takes up a size or matrix set since
        // the last one before it compares the box.
        region.Initialize(*mContext, mSelection);
        NodeState state;
        return region.CompareToBoundingBox(mSelection, state, {point - halfSize, point + halfSize});
    }

    std::vector<float> TakeDistances() { return Take<float>(&IIntersection::HitDistance); }
};

TEST_F(VolumeRegionTest, BoxesMeetTheTrueFacesOfAShearedOrFlatCube) {
    CubeRegion cube = CubeBetween({1, 1, 1}, {-1, -1, -1});
    // The box is as large as the cube here; sharing faces still counts as inside.
    EXPECT_EQ(Classify(cube, {}, 1), EISect::Inside);

    ADevMatrix shear;
    // x becomes x + 3 y, so the box at (2.7, 0.9) comes from x = 0, the one at (1.7, 0.9) from the
    // face x = -1, and the one at (0.5, -0.4) from 1.7, past the cube. All three lie in the
    // sheared cube's bounding box, which spans x from -4 to 4.
    shear.M21 = 3;
    cube.WorldMatrix(new SharedMatrix(shear), nullptr);
    EXPECT_EQ(Classify(cube, {2.7, 0.9, 0}), EISect::Inside);
    EXPECT_EQ(Classify(cube, {1.7, 0.9, 0}), EISect::Intersect);
    EXPECT_EQ(Classify(cube, {0.5, -0.4, 0}), EISect::Outside);

    CubeRegion flat = CubeBetween({-1, -1, 0}, {1, 1, 0});
    EXPECT_EQ(Classify(flat, {0, 0, 5}), EISect::Outside);
    EXPECT_EQ(Classify(flat, {0, 0, 0}), EISect::Intersect);

    // A scale of 0 has no inverse, so the answer cannot come from taking the box back into the
    // cube's space; a far box and a far point must still be missed.
    cube.WorldMatrix(new SharedMatrix(Scale({1, 0, 1})), nullptr);
    EXPECT_EQ(Classify(cube, {9, 9, 9}), EISect::Outside);
    EXPECT_FALSE(Select(cube, MeshOf(EPrimitiveType::PointList, {{9, 9, 9}}), ESelectionLevel::Vertex));

    // Away from the origin, a triangle past one corner misses the cube, though no side of it has all three
    // corners beyond it; one that cuts the corner meets it.
    CubeRegion away = CubeBetween({2, 2, 2}, {3, 3, 3});
    // The triangle lies in the plane x + y + z = reach + 5. The cube's far corner has the sum 9,
    // so 9.5 passes it by and 8.9 cuts it off.
    for (const auto& [reach, meets] : {std::pair(4.5f, false), std::pair(3.9f, true)}) {
        EXPECT_EQ(Select(away,
                         MeshOf(EPrimitiveType::TriangleList,
                                {{reach, 2.5f, 2.5f}, {2.5f, reach, 2.5f}, {2.5f, 2.5f, reach}}),
                         ESelectionLevel::Facet),
                  meets)
            << reach;
    }
    // So is a line through it, and not one beside it.
    for (const auto& [y, meets] : {std::pair(2.5f, true), std::pair(3.5f, false)}) {
        EXPECT_EQ(Select(away, MeshOf(EPrimitiveType::LineList, {{1, y, 2.5f}, {4, y, 2.5f}}),
                         ESelectionLevel::Edge),
                  meets)
            << y;
    }
}

// A nearly upright triangle, far larger than the cylinder, whose plane cuts off only a piece of the rim of
// its top cap: it meets the cylinder, though none of its edges does. Moved a little further out, it misses.
TEST_F(VolumeRegionTest, CylinderMeetsATriangleThatCutsOnlyTheRimOfItsCap) {
    CylinderRegion cylinder(1, 2);
    // At offset 1.01 the plane enters the cylinder at z = 0.5 and is at x = 0.99 on the top cap, z
    // = 1. At 1.03 it would enter at z = 1.5, above the cap. With offset 1.01 the triangle's lower
    // edge, at z = 0.3, has x = 1.004 and stays outside.
    for (const auto& [offset, meets] : {std::pair(1.01f, true), std::pair(1.03f, false)}) {
        // In the plane x + 0.02 z = offset, which meets the cylinder only above z = (offset - 1) / 0.02.
        const auto at = [offset = offset](float y, float z) { return Point(offset - 0.02f * z, y, z); };
        EXPECT_EQ(
            Select(cylinder, MeshOf(EPrimitiveType::TriangleList, {at(-3, 0.3f), at(3, 0.3f), at(0, 3)}),
                   ESelectionLevel::Facet),
            meets)
            << offset;
    }
}

TEST_F(VolumeRegionTest, PlacingACopyLeavesItsSourceAlone) {
    CylinderRegion cylinder(1, 2);
    cylinder.Initialize(*mContext, mSelection);
    CylinderRegion moved = cylinder;
    moved.WorldMatrix(new SharedMatrix(Translation({10, 0, 0, 0})), nullptr);
    EXPECT_EQ(Classify(moved, {}), EISect::Outside);
    // The source is not initialized again, so this compares with what its first placement left,
    // which the copy must not have overwritten.
    EXPECT_EQ(cylinder.CompareToBoundingBox(mSelection, mState, {0, 0, 0, 0.1, 0.1, 0.1}), EISect::Intersect);
    // A copy of a placed cube compares boxes as its source does before it is placed itself.
    CubeRegion cube = CubeBetween({-1, -1, -1}, {1, 1, 1});
    cube.Initialize(*mContext, mSelection);
    CubeRegion copy = cube;
    EXPECT_EQ(copy.BoundingBox(), Box3(-1, -1, -1, 1, 1, 1));
    EXPECT_EQ(copy.CompareToBoundingBox(mSelection, mState, {5, 5, 5, 6, 6, 6}), EISect::Outside);
    EXPECT_EQ(copy.CompareToBoundingBox(mSelection, mState, {0, 0, 0, 0.5, 0.5, 0.5}), EISect::Inside);

    SphereRegion ball({}, 1), other;
    other = ball;
    // Were the matrix shared, ball would become a sphere of radius 3 about x = 10 and miss the
    // point at 0.5.
    other.Scale(3);
    other.Translation({10, 0, 0});
    EXPECT_TRUE(ball.WorldMatrix()->IsIdentity());
    EXPECT_TRUE(Select(ball, MeshOf(EPrimitiveType::PointList, {{0.5f, 0, 0}}), ESelectionLevel::Vertex));
}

// The setters take a size of 0 or more, and a tolerance above 0; other values leave the last one in force.
TEST_F(VolumeRegionTest, KeepTheirLastRealSize) {
    const auto points = MeshOf(EPrimitiveType::PointList, {{1.5f, 0, 0}, {0, 0, 1.5f}, {0.5f, 0, 0}});
    CylinderRegion cylinder;
    for (const float size : {2.0f, -1.0f}) {
        cylinder.Radius(size);
        cylinder.Height(size);
    }
    EXPECT_EQ(std::pair(cylinder.Radius(), cylinder.Height()), std::pair(2.0f, 2.0f));
    // A height of 2 reaches from -1 to 1, so the point at z = 1.5 is out, while a radius of 2
    // takes the one at x = 1.5.
    Select(cylinder, points, ESelectionLevel::Vertex);
    EXPECT_THAT(Take<int>(&IIntersection::Index), ElementsAre(0, 2));

    SphereRegion ball;
    ball.Radius(1);
    ball.Radius(-3);
    EXPECT_EQ(ball.Radius(), 1);
    Select(ball, points, ESelectionLevel::Vertex);
    EXPECT_THAT(Take<int>(&IIntersection::Index), ElementsAre(2));

    RayRegion ray;
    ray.Tolerance(0.5f);
    ray.Tolerance(0);
    EXPECT_EQ(ray.Tolerance(), 0.5f);
    // A size of 0 is one.
    ball.Radius(0);
    cylinder.Radius(0);
    cylinder.Height(0);
    EXPECT_EQ(std::tuple(ball.Radius(), cylinder.Radius(), cylinder.Height()), std::tuple(0, 0, 0));

    // A cube given new corners is the new box alone.
    CubeRegion cube = CubeBetween({1, -1, -1}, {2, 1, 1});
    Select(cube, points, ESelectionLevel::Vertex);
    EXPECT_THAT(Take<int>(&IIntersection::Index), ElementsAre(0));
    // If the old box lingered, x would span 0 to 2 and the point at 1.5 would still be selected.
    cube.Min({0, -1, -1});
    cube.Max({1, 1, 1});
    Select(cube, points, ESelectionLevel::Vertex);
    EXPECT_THAT(Take<int>(&IIntersection::Index), ElementsAre(2));
}

TEST_F(VolumeRegionTest, SphereScalesItsCentreAndRefusesOtherPlacements) {
    SphereRegion ball({1, 0, 0}, 1);
    ball.Translation({5, 0, 0});
    ball.Scale(2);
    ball.Scale(0);
    ball.Radius(-1);
    // The base class lets a caller hand the sphere a matrix. It must ignore this one: taking the
    // identity would put its centre back at x = 1.
    static_cast<ISelectionRegion3D&>(ball).WorldMatrix(SharedMatrix::Identity(), nullptr);
    // The scale applies to the centre before the translation: 1 * 2 + 5 = 7. With radius 2 the
    // ball spans x from 5 to 9.
    EXPECT_EQ(ball.WorldSpaceCenter(), Point(7, 0, 0));
    EXPECT_EQ(ball.WorldSpaceRadius(), 2);
    EXPECT_EQ(Classify(ball, {8.9, 0, 0}), EISect::Inside);
    EXPECT_EQ(Classify(ball, {4.9, 0, 0}), EISect::Outside);

    // Moved, it bounds only where it is now.
    SphereRegion moving({}, 1);
    Use(moving);
    moving.Center({10, 0, 0});
    Use(moving);
    // A box that had grown to cover both places would start at x = -1.
    EXPECT_EQ(moving.BoundingBox(), Box3({9, -1, -1}, {11, 1, 1}));

    SphereRegion tiny({}, 1);
    tiny.Scale(0.001f);
    // The box's corners are 0.0007 * sqrt(3), about 0.0012, from the centre and so beyond the
    // radius of 0.001, while the middles of its faces are within it.
    EXPECT_EQ(Classify(tiny, {}, 0.0007), EISect::Intersect);
}

TEST_F(VolumeRegionTest, LocalesKeepASmallRegionExactFarFromTheOrigin) {
    Objects::GridLocaleStrategy strategy;
    // Near 1e9 neighbouring floats are 64 apart, so the 0.25 survives only in a double or as an
    // offset from a locale.
    const vec3<double> far(1e9 + 0.25, 0, 0);
    const ALocale meshLocale({1e9, 0, 0});
    const auto points = MeshOf(EPrimitiveType::PointList, {{0.2f, 0, 0}, {0.245f, 0, 0}, {0.3f, 0, 0}});

    SphereRegion ball({}, 0.01f);
    ball.Translation(far, &strategy);
    CubeRegion cube = CubeBetween(Point(-0.01f), Point(0.01f));
    mat4<double> place;
    place[12] = far.x;
    cube.WorldMatrix(place, &strategy);
    // Copies keep the locale with the matrix.
    SphereRegion copy(ball);
    CubeRegion assigned = CubeBetween(Point(-1), Point(1));
    assigned = cube;
    for (ISelectionRegion3D* region :
         std::initializer_list<ISelectionRegion3D*>{&ball, &cube, &copy, &assigned}) {
        EXPECT_EQ(region->WorldLocale(), strategy.LocaleForPoint(far));
        Select(*region, points, ESelectionLevel::Vertex, &meshLocale);
        // Seen from the mesh's locale, the regions span 0.24 to 0.26 in x and hold only the point
        // at 0.245.
        EXPECT_THAT(Take<int>(&IIntersection::Index), ElementsAre(1));
    }
}

TEST_F(VolumeRegionTest, RepeatedIndicesNeitherRepeatHitsNorUndoTheAnswer) {
    SphereRegion ball({}, 2);
    // Hits carry the position in the index list: 1 and 2 stand for vertices 1 and 0. Positions 3
    // and 4 repeat those vertices and add nothing, and the last index, 900, is far outside but
    // must not turn the answer to false.
    EXPECT_TRUE(Select(ball, MakeMesh(EPrimitiveType::TriangleList, 901, {900, 1, 0, 0, 1, 900}),
                       ESelectionLevel::Vertex));
    EXPECT_THAT(Take<int>(&IIntersection::Index), ElementsAre(1, 2));
}

TEST_F(VolumeRegionTest, CubeReportsEachMappedLineOnceAndNotesThoseThatLeaveIt) {
    // Two lines of two segments each, from x = 0 to 2 and on to 4; 0 is a line number like any other.
    const auto mesh = MakeMesh(EPrimitiveType::LineStrip, 5);
    const AutoPtr<LineMappings> lines = new LineMappings;
    lines->Add({.rangeStart = 0, .rangeEnd = 1, .firstVertex = 0, .lastVertex = 2, .line = 0});
    lines->Add({.rangeStart = 2, .rangeEnd = 3, .firstVertex = 2, .lastVertex = 4, .line = 8});
    mesh->AddRefCountedAttachment(LineMappings::AttachmentName(), lines.Get());
    ListOfInts reported, uncontained;
    mState.IsLineProcessed(true);
    mState.LineIndexCacheIntsection(&reported);
    mState.LineIndexCacheContain(&uncontained);
    CubeRegion cube = CubeBetween({-1, -1, -1}, {2.5f, 2, 1});

    // Line 8 leaves the cube between its vertices 2 and 3.
    for (const ESelectionLevel level : {ESelectionLevel::Edge, ESelectionLevel::Vertex}) {
        SCOPED_TRACE(ToBits(level));
        reported.Clear();
        uncontained.Clear();
        mSelection.SelectionType(ESelectionType::Touch);
        Select(cube, mesh, level);
        // The second pass finds both lines in the reported list and adds no hit.
        Select(cube, mesh, level);
        EXPECT_THAT(Take<int>(&IIntersection::Index), ElementsAre(0, 8));

        mSelection.SelectionType(ESelectionType::Inside);
        EXPECT_EQ(Select(cube, mesh, level), level == ESelectionLevel::Vertex);
        EXPECT_EQ(mHits.Count(), 0);
        EXPECT_THAT(std::vector(uncontained.begin(), uncontained.end()), ElementsAre(8));
    }

    // Crossing is for open polygons: a cube collects no segment by it, mapped or not.
    mSelection.SelectionType(ESelectionType::Crossing);
    mState.IsLineProcessed(false);
    EXPECT_FALSE(Select(cube, mesh, ESelectionLevel::Edge));
    EXPECT_EQ(mHits.Count(), 0);
}

TEST_F(VolumeRegionTest, MeshCountsEachCrossingOnceOnSharedEdgesAndCorners) {
    // Every ray from a point of the lattice runs through a diagonal, an edge or a corner of the surface.
    const Box3 unit(0, 0, 0, 1, 1, 1);
    std::vector<Point> cubeStrip, octahedron;
    for (const int corner : {3, 2, 7, 6, 4, 2, 0, 3, 1, 7, 5, 4, 1, 0}) {
        cubeStrip.push_back(unit[corner]);
    }
    for (int octant = 0; octant < 8; ++octant) {
        // The corners of the unit box, 0 or 1 on each axis, become signs, and each octant gives
        // the triangle between its three axis points.
        const Point sign = unit[octant] * 2.0f - 1.0f;
        octahedron.insert(octahedron.end(), {{sign.x, 0, 0}, {0, sign.y, 0}, {0, 0, sign.z}});
    }
    MeshRegion cube, diamond;
    EXPECT_FALSE(cube.TestVertexIn({0.5f, 0.5f, 0.5f, 1}));
    ASSERT_TRUE(cube.SetMesh(MeshOf(EPrimitiveType::TriangleStrip, cubeStrip)));
    ASSERT_TRUE(diamond.SetMesh(MeshOf(EPrimitiveType::TriangleList, octahedron)));
    // A null mesh is refused, and the loop below shows that the one already set stays.
    EXPECT_FALSE(cube.SetMesh(nullptr));

    for (int cell = 0; cell < 7 * 7 * 7; ++cell) {
        // Steps of 0.375 from -1.125 to 1.125 put no point on a surface: no multiple of 0.375
        // equals 1, and p + 0.5 passes from -0.25 to 0.125 and from 0.875 to 1.25. So the expected
        // answer never hangs on a tie.
        const Point p = Point(vec3<int>(cell % 7, cell / 7 % 7, cell / 49) - 3) * 0.375f;
        EXPECT_EQ(diamond.TestVertexIn({p, 1}), Sum(Max(p, -p)) < 1) << cell;
        EXPECT_EQ(cube.TestVertexIn({p + 0.5f, 1}), unit.Contains(p + 0.5f)) << cell;
    }
    // Given another mesh, a region is that mesh alone.
    ASSERT_TRUE(diamond.SetMesh(MeshOf(EPrimitiveType::TriangleStrip, cubeStrip)));
    // This point is inside the octahedron but outside the cube; the next is the reverse, as its
    // coordinates sum to 2.25.
    EXPECT_FALSE(diamond.TestVertexIn({-0.5f, 0, 0, 1}));
    EXPECT_TRUE(diamond.TestVertexIn({0.75f, 0.75f, 0.75f, 1}));
}

TEST_F(VolumeRegionTest, RayRanksAnElementHitThroughAVertexByThatVertex) {
    // Faces at depths 5 and 3, then a corner on the ray at 4 and one at 2.
    const auto mesh = MeshOf(EPrimitiveType::TriangleList, {{-1, -1, 5},
                                                            {0, 1, 5},
                                                            {1, -1, 5},
                                                            {-1, -1, 3},
                                                            {0, 1, 3},
                                                            {1, -1, 3},
                                                            {0, 0, 4},
                                                            {1, 1, 1},
                                                            {1, 0, 1},
                                                            {2, 1, 9},
                                                            {0, 0, 2},
                                                            {1, 2, 9}});
    RayRegion ray;
    // Hits come in the order of the triangles, not of depth. A corner on the ray gives its own
    // depth exactly, so only the faces met inside need FloatEq.
    Select(ray, mesh, ESelectionLevel::Facet);
    EXPECT_THAT(TakeDistances(), ElementsAre(FloatEq(5), FloatEq(3), 4, 2));
    Select(ray, mesh, ESelectionLevel::Edge);
    // Two edges leave each corner on the ray, so each depth comes twice; the first two triangles
    // have no edge that meets the ray.
    EXPECT_THAT(TakeDistances(), ElementsAre(4, 4, 2, 2));

    mSelection.SelectionHint(ESelectionHint::NearestOnly);
    for (const auto level :
         {ESelectionLevel::Item, ESelectionLevel::Facet, ESelectionLevel::Edge, ESelectionLevel::Vertex}) {
        Select(ray, mesh, level);
        EXPECT_THAT(TakeDistances(), ElementsAre(2)) << ToBits(level);
    }

    // NearestOnly is still set, but the first hit ends the search, so the triangle at 5 stays
    // although one at 2 follows.
    mSelection.IsFirstHit(true);
    Select(ray, mesh, ESelectionLevel::Facet);
    EXPECT_THAT(TakeDistances(), ElementsAre(FloatEq(5)));
}

TEST_F(VolumeRegionTest, RayKeepsTheItemWithTheNearestElement) {
    // In each item the nearest element comes after a farther one. The points at (1, 0, 1) and (0,
    // 0, -1) must not count, being beside the ray and behind it.
    const std::vector<std::pair<AutoPtr<SimpleMesh>, float>> items = {
        {MeshOf(EPrimitiveType::PointList, {{0, 0, 90}, {0, 0, 40}, {1, 0, 1}, {0, 0, -1}}), 40},
        {MeshOf(EPrimitiveType::LineList, {{0, 0, 80}, {1, 0, 80}, {-1, 0, 30}, {1, 0, 30}}), 30},
        {MeshOf(EPrimitiveType::TriangleList,
                {{0, 0, 70}, {0, 1, 70}, {1, 0, 70}, {-1, -1, 20}, {0, 1, 20}, {1, -1, 20}}),
         20}};
    mSelection.SelectionHint(ESelectionHint::NearestOnly);
    RayRegion ray;
    for (const auto& [mesh, depth] : items) {
        EXPECT_TRUE(Select(ray, mesh, ESelectionLevel::Item));
        // The list is not emptied between items, so the depths 40, 30 and 20 each replace the hit
        // before.
        ASSERT_EQ(mHits.Count(), 1);
        EXPECT_FLOAT_EQ(mHits[0]->HitDistance(), depth);
    }
    // On the second round the farther items come first again and must not displace the hit at 20.
    for (const auto& [mesh, depth] : items) {
        Select(ray, mesh, ESelectionLevel::Item);
    }
    EXPECT_THAT(Take<IRenderGeom*>(&IIntersection::HitGeom), ElementsAre(items.back().first.Get()));
}

TEST_F(VolumeRegionTest, RayPlacesAnItemAtTheCornerItMeetsUnlessAFaceIsNearer) {
    mSelection.SelectionOutput(ESelectionOutput::ObjectSpace);
    RayRegion ray;
    Select(ray, MeshOf(EPrimitiveType::LineList, {{7, 7, 1}, {0, 0, 2}}), ESelectionLevel::Item);
    Select(ray, MeshOf(EPrimitiveType::TriangleList, {{7, 7, 1}, {7, 0, 1}, {0, 0, 3}}),
           ESelectionLevel::Item);
    Select(ray,
           MeshOf(EPrimitiveType::TriangleList,
                  {{7, 7, 1}, {7, 0, 1}, {0, 0, 9}, {-1, -1, 4}, {0, 1, 4}, {1, -1, 4}}),
           ESelectionLevel::Item);
    EXPECT_THAT(Take<Point>(&IIntersection::IntersectionPoint),
                ElementsAre(Point(0, 0, 2), Point(0, 0, 3), Point(0, 0, 4)));
}

TEST_F(VolumeRegionTest, RayGivesAFacetsWorldNormalThroughAStretchedTurnedAndMirroredWorld) {
    ADevMatrix world =
        ADevMatrix(Scale({2, -0.5f, 1.5f})) * EulerRotation({0.3f, 0.9f, -0.6f}) * Translation({1, 2, 3, 0});
    world.M21 = 0.7f;
    world = world * Scale({-1, 1, 1});
    ADevMatrix toModel;
    toModel.SetInverse(world);
    // In the world, the plane x + 2 y - 3 z + 12 = 0, which the ray meets at z = 4. The world mirrors, and
    // the normal keeps to the side that it points to in object space, against the winding in the world.
    std::vector<Point> corners;
    // World points on that plane, for instance 2 + 2 * -1 - 3 * 4 + 12 = 0, are taken to object
    // space so that the world matrix brings them back.
    for (const Point& corner : {Point(-1, -1, 3), Point(2, -1, 4), Point(-1, 2, 5)}) {
        corners.push_back(toModel.TransformPoint(corner));
    }
    mContext->WorldMatrix(new SharedMatrix(world));
    mSelection.SelectionOutput(ESelectionOutput::WorldSpace);
    RayRegion ray;
    ASSERT_TRUE(Select(ray, MeshOf(EPrimitiveType::TriangleList, corners), ESelectionLevel::Facet));
    const auto* hit = InterfaceCast<FacetIntersection>(mHits[0].Get());
    ASSERT_TRUE(hit);
    EXPECT_LT(Length(hit->IntersectionPoint() - Point(0, 0, 4)), 1e-4f);
    // In the world the winding gives (-3, -6, 9), the opposite of the expected direction. The
    // stretch is uneven, so carrying the normal over like an offset between points would also tilt
    // it.
    EXPECT_LT(Length(hit->IntersectionNormal() - Normalize(Point(1, 2, -3))), 1e-4f);
}

TEST_F(VolumeRegionTest, RayCullsFacetsByTheWindingOfTheirStrip) {
    // Folded back on itself, so that the ray meets one front and one back.
    const auto strip =
        MeshOf(EPrimitiveType::TriangleStrip, {{-1, -1, 1}, {0, 1, 2}, {1, -1, 2}, {-1, -1, 3}});
    RayRegion ray;
    mSelection.IsCullBackFace(true);
    // Seen along the ray, both triangles turn the same way in index order, but a strip reverses
    // every second one, so only facet 0 is a front. Ignoring that reversal would report both.
    Select(ray, strip, ESelectionLevel::Facet);
    EXPECT_THAT(Take<int>(&IIntersection::FacetIndex), ElementsAre(0));
}

TEST_F(VolumeRegionTest, RayCorridorTakesVerticesJustBehindItsStartAndOnItsRim) {
    const std::pair<Point, bool> cases[] = {{{0.001f, 0, 5}, true},   {{0, 0, -0.5e-6f}, true},
                                            {{0, 0, -2e-6f}, false},  {{0.0015f, 0, 5}, false},
                                            {{0, -0.0007f, 0}, true}, {{0.0014f, 0, 1}, true}};
    RayRegion ray;
    for (const auto& [vertex, inside] : cases) {
        EXPECT_EQ(ray.TestVertexIn({vertex, 1}), inside) << vertex.x << ", " << vertex.y << ", " << vertex.z;
    }
}

TEST_F(VolumeRegionTest, ThinRayHitsOnlyEdgesThatMeetItAhead) {
    // A depth of -1 stands for a miss. The edge from (-1, -2, 0) to (3, 6, 4) crosses the axis a
    // quarter of the way along, at z = 1; with 6.1 for 6 it passes at y = 0.025 and misses. The
    // edge from x = 1 to 2 would meet the ray only if extended.
    const struct {
        Point a, b;
        float depth;
    } cases[] = {{{0, 0, -1}, {0, 0, 4}, -1}, {{0, 0, 4}, {0, 0, 2}, 2},   {{5, -1, 3}, {5, 1, 3}, -1},
                 {{0, -1, 3}, {0, 1, 3}, 3},  {{-1, -2, 0}, {3, 6, 4}, 1}, {{-1, -2, 0}, {3, 6.1f, 4}, -1},
                 {{1, 0, 3}, {2, 0, 3}, -1},  {{-1, 0, 0}, {1, 0, 0}, 0}};
    RayRegion ray(1e-7f);
    for (const auto& c : cases) {
        float distance = 100, lambda = 0;
        const bool hit = ray.TestEdgeIntersect({c.a, 1}, {c.b, 1}, mSelection, mState, distance, lambda);
        EXPECT_EQ(hit ? distance : -1, c.depth) << &c - cases;
    }
}

TEST_F(VolumeRegionTest, RayFindsTheBoxesThatItsScaledCorridorReaches) {
    RayRegion ray(0.01f);
    // The corridor is scaled with the ray: 0.01 * 1000 = 10, so the box at x = 9 is reached and
    // the one at 11 is not.
    ray.WorldMatrix(new SharedMatrix(Scale(Point(1000))), nullptr);
    EXPECT_EQ(Classify(ray, {9, 0, 50}), EISect::Intersect);
    EXPECT_EQ(Classify(ray, {11, 0, 50}), EISect::Outside);
    EXPECT_EQ(Classify(ray, {0, 0, -50}), EISect::Outside);
}

} // namespace
} // namespace Vyr::Devices

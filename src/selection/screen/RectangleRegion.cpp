/*
 * Selects with an upright rectangle given by two corners, in pixels or in world space. Update
 * turns whichever source is set into pixel and NDC corners, then derives the centres and boxes
 * from those, and the tests read the NDC box. Because the box is the shape itself, vertices need
 * no test beyond their out-codes, and edges and triangles are left with the cases that the codes
 * cannot decide.
 */
#include "vyr/selection/RectangleRegion.h"

#include "selection/screen/Projection.h"
#include "vyr/selection/HitTest.h"

namespace Vyr::Devices {

namespace {

// Sorts the coordinates, so a rectangle dragged up or to the left still gives a proper box. Its
// depth is zero.
Box3 FlatBoxAround(const vec2<float>& a, const vec2<float>& b) {
    return {{Min(a, b), 0}, {Max(a, b), 0}};
}

} // namespace

// The rules are static because the caller gets a reference. Those not named here keep their
// defaults.
const WalkRules& RectangleRegion::Rules() const {
    static constexpr WalkRules kRules{
        .boxIsExact = true,
        .cullsBackFaces = WalkRules::EScope::Everywhere,
        .collectsCrossingLines = false,
        .trustsAllInside = true,
        .faceListLimitsItemTests = true,
        .faceListLimitsLines = false,
        .tracksLines = true,
    };
    return kRules;
}

void RectangleRegion::Min(vec2<float> window) {
    // The first corner set fixes the source, and a corner of the other kind is then ignored until
    // Clear.
    if (AcceptSource(ESource::Screen)) {
        mMin = window;
    }
}

void RectangleRegion::Max(vec2<float> window) {
    if (AcceptSource(ESource::Screen)) {
        mMax = window;
    }
}

void RectangleRegion::Min(const vec3<double>& world) {
    if (AcceptSource(ESource::World)) {
        mMinWSC = world;
    }
}

void RectangleRegion::Max(const vec3<double>& world) {
    if (AcceptSource(ESource::World)) {
        mMaxWSC = world;
    }
}

void RectangleRegion::Clear() {
    mSource = ESource::None;
    mMin = mMax = {};
    mMinWSC = mMaxWSC = {};
    mBoundingBox.Clear();
    mBoundingBoxNDC.Clear();
}

void RectangleRegion::Update() {
    if (mSource == ESource::World) {
        ProjectWorldCorners();
    } else if (mSource == ESource::Screen) {
        DeriveNDCCorners();
    }
    mCenter = (mMin + mMax) * 0.5f;
    // Comes last, as it reads the NDC corners that either branch has just written.
    DeriveBoxesAndCenterNDC();
}

void RectangleRegion::ProjectWorldCorners() {
    const vec2<float> a = ProjectWorldPoint(mMinWSC), b = ProjectWorldPoint(mMaxWSC);
    // Two world corners can project in any order, so they are sorted here. The qualifier is needed
    // because the member functions Min and Max hide the free ones.
    mMinNDC = Vyr::Min(a, b);
    mMaxNDC = Vyr::Max(a, b);
    // Pixels count downwards and NDC upwards, so the smallest pixel corner takes the largest NDC
    // y. In a window of 200 by 100, NDC from (-0.5, -0.5) to (0.5, 0.5) becomes pixels from (50,
    // 25) to (150, 75).
    mMin = ConvertFromNDC({mMinNDC.x, mMaxNDC.y});
    mMax = ConvertFromNDC({mMaxNDC.x, mMinNDC.y});
}

void RectangleRegion::DeriveNDCCorners() {
    mMinNDC = ConvertToNDC({mMin.x, mMax.y});
    mMaxNDC = ConvertToNDC({mMax.x, mMin.y});
}

void RectangleRegion::DeriveBoxesAndCenterNDC() {
    mCenterNDC = (mMinNDC + mMaxNDC) * 0.5f;
    mBoundingBox = FlatBoxAround(mMin, mMax);
    mBoundingBoxNDC = FlatBoxAround(mMinNDC, mMaxNDC);
}

EVertexClip RectangleRegion::TestVerticesToBox(int count, int stride, const float* vertices,
                                               EPrimitiveType type, const ADevMatrix& world,
                                               const ALocale* locale, const SelectionContext& selection,
                                               NodeState& state, float&, int& index, const BitArray* mask) {
    const VertexRun run{{vertices, stride, count}, mask, nullptr, IsItemContainmentTest(selection, state)};
    const bool settles = VertexSettlesItem(type, selection, state);
    bool found = false;
    return ProjectAndCode(*this, run, world, locale, state, [&](int vertex) {
        // Keeps the first vertex found, even if the run goes on to later ones. Without a hit,
        // `index` is left as it was.
        if (!std::exchange(found, true)) {
            index = vertex;
        }
        return settles;
    });
}

bool RectangleRegion::TestTriangleCrossing(int i0, int i1, int i2, const SelectionContext& selection,
                                           NodeState& state, float& distance, vec2<float>& uv) {
    const SelectionTempData& data = state.SelectionData();
    // Cheapest test first: three corners beyond the same side cannot span anything inside.
    if (data.ShareASide(i0, i1, i2)) {
        return false;
    }
    if (TestCornersIn(i0, i1, i2, state, uv)) {
        return true;
    }
    // The test against the box in three dimensions needs no clipping, as long as the projection is a
    // triangle.
    const vec4<float>&a = data.Vertex(i0), &b = data.Vertex(i1), &c = data.Vertex(i2);
    return ReachesBehindEye(a, b, c)
               ? ISelectionRegion2D::TestTriangleCrossing(i0, i1, i2, selection, state, distance, uv)
               : TestTriangleIntersect(a, b, c, selection, state, distance, uv);
}

bool RectangleRegion::TestTriangleIntersect(const vec4<float>& a, const vec4<float>& b, const vec4<float>& c,
                                            const SelectionContext&, NodeState& state, float&, vec2<float>&) {
    const _Box2 box = ClipBox();
    if (state.Is2D()) {
        return HitTest::TriangleRectangleOverlap(a.xy(), b.xy(), c.xy(), box);
    }
    // Depth is still open, so the triangle is tested against the rectangle drawn out from the near
    // plane at 0 to the far plane at 1. The overlap test works around the origin, hence half the
    // size and corners relative to the centre.
    const Box3 volume({box.min, 0}, {box.max, 1});
    const vec3<float> center = volume.Center();
    return HitTest::CubeTriangleOverlap(volume.Size() * 0.5f, a.xyz() - center, b.xyz() - center,
                                        c.xyz() - center);
}

// Only the edge's normal can still separate the two: the out-codes have dealt with the rectangle's own axes.
bool RectangleRegion::TestEdgeIntersect(const vec4<float>& a, const vec4<float>& b, const SelectionContext&,
                                        NodeState&, float&, float&) {
    const _Box2 box = ClipBox();
    const vec2<float> normal(b.y - a.y, a.x - b.x);
    // Half the rectangle's extent along the normal, compared with the centre's distance from the
    // line on the same scale. For a rectangle from -1 to 1, the edge from (0, 3) to (3, 0) has
    // reach 6 against 9 and misses; from (0, 1.5) to (1.5, 0) it is 3 against 2.25 and hits. Mere
    // contact with a corner is a miss, and so is an edge of no length, where both sides are 0.
    const float reach = Dot(vec2<float>(std::abs(normal.x), std::abs(normal.y)), box.max - box.Center());
    return reach > std::abs(Dot(a.xy() - box.Center(), normal));
}

} // namespace Vyr::Devices

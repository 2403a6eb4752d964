/*
 * Tests geometry against a box that has its own placement in the world. Placing the region stores
 * a matrix, its locale and the inverse. `Initialize` then turns the box's six sides into planes in
 * world space, which the bounding box tests use. A vertex pass works the other way round: it
 * brings vertices into the region's space and leaves them, with their out-codes, in the scratch of
 * the `NodeState`. The crossing tests read that scratch, so a pass over the same geometry has to
 * come before them.
 */
#include "vyr/selection/SelectionRegion3D.h"

#include "selection/VertexPass.h"
#include "vyr/objects/math/Locale.h"

namespace Vyr::Devices {

namespace {

/// A coordinate that is not a number is outside.
EClipFlag CodeAxis(float value, float min, float max, EClipFlag below, EClipFlag above) {
    // Written as a negation so that NaN, which fails every comparison, falls to `below`. Both
    // limits are inclusive: for 0 to 1, a value of 1 gives None and 1.5 gives `above`.
    return !(value >= min) ? below : value > max ? above : EClipFlag::None;
}

} // namespace

ISelectionRegion3D::ISelectionRegion3D() : mWorldMatrix(new SharedMatrix) {}

ISelectionRegion3D::ISelectionRegion3D(const ISelectionRegion3D& other) : ISelectionRegion() {
    *this = other;
}

// The matrix is cloned, so that a later change to one region's matrix object does not move the
// other. The inverse belongs to that matrix and is copied along with it.
ISelectionRegion3D& ISelectionRegion3D::operator=(const ISelectionRegion3D& other) {
    ISelectionRegion::operator=(other);
    mFaces = other.mFaces;
    mWorldMatrix = other.mWorldMatrix->Clone();
    mWorldLocale = other.mWorldLocale;
    mWorldInverse = other.mWorldInverse;
    return *this;
}

// A null matrix leaves the whole placement as it was, and the locale is then ignored too.
void ISelectionRegion3D::WorldMatrix(SharedMatrix* matrix, ALocale* locale) {
    if (matrix) {
        Place(matrix, locale);
    }
}

void ISelectionRegion3D::WorldMatrix(const mat4<double>& matrix, ALocaleStrategy* strategy) {
    ALocale* const locale = strategy ? strategy->LocaleForTransform(matrix) : nullptr;
    Place(new SharedMatrix(locale ? locale->ToLocalTransform(matrix) : ADevMatrix(matrix)), locale);
}

// The inverse is taken once here and reused by each vertex pass, so the matrix must not be altered
// in place afterwards.
void ISelectionRegion3D::Place(SharedMatrix* matrix, ALocale* locale) {
    mWorldMatrix = matrix;
    mWorldLocale = locale;
    mWorldInverse.SetInverse(*matrix);
}

void ISelectionRegion3D::Initialize(ADrawContext& context, const SelectionContext& selection) {
    // The planes are built from `mBoundingBox`, so the region is brought up to date first.
    Update();
    ComputeClippingPlanes(context, selection);
}

void ISelectionRegion3D::ComputeClippingPlanes(ADrawContext&, const SelectionContext&) {
    const vec3<double> min(mBoundingBox.min), max(mBoundingBox.max);
    // Each plane's normal points into the box, so the plane's value is zero on the side and
    // positive within. `mFaces` must hold no more entries than this table.
    const vec4<double> ownPlanes[] = {{0, 0, 1, -min.z}, {1, 0, 0, -min.x}, {-1, 0, 0, max.x},
                                      {0, 1, 0, -min.y}, {0, -1, 0, max.y}, {0, 0, -1, max.z}};
    // Planes need the inverse transpose of the matrix that moves points. With x scaled by 2 and
    // min.x = 1, the plane (1, 0, 0, -1) becomes (0.5, 0, 0, -1), which is zero at x = 2, where
    // the side now lies.
    const mat4<double> toWorld = InverseTranspose(mWorldMatrix->ToMat4<double>());
    for (std::size_t k = 0; k < mFaces.size(); ++k) {
        XPlane<double> plane(toWorld * ownPlanes[k]);
        plane.Normalize();
        // The corner depends on the normal alone, so it is chosen once here and serves for every
        // box tested later.
        mFaces[k] = {XPlane<float>(plane), SBox3::FarthestCorner(plane.PlaneNormal())};
    }
}

EISect ISelectionRegion3D::CompareToBoundingBox(const SelectionContext&, NodeState&, const SBox3& box) {
    if (CompareToBoxAroundShape(box) == EISect::Outside) {
        return EISect::Outside;
    }
    // Corner 7 - k is opposite corner k, so this is the corner least far along the normal. If even
    // that one is admitted by every face, the whole box is inside.
    const auto admitsAll = [&](const Face& face) { return face.Admits(box[7 - face.farthestCorner]); };
    return std::ranges::all_of(mFaces, admitsAll) ? EISect::Inside : EISect::Intersect;
}

EISect ISelectionRegion3D::CompareToBoxAroundShape(const SBox3& box) const {
    const auto admitsSome = [&](const Face& face) { return face.Admits(box[face.farthestCorner]); };
    // A box is outside when one face shuts out even its farthest corner. The answer is never
    // Inside, and Intersect means only that no single face excludes the box. An empty box is
    // outside.
    return !box.IsEmpty() && std::ranges::all_of(mFaces, admitsSome) ? EISect::Intersect : EISect::Outside;
}

// The result is None only within all three ranges. For a box from 0 to 1 on each axis, (-1, 0.5,
// 2) gives Left and Far.
EClipFlag ISelectionRegion3D::CodeVertex(const Box3& box, const vec4<float>& vertex) const {
    return CodeAxis(vertex.x, box.min.x, box.max.x, EClipFlag::Left, EClipFlag::Right) |
           CodeAxis(vertex.y, box.min.y, box.max.y, EClipFlag::Bottom, EClipFlag::Top) |
           CodeAxis(vertex.z, box.min.z, box.max.z, EClipFlag::Near, EClipFlag::Far);
}

EClipFlag ISelectionRegion3D::CodeStoredVertex(int vertex, NodeState& state) const {
    // Collecting vertices scales them by |w| and does not divide. Under an affine matrix that changes
    // nothing.
    vec4<float>& stored = state.SelectionData().Vertices()[vertex];
    // The scaled vertex is written back, so this must run once per stored vertex: with w = 2, an x
    // of 3 becomes 6, and a second call would make it 12. A w of 0 is skipped, since scaling by it
    // would collapse the vertex to the origin.
    if (stored.w != 0) {
        stored = {stored.xyz() * std::abs(stored.w), stored.w};
    }
    return CodeVertex(mBoundingBox, stored);
}

bool ISelectionRegion3D::BeginVertexPass(int count, const ADevMatrix& world, const ALocale* locale,
                                         NodeState& state) const {
    SelectionTempData& data = state.SelectionData();
    // The matrix goes into the scratch because `CodeVertices` reads it from there.
    SetWorldViewProj(data.Matrix(), world, locale, mWorldLocale, mWorldInverse);
    return data.Reserve(count);
}

EVertexClip ISelectionRegion3D::TestVerticesToBox(int count, int stride, const float* vertices,
                                                  EPrimitiveType, const ADevMatrix& world,
                                                  const ALocale* locale, const SelectionContext& selection,
                                                  NodeState& state, float&, int& index,
                                                  const BitArray* mask) {
    if (!BeginVertexPass(count, world, locale, state)) {
        return EVertexClip::Rejected;
    }
    const bool endsAtFirstInside = IsItemTouchTest(selection, state);
    const bool boxIsExact = Rules().boxIsExact;
    const EVertexClip clip = CodeVertices(
        {{vertices, stride, count}, mask, nullptr, IsItemContainmentTest(selection, state)},
        state.SelectionData(), [this](Lanes vertex) { return CodeVertex(mBoundingBox, FromLanes(vertex)); },
        [&](int vertex) {
            // The vertex is already in the scratch by now, so `IsVertexInside` can look it up by
            // number. When the box is exact, `index` ends as the last inside vertex visited; with
            // none inside, it keeps its old value.
            const bool accepted = endsAtFirstInside && IsVertexInside(vertex, state);
            if (accepted || boxIsExact) {
                index = vertex;
            }
            return accepted;
        });
    // With an exact box, a vertex in the box is a vertex in the shape, so no finer test has to
    // follow.
    return boxIsExact && clip == EVertexClip::SomeInside ? EVertexClip::Accepted : clip;
}

void ISelectionRegion3D::TransformVertices(int count, int stride, const float* vertices,
                                           const ADevMatrix& world, const ALocale* locale, NodeState& state,
                                           vec4<float>** out) {
    ADevMatrix matrix;
    SetWorldViewProj(matrix, world, locale, mWorldLocale, mWorldInverse);
    PlaceVertices({vertices, stride, count}, matrix, state, out, [](const vec4<float>& vertex) {
        // Mirrors x, y and z of a vertex with negative w but keeps the sign of w, so that later
        // code can still tell such a vertex apart.
        return vertex.w < 0 ? vec4<float>(-vertex.xyz(), vertex.w) : vertex;
    });
}

bool ISelectionRegion3D::TestTriangleCrossing(int i0, int i1, int i2, const SelectionContext& selection,
                                              NodeState& state, float& distance, vec2<float>& uv) {
    const SelectionTempData& data = state.SelectionData();
    // Corners that all lie beyond one side cannot reach the box: codes Left, Left with Top, and
    // Left share Left. The cheaper corner test comes next, and the full intersection runs only if
    // that finds nothing.
    return !data.ShareASide(i0, i1, i2) &&
           (TestCornersIn(i0, i1, i2, state, uv) ||
            TestTriangleIntersect(data.Vertex(i0), data.Vertex(i1), data.Vertex(i2), selection, state,
                                  distance, uv));
}

bool ISelectionRegion3D::TestEdgeCrossing(int i0, int i1, const SelectionContext& selection, NodeState& state,
                                          float& distance, float& lambda) {
    const SelectionTempData& data = state.SelectionData();
    return !data.ShareASide(i0, i1) &&
           TestEdgeIntersect(data.Vertex(i0), data.Vertex(i1), selection, state, distance, lambda);
}

} // namespace Vyr::Devices

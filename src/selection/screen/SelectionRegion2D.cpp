/*
 * Carries what screen-space regions share: conversions between pixels, NDC and world, the matrices
 * and planes of a query, and the coarse tests of boxes and vertices. Initialize must run before
 * the tests. It sets the view-projection, lets the region update its points with it, and then
 * builds six planes around the region's pixel box. Boxes are compared with these planes, while
 * vertices are projected and coded against the NDC box. A node state's Is2D flag links the two:
 * once a box is known to lie within the depth range, later tests leave depth out.
 */
#include "vyr/selection/SelectionRegion2D.h"

#include "selection/screen/Projection.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/objects/math/Locale.h"

namespace Vyr::Devices {

ISelectionRegion2D::ISelectionRegion2D()
    : mViewProj(new SharedMatrix), mPlanes(new XPlaneSet<float>(kPlaneCount)) {}

const WalkRules& ISelectionRegion2D::Rules() const {
    static constexpr WalkRules kRules{
        .cullsBackFaces = WalkRules::EScope::Everywhere,
        .collectsCrossingTriangles = true,
        .trustsAllInside = true,
        .faceListLimitsItemTests = true,
        .faceListLimitsTriangles = true,
        .tracksLines = true,
        .mapsVerticesByNumber = true,
        .containedLineFacet = WalkRules::EContainedLineFacet::CountsAsFound,
    };
    return kRules;
}

void ISelectionRegion2D::WindowSize(vec2<float> size) {
    // A size that is not positive is ignored and the previous one stays, so the inverse is never a
    // division by zero.
    if (size.x > 0 && size.y > 0) {
        mWindowSize = size;
        mInverseWindowSize = 1.0f / size;
    }
}

void ISelectionRegion2D::ViewProjMatrix(SharedMatrix* matrix, ALocale* locale) {
    // The region keeps the matrix it is given and writes to it: the next Initialize sets its
    // contents anew. Null gives it a matrix of its own.
    mViewProj = matrix ? matrix : new SharedMatrix;
    mViewLocale = locale;
}

bool ISelectionRegion2D::AcceptSource(ESource source) {
    // The first kind of input claims the region. After a screen point, world points are refused
    // until the source is None again.
    if (mSource == ESource::None) {
        mSource = source;
    }
    return mSource == source;
}

// Conversions

bool ISelectionRegion2D::HasWindowSize() const {
    constexpr float kLeastSize = 1e-6f;
    return mWindowSize.x >= kLeastSize && mWindowSize.y >= kLeastSize;
}

vec2<float> ISelectionRegion2D::ConvertToNDC(vec2<float> window) const {
    // Pixels count from the top left, NDC from the bottom left. In a window of 200 by 100, pixel
    // (50, 25) is (50, 75) from the bottom left and becomes (-0.5, 0.5).
    const vec2<double> fromBottomLeft(window.x, mWindowSize.y - window.y);
    return HasWindowSize() ? vec2<float>(2.0 * fromBottomLeft / vec2<double>(mWindowSize) - 1.0)
                           : vec2<float>();
}

vec2<float> ISelectionRegion2D::ConvertFromNDC(vec2<float> ndc) const {
    const vec2<double> fromTopLeft(ndc.x + 1.0, 1.0 - ndc.y);
    return HasWindowSize() ? vec2<float>(fromTopLeft * 0.5 * vec2<double>(mWindowSize)) : vec2<float>();
}

vec2<float> ISelectionRegion2D::ProjectWorldPoint(const vec3<double>& point) const {
    // Without a view locale, the point is taken to be in the view's space already. Double
    // precision is kept up to the end, as world coordinates can be large.
    const vec3<double> local = mViewLocale ? mViewLocale->ToLocalPoint(point) : point;
    return vec2<float>(mViewProj->TransformProjected(vec4<double>(local, 1)).xy());
}

_Box2 ISelectionRegion2D::ProjectBox(const SBox3& box) const {
    const Box3 projected = SBox3(box).TransformAndRebox(*mViewProj).ToBox3();
    return {projected.min.xy(), projected.max.xy()};
}

_Box2 ISelectionRegion2D::ClipBox() const {
    _Box2 box;
    ConvertBox3ToBox2(mBoundingBoxNDC, box);
    return box;
}

// Setting up a query

void ISelectionRegion2D::Initialize(ADrawContext& context, const SelectionContext& selection) {
    // Without a window size every pixel maps to the centre of the screen, and a pick there would answer for
    // whatever lies at the centre. Every test reads what this sets up, so this one refusal covers them all.
    if (!HasWindowSize()) {
        ObjModel::Error(
            L"ISelectionRegion2D::Initialize: the region has no window size (WindowSize); it "
            L"selects nothing");
        SelectNothing();
        return;
    }
    // The order matters. Update projects world points with the matrix set here, and the planes are
    // built around the pixel box that Update leaves behind.
    UpdateViewProjMatrix(context, selection);
    Update();
    ComputeClippingPlanes(context, selection);
}

void ISelectionRegion2D::SelectNothing() {
    // The box in pixels stays: a lasso's is made as its points are added.
    mBoundingBoxNDC.Clear();
    // Every vertex goes to the origin before the near plane, outside the empty rectangle too, so that neither
    // a depth test nor a test of the sides alone lets it in.
    ADevMatrix nowhere(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 1);
    mViewProj->Set(nowhere);
    mPickMatrix = ADevMatrix();
    mSelectionMatrix = nowhere;
    // A plane that no point lies in front of.
    const XPlane<float> none(vec4<float>(0, 0, 0, -1));
    // Each point has the signed distance -1 from this plane, so CompareToBoundingBox finds any box
    // outside. Corner 0 serves as well as another, since all eight give the same result.
    for (int plane = 0; plane < kPlaneCount; ++plane) {
        mPlanes->Plane(plane, none);
        mFarthestCorners[plane] = 0;
    }
}

void ISelectionRegion2D::UpdateViewProjMatrix(ADrawContext& context, const SelectionContext& selection) {
    mViewLocale = context.ViewLocale();
    const vec2<float> clips = selection.NearFarClips();
    if (clips == vec2<float>(0, 1)) {
        // The full depth range needs no change to the projection, so the context's combined matrix
        // is used as it is.
        mViewProj->Set(*context.ViewLocaleProjMatrix());
        GetNearFarForPerspective(context.ProjMatrix());
        return;
    }
    // Stretches the query's part of the depth range over the whole of it.
    const float scale = 1 / (clips.y - clips.x), shift = -clips.x * scale;
    // Works on a clone, so that the context's own projection stays unchanged.
    const AutoPtr<SharedMatrix> projection = context.ProjMatrix()->Clone();
    // The shift is multiplied by the w column because it has to survive the division by w: z' = z
    // * scale + w * shift.
    projection->M33 = projection->M33 * scale + projection->M34 * shift;
    projection->M43 = projection->M43 * scale + projection->M44 * shift;
    GetNearFarForPerspective(projection);
    mViewProj->SetMultiply(*context.ViewLocaleMatrix(), *projection);
}

void ISelectionRegion2D::GetNearFarForPerspective(const SharedMatrix* projection) {
    // M34 is zero for a parallel projection, which leaves the distances at their earlier values.
    if (projection->M34 != 0) {
        const vec2<float> distances = Utilities::TransformHelper::GetNearFarFromProjection(projection);
        mNearDistance = distances.x;
        mFarDistance = distances.y;
    }
}

void ISelectionRegion2D::ComputeClippingPlanes(ADrawContext&, const SelectionContext&) {
    SBox3 bounds(mBoundingBox);
    bounds.Enlarge(1.0);
    // The pick matrix zooms the enlarged pixel box to the whole screen. The lower limit of one
    // pixel keeps the zoom finite for a box without extent.
    const vec2<double> zoom = vec2<double>(mWindowSize) / Max(bounds.Size().xy(), vec2<double>(1));
    // In a window of 200 by 100, take an enlarged box of 20 by 10 around pixel (50, 25). The zoom
    // is (10, 10) and the shift (0.5, 0.5) * 10 = (5, 5). The centre, (-0.5, 0.5) in NDC, goes to
    // (-5 + 5, 5 - 5) = (0, 0).
    const vec2<double> shift = (1.0 - 2.0 * bounds.Center().xy() * vec2<double>(mInverseWindowSize)) * zoom;
    mPickMatrix.M11 = static_cast<float>(zoom.x);
    mPickMatrix.M22 = static_cast<float>(zoom.y);
    mPickMatrix.M41 = static_cast<float>(shift.x);
    // Negated because pixel y runs down and NDC y runs up.
    mPickMatrix.M42 = static_cast<float>(-shift.y);
    mSelectionMatrix.SetMultiply(*mViewProj, mPickMatrix);

    // The planes of a view volume are sums of its matrix's columns (Gribb and Hartmann, 2001).
    const vec4<float> x = mSelectionMatrix.Column(0), y = mSelectionMatrix.Column(1);
    const vec4<float> z = mSelectionMatrix.Column(2), w = mSelectionMatrix.Column(3);
    // The order has to match EPlane, whose values index the same planes. The near plane is z
    // alone, not w + z, because depth starts at 0.
    const vec4<float> equations[kPlaneCount] = {z, w + x, w - x, w + y, w - y, w - z};
    for (int plane = 0; plane < kPlaneCount; ++plane) {
        mPlanes->Plane(plane, XPlane<float>(equations[plane]));
        // Depends on the plane's normal alone, so it is found once per query and then serves every
        // box.
        mFarthestCorners[plane] = SBox3::FarthestCorner(equations[plane].xyz());
    }
}

// Boxes and vertices

EISect ISelectionRegion2D::CompareToBoundingBox(const SelectionContext&, NodeState& state, const SBox3& box) {
    const auto compareTo = [&](std::initializer_list<EPlane> planes) {
        EISect result = EISect::Inside;
        for (const EPlane plane : planes) {
            const auto isOutside = [&](int corner) {
                return mPlanes->Plane(plane).SignedDistance(vec3<float>(box[corner])) < 0;
            };
            // If even the corner farthest along the normal is behind the plane, the whole box is.
            if (isOutside(mFarthestCorners[plane])) {
                return EISect::Outside;
            }
            // Corner numbers are three bits, one per axis, so 7 minus a corner is the opposite
            // one: 5 and 2, for example. If that corner is behind the plane, the plane cuts the
            // box.
            if (isOutside(7 - mFarthestCorners[plane])) {
                result = EISect::Intersect;
            }
        }
        return result;
    };

    if (box.IsEmpty()) {
        return EISect::Outside;
    }
    if (!state.Is2D()) {
        // A box that is cut in depth returns here, before its sides are compared, so Intersect
        // does not promise that it is near the region sideways.
        if (const EISect inDepth = compareTo({kNear, kFar}); inDepth != EISect::Inside) {
            return inDepth;
        }
        // The box lies between the near and far planes, and so does all it contains. Tests that go
        // on with this state can skip depth.
        state.Is2D(true);
    }
    return compareTo({kLeft, kRight, kBottom, kTop});
}

EClipFlag ISelectionRegion2D::CodeVertex(const _Box2& box, const vec4<float>& vertex) {
    return DepthCode(vertex) | SideCode(box, vertex);
}

EClipFlag ISelectionRegion2D::CodeVertex2D(const _Box2& box, const vec4<float>& vertex) {
    return SideCode(box, vertex);
}

EClipFlag ISelectionRegion2D::CodeStoredVertex(int vertex, NodeState& state) const {
    const vec4<float>& projected = state.SelectionData().Vertex(vertex);
    return state.Is2D() ? CodeVertex2D(ClipBox(), projected) : CodeVertex(ClipBox(), projected);
}

void ISelectionRegion2D::TransformVertices(int count, int stride, const float* vertices,
                                           const ADevMatrix& world, const ALocale* locale, NodeState& state,
                                           vec4<float>** out) {
    // Project divides by |w| but keeps w itself, so later steps can tell a vertex behind the eye
    // and undo the division.
    PlaceVertices({vertices, stride, count}, ProjectionOf(*this, world, locale), state, out,
                  [](const vec4<float>& clip) { return Project(clip); });
}

EVertexClip ISelectionRegion2D::TestVerticesToBox(int count, int stride, const float* vertices,
                                                  EPrimitiveType type, const ADevMatrix& world,
                                                  const ALocale* locale, const SelectionContext& selection,
                                                  NodeState& state, float&, int& index,
                                                  const BitArray* mask) {
    const VertexRun run{
        {vertices, stride, count}, mask, state.VertexIndexArray(), IsItemContainmentTest(selection, state)};
    const bool asksShape = IsItemTouchTest(selection, state);
    bool found = false;
    return ProjectAndCode(*this, run, world, locale, state, [&](int vertex) {
        // Being within the box is not yet being within the shape. The shape is asked only when a
        // touched item could be settled; in other tests no vertex is reported and `index` keeps
        // its value.
        if (!asksShape || !IsVertexInside(vertex, state)) {
            return false;
        }
        if (!std::exchange(found, true)) {
            index = vertex;
        }
        // True ends the search. When back faces are culled, a vertex inside a triangle mesh is not
        // enough, because it may belong to back faces alone.
        return VertexSettlesItem(type, selection, state);
    });
}

} // namespace Vyr::Devices

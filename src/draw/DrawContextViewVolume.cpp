// What the draw context knows about the view volume: its planes, its box, and its pixels.

#include "vyr/draw/DrawContext.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/states/DeviceState.h"
#include "vyr/system/VirtualDevice.h"

#include <cmath>

namespace Vyr::Devices {

namespace {

/// Moves a plane outwards by a few units in the last place, so that rounding culls nothing that lies on it.
vec4<float> WithSlack(vec4<float> plane) {
    // The slack is three units in the last place of w: for w = 1 the exponent is 1, so 1.5 * 2^-22
    // is added where neighbouring floats lie 2^-23 apart.
    int exponent = 0;
    std::frexp(plane.w, &exponent);
    plane.w += static_cast<float>(std::ldexp(1.5, exponent - 23));
    return plane;
}

// Callers must leave on false, before the width reaches a division or a result.
bool HasWidth(const vec2<int>& viewportSize) {
    if (viewportSize.x <= 0) {
        ObjModel::Error(L"bad target size = 0");
    }
    return viewportSize.x > 0;
}

vec3<float> Project(const ADevMatrix& matrix, const vec3<float>& point) {
    return matrix.TransformProjected(vec4<float>(point, 1)).xyz();
}

} // namespace

// Computed on demand into one set that the context keeps, so a later recomputation changes the
// planes behind a pointer already handed out.
XPlaneSet<float>* ADrawContext::ViewPlanes() const {
    ComputeViewPlanes();
    return mViewPlanes;
}

const int* ADrawContext::ViewPlaneFarthestCorners() const {
    ComputeViewPlanes();
    return mViewPlaneFarthestCorners.data();
}

// Gribb and Hartmann, "Fast Extraction of Viewing Frustum Planes from the World-View-Projection Matrix".
void ADrawContext::ComputeViewPlanes() const {
    // Without a device the planes stay as they are, since ScissorMatrix reads its state and
    // scissor rectangle.
    if (!mDevice || IsValid(Bit(ECached::ViewPlanes))) {
        return;
    }
    ADevMatrix toClip = *ViewLocaleProjMatrix();
    if (const std::optional<ADevMatrix> scissor = ScissorMatrix()) {
        toClip.SetMultiply(toClip, *scissor);
    }

    // Points are row vectors, so a column dotted with a point gives one clip coordinate. A point
    // is inside where all six sums are at least 0, for example w + x >= 0 for x >= -w.
    const vec4<float> x = toClip.Column(0), y = toClip.Column(1), z = toClip.Column(2), w = toClip.Column(3);
    const vec4<float> equations[VIEW_PLANE_COUNT] = {WithSlack(z), w + x, w - x,
                                                     w + y,        w - y, WithSlack(w - z)};
    for (int i = 0; i < VIEW_PLANE_COUNT; ++i) {
        XPlane<float> plane(equations[i]);
        plane.Normalize();
        mViewPlanes->Plane(i, plane);
        mViewPlaneFarthestCorners[i] = Box3::FarthestCorner(plane.PlaneNormal());
    }
    ValidateDerived(ECached::ViewPlanes);
}

/// What stretches the scissor rectangle over all of clip space; none when nothing is cut off.
std::optional<ADevMatrix> ADrawContext::ScissorMatrix() const {
    const ARasterizerState* rasterizer = mDevice->RasterizerState();
    const _Box2* scissor = mDevice->ScissorRect();
    // A rectangle whose max.x is 0 counts as not set.
    if (!rasterizer || !rasterizer->ScissorEnable() || !scissor || scissor->max.x == 0) {
        return std::nullopt;
    }
    const vec2<float> origin(ViewportOrigin());
    const vec2<float> size(ViewportSize());
    const vec2<float> low = Max(scissor->min - origin, vec2<float>(0));
    const vec2<float> high = Min(scissor->max - origin, size);
    if (low == vec2<float>(0) && high == size) {
        return std::nullopt;
    }

    // In a viewport 200 wide, a scissor from 0 to 100 gives scale 2 and shift (1 - 100/200) * 2 =
    // 1, which takes x from -1..0 to -1..1. The lower bound of 1 keeps an empty rectangle from
    // dividing by zero.
    const vec2<float> scale = size / Max(high - low, vec2<float>(1));
    const vec2<float> shift = (1.0f - (low + high) / size) * scale;
    ADevMatrix stretch;
    stretch.M11 = scale.x;
    stretch.M22 = scale.y;
    stretch.M41 = shift.x;
    // Negated because pixel rows count downwards while clip y points up.
    stretch.M42 = -shift.y;
    return stretch;
}

const SBox3& ADrawContext::FrustumBox() const {
    if (IsValid(Bit(ECached::FrustumBox))) {
        return mFrustumBox;
    }
    constexpr Box3 kClipVolume(-1, -1, 0, 1, 1, 1);
    const ADevMatrix& toWorld = *ViewProjInverse();
    mFrustumBox.Clear();
    for (int corner = 0; corner < 8; ++corner) {
        // The inverse projection leaves a w other than 1, so each corner needs the division to
        // become a world position.
        const vec4<float> point = toWorld.Transform(vec4<float>(kClipVolume[corner], 1));
        mFrustumBox.Extend(vec3<double>(point.xyz() / point.w));
    }
    if (mFrustumBox.IsEmpty()) {
        // No corner was a number: the view or the projection is singular.
        ObjModel::Error(L"FrustumBox failed");
    } else {
        // Marked valid only on success, so after a failure the next call computes the box again.
        ValidateDerived(ECached::FrustumBox);
    }
    return mFrustumBox;
}

// The pixel is also written for a point outside the viewport, where the result is false. At 800 by
// 600, projected (0, 0) lands on (400, 300) from the viewport's origin; x = 800 is already
// outside.
bool ADrawContext::WorldPointToScreenPoint(const vec3<float>& point, vec2<float>& pixel) const {
    const vec3<float> projected = Project(*ViewProjMatrix(), point);
    const vec2<int> size = ViewportSize();
    if (!HasWidth(size)) {
        pixel = {};
        return false;
    }
    const vec2<float> inViewport = (vec2<float>(0.5f, -0.5f) * projected.xy() + 0.5f) * vec2<float>(size);
    pixel = inViewport + vec2<float>(ViewportOrigin());
    return inViewport.x >= 0 && inViewport.y >= 0 && inViewport.x < static_cast<float>(size.x) &&
           inViewport.y < static_cast<float>(size.y);
}

void ADrawContext::ScreenPointToWorldRay(vec3<float>& origin, vec3<float>& direction, int x, int y) const {
    const vec2<int> size = ViewportSize();
    if (!HasWidth(size)) {
        origin = direction = {};
        return;
    }
    // Pixel (200, 150) of an 800 by 600 viewport at the origin gives place (0.25, 0.25) and ndc
    // (-0.5, 0.5). The ray then runs from depth 0 to depth 1 at that spot.
    const vec2<float> place = vec2<float>(vec2<int>(x, y) - ViewportOrigin()) / vec2<float>(size);
    const vec2<float> ndc(2 * place.x - 1, 1 - 2 * place.y);
    const ADevMatrix& toWorld = *ViewProjInverse();
    origin = Project(toWorld, {ndc, 0});
    direction = Normalize(Project(toWorld, {ndc, 1}) - origin);
}

float ADrawContext::WidthToScreen(float width) const {
    const vec2<int> size = ViewportSize();
    if (!HasWidth(size)) {
        return 0;
    }
    // Two points rather than two directions, so the view's translation counts: hosts calibrate against that.
    const ADevMatrix& toClip = *ViewProjMatrix();
    const float alongX = Length(Project(toClip, {width, 0, 0}).xy());
    const float alongY = Length(Project(toClip, {0, width, 0}).xy());
    // The shorter of the two projected lengths decides, scaled by its own viewport side. The half
    // is there because clip space is 2 wide: a length of 0.5 along x on 800 pixels gives 200.
    return 0.5f *
           (alongY > alongX ? static_cast<float>(size.x) * alongX : static_cast<float>(size.y) * alongY);
}

} // namespace Vyr::Devices

// What shadow mapping and debugging ask of a camera. All go through its virtual operations.

#include "vyr/draw/RenderCamera.h"
#include "vyr/foundation/TransformHelper.h"
#include "vyr/objects/OS.h"
#include "vyr/objects/Text.h"

#include <cmath>
#include <numbers>
#include <string>

namespace Vyr::Devices {
namespace {

// The near distance is in x and the far one in y, both worked out from the projection at each
// call.
vec2<float> ClipDistances(const IRenderCamera& camera) {
    return Utilities::TransformHelper::GetNearFarFromProjection(camera.ProjectionMatrix());
}

std::string Text(const vec3<float>& v) {
    return FixedText(v.x) + ' ' + FixedText(v.y) + ' ' + FixedText(v.z);
}

} // namespace

// The practical split scheme of Zhang et al., "Parallel-Split Shadow Maps for Large-scale Virtual
// Environments" (2006): halfway between the uniform and the logarithmic split.
bool ARenderCamera::ComputeSplitLocations(int count, float* const locations) const {
    // For near 1, far 100 and 3 locations, the middle one has t = 0.5: the uniform split is 50.5,
    // the logarithmic one 1 * 100^0.5 = 10, and halfway between them lies 30.25.
    constexpr float kLogarithmicShare = 0.5f;
    // Fewer than two locations cannot hold both ends; nothing is written then. Otherwise the
    // caller's array needs room for `count` floats.
    if (count < 2) {
        return false;
    }
    const auto [nearClip, farClip] = ClipDistances(*this);
    const int intervals = count - 1;
    locations[0] = nearClip;
    locations[intervals] = farClip;
    for (int i = 1; i < intervals; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(intervals);
        const float uniform = nearClip + (farClip - nearClip) * t;
        // An orthographic camera may have its near plane at or behind zero, where the ratio has no
        // use, so it gets the uniform split alone.
        const float logarithmic = IsPerspective() ? nearClip * std::pow(farClip / nearClip, t) : uniform;
        locations[i] = uniform + (logarithmic - uniform) * kLogarithmicShare;
    }
    return true;
}

// Equal distances, such as 0 and 0, ask for the camera's whole clip range. The result encloses the
// slice loosely, since its full depth gets the cross-section of the far end.
SBox3 ARenderCamera::ComputeBoundingBox(const SharedMatrix& fromWorld, float nearDistance,
                                        float farDistance) {
    const vec2<float> slice =
        nearDistance == farDistance ? ClipDistances(*this) : vec2<float>(nearDistance, farDistance);
    // Written as a negation so that a NaN distance also ends here, with a default box.
    if (!(slice.x < slice.y)) {
        return {};
    }
    const float targetDistance = TargetDistance();
    // The extents are measured at the target distance, so it is moved to the far end of the slice
    // for the reading and then put back. This is why the method cannot be const.
    TargetDistance(slice.y);
    const vec2<double> half = vec2<double>(Extents()) * 0.5;
    TargetDistance(targetDistance);

    SBox3 box(-half.x, -half.y, slice.x, half.x, half.y, slice.y);
    // Row vectors make the product read from left to right: from the camera to the world, then on
    // by `fromWorld`.
    return box.TransformAndRebox((WorldMatrix() ? *WorldMatrix() : ADevMatrix::Identity()) * fromWorld);
}

// Gathers the whole description first, so that it goes out in a single debug message.
void ARenderCamera::Dump() {
    const float angle = VerticalFieldOfView();
    std::string text = "Camera\n";
    const auto line = [&](const char* label, const std::string& value) {
        text += std::string("  ") + label + ": " + value + '\n';
    };
    line("type", IsPerspective() ? "perspective" : "orthographic");
    line("handed", IsLeftHanded() ? "left-handed" : "right-handed");
    line("eye", Text(Position()));
    line("target", Text(Target()));
    line("target distance", FixedText(TargetDistance()));
    line("direction", Text(Direction()));
    line("up", Text(Up()));
    line("right", Text(Right()));
    line("field of view (vertical)",
         FixedText(angle) + ", in degrees: " + FixedText(angle * 180 / std::numbers::pi_v<float>));
    line("width", FixedText(HorizontalExtent()) + ", height: " + FixedText(VerticalExtent()) +
                      " aspect: " + FixedText(AspectRatio()));
    line("near clip", FixedText(NearClip()) + ", far clip: " + FixedText(FarClip()));
    OS::OutputDebugString(text);
}

} // namespace Vyr::Devices

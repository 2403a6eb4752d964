// The camera of a shadow map, which reads the light's kind and place, and so stands with the lights.

#include "vyr/draw/RenderCamera.h"
#include "vyr/lights/LightProperties.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/math/Locale.h"

#include <cmath>

namespace Vyr::Devices {
namespace {

// Fits a square orthographic view around the box's bounding sphere. With a radius of 10, the eye
// stands 10 before the centre, the sphere covers depths 0 to 20, the view is 20 wide and the far
// plane at 22 leaves a margin.
bool DirectionalLightCamera(IRenderCamera& camera, const BasicLightProperties& light, const SBox3& box) {
    const double diameter = 2 * box.Radius();
    const double radius = diameter / 2;
    vec3<float> single = light.Direction();
    // The eye is set back by direction times radius, which is the right distance only for a unit
    // vector.
    if (LengthSquared(single) != 0) {
        single = Normalize(single);
    }
    const vec3<double> direction(single);
    const vec3<double> eye = box.Center() - direction * radius;
    // Looking nearly along y, the up vector would be nearly parallel to the direction.
    const vec3<double> up = std::abs(direction.y) > 0.9 ? vec3<double>(1, 0, 0) : vec3<double>(0, 1, 0);
    const ALocale* locale = light.Locale();
    // With a strategy the matrix is computed in doubles from the world position; otherwise its
    // inputs are rounded to floats first.
    if (locale && locale->Strategy()) {
        camera.ViewMatrix(ADevMatrix::ComputeViewMatrix(eye, direction, up), locale->Strategy());
    } else {
        camera.ViewMatrix(AutoPtr<SharedMatrix>(new SharedMatrix(
            ADevMatrix::ComputeViewMatrix(vec3<float>(eye), vec3<float>(direction), vec3<float>(up)))));
    }
    camera.TargetDistance(static_cast<float>(radius));
    const auto width = static_cast<float>(diameter);
    camera.ProjectionMatrix(AutoPtr<SharedMatrix>(
        new SharedMatrix(ADevMatrix::ComputeOrthoProjection(width, width, 0, 1.1f * width, true))));
    return true;
}

/// Of the cross products with the axes, the longest: the first of them on a tie.
vec3<float> UpFor(const vec3<float>& direction) {
    // A cross product with an axis parallel to the direction is zero and would give no up vector,
    // so the longest is taken. For (1, 0, 0) the x axis gives zero, and the y axis gives (0, 0,
    // 1), which the z axis merely ties. The result is perpendicular to the direction but not
    // normalised.
    vec3<float> best = Cross(direction, vec3<float>(1, 0, 0));
    for (const vec3<float>& axis : {vec3<float>(0, 1, 0), vec3<float>(0, 0, 1)}) {
        if (const vec3<float> candidate = Cross(direction, axis);
            LengthSquared(candidate) > LengthSquared(best)) {
            best = candidate;
        }
    }
    return best;
}

bool SpotLightCamera(IRenderCamera& camera, const BasicLightProperties& light, const SBox3& box) {
    // The parameter holds the cosine of half the angle: about 0.7071 gives back a full cone of 90
    // degrees, in radians.
    const float cone = 2 * std::acos(light.SpotlightCosConeParam().Effective().y);
    const vec3<float> direction = light.Direction();
    const ADevMatrix view = ADevMatrix::ComputeViewMatrix(light.Position(), direction, UpFor(direction));
    ALocale* locale = light.Locale();
    // The light's position is relative to its locale, so the view built from it must be taken to
    // world space for the camera.
    if (locale) {
        camera.ViewMatrix(locale->ToWorldView(view), locale->Strategy());
    } else {
        camera.ViewMatrix(AutoPtr<SharedMatrix>(new SharedMatrix(view)));
    }
    // The box goes the other way, from world space into the locale, because the untransformed view
    // is applied to it next.
    SBox3 seen = ALocaleStrategy::TransformBox(box, nullptr, locale);
    seen.TransformAndRebox(view);
    const auto farDistance = static_cast<float>(seen.max.z);
    // A box that reaches behind the light has a negative near depth, which a perspective
    // projection cannot use. Depths of -30 to 200 give a near plane of 2; depths of 50 to 200 keep
    // 50.
    const float nearDistance = std::max(0.01f * farDistance, static_cast<float>(seen.min.z));
    camera.ProjectionMatrix(AutoPtr<SharedMatrix>(
        new SharedMatrix(ADevMatrix::ComputeFOVProjection(cone, 1, nearDistance, farDistance, true))));
    return true;
}

} // namespace

// Point and rectangular lights end in the default case. Where false is returned, the camera has
// not been touched.
bool ARenderCamera::ComputeLightCamera(IRenderCamera& camera, const BasicLightProperties& light,
                                       SBox3& sceneBox) {
    switch (light.Type()) {
        case ELightType::Directional: return DirectionalLightCamera(camera, light, sceneBox);
        case ELightType::Spot: return SpotLightCamera(camera, light, sceneBox);
        case ELightType::Disc:
        case ELightType::Sphere:
        case ELightType::User: ObjModel::Error(L"Not supported yet!"); return false;
        default: ObjModel::Error(L"Unknown light type!"); return false;
    }
}

} // namespace Vyr::Devices

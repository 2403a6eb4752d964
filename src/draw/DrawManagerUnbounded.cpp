// Rays, lines and planes: each is cut to a piece that covers the view volume, and drawn immediately.

#include "vyr/buffers/IndexBufferBuilder.h"
#include "vyr/buffers/VertexBufferBuilder.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/objects/math/Ray.h"
#include "vyr/system/caches/CacheAccess.h"

#include <algorithm>
#include <cmath>

namespace Vyr::Devices {
namespace {

/// Where a line or a ray passes the sphere around the view volume.
template <class T>
struct Passage {
    // The sphere goes through the corners of the frustum box: a box of 2 by 2 by 2 has the half
    // diagonal (1, 1, 1), so the squared radius is 3. By Pythagoras, a line that passes the centre
    // at distance 1 has a squared half chord of 3 - 1 = 2, and one at distance 2 has 3 - 4 = -1, a
    // miss.
    template <class Line>
    Passage(const ADrawContext& context, const Line& line) {
        const SBox3& frustum = context.FrustumBox();
        const vec3<T> center{vec3<float>(frustum.Center())};
        radiusSquared = static_cast<float>(LengthSquared(frustum.Size() * 0.5));
        closest = line.ClosestPointTo(center);
        halfChordSquared = radiusSquared - LengthSquared(center - line.PointAtDistance(closest));
    }

    T radiusSquared;
    T closest;          ///< The distance along the line at which it is nearest to the centre.
    T halfChordSquared; ///< Negative for a miss.
};

template <class T>
void DrawSegment(DrawManager& manager, ADrawContext& context, const vec3<T>& from, const vec3<T>& to,
                 const EffectInstance* instance) {
    // The narrowing to float comes last, so that with T = double the end points are still computed
    // in double.
    const vec3<float> ends[] = {vec3<float>(from), vec3<float>(to)};
    manager.ImmediateDraw(context, EPrimitiveType::LineStrip, instance, ends,
                          AcquireFormat(&context.VirtualDevice(), EVertexFormat::Position), sizeof ends);
}

} // namespace

// Draws from the ray's origin to the point where the ray leaves the sphere, even if the origin
// lies well outside it.
template <class T>
void DrawManager::DrawRay(ADrawContext& context, const Ray<T>& ray, const EffectInstance* instance) {
    if (!context.HasVirtualDevice()) {
        return;
    }
    const Passage<T> passage(context, ray);
    if (passage.halfChordSquared < 0) {
        return;
    }
    // The exit is negative when the whole sphere lies behind the origin: closest = -5 with a
    // squared half chord of 4 gives -3, and nothing is drawn, while closest = 5 gives 7. The
    // return on a miss above keeps negative values out of the square root.
    if (const T exit = passage.closest + std::sqrt(passage.halfChordSquared); exit >= 0) {
        DrawSegment(*this, context, ray.Origin(), ray.PointAtDistance(exit), instance);
    }
}

template <class T>
void DrawManager::DrawXLine(ADrawContext& context, const XLine<T>& line, const EffectInstance* instance) {
    // Unlike for a ray, no square root is taken, so a line that just touches the sphere may come
    // out slightly below zero by rounding and is still drawn.
    constexpr T kGrazing = T(1e-6);
    if (!context.HasVirtualDevice()) {
        return;
    }
    const Passage<T> passage(context, line);
    if (passage.halfChordSquared >= -kGrazing) {
        // Never less than the radius, and the device clips the rest.
        const T halfLength = std::max(T(1), passage.radiusSquared);
        // A radius of 0.5 gives a half length of 1, and a radius of 3 gives 9.
        DrawSegment(*this, context, line.PointAtDistance(passage.closest + halfLength),
                    line.PointAtDistance(passage.closest - halfLength), instance);
    }
}

template <class T>
void DrawManager::DrawXPlane(ADrawContext& context, const XPlane<T>& plane, const EffectInstance* instance,
                             AVertexFormat* format) {
    // A caller without a format gets the one that the instance requires; with neither, nothing is
    // drawn.
    if (!format && instance) {
        format = &instance->RequiredVertexFormat(nullptr);
    }
    // Only stream 0 is handed to the draw below, so a format that spreads its fields over more
    // streams is turned away.
    if (!context.HasVirtualDevice() || !format || format->StreamCount() != 1) {
        return;
    }
    const Objects::SPlaneSection section = plane.BoundedBy(context.FrustumBox());
    VertexBufferBuilder vertices(section.count, format);
    IndexBufferBuilder indices;
    if (section.Tessellate(vertices, indices, Objects::GlobalPrimitiveSetting::mIsLeftHanded)) {
        constexpr int kIndexSize = sizeof(std::uint32_t);
        // The stride counts floats but the draw takes bytes: 4 vertices of stride 3 make 4 * 3 * 4
        // = 48 bytes, and 6 indices make 24.
        ImmediateDraw(context, indices.PrimitiveType(), instance, vertices.Stream(0), format,
                      vertices.VertexCount() * format->Stride() * int(sizeof(float)), indices.Indices(),
                      indices.Count() * kIndexSize, kIndexSize);
    }
}

// The template bodies stand in this source file, so other sources can link only against the float
// and double forms listed here.
template void DrawManager::DrawRay(ADrawContext&, const Ray<float>&, const EffectInstance*);
template void DrawManager::DrawRay(ADrawContext&, const Ray<double>&, const EffectInstance*);
template void DrawManager::DrawXLine(ADrawContext&, const XLine<float>&, const EffectInstance*);
template void DrawManager::DrawXLine(ADrawContext&, const XLine<double>&, const EffectInstance*);
template void DrawManager::DrawXPlane(ADrawContext&, const XPlane<float>&, const EffectInstance*,
                                      AVertexFormat*);
template void DrawManager::DrawXPlane(ADrawContext&, const XPlane<double>&, const EffectInstance*,
                                      AVertexFormat*);

} // namespace Vyr::Devices

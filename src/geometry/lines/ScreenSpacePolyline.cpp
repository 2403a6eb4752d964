// Measures converted polylines in pixels, so that their patterns keep their size on the screen.

#include "geometry/QuadIndices.h"
#include "geometry/lines/PolylineVertex.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/geometry/LineStyleHelper.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/objects/math/DevMatrix.h"
#include "vyr/system/VirtualDevice.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vyr::Utilities {

using namespace Devices;

namespace {

constexpr float kEpsilon = std::numeric_limits<float>::epsilon();
// The largest difference, for each matrix element, at which stored distances still count as
// current.
constexpr float kMatrixTolerance = 1e-7f;

/// A stored start of at most `kEpsilon` marks the first segment of a polyline, so all others stay above that.
constexpr float kLeastContinuingStart = 2 * kEpsilon;

// The transform and viewport that pixel lengths depend on. It refers to the matrix without copying
// it, so the matrix must outlive the view.
struct View {
    bool IsCachedIn(const WVPMatrixAttachment& cache) const {
        const auto isNear = [](float a, float b) { return std::abs(a - b) < kMatrixTolerance; };
        return viewportSize == cache.mViewportSize &&
               std::ranges::equal(toClipSpace.m, cache.mMatrix, isNear);
    }

    void CacheIn(WVPMatrixAttachment& cache) const {
        std::ranges::copy(toClipSpace.m, cache.mMatrix);
        cache.mViewportSize = viewportSize;
    }

    // Divides by w to get normalized device coordinates. A w too close to zero is replaced by
    // kEpsilon, which keeps the division finite.
    vec2<float> Project(const vec3<float>& point) const {
        const vec4<float> clip = toClipSpace.Transform(vec4<float>(point, 1));
        return vec2<float>(clip.x, clip.y) / (std::abs(clip.w) < kEpsilon ? kEpsilon : clip.w);
    }

    // Normalized coordinates span 2 units across the viewport, hence the half. Points 0.5 apart in
    // x on a viewport 800 wide are 0.5 * 0.5 * 800 = 200 pixels apart.
    float PixelsBetween(const vec3<float>& a, const vec3<float>& b) const {
        return Length((Project(a) - Project(b)) * 0.5f * viewportSize);
    }

    const ADevMatrix& toClipSpace;
    vec2<float> viewportSize;
};

/// Writes the distances of the quad that starts at a vertex, where they have moved.
void StoreDistances(FieldView<vec2<float>> distances, int firstVertex, const vec2<float>& measured) {
    // Component 0 is the distance at the segment's start and 1 that at its end. The four corners
    // hold equal values, so comparing the first one is enough.
    for (int end = 0; end < 2; ++end) {
        if (std::abs(measured[end] - distances[firstVertex][end]) > kEpsilon) {
            for (int corner = 0; corner < kQuadVertices; ++corner) {
                distances[firstVertex + corner][end] = measured[end];
            }
        }
    }
}

// Walks the quads in buffer order and adds up their pixel lengths along each polyline. Segments of
// 30 and 20 pixels get (0, 30) and (30, 50). Segments of one polyline must therefore follow each
// other in the buffer.
bool Measure(AVertexBuffer& quads, const View& view) {
    using namespace PolylineVertex;
    // Mapped for reading too, because the stored starts tell where a polyline begins.
    const MappedStream vertices(quads, 0, EAccessFlags::ReadWrite);
    const auto starts = vertices.Field<const vec3<float>>(TexCoordUsage(kStartSet));
    const auto ends = vertices.Field<const vec3<float>>(TexCoordUsage(kEndSet));
    const auto distances = vertices.Field<vec2<float>>(TexCoordUsage(kDistanceSet));
    if (!starts || !ends || !distances) {
        return false;
    }
    float end = 0;
    for (int first = 0; first + kQuadVertices <= vertices.VertexCount(); first += kQuadVertices) {
        // The old start is read before StoreDistances overwrites it. A first segment is written
        // back as 0 and a later one stays above kEpsilon, even after segments of no length, so the
        // marks survive repeated measuring.
        const float start = distances[first].x <= kEpsilon ? 0 : std::max(end, kLeastContinuingStart);
        end = start + view.PixelsBetween(starts[first], ends[first]);
        StoreDistances(distances, first, {start, end});
    }
    return true;
}

} // namespace

// True means that the item can be drawn, also when there was nothing to measure or the stored
// distances still fit. False means that the mesh, device, viewport or a needed vertex field is
// missing.
bool NewLineStyleHelper::FillPolylinesScreenSpaceLength(ADrawContext& context, RenderItem* item) {
    const SimpleMesh* mesh = item ? InterfaceCast<SimpleMesh>(item->RenderGeometry()) : nullptr;
    if (!mesh || !context.HasVirtualDevice()) {
        return false;
    }
    const AutoPtr<AVertexBuffer> vertices = mesh->SafeVertexBuffer();
    if (!vertices || vertices->VertexCount() == 0) {
        return true;
    }
    const _Box2* viewport = context.VirtualDevice().Viewport();
    if (!viewport) {
        return false;
    }

    const View view{*context.DeviceDependentWorldViewProjMatrix(), viewport->Size()};
    // An item without this attachment is measured on each call.
    auto* cache = static_cast<WVPMatrixAttachment*>(
        item->GetAttachmentIDeleteData(WVPMatrixAttachment::AttachmentName()));
    if (cache && view.IsCachedIn(*cache)) {
        return true;
    }
    if (AVirtualDevice* device = context.VirtualDevice().VyrDevice(); vertices->VirtualDevice() != device) {
        vertices->ToDeviceBuffer(device);
    }
    if (!Measure(*vertices, view)) {
        return false;
    }
    // Stored after a successful measurement only; after a failure the next call tries again.
    if (cache) {
        view.CacheIn(*cache);
    }
    return true;
}

// The distances must be up to date before the standard draw, which is skipped if they cannot be
// computed.
void DrawScreenSpacePolyline(ADrawContext& context) {
    if (NewLineStyleHelper::FillPolylinesScreenSpaceLength(context,
                                                           InterfaceCast<RenderItem>(context.ActiveItem()))) {
        DrawManager::StdDraw(context);
    }
}

} // namespace Vyr::Utilities

// From the lines of a render item to the quads that the line effects spread out on the screen.

#include "geometry/QuadIndices.h"
#include "geometry/lines/PolylineVertex.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/buffers/VertexBufferBuilder.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/geometry/LineStyleHelper.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/caches/CacheAccess.h"

#include <memory>
#include <vector>

namespace Vyr::Utilities {

using namespace Devices;

namespace {

using Point = vec3<float>;

struct Segment {
    Segment Reversed() const { return {end, start}; }

    Point start;
    Point end;
};

/// A segment of a polyline. At either end of the polyline, its own point stands in for the missing neighbour.
struct JoinedSegment {
    // With the neighbouring points in each record, a segment can be handled without looking at the
    // ones around it.
    Point previous;
    Point start;
    Point end;
    Point next;
    bool isFirst;
};

struct DistanceOptions {
    bool withDistance;
    bool screenSpace;
    bool cacheMatrix;
};

// The same two triangles on the shared edge 1-2, wound in opposite directions.
constexpr QuadTriangles kCounterClockwise = {0, 1, 2, 2, 1, 3};
constexpr QuadTriangles kClockwise = {0, 2, 1, 1, 2, 3};

bool IsLineList(EPrimitiveType type) {
    return type == EPrimitiveType::LineList || type == EPrimitiveType::LineListAdjacency;
}

bool IsLineStrip(EPrimitiveType type) {
    return type == EPrimitiveType::LineStrip || type == EPrimitiveType::LineStripAdjacency;
}

/// The position of each of the mesh's elements; none when any of them cannot be read.
std::vector<Point> PointsOf(const SimpleMesh& mesh) {
    const AutoPtr<AVertexBuffer> vertexBuffer = mesh.SafeVertexBuffer();
    const AutoPtr<AIndexBuffer> indexBuffer = mesh.SafeIndexBuffer();
    const MappedField<const Point> positions(vertexBuffer, EVertexFieldUsage::Position);
    const MappedIndices indices(indexBuffer);

    // With an index buffer there is an element per index, so a shared vertex appears once for each
    // use. Without one, elements and vertices are the same.
    std::vector<Point> points(indexBuffer ? indices.Count() : positions.Count());
    for (int element = 0; element < std::ssize(points); ++element) {
        const std::uint32_t vertex = indexBuffer ? indices[element] : element;
        if (!positions.InRange(vertex)) {
            return {};
        }
        points[element] = positions[vertex];
    }
    return points;
}

std::vector<Segment> SegmentsOf(const std::vector<Point>& points, EPrimitiveType type) {
    // Points A, B, C, D give AB, BC, CD as a strip and AB, CD as a line list.
    const std::size_t step = IsLineStrip(type) ? 1 : 2;
    std::vector<Segment> segments;
    // Written as start + 1 so that an empty list does not wrap below zero. A last point without a
    // partner is dropped.
    for (std::size_t start = 0; start + 1 < points.size(); start += step) {
        segments.push_back({points[start], points[start + 1]});
    }
    return segments;
}

/// Appends segments that each start where the one before ends.
void AppendPolyline(const std::vector<Segment>& chain, std::vector<JoinedSegment>& polylines) {
    for (std::size_t i = 0; i < chain.size(); ++i) {
        // Clamping the neighbours to the chain makes the outer points repeat. A chain over A, B, C
        // gives (A, A, B, C) marked as first, then (A, B, C, C).
        const Segment& previous = chain[i > 0 ? i - 1 : i];
        const Segment& next = chain[i + 1 < chain.size() ? i + 1 : i];
        polylines.push_back({previous.start, chain[i].start, chain[i].end, next.end, i == 0});
    }
}

enum class ELink { None, Forward, Backward };

/// How a segment meets the one after it: with its end at that one's start, or with its start at that one's
/// end.
ELink LinkAfter(const std::vector<Segment>& segments, std::size_t index) {
    if (index + 1 == segments.size()) {
        return ELink::None;
    }
    const Segment& segment = segments[index];
    const Segment& next = segments[index + 1];
    // Forward is tested first, so AB followed by BA, which fits both ways, counts as forward.
    return segment.end == next.start   ? ELink::Forward
           : segment.start == next.end ? ELink::Backward
                                       : ELink::None;
}

/// The segments from `first` on for as long as they are linked in one way, turned to run in that direction.
std::vector<Segment> ChainFrom(const std::vector<Segment>& segments, std::size_t first) {
    // The first link sets the direction for the whole chain. A later link of the other kind ends
    // the chain, and the segment after it begins a new one.
    const ELink direction = LinkAfter(segments, first);
    std::vector<Segment> chain;
    for (std::size_t i = first;; ++i) {
        // Turning each segment is enough, their order stays: BA, CB, DC are linked backward and
        // become AB, BC, CD.
        chain.push_back(direction == ELink::Backward ? segments[i].Reversed() : segments[i]);
        // The last segment has no link, which differs from either direction, so the loop ends
        // there at the latest. The chain holds at least one segment, and callers rely on that to
        // move on.
        if (direction == ELink::None || LinkAfter(segments, i) != direction) {
            return chain;
        }
    }
}

} // namespace

/// Reads the lines of one item, and makes items of quads that stand in for it.
class NewLineStyleHelper::Converter {
public:
    // The mesh is null without a device or an item, or if the item's geometry is no SimpleMesh.
    // SourceType() is then None, and callers must check it before SourceSegments(), which uses the
    // mesh unchecked.
    Converter(AVirtualDevice* device, RenderItem* item)
        : mDevice(device),
          mItem(item),
          mMesh(device && item ? InterfaceCast<SimpleMesh>(item->RenderGeometry()) : nullptr) {}

    /// `None` when there is nothing to convert.
    EPrimitiveType SourceType() const { return mMesh ? mMesh->PrimitiveType() : EPrimitiveType::None; }
    /// For a source that is a line list or a line strip.
    std::vector<Segment> SourceSegments() const { return SegmentsOf(PointsOf(*mMesh), SourceType()); }

    RenderItem* NewSegmentItem(const std::vector<Segment>& segments) const {
        if (segments.empty()) {
            return nullptr;
        }
        constexpr int kEndSet = 0;
        // BuilderFor() puts the corner number in the set after those it is given, here set 1 after
        // the one for the end point.
        constexpr int kCornerSet = 1;
        VertexBufferBuilder vertices = BuilderFor(segments.size(), {EVertexFieldType::Float3});
        for (const Segment& segment : segments) {
            // The vertices of a quad are equal except for the corner number, which is what tells
            // them apart when the quad is spread out.
            for (int corner = 0; corner < kQuadVertices; ++corner) {
                vertices.AddPosition(segment.start);
                vertices.TexCoord3D(kEndSet, segment.end);
                vertices.TexCoord1D(kCornerSet, static_cast<float>(corner));
            }
        }
        return NewItem(vertices);
    }

    RenderItem* NewPolylineItem(const std::vector<JoinedSegment>& segments,
                                const DistanceOptions& options) const {
        // A single segment has nothing to join, so a strip of two points gives no item.
        if (segments.size() < 2) {
            return nullptr;
        }
        VertexBufferBuilder vertices = PolylineVertices(segments, options);
        RenderItem* item = NewItem(vertices);
        // Distances on the screen depend on the view and cannot be stored now, so the item gets a
        // draw callback. The matrix cache is attached only along with it; otherwise cacheMatrix
        // has no effect.
        if (item && options.withDistance && options.screenSpace) {
            item->DrawMethodCB(DrawScreenSpacePolyline);
            if (options.cacheMatrix) {
                AttachViewCache(*item);
            }
        }
        return item;
    }

private:
    VertexBufferBuilder PolylineVertices(const std::vector<JoinedSegment>& segments,
                                         const DistanceOptions& options) const {
        using namespace PolylineVertex;
        // Sets 0 to kNextSet are points of three floats. The distances, if wanted, come right
        // after them, so kDistanceSet has to be the set that follows kNextSet.
        std::vector<EVertexFieldType> sets(kNextSet + 1, EVertexFieldType::Float3);
        if (options.withDistance) {
            sets.push_back(EVertexFieldType::Float2);
        }
        // The corner number moves up by one set when there are distances. This has to match
        // BuilderFor(), which appends its set at the end of the ones passed in.
        const int cornerSet = static_cast<int>(sets.size());

        VertexBufferBuilder vertices = BuilderFor(segments.size(), sets);
        vec2<float> distances(0);
        for (const JoinedSegment& segment : segments) {
            // The end distance of one segment is handed to the next through distances.y, so the
            // segments must be visited in order.
            distances =
                options.screenSpace ? UnmeasuredDistances(segment) : ModelDistances(segment, distances.y);
            for (int corner = 0; corner < kQuadVertices; ++corner) {
                vertices.AddPosition(segment.previous);
                vertices.TexCoord3D(kStartSet, segment.start);
                vertices.TexCoord3D(kEndSet, segment.end);
                vertices.TexCoord3D(kNextSet, segment.next);
                if (options.withDistance) {
                    vertices.TexCoord2D(kDistanceSet, distances);
                }
                vertices.TexCoord1D(cornerSet, static_cast<float>(corner));
            }
        }
        return vertices;
    }

    /// Until the first draw, screen-space distances only tell where a polyline starts.
    static vec2<float> UnmeasuredDistances(const JoinedSegment& segment) {
        // 0 marks the first segment of a polyline and 1 the others, which keeps several polylines
        // in one buffer apart.
        return vec2<float>(segment.isFirst ? 0.0f : 1.0f);
    }

    static vec2<float> ModelDistances(const JoinedSegment& segment, float previousEnd) {
        // Segments of length 3 and 4 get the distances (0, 3) and (3, 7). The first segment of the
        // next polyline starts at 0 again.
        const float start = segment.isFirst ? 0 : previousEnd;
        return {start, start + Distance(&segment.end.x, &segment.start.x)};
    }

    static void AttachViewCache(RenderItem& item) {
        std::unique_ptr<WVPMatrixAttachment> cache(new WVPMatrixAttachment);
        // The item owns the attachment once it has accepted it, so the pointer is released only
        // then. If it is refused, the unique_ptr deletes it.
        if (cache && item.AddIDeleteAttachment(WVPMatrixAttachment::AttachmentName(), cache.get())) {
            cache.release();
        }
    }

    /// For vertices of a position, these texture-coordinate sets, and one more set for the corner number.
    VertexBufferBuilder BuilderFor(std::size_t quadCount, std::vector<EVertexFieldType> sets) const {
        // The list is taken by value, so the extra set does not show up in the caller's copy.
        sets.push_back(EVertexFieldType::Float1);
        VertexFormat format;
        format.AddField({EVertexFieldUsage::Position, EVertexFieldType::Float3});
        for (int set = 0; set < std::ssize(sets); ++set) {
            format.AddField({TexCoordUsage(set), sets[set]});
        }
        // The offsets are set after the last field is added, since they depend on all the fields.
        format.SetStdOffsets();
        return {static_cast<int>(quadCount) * kQuadVertices, AcquireFormat(mDevice, &format)};
    }

    RenderItem* NewItem(VertexBufferBuilder& quads) const {
        const AutoPtr<AVertexBuffer> vertices = quads.ToVertexBuffer(
            mDevice, EResourceUsage::Default, EAccessFlags::ReadWrite, EBufferState::System, true);
        // The winding is fixed in the indices at conversion time; a later change of mFrontIsCCW
        // does not reach items already made.
        const AutoPtr<AIndexBuffer> indices =
            QuadIndices(quads.VertexCount() / kQuadVertices,
                        ObjModel::mFrontIsCCW ? kCounterClockwise : kClockwise)
                .ToIndexBuffer(mDevice, false, EResourceUsage::Default, EAccessFlags::ReadWrite,
                               EBufferState::System, true);
        // The item is cloned only when both buffers exist, so a failure leaves no half-made item
        // behind.
        RenderItem* item = vertices && indices ? mItem->Clone() : nullptr;
        if (item) {
            // The source's box is passed on because the positions here do not span the lines: in a
            // segment item they are start points only, and a box made from them would miss the
            // ends.
            item->RenderGeometry(
                new SimpleMesh(EPrimitiveType::TriangleList, vertices, indices, &mMesh->ModelBox()));
        }
        return item;
    }

    AVirtualDevice* mDevice;
    RenderItem* mItem;
    SimpleMesh* mMesh;
};

RenderItem* NewLineStyleHelper::ConvertToNewLineSegmentRenderItem(AVirtualDevice* device, RenderItem* item) {
    const Converter converter(device, item);
    if (!IsLineList(converter.SourceType()) && !IsLineStrip(converter.SourceType())) {
        return nullptr;
    }
    return converter.NewSegmentItem(converter.SourceSegments());
}

RenderItem* NewLineStyleHelper::ConvertToNewPolylineRenderItem(AVirtualDevice* device, RenderItem* item,
                                                               bool withDistance, bool screenSpace,
                                                               bool cacheMatrix) {
    const Converter converter(device, item);
    // Only strips are accepted. Line lists, where the joints have to be found first, go through
    // AutoNewlineRenderItemConverter().
    if (!IsLineStrip(converter.SourceType())) {
        return nullptr;
    }
    std::vector<JoinedSegment> polyline;
    AppendPolyline(converter.SourceSegments(), polyline);
    return converter.NewPolylineItem(polyline, {withDistance, screenSpace, cacheMatrix});
}

void NewLineStyleHelper::AutoNewlineRenderItemConverter(AVirtualDevice* device, RenderItem* item,
                                                        RenderItem*& segmentItem, RenderItem*& polylineItem,
                                                        bool withDistance, bool screenSpace,
                                                        bool cacheMatrix) {
    // Cleared before the first return, so callers can test both outputs whatever happens.
    segmentItem = polylineItem = nullptr;
    const Converter converter(device, item);
    if (converter.SourceType() != EPrimitiveType::LineList) {
        return;
    }
    const std::vector<Segment> segments = converter.SourceSegments();
    std::vector<Segment> loneSegments;
    std::vector<JoinedSegment> polylines;
    // AB, BC, DE splits into the chain AB, BC, which becomes a polyline, and the lone segment DE.
    for (std::size_t first = 0; first < segments.size();) {
        const std::vector<Segment> chain = ChainFrom(segments, first);
        if (chain.size() == 1) {
            loneSegments.push_back(chain.front());
        } else {
            // All the polylines go into one item; isFirst marks where each begins.
            AppendPolyline(chain, polylines);
        }
        first += chain.size();
    }
    // Either output stays null when the source has no lines of its kind.
    segmentItem = converter.NewSegmentItem(loneSegments);
    polylineItem = converter.NewPolylineItem(polylines, {withDistance, screenSpace, cacheMatrix});
}

float NewLineStyleHelper::Distance(const float* a, const float* b) {
    // Both pointers must lead to three consecutive floats, as the address of a point's x does.
    return Length(Point::Load(a) - Point::Load(b));
}

} // namespace Vyr::Utilities

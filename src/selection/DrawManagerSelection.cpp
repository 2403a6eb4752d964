// Hit tests of a client's own arrays: the one job of the draw manager that picks, so it stands with the
// selection.

#include "selection/PrimitivePick.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/objects/Scope.h"
#include "vyr/selection/SelectionRegion2D.h"
#include "vyr/textures/Texture.h"

#include <iterator>
#include <span>

namespace Vyr::Devices {

namespace {

// clang-format off
constexpr std::uint32_t kBoxEdgeIndices[] = {0, 1,  1, 3,  3, 2,  2, 0,  0, 4,  1, 5,
                                             3, 7,  2, 6,  4, 5,  5, 7,  7, 6,  6, 4};
// Twelve triangles, two to a face, use the same corner numbers as the edge table. There, joined
// corners differ in one bit, such as 1-3 or 2-6, so the box has to number its corners with one bit
// per axis.
constexpr std::uint32_t kBoxFaceIndices[] = {0, 2, 1,  1, 2, 3,  4, 5, 6,  5, 7, 6,  1, 3, 5,  5, 3, 7,
                                             3, 2, 7,  2, 6, 7,  0, 4, 6,  0, 6, 2,  0, 1, 5,  0, 5, 4};
// The two triangles share the diagonal 1-3, which requires the four corners to be given in order
// around the quad.
constexpr std::uint32_t kQuadIndices[] = {0, 1, 3,  2, 3, 1};
// clang-format on

bool LiesInside(PrimitivePick& pick) {
    // A point has no extent that could contain an item, so Inside fails for it at once.
    if (pick.region.RegionType() == ERegionType::Point || !pick.TestVerticesIn()) {
        return false;
    }
    // A topology without lines or triangles is reported, but its vertices have been found inside.
    const EPrimitiveType type = pick.request.elements.type;
    // With all vertices inside, a convex region needs no more work. In a concave one a line or
    // triangle may leave the region between its vertices, so the primitives are tested too.
    return pick.region.IsConvex() || pick.TestPrimitivesIn() || !(IsLines(type) || IsTriangles(type));
}

bool TestItem(PrimitivePick& pick, void* hitID) {
    // Inside leaves this value as it is, which keeps the distance override below from applying to
    // that type.
    EVertexClip clip = EVertexClip::NoneInside;
    switch (pick.request.selection.SelectionType()) {
        case ESelectionType::Inside:
            if (!LiesInside(pick)) {
                return false;
            }
            break;
        case ESelectionType::Crossing:
        case ESelectionType::Touch:
            // The box test can settle the answer both ways: Rejected ends the test and Accepted
            // skips the primitives. The other results leave it open, and the primitives decide.
            clip = pick.TestVerticesToBox();
            if (clip == EVertexClip::Rejected ||
                (clip != EVertexClip::Accepted && !pick.TestPrimitivesCrossing())) {
                return false;
            }
            break;
        default: ObjModel::Error(L"Invalid Selection Type"); return false;
    }

    // A missing hit object does not change the answer: the item was hit, so true is returned even
    // though nothing is recorded.
    if (const AutoPtr<IIntersection> hit = pick.NewItemHit()) {
        hit->HitID(hitID);
        if (clip == EVertexClip::Accepted && pick.region.RegionType() != ERegionType::Ray) {
            hit->HitDistance(-1); // A vertex in an area or a volume has been measured by nothing.
        }
        pick.AddItemHit(*hit);
    }
    return true;
}

bool TestLines(DrawManager& manager, EPrimitiveType type, ADrawContext& context,
               const SelectionContext& selection, const vec3<float>* vertices, int count, void* hitID,
               IIntersectionList* hits, const void* indices, int indexCount, bool indices16) {
    // Lines have no facets, so that level fails here. Fewer than two indices cannot form a line;
    // the null pointer then makes the test use the vertices in their own order, so one index with
    // four vertices tests all four.
    return selection.SelectionLevel() != ESelectionLevel::Facet &&
           manager.HitTestIndexedPrimitive(context, selection, type, vertices, count,
                                           indexCount >= 2 ? indices : nullptr, indexCount, indices16, hitID,
                                           hits);
}

} // namespace

bool DrawManager::HitTestIndexedPrimitive(ADrawContext& context, const SelectionContext& selection,
                                          EPrimitiveType type, const vec3<float>* vertices, int count,
                                          const void* indices, int indexCount, bool indices16, void* hitID,
                                          IIntersectionList* hits) {
    ISelectionRegion* const region = context.SelectionRegion();
    // A request for the nearest hit alone is answered for point regions and refused for the
    // others.
    if (!vertices || count < 1 || !region ||
        (selection.HasHint(ESelectionHint::NearestOnly) && region->RegionType() != ERegionType::Point)) {
        return false;
    }
    const ESelectionLevel level = ResolveLevel(selection.SelectionLevel(), type);
    // The client's arrays belong to no node, so a fresh state is built for this call. It carries
    // the hit id, which identifies the hits in place of the null item and geometry passed below.
    NodeState state;
    state.SelectionLevel(level);
    state.HitID(hitID);

    // Without indices the stream's length is the vertex count, and whatever indexCount holds is
    // ignored.
    const ElementStream elements{indices ? indexCount : count, indices, indices16, type};
    PrimitivePick pick{context,
                       *region,
                       {elements, nullptr, nullptr, selection, state, hits},
                       {vertices->Data(), 3, count},
                       *context.WorldMatrix(),
                       context.WorldLocale()};

    // Facet and Edge first run the box test, which can reject the whole array before elements are
    // collected. Vertex goes without that shortcut but still has to transform the vertices before
    // Collect.
    switch (level) {
        case ESelectionLevel::Item: return TestItem(pick, hitID);
        case ESelectionLevel::Facet:
            return IsTriangles(type) && pick.TestVerticesToBox() != EVertexClip::Rejected &&
                   pick.Collect(level);
        case ESelectionLevel::Edge:
            return pick.TestVerticesToBox() != EVertexClip::Rejected && pick.Collect(level);
        case ESelectionLevel::Vertex: pick.TransformVertices(); return pick.Collect(level);
        default: ObjModel::Error(L"Invalid Selection Level"); return false;
    }
}

bool DrawManager::HitTestPrimitive(ADrawContext& context, const SelectionContext& selection,
                                   EPrimitiveType type, const vec3<float>* vertices, int count, void* hitID,
                                   IIntersectionList* hits) {
    // With null indices, the zero count and the index width have no effect on the test.
    return HitTestIndexedPrimitive(context, selection, type, vertices, count, nullptr, 0, false, hitID, hits);
}

bool DrawManager::HitTestLineList(ADrawContext& context, const SelectionContext& selection,
                                  const vec3<float>* vertices, int count, void* hitID,
                                  IIntersectionList* hits, const void* indices, int indexCount,
                                  bool indices16) {
    return TestLines(*this, EPrimitiveType::LineList, context, selection, vertices, count, hitID, hits,
                     indices, indexCount, indices16);
}

bool DrawManager::HitTestLineStrip(ADrawContext& context, const SelectionContext& selection,
                                   const vec3<float>* vertices, int count, void* hitID,
                                   IIntersectionList* hits, const void* indices, int indexCount,
                                   bool indices16) {
    return TestLines(*this, EPrimitiveType::LineStrip, context, selection, vertices, count, hitID, hits,
                     indices, indexCount, indices16);
}

bool DrawManager::HitTestLine(ADrawContext& context, const SelectionContext& selection,
                              const vec3<float>& from, const vec3<float>& to, void* hitID,
                              IIntersectionList* hits) {
    // The array lives on the stack, which is enough because the test finishes before this method
    // returns.
    const vec3<float> ends[] = {from, to};
    return HitTestLineList(context, selection, ends, 2, hitID, hits);
}

bool DrawManager::HitTestBox(ADrawContext& context, const SelectionContext& selection, const SBox3& box,
                             bool solid, void* hitID, IIntersectionList* hits) {
    // A box is tested as a whole, so the Facet, Edge and Vertex levels give no hit even though
    // faces and edges are built below.
    if (selection.SelectionLevel() != ESelectionLevel::Item || box.IsEmpty()) {
        return false;
    }
    vec3<float> corners[8];
    for (int corner = 0; corner < 8; ++corner) {
        corners[corner] = vec3<float>(box[corner]);
    }
    using Indices = std::span<const std::uint32_t>;
    // The solid box is tested as 36 indices for 12 triangles, the open one as 24 indices for 12
    // lines. A pick through the middle of a face can therefore hit the first and miss the second.
    const Indices indices = solid ? Indices(kBoxFaceIndices) : Indices(kBoxEdgeIndices);
    return HitTestIndexedPrimitive(context, selection,
                                   solid ? EPrimitiveType::TriangleList : EPrimitiveType::LineList, corners,
                                   8, indices.data(), static_cast<int>(indices.size()), false, hitID, hits);
}

bool DrawManager::HitTestBitmap(ADrawContext& context, const SelectionContext& selection,
                                vec2<float> position, ARenderTexture* bitmap, void* hitID,
                                IIntersectionList* hits) {
    // The window size is needed to convert pixels, so regions without the 2D interface cannot test
    // a bitmap.
    auto* const region = InterfaceCast<ISelectionRegion2D>(context.SelectionRegion());
    if (!bitmap || !region || selection.SelectionLevel() != ESelectionLevel::Item) {
        return false;
    }
    constexpr float kDepth = 0.5f;
    const vec2<float> size(vec2<int>(bitmap->Width(), bitmap->Height()));
    const vec2<float> first = ConvertToNDC(position, region->WindowSize());
    const vec2<float> last = ConvertToNDC(position + size, region->WindowSize());
    // The corners run around the rectangle, as kQuadIndices expects. Both triangles lie at one
    // constant depth.
    const vec3<float> corners[] = {
        {first, kDepth}, {last.x, first.y, kDepth}, {last, kDepth}, {first.x, last.y, kDepth}};

    // The corners are in NDC already, so for this test the region's matrix only undoes the world's.
    const ScopeExit restore([region, matrix = AutoPtr<SharedMatrix>(region->ViewProjMatrix()),
                             locale = region->ViewLocale()] { region->ViewProjMatrix(matrix, locale); });
    region->ViewProjMatrix(context.WorldInverse(), context.WorldLocale());
    return HitTestIndexedPrimitive(context, selection, EPrimitiveType::TriangleList, corners, 4, kQuadIndices,
                                   std::ssize(kQuadIndices), false, hitID, hits);
}

vec2<float> DrawManager::ConvertToNDC(vec2<float> point, vec2<float> windowSize) {
    constexpr float kLeastWidth = 1e-6f;
    // A window with practically no width returns early, so the division below is not reached with
    // a zero width.
    if (windowSize.x < kLeastWidth) {
        return {};
    }
    // Window y grows downwards and NDC y upwards, hence the subtraction. In a window of 200 by
    // 100, the point (50, 25) gives 2 * 50 / 200 - 1 = -0.5 and 2 * 75 / 100 - 1 = 0.5, and the
    // window's origin becomes (-1, 1).
    return 2.0f * vec2<float>(point.x, windowSize.y - point.y) / windowSize - 1.0f;
}

} // namespace Vyr::Devices

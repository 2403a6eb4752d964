// The indirect road of a client's arrays: they are first built into buffers in system memory.

#include "draw/DrawScopes.h"
#include "draw/DrawSteps.h"
#include "draw/immediate/Gathering.h"
#include "draw/immediate/ImmediateDrawing.h"
#include "draw/immediate/Strips.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/caches/BufferCache.h"

#include <functional>
#include <optional>

namespace Vyr::Devices {
namespace {

/// The element of a draw that stands at a position of its list. Odd triangles of a strip swap their first two
/// corners.
int ElementOfList(EPrimitiveType type, int position) {
    // Neighbouring lines share an element: positions 0, 1, 2, 3 give elements 0, 1, 1, 2.
    if (type == EPrimitiveType::LineStrip) {
        return position / 2 + position % 2;
    }
    if (type != EPrimitiveType::TriangleStrip) {
        return position;
    }
    const int triangle = position / 3;
    const int corner = position % 3;
    // Positions 3, 4, 5 are triangle 1 and give elements 2, 1, 3; the last corner stays where it
    // is.
    return triangle + (triangle % 2 == 1 && corner < 2 ? 1 - corner : corner);
}

// A component count other than 1 to 3 writes nothing.
void AddTexcoords(VertexBufferBuilder& builder, int set, int components, const vec4<float>& value) {
    switch (components) {
        case 1: return builder.TexCoord1D(set, value.x);
        case 2: return builder.TexCoord2D(set, value.x, value.y);
        case 3: return builder.TexCoord3D(set, value.xyz());
    }
}

} // namespace

struct DrawManager::ImmediateDrawing::SystemBuffers {
    AutoPtr<AVertexBuffer> vertices = {}; ///< Null when there is nothing to draw.
    // Null when the vertices are drawn in their own order.
    AutoPtr<AIndexBuffer> indices = {};
    bool consolidate = false; ///< Strips have become lists, and positions may be in world space.
};

// Builds the client's arrays into system buffers, maps them and hands the mapped memory to
// DrawRaw. Returns without drawing when there is nothing to draw or a buffer cannot be built or
// mapped.
void DrawManager::ImmediateDrawing::DrawThroughSystemBuffers(ADrawContext& context, EPrimitiveType type,
                                                             const EffectInstance& instance, int records) {
    DynamicBufferManager& dynamicBuffers = Prepare(context.VirtualDevice());
    mManager.WorldMatrix(context.WorldMatrix());
    // Must be set before building, as the buffer sizes and element counts below are multiplied by
    // it.
    mInputAssemblerCount = records;
    AVertexFormat& format = instance.RequiredVertexFormat(nullptr);
    const SystemBuffers built = BuildSystemStreamBuffers(
        dynamicBuffers.Limits(), dynamicBuffers.MaxVertexBufferSize(), Topology(type), format);

    const MappedStream vertices(built.vertices);
    const MappedIndices indices(built.indices);
    // A missing index buffer is fine, but one that exists and cannot be mapped stops the draw.
    if (!vertices || (built.indices && !indices)) {
        return;
    }
    // Consolidated positions have already been through the world matrix in AddVertex, so it must
    // not be applied a second time. The optional lives until the function ends and so covers
    // DrawRaw.
    std::optional<ScopedWorldMatrix> identity;
    if (built.consolidate && mManager.WorldTransform()) {
        identity.emplace(context, SharedMatrix::Identity());
    }
    // The type has to match what was built: consolidated strips are lists by now, all others keep
    // their order and type. The index size is that of the Index32 buffer from BuildIndices, not
    // that of the client's array.
    const ImmediateData draw{.type = built.consolidate ? UnrolledType(type) : type,
                             .instance = &instance,
                             .format = &format,
                             .vertices = vertices.Data(),
                             .vertexCount = vertices.VertexCount(),
                             .indices = {indices.Data(), indices.Count(), sizeof(std::uint32_t)}};
    DrawRaw(context, draw, built.consolidate);
}

// Picks one of four forms: vertices expanded by index, strip corners written out as list vertices,
// vertices with list indices, or vertices in client order with the client's indices, if any. An
// empty result tells the caller not to draw.
auto DrawManager::ImmediateDrawing::BuildSystemStreamBuffers(const ConsolidationLimits& limits,
                                                             int maxVertexBytes, EPrimitiveType type,
                                                             AVertexFormat& format) -> SystemBuffers {
    // Relies on the enumerators between these two being the types that can be drawn here.
    if (type < EPrimitiveType::PointList || type > EPrimitiveType::TriangleStrip) {
        ObjModel::Error(L"Invalid Primitive Type!");
        return {};
    }
    const _SGenericBufferDesc& indices = mInputAssembler[0].indices;
    const int count = mInputAssembler[0].positions.Count();
    const auto bytesOf = [&](int vertices) {
        return SaturatedBytes(vertices, VertexSizeOf(format) * mInputAssemblerCount);
    };
    // Indices wider than mIndexSize, or vertices that exceed one buffer, cannot be drawn indexed,
    // so each index gets a vertex of its own.
    if (indices.IsPresent() && (indices.elementSize > mIndexSize || bytesOf(count) > maxVertexBytes)) {
        return ExpandStreamData(format);
    }

    const int elementCount = indices.IsPresent() ? indices.count : count * mInputAssemblerCount;
    // The size after unrolling: a triangle strip of 5 elements holds 3 triangles and so needs 9
    // list elements. One of 2 elements holds none, and nothing is built.
    const int listCount = ElementsInPrimitives(UnrolledType(type), PrimitivesInElements(type, elementCount));
    if (listCount == 0) {
        return {};
    }
    const auto listElement = [type](int position) { return ElementOfList(type, position); };
    const auto indexAt = [&](int element) {
        return indices.IsPresent() ? UnsignedAt(indices, element) : element;
    };

    // Decided before the vertices are built, since it says whether they are moved into world space.
    const bool unrollsVertices = !indices.IsPresent() && UnrolledType(type) != type;
    // The limits are asked about what would really be built: unrolled vertices need no indices,
    // while the other way needs the original vertices plus one index for each list element.
    const bool consolidate =
        mManager.EnableConsolidation() &&
        (unrollsVertices ? limits.Allow(bytesOf(listCount), 0)
                         : limits.Allow(bytesOf(count), SaturatedBytes(listCount, mIndexSize)));
    // Each list corner becomes a vertex, so the vertex order alone describes the list.
    if (consolidate && unrollsVertices) {
        return {BuildVertices(format, listCount, consolidate, listElement), nullptr, consolidate};
    }

    SystemBuffers built{BuildVertices(format, count, consolidate, std::identity()), nullptr, consolidate};
    if (!consolidate && !indices.IsPresent()) {
        return built;
    }
    // The position in the list first picks a strip element, then that element's index. With strip
    // indices 7, 8, 9, 10, list positions 3, 4, 5 pick elements 2, 1, 3 and store 9, 8, 10.
    built.indices = consolidate ? BuildIndices(listCount, [&](int i) { return indexAt(listElement(i)); })
                                : BuildIndices(elementCount, indexAt);
    // Without their indices the vertices would be joined in the wrong order, so a failure here
    // drops them too.
    return built.indices ? built : SystemBuffers();
}

/// A vertex for each index, for indices that the device cannot take and vertices that must go in batches.
auto DrawManager::ImmediateDrawing::ExpandStreamData(AVertexFormat& format) -> SystemBuffers {
    // The result is not marked as consolidated, so a strip stays a strip: its vertices follow the
    // index order and the caller draws them with the original type.
    const _SGenericBufferDesc& indices = mInputAssembler[0].indices;
    return {BuildVertices(format, indices.count, /*consolidate=*/false,
                          [&](int element) { return static_cast<int>(UnsignedAt(indices, element)); })};
}

/// Takes `vertexAt(i)` for `count` values of i, each from every record in turn.
template <class VertexAt>
AutoPtr<AVertexBuffer> DrawManager::ImmediateDrawing::BuildVertices(AVertexFormat& format, int count,
                                                                    bool consolidate, VertexAt vertexAt) {
    const AutoPtr<AVertexBuffer> buffer = BufferCache::Of(nullptr)->Acquire(
        &format, count * mInputAssemblerCount, 0, nullptr, EResourceUsage::Default, EAccessFlags::ReadWrite,
        EBufferState::System);
    if (!buffer) {
        return nullptr;
    }
    // Set before the loop, in which AddVertex asks PreTransform() for the matrix.
    mPreTransform = consolidate;
    mVertexBuilder.EditBuffer(EAccessFlags::Write, buffer);
    // Records alternate within each i: with two of them, i = 0 fills vertices 0 and 1, and i = 1
    // fills 2 and 3.
    for (int i = 0, built = 0; i < count; ++i) {
        for (const InputAssembler& record : Records()) {
            mVertexBuilder.CurrentVertex(built++);
            for (const VertexField& field : format.Fields()) {
                AddVertex(record, vertexAt(i), field.FieldUsage());
            }
        }
    }
    mVertexBuilder.EndEdit();
    return buffer;
}

// Stores `indexAt(i)` for `count` values of i as 32-bit indices. Null when no buffer was acquired
// or the builder did not open all of it.
template <class IndexAt>
AutoPtr<AIndexBuffer> DrawManager::ImmediateDrawing::BuildIndices(int count, IndexAt indexAt) {
    const AutoPtr<AIndexBuffer> buffer = BufferCache::Of(nullptr)->Acquire(
        count, EElementFormat::Index32, /*dataIsShort=*/false, nullptr, EResourceUsage::Default,
        EAccessFlags::ReadWrite, EBufferState::System);
    mIndexBuilder.EditBuffer(buffer);
    // The builder's count shows whether the edit really opened the buffer; if it differs, nothing
    // is written, though the edit is still ended.
    const bool isMapped = buffer && mIndexBuilder.Count() == count;
    for (int i = 0; isMapped && i < count; ++i) {
        mIndexBuilder.SetAt(i, indexAt(i));
    }
    mIndexBuilder.EndEdit();
    return isMapped ? buffer : nullptr;
}

/// Gives the builder's current vertex one channel of a record's vertex.
void DrawManager::ImmediateDrawing::AddVertex(const InputAssembler& record, int vertex,
                                              EVertexFieldUsage usage) {
    const vec4<float> value = ValueOf(record, usage, vertex);
    // The component count comes from the client's array: elements of 8 bytes hold two floats and
    // go to TexCoord2D.
    if (BaseUsage(usage) == EVertexFieldUsage::TexCoord) {
        return AddTexcoords(mVertexBuilder, UsageSet(usage),
                            ArrayFor(record, usage).elementSize / sizeof(float), value);
    }
    // Of the other channels, records and builder know only the first set.
    switch (usage) {
        case EVertexFieldUsage::Position: {
            // Without a matrix the position is stored as the record has it.
            const ADevMatrix* const world = PreTransform();
            return mVertexBuilder.Position(world ? world->TransformPoint(value.xyz()) : value.xyz());
        }
        case EVertexFieldUsage::Normal: return mVertexBuilder.Normal(value.xyz());
        case EVertexFieldUsage::Color: return mVertexBuilder.Color(value);
        case EVertexFieldUsage::Tangent: return mVertexBuilder.Tangent(value.xyz());
        case EVertexFieldUsage::Binormal: return mVertexBuilder.Bitangent(value.xyz());
        default: return;
    }
}

} // namespace Vyr::Devices

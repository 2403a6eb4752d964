/*
 * Writes strips and lists of primitives out as plain index lists, and cuts chosen primitives or
 * mapped lines out of a mesh. Extraction works in two stages on one vector: ids become places in
 * the mesh's sequence of elements, and if an index buffer is in use, those places are then
 * replaced by the vertices it holds. The result is a new mesh on the source's vertex buffer or,
 * for a render item, a clone that carries such a mesh. A primitive id out of range or an index
 * buffer that cannot be mapped yields null rather than a partial mesh.
 */
#include "vyr/draw/GeometryHelper.h"

#include "vyr/buffers/MappedBuffer.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/foundation/Primitives.h"
#include "vyr/geometry/LODMesh.h"
#include "vyr/geometry/LineMappings.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheManager.h"

#include <optional>
#include <span>
#include <vector>

namespace Vyr::Devices {

namespace {

/// Places in a mesh's sequence of elements, and later the vertices that stand there.
using Elements = std::vector<std::uint32_t>;

template <class Output, class Source>
void Unroll(Output* output, int& outputCount, const Source* source, int base, int primitiveCount,
            EPrimitiveType type) {
    // For other topologies `outputCount` keeps the value the caller gave it.
    if (!IsPlainTopology(type)) {
        return;
    }
    const int corners = ElementsInPrimitives(type, 1);
    // Set even when `output` is null, so a caller can ask for the size first. Four triangles of a
    // strip need 12 indices.
    outputCount = corners * primitiveCount;
    for (int primitive = 0; output && primitive < primitiveCount; ++primitive) {
        const int first = FirstElementOf(type, primitive);
        const bool reversed = IsOddStripTriangle(type, primitive);
        for (int corner = 0; corner < corners; ++corner) {
            // Odd triangles of a strip wind the other way, so their corners are taken backwards:
            // elements 1, 2, 3 are written as 3, 2, 1.
            const int element = first + (reversed ? corners - 1 - corner : corner);
            // Without a source, the element's own position is the index. The base is added as an
            // unsigned number, which also works for a negative one: index 10 with base -4 wraps
            // around to 6.
            const auto index = static_cast<std::uint32_t>(source ? source[element] : element);
            *output++ = static_cast<Output>(index + static_cast<std::uint32_t>(base));
        }
    }
}

std::optional<Elements> PlacesOfLines(const LineMappings& mappings, std::span<const int> lines,
                                      int elementCount) {
    Elements places;
    for (const int line : lines) {
        for (const LineMappingDesc& record : mappings) {
            if (record.line != line) {
                continue;
            }
            // `rangeEnd` is inclusive, so it must lie below the count. Checking it first also
            // guarantees that the loop below ends.
            if (record.rangeEnd >= static_cast<std::uint32_t>(elementCount)) {
                return std::nullopt;
            }
            for (std::uint32_t place = record.rangeStart; place <= record.rangeEnd; ++place) {
                places.push_back(place);
            }
        }
    }
    return places;
}

std::optional<Elements> PlacesOfPrimitives(EPrimitiveType type, std::span<const int> primitives,
                                           int elementCount) {
    Elements places;
    for (const int primitive : primitives) {
        // One bad id rejects the whole request. In a triangle list, the valid id 2 gives the
        // places 6, 7 and 8.
        if (primitive < 0 || primitive >= PrimitivesInElements(type, elementCount)) {
            return std::nullopt;
        }
        for (int corner = 0; corner < ElementsInPrimitives(type, 1); ++corner) {
            places.push_back(static_cast<std::uint32_t>(ElementOfCorner(type, primitive, corner)));
        }
    }
    return places;
}

// Overwrites each place with the vertex that the index buffer holds there. It checks no bounds, so
// the places must come from PlacesOfLines or PlacesOfPrimitives, called with this buffer's element
// count.
bool LookUpVertices(Elements& places, AIndexBuffer& indices) {
    const MappedIndices mapped(indices);
    if (!mapped) {
        return false;
    }
    for (std::uint32_t& place : places) {
        place = mapped[place];
    }
    return true;
}

SimpleMesh* SimpleMeshOf(IRenderGeom* geometry, int meshIndex) {
    if (const LODMesh* levels = InterfaceCast<LODMesh>(geometry)) {
        // `meshIndex` matters only for a mesh with levels; one outside their range leaves no
        // geometry to extract from.
        geometry = meshIndex >= 0 && meshIndex < levels->ArrayCount() ? (*levels)[meshIndex] : nullptr;
    }
    return InterfaceCast<SimpleMesh>(geometry);
}

} // namespace

void GeometryHelper::CreateIndices(std::uint32_t* output, int& outputCount, const std::uint32_t* source,
                                   int base, int primitiveCount, EPrimitiveType type) {
    Unroll(output, outputCount, source, base, primitiveCount, type);
}

void GeometryHelper::CreateIndices(std::uint32_t* output, int& outputCount, const std::uint16_t* source,
                                   int base, int primitiveCount, EPrimitiveType type) {
    Unroll(output, outputCount, source, base, primitiveCount, type);
}

// Index plus base must fit into 16 bits, since only the low bits are kept: 70000 would be written
// as 4464.
void GeometryHelper::CreateIndices(std::uint16_t* output, int& outputCount, const std::uint32_t* source,
                                   int base, int primitiveCount, EPrimitiveType type) {
    Unroll(output, outputCount, source, base, primitiveCount, type);
}

void GeometryHelper::CreateIndices(std::uint16_t* output, int& outputCount, const std::uint16_t* source,
                                   int base, int primitiveCount, EPrimitiveType type) {
    Unroll(output, outputCount, source, base, primitiveCount, type);
}

SimpleMesh* GeometryHelper::ExtractMeshPrimitives(AVirtualDevice* device, SimpleMesh* mesh, const int* ids,
                                                  int idCount) {
    const AutoPtr<AVertexBuffer> vertices = mesh ? mesh->SafeVertexBuffer() : nullptr;
    if (!device || !vertices || !ids || idCount < 0) {
        return nullptr;
    }
    const EPrimitiveType topology = Topology(mesh->PrimitiveType());
    const auto* mappings =
        InterfaceCast<LineMappings>(mesh->GetAttachmentRefCountedData(LineMappings::AttachmentName()));
    // Line mappings copy whole ranges of places, so they work with any topology; primitive ids
    // need one that can be unrolled.
    if (!mappings && !IsPlainTopology(topology)) {
        ObjModel::Error(L"Invalid primitive type");
        return nullptr;
    }

    // The id of a point is its vertex, whatever the mesh's indices are.
    const bool idsAreVertices = !mappings && topology == EPrimitiveType::PointList;
    const AutoPtr<AIndexBuffer> source = idsAreVertices ? nullptr : mesh->SafeIndexBuffer();
    const int elementCount = source ? source->ElementCount() : vertices->VertexCount();
    const std::span wanted(ids, static_cast<std::size_t>(idCount));
    std::optional<Elements> elements = mappings ? PlacesOfLines(*mappings, wanted, elementCount)
                                                : PlacesOfPrimitives(topology, wanted, elementCount);
    // Without an index buffer the places already are the vertices.
    if (!elements || (source && !LookUpVertices(*elements, *source))) {
        return nullptr;
    }

    const bool likeSource = source && !mappings;
    AIndexBuffer* indices = device->VyrDevice()->Caches().Buffers().Acquire(
        static_cast<int>(elements->size()), source ? source->ElementFormat() : EElementFormat::Index32, false,
        elements->data(), likeSource ? source->Usage() : EResourceUsage::Default,
        likeSource ? source->Access() : EAccessFlags::ReadWrite,
        vertices->BufferState() == EBufferState::Device ? EBufferState::Device : EBufferState::System);
    // Copied ranges keep the source's topology. Primitives were written with all their corners, so
    // a strip has become a list.
    return indices ? new SimpleMesh(mappings ? topology : UnrolledType(topology), vertices, indices)
                   : nullptr;
}

RenderItem* GeometryHelper::ExtractRenderItem(AVirtualDevice* device, RenderItem* item, const int* ids,
                                              int idCount, int meshIndex) {
    if (!item || idCount < 1) {
        return nullptr;
    }
    // Extraction comes before cloning, so a failure leaves no clone behind. The caller receives a
    // new item, and the original keeps its geometry.
    const AutoPtr<SimpleMesh> extracted =
        ExtractMeshPrimitives(device, SimpleMeshOf(item->RenderGeometry(), meshIndex), ids, idCount);
    RenderItem* clone = extracted ? item->Clone() : nullptr;
    if (clone) {
        clone->RenderGeometry(extracted);
    }
    return clone;
}

} // namespace Vyr::Devices

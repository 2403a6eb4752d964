#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/PrimitiveType.h"

#include <cstdint>

namespace Vyr::Devices {

class AVirtualDevice;
class RenderItem;
class SimpleMesh;

/// Services on the indices of points, lines and triangles.
class VYR_DEVICES_API GeometryHelper {
public:
    GeometryHelper() = delete;

    /// @name Indices as a list
    /// Unrolls strips, reversing every odd triangle so that all keep their winding, and adds `base` to each
    /// index. A null `source` stands for 0, 1, 2 and so on; a null `output` only asks for `outputCount`. For
    /// any topology but points, lines, triangles and their strips nothing is written.
    /// @{
    static void CreateIndices(std::uint32_t* output, int& outputCount, const std::uint32_t* source, int base,
                              int primitiveCount, EPrimitiveType type);
    static void CreateIndices(std::uint32_t* output, int& outputCount, const std::uint16_t* source, int base,
                              int primitiveCount, EPrimitiveType type);
    static void CreateIndices(std::uint16_t* output, int& outputCount, const std::uint32_t* source, int base,
                              int primitiveCount, EPrimitiveType type);
    static void CreateIndices(std::uint16_t* output, int& outputCount, const std::uint16_t* source, int base,
                              int primitiveCount, EPrimitiveType type);
    /// @}

    /// A new mesh that draws only some primitives of `mesh`, as a list, from the same vertex buffer. The ids
    /// number primitives; vertices in a mesh of points; lines in a mesh with `LineMappings`. Null for an id
    /// that names nothing and, with an error, for other topologies than those of `CreateIndices`.
    static SimpleMesh* ExtractMeshPrimitives(AVirtualDevice* device, SimpleMesh* mesh, const int* ids,
                                             int idCount);

    /// A clone of the item that draws what `ExtractMeshPrimitives` makes of its simple mesh; null when it has
    /// none. Of a mesh with levels of detail, the one at `meshIndex` is taken.
    static RenderItem* ExtractRenderItem(AVirtualDevice* device, RenderItem* item, const int* ids,
                                         int idCount, int meshIndex);
};

} // namespace Vyr::Devices

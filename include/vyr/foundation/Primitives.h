#pragma once

#include "vyr/foundation/Fwd.h"

namespace Vyr::Devices {

/// Points, lines or triangles, as a list or a strip and without adjacency.
constexpr bool IsPlainTopology(EPrimitiveType type) {
    return Topology(type) >= EPrimitiveType::PointList && Topology(type) <= EPrimitiveType::TriangleStrip;
}

constexpr bool IsLines(EPrimitiveType type) {
    return Topology(type) == EPrimitiveType::LineList || Topology(type) == EPrimitiveType::LineStrip;
}

constexpr bool IsTriangles(EPrimitiveType type) {
    return Topology(type) == EPrimitiveType::TriangleList || Topology(type) == EPrimitiveType::TriangleStrip;
}

/// The list that a line or triangle strip unrolls to, with the strip's flags; any other type as it is.
constexpr EPrimitiveType UnrolledType(EPrimitiveType type) {
    const EPrimitiveType flags = type & ~EPrimitiveType::TopologyMask;
    switch (Topology(type)) {
        case EPrimitiveType::LineStrip: return EPrimitiveType::LineList | flags;
        case EPrimitiveType::TriangleStrip: return EPrimitiveType::TriangleList | flags;
        default: return type;
    }
}

constexpr bool IsOddStripTriangle(EPrimitiveType type, int primitive) {
    return Topology(type) == EPrimitiveType::TriangleStrip && primitive % 2 != 0;
}

/// The element at a corner of a primitive. The odd triangles of a strip have their last two corners swapped,
/// so that all are wound alike.
constexpr int ElementOfCorner(EPrimitiveType type, int primitive, int corner) {
    const bool swapped = corner > 0 && IsOddStripTriangle(type, primitive);
    return FirstElementOf(type, primitive) + (swapped ? 3 - corner : corner);
}

} // namespace Vyr::Devices

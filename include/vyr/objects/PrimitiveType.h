#pragma once

#include "vyr/objects/Flags.h"

namespace Vyr::Objects {

/// A topology in the low 12 bits, with flags above them: compare `Topology(type)`, not the whole value.
enum class EPrimitiveType : int {
    None = 0,
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    Reserved = 6, ///< No mesh takes it.
    Symbols = 7,  ///< What a symbol set answers; no mesh takes it.
    LineListAdjacency = 8,
    LineStripAdjacency = 9,
    TriangleListAdjacency = 10,
    TriangleStripAdjacency = 11,
    PatchList1 = 12, ///< The first of the patch lists; see `PatchList`.
    TopologyMask = 0xFFF,
};
VYR_FLAGS(EPrimitiveType)

constexpr EPrimitiveType Topology(EPrimitiveType type) {
    return type & EPrimitiveType::TopologyMask;
}

constexpr EPrimitiveType PatchList(int controlPoints) {
    return static_cast<EPrimitiveType>(ToBits(EPrimitiveType::PatchList1) + controlPoints - 1);
}

constexpr bool IsPatchList(EPrimitiveType type) {
    return Topology(type) >= EPrimitiveType::PatchList1;
}

/// How a topology consumes elements (indices, or vertices where there are none).
struct PrimitiveLayout {
    int step = 0;    ///< Elements from one primitive's start to the next one's; 0 if nothing can be drawn.
    int overlap = 0; ///< Elements that a strip's primitive shares with the next.
};

constexpr PrimitiveLayout LayoutOf(EPrimitiveType type) {
    switch (Topology(type)) {
        case EPrimitiveType::None:
        case EPrimitiveType::Reserved:
        case EPrimitiveType::Symbols: return {};
        case EPrimitiveType::PointList: return {1, 0};
        case EPrimitiveType::LineList: return {2, 0};
        case EPrimitiveType::LineStrip: return {1, 1};
        case EPrimitiveType::TriangleList: return {3, 0};
        case EPrimitiveType::TriangleStrip: return {1, 2};
        case EPrimitiveType::LineListAdjacency: return {4, 0};
        case EPrimitiveType::LineStripAdjacency: return {1, 3};
        case EPrimitiveType::TriangleListAdjacency: return {6, 0};
        case EPrimitiveType::TriangleStripAdjacency: return {2, 4};
        default: return {ToBits(Topology(type)) - ToBits(EPrimitiveType::PatchList1) + 1, 0};
    }
}

/// The whole primitives that so many elements make; never negative.
constexpr int PrimitivesInElements(EPrimitiveType type, int elements) {
    const auto [step, overlap] = LayoutOf(type);
    return step > 0 && elements > overlap ? (elements - overlap) / step : 0;
}

/// The elements that so many consecutive primitives read.
constexpr int ElementsInPrimitives(EPrimitiveType type, int primitives) {
    const auto [step, overlap] = LayoutOf(type);
    return primitives > 0 ? primitives * step + overlap : 0;
}

/// The element at which a primitive starts.
constexpr int FirstElementOf(EPrimitiveType type, int primitive) {
    return primitive * LayoutOf(type).step;
}

} // namespace Vyr::Objects

#pragma once

// What the selection regions and the geometric predicates answer.

#include "vyr/objects/Flags.h"

#include <cstdint>

namespace Vyr::Devices {

/// A family bit and a kind bit.
enum class ERegionType : std::uint32_t {
    Region2D = 0x10000000, ///< The family of shapes drawn on the screen.
    Region3D = 0x20000000, ///< The family of volumes in the world.
    FamilyMask = 0x70000000,

    Rectangle = Region2D | 0x1,
    Point = Region2D | 0x2,
    Polygon = Region2D | 0x4,
    Polyline = Region2D | 0x8, ///< A polygon region that is not closed: a fence.
    Circle = Region2D | 0x10,
    Lasso = Region2D | 0x20,
    Cube = Region3D | 0x40,
    Sphere = Region3D | 0x80,
    Cylinder = Region3D | 0x100,
    Mesh = Region3D | 0x200,
    Ray = Region3D | 0x400,
};
VYR_FLAGS(ERegionType)

constexpr ERegionType FamilyOf(ERegionType type) {
    return type & ERegionType::FamilyMask;
}

/// Where a box lies with respect to a region.
enum class EISect : int { Outside = 0, Intersect = 1, Inside = 2 };

/// What the vertices of a node say about it, before any of its primitives is looked at.
enum class EVertexClip : int {
    Rejected = 0,   ///< Nothing of it can be hit.
    SomeInside = 1, ///< A vertex lies in the region's box.
    NoneInside = 2, ///< None does, but edges or faces may still cross the box.
    Accepted = 3,   ///< It is hit.
};

/// A point's out-code: the sides of a box beyond which it lies.
enum class EClipFlag : std::uint32_t {
    None = 0,
    Left = 1,
    Right = 2,
    Bottom = 4,
    Top = 8,
    Near = 16,
    Far = 32,
};
VYR_FLAGS(EClipFlag)

/// What is known of a vertex with respect to a region's shape.
enum class EVertexState : int { None = 0, Outside = 1, Inside = 2 };

enum class EGridTestStatus : int { Accepted = 0, Rejected = 1, CellsCollected = 2, NotTested = 3 };

/// The vertex numbers of a line that was hit.
struct LineIndices {
    int i0 = -1, i1 = -1;

    void Reset() { *this = {}; }
    bool operator==(const LineIndices&) const = default;
};

/// The vertex numbers of a triangle that was hit.
struct TriangleIndices {
    int i0 = -1, i1 = -1, i2 = -1;

    void Reset() { *this = {}; }
    bool operator==(const TriangleIndices&) const = default;
};

} // namespace Vyr::Devices

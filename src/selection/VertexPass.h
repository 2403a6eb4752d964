#pragma once

// The loops that bring a geometry's vertices into a region's space. In both, `place` turns a vertex as the
// matrix leaves it into the form that the region stores.

#include "selection/Positions.h"
#include "vyr/objects/Tables.h"

#include <algorithm>

namespace Vyr::Devices {

/// Whether a vertex inside the shape makes its whole item a hit.
inline bool IsItemTouchTest(const SelectionContext& selection, const NodeState& state) {
    return state.SelectionLevel() == ESelectionLevel::Item &&
           selection.SelectionType() == ESelectionType::Touch;
}

/// Whether a vertex outside the box rules its whole item out.
inline bool IsItemContainmentTest(const SelectionContext& selection, const NodeState& state) {
    return state.SelectionLevel() == ESelectionLevel::Item &&
           selection.SelectionType() == ESelectionType::Inside;
}

/// The body of `ISelectionRegion::TransformVertices`.
template <class Place>
void PlaceVertices(const Positions& positions, const ADevMatrix& matrix, NodeState& state, vec4<float>** out,
                   Place place) {
    SelectionTempData& data = state.SelectionData();
    vec4<float>* placed = nullptr;
    if (out) {
        placed = *out = VyrAllocateArray<vec4<float>>(static_cast<std::size_t>(std::max(positions.count, 0)));
    } else if (data.Reserve(positions.count)) {
        data.Matrix() = matrix;
        placed = data.Vertices();
    }
    for (int vertex = 0; placed && vertex < positions.count; ++vertex) {
        placed[vertex] = place(matrix.Transform(vec4<float>(positions[vertex], 1)));
    }
}

/// The vertices that `CodeVertices` visits.
struct VertexRun {
    Positions positions;
    const BitArray* mask = nullptr;
    const ListOfInts* chosen = nullptr;
    bool endsAtFirstOutside = false;
};

/// The body of `ISelectionRegion::TestVerticesToBox`, once the scratch has its size and its matrix. `code`
/// gives the out-code of a placed vertex. `accepts` is told the number of each vertex in the box, and answers
/// true to end the pass with `EVertexClip::Accepted`.
template <class Place, class Code, class Accepts>
[[gnu::flatten]] EVertexClip CodeVertices(const VertexRun run, SelectionTempData& data, Place place,
                                          Code code, Accepts accepts) {
    // Copies, so that the compiler need not fear that storing a vertex changes them.
    const mat4<float> matrix = data.Matrix().ToMat4();
    vec4<float>* const placed = data.Vertices();
    std::uint32_t* const states = data.States();

    std::uint32_t sharedSides = SelectionTempData::OUT_CODE_MASK;
    bool someInside = false;
    const int entries = run.chosen ? run.chosen->Count() : run.positions.count;
    for (int entry = 0; entry < entries; ++entry) {
        const int vertex = run.chosen ? (*run.chosen)[entry] : entry;
        if (vertex < 0 || vertex >= run.positions.count || (run.mask && !(*run.mask)[vertex])) {
            continue;
        }
        const vec4<float> point = place(matrix * vec4<float>(run.positions[vertex], 1));
        const std::uint32_t outCode = ToBits(code(point));
        placed[vertex] = point;
        states[vertex] = outCode;
        sharedSides &= outCode;
        if (outCode == 0) {
            if (accepts(vertex)) {
                return EVertexClip::Accepted;
            }
            someInside = true;
        } else if (run.endsAtFirstOutside) {
            return EVertexClip::Rejected;
        }
    }
    return someInside    ? EVertexClip::SomeInside
           : sharedSides ? EVertexClip::Rejected
                         : EVertexClip::NoneInside;
}

} // namespace Vyr::Devices

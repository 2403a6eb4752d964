#pragma once

// The loops that bring a geometry's vertices into a region's space.

#include "selection/Positions.h"
#include "vyr/objects/Tables.h"

#include <algorithm>
#include <bit>
#include <optional>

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

/// The body of `ISelectionRegion::TransformVertices`. `place` turns a vertex as the matrix leaves it into the
/// form that the region stores.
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

/// The x, y, z and w of a vertex in one vector register.
using Lanes = Utilities::VectorizedMatrix::Row;

inline Lanes ToLanes(const vec4<float>& v) {
    return Lanes{v.x, v.y, v.z, v.w};
}

inline vec4<float> FromLanes(Lanes v) {
    return {v[0], v[1], v[2], v[3]};
}

/// Out-codes against one box, all three axes at once. A point must lie beyond a side by more than `slack`.
class BoxCoder {
public:
    explicit BoxCoder(const Box3& box, const vec3<float>& slack = {})
        : mMin(ToLanes({box.min, 0})), mMax(ToLanes({box.max, 0})), mSlack(ToLanes({slack, 0})) {}

    EClipFlag operator()(Lanes point) const {
        using enum EClipFlag;
        using Bits = std::int32_t __attribute__((vector_size(sizeof(Lanes))));
        constexpr Bits kBelow{ToBits(Left), ToBits(Bottom), ToBits(Near)};
        constexpr Bits kAbove{ToBits(Right), ToBits(Top), ToBits(Far)};
        const Bits sides = ((mMin - point > mSlack) & kBelow) | ((point - mMax > mSlack) & kAbove);
        return static_cast<EClipFlag>(sides[0] | sides[1] | sides[2]);
    }

private:
    Lanes mMin, mMax, mSlack;
};

/// The vertices that `CodeVertices` visits.
struct VertexRun {
    Positions positions;
    const BitArray* mask = nullptr;
    const ListOfInts* chosen = nullptr;
    bool endsAtFirstOutside = false;
};

/// The body of `ISelectionRegion::TestVerticesToBox`, once the scratch has its size and its matrix. `code`
/// gives the out-code of a vertex as the matrix leaves it, and may turn it into the form that the region
/// stores. `accepts` is told the number of each vertex in the box, and answers true to end the pass with
/// `EVertexClip::Accepted`.
template <class Code, class Accepts>
[[gnu::flatten]] EVertexClip CodeVertices(const VertexRun run, SelectionTempData& data, Code code,
                                          Accepts accepts) {
    // Copies, so that the compiler need not fear that storing a vertex changes them.
    const auto matrix = std::bit_cast<Utilities::VectorizedMatrix>(data.Matrix().ToMat4());
    vec4<float>* const placed = data.Vertices();
    std::uint32_t* const states = data.States();

    std::uint32_t sharedSides = SelectionTempData::OUT_CODE_MASK;
    bool someInside = false;
    std::optional<EVertexClip> verdict;
    const auto visit = [&](int vertex) {
        const vec3<float> p = run.positions[vertex];
        Lanes point = matrix.rows[0] * p.x + matrix.rows[1] * p.y + matrix.rows[2] * p.z + matrix.rows[3];
        const std::uint32_t outCode = ToBits(code(point));
        placed[vertex] = std::bit_cast<vec4<float>>(point);
        states[vertex] = outCode;
        sharedSides &= outCode;
        if (outCode == 0) [[unlikely]] {
            someInside = true;
            if (accepts(vertex)) {
                verdict = EVertexClip::Accepted;
            }
        } else if (run.endsAtFirstOutside) {
            verdict = EVertexClip::Rejected;
        }
    };

    if (!run.chosen && !run.mask) {
        for (int vertex = 0; vertex < run.positions.count && !verdict; ++vertex) {
            visit(vertex);
        }
    } else {
        const int entries = run.chosen ? run.chosen->Count() : run.positions.count;
        for (int entry = 0; entry < entries && !verdict; ++entry) {
            const int vertex = run.chosen ? (*run.chosen)[entry] : entry;
            if (vertex >= 0 && vertex < run.positions.count && (!run.mask || (*run.mask)[vertex])) {
                visit(vertex);
            }
        }
    }
    return verdict.value_or(someInside    ? EVertexClip::SomeInside
                            : sharedSides ? EVertexClip::Rejected
                                          : EVertexClip::NoneInside);
}

} // namespace Vyr::Devices

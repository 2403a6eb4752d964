#pragma once

#include "vyr/foundation/Primitives.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/selection/NodeState.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace Vyr::Devices {

/// A line or a triangle of an index stream.
template <int N>
struct Element {
    int number;                  ///< Among the stream's lines or triangles.
    int position;                ///< Of its first index.
    std::array<int, N> vertices; ///< In the order of the stream.
    bool isReversed;             ///< Every other triangle of a strip is stored with the opposite winding.
};

using Segment = Element<2>;
using Triangle = Element<3>;

constexpr bool IsPoints(EPrimitiveType type) {
    return Topology(type) == EPrimitiveType::PointList;
}

/// The indices of a geometry, whatever their width, and even if it has none.
struct ElementStream {
    int count = 0;
    const void* indices = nullptr;
    bool indices16 = false;
    EPrimitiveType type = EPrimitiveType::None;

    int operator[](int position) const {
        return !indices    ? position
               : indices16 ? static_cast<const std::uint16_t*>(indices)[position]
                           : static_cast<const std::int32_t*>(indices)[position];
    }

    /// Offers the lines (N = 2) or triangles (N = 3), or only those that `chosen` lists, to `visit` until
    /// that answers true. Elements that name a vertex beyond `vertexCount` are passed over, and so, given
    /// the vertices' `states`, are those that lie wholly beyond one side of the box.
    template <int N, class Visit>
    bool Find(const ListOfInts* chosen, int vertexCount, Visit visit,
              const std::uint32_t* states = nullptr) const {
        if (!(N == 2 ? IsLines(type) : IsTriangles(type))) {
            return false;
        }
        const int total = PrimitivesInElements(type, count);
        const int step = LayoutOf(type).step;
        const bool alternates = Topology(type) == EPrimitiveType::TriangleStrip;

        return WithReader([&](auto vertexAt) {
            // Nearly all the time of a pick goes into this test.
            const auto isCandidate = [=](int number) {
                const int position = number * step;
                const std::uint32_t a = vertexAt(position), b = vertexAt(position + 1),
                                    c = vertexAt(position + N - 1);
                const auto limit = static_cast<std::uint32_t>(vertexCount);
                return a < limit && b < limit && c < limit &&
                       !(states && (states[a] & states[b] & states[c] & SelectionTempData::OUT_CODE_MASK));
            };
            const auto offer = [&](int number) {
                Element<N> element{number, number * step, {}, alternates && number % 2 == 1};
                for (int corner = 0; corner < N; ++corner) {
                    element.vertices[corner] = static_cast<int>(vertexAt(element.position + corner));
                }
                return visit(element);
            };
            if (chosen) {
                return std::ranges::any_of(*chosen, [&](int number) {
                    return number >= 0 && number < total && isCandidate(number) && offer(number);
                });
            }
            for (int number = 0; number < total; ++number) {
                if (isCandidate(number)) [[unlikely]] {
                    if (offer(number)) {
                        return true;
                    }
                }
            }
            return false;
        });
    }

private:
    /// Settles the width once, so that a loop in `use` is compiled for each.
    template <class Use>
    bool WithReader(Use use) const {
        if (!indices) {
            return use([](int position) { return static_cast<std::uint32_t>(position); });
        }
        const auto reader = [](const auto* data) {
            return [data](int position) -> std::uint32_t { return data[position]; };
        };
        return indices16 ? use(reader(static_cast<const std::uint16_t*>(indices)))
                         : use(reader(static_cast<const std::uint32_t*>(indices)));
    }
};

/// Whether a triangle of transformed vertices shows its back.
inline bool FacesAway(const vec4<float>& a, const vec4<float>& b, const vec4<float>& c) {
    float winding = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (a.w <= 0 || b.w <= 0 || c.w <= 0) {
        // Behind the eye the projected area means nothing, but the determinant of the clip-space (x, y, w)
        // still does (Olano and Greer, 1997). Its rows have been divided by |w|, which leaves its sign alone.
        const auto row = [](const vec4<float>& v) { return vec3<float>(v.x, v.y, Sign(v.w)); };
        winding = Dot(row(a), Cross(row(b), row(c)));
    }
    return ObjModel::mFrontIsCCW ? winding < 0 : winding >= 0;
}

inline bool FacesAway(const Triangle& triangle, const SelectionTempData& data) {
    const auto [a, b, c] = triangle.vertices;
    return FacesAway(data.Vertex(a), data.Vertex(b), data.Vertex(c)) != triangle.isReversed;
}

} // namespace Vyr::Devices

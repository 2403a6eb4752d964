#pragma once

#include "vyr/mesh/FaceWrapper.h"
#include "vyr/mesh/MeshData.h"
#include "vyr/mesh/channels/EdgeMatchChannel.h"

#include <numeric>
#include <vector>

namespace Vyr::Devices {

/// The channel if it holds data, else null.
template <class Channel>
const Channel* IfBuilt(const Channel* channel) {
    return channel && channel->IsBuilt() ? channel : nullptr;
}

/// The mesh's edge matches, unless they are absent or were made for other buffers.
inline const MeshEdgeMatchChannel* CurrentEdgeMatches(const MeshData* mesh) {
    const MeshEdgeMatchChannel* matches = mesh ? IfBuilt(mesh->EdgeMatch()) : nullptr;
    return matches && matches->NumEdges() == mesh->NumEdges() ? matches : nullptr;
}

/// Whether every corner of the mesh's whole triangles names one of its vertices.
inline bool CoversMesh(const FaceWrapper& faces, const MeshData& mesh) {
    return faces.Covers(3 * mesh.NumFaces(), mesh.NumVertices());
}

inline std::uint64_t BytesOfInts(std::int64_t count) {
    return sizeof(int) * static_cast<std::uint64_t>(count);
}

/// Sorts items into `sets` by counting. `forEachItem(place)` is run twice and must call `place(set, member)`
/// for the same items in the same order, which each set keeps. In the second run `place` answers the item's
/// entry. `forEachItem` answers false when memory runs out, and so does this, leaving `sets` as it was.
template <class ForEachItem>
bool GroupIntoSets(int setCount, ArrayOfSets& sets, ForEachItem forEachItem) {
    ArrayOfSets grouped(setCount);
    IntTable next(setCount);
    if (grouped.Count() != setCount || next.Count() != setCount || !forEachItem([&](int set, int) {
            ++next[set];
            return -1;
        })) {
        return false;
    }
    int total = 0;
    for (int set = 0; set < setCount; ++set) {
        grouped.Start(set) = total;
        total += std::exchange(next[set], total);
    }
    if (!grouped.SetSetsSize(total) || !forEachItem([&](int set, int member) {
            grouped.Member(next[set]) = member;
            return next[set]++;
        })) {
        return false;
    }
    sets = std::move(grouped);
    return true;
}

} // namespace Vyr::Devices

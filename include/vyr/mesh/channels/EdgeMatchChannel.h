#pragma once

#include "vyr/mesh/channels/MeshChannel.h"

namespace Vyr::Devices {

/// Pairs each half-edge with the one that runs the other way in a neighbouring triangle: by vertex numbers if
/// it can, else across a seam through the mesh's position bindings. Where more than two triangles share an
/// edge they pair off in triangle order, whatever the number of threads, and the excess stays unmatched.
class VYR_DEVICES_API MeshEdgeMatchChannel : public ADerivedMeshChannel,
                                             public NetObjectCountImpl<MeshEdgeMatchChannel> {
public:
    VYR_OBJECT(MeshEdgeMatchChannel, ADerivedMeshChannel, L"MeshEdgeMatchChannel")

    void ChannelDependencies(ListOfPUStrings& names) const override;
    bool ConstructData(MeshData* mesh) override;
    void Clear() { *this = {}; }
    std::uint64_t ChannelSize() const override;
    void DebugOutput(std::FILE* stream) const;

    int NumEdges() const { return mMatch.Count(); }
    /// Counts a pair once.
    int NumUniqueEdges() const { return mNumUniqueEdges; }

    /// The opposite half-edge, or -1.
    int operator[](int edge) const { return mMatch[edge]; }
    /// Pairs two half-edges; earlier partners are not told.
    void Match(int edge, int other);
    /// True for a border, and for a pair whose vertex numbers differ.
    bool HasSeam(int edge, const FaceWrapper& faces) const;

    /// Lists, for each triangle around a corner's vertex, the half-edge that reaches the vertex and the one
    /// that leaves it, and answers their number. A closed fan starts at this face, an open one at its border.
    /// Without memory for the lists they are empty and the answer is -1.
    int GetEdgesAroundVertex(int face, int corner, IntTable& incoming, IntTable& outgoing) const;

private:
    IntTable mMatch;
    int mNumUniqueEdges = 0;
};

} // namespace Vyr::Devices

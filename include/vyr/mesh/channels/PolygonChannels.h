#pragma once

// Channels that recover the polygons from which a mesh's triangles were cut.

#include "vyr/mesh/channels/MeshChannel.h"

namespace Vyr::Devices {

class AIndexBuffer;
class MeshEdgeMatchChannel;

/// The host's flags that tell the edges of polygons (set) from the diagonals inside them. It starts *full*:
/// every half-edge is a polygon edge.
class VYR_DEVICES_API MeshPolygonEdgeChannel : public AMeshChannel,
                                               public NetObjectCountImpl<MeshPolygonEdgeChannel> {
public:
    VYR_OBJECT(MeshPolygonEdgeChannel, AMeshChannel, L"MeshPolygonEdgeChannel")

    bool HasPersistentData() const override { return Full(); }
    std::uint64_t ChannelSize() const override;
    /// Writes nothing.
    void DebugOutput(std::FILE*) const {}

    int NumEdges() const { return mNumEdges; }
    void NumEdges(int count);

    bool Full() const { return mFlags.Length() == 0; }
    /// Makes the channel full again.
    void TriangulateCompletely() { mFlags.Length(0); }

    bool operator[](int edge) const { return edge >= mFlags.Length() || mFlags[edge]; }
    /// Ignores an edge that the channel does not cover.
    void Set(int edge, bool polygonEdge);
    /// Whether the edge counts as a polygon edge: it is flagged, or (given `matches`) its partner is, or it
    /// has none.
    bool DoubleCheck(int edge, const MeshEdgeMatchChannel* matches) const;

    /// Flags every border and seam. Answers whether anything changed.
    bool MakeSeamsPolygonEdges(const MeshEdgeMatchChannel* matches, AIndexBuffer* indices);
    /// Does nothing: `DoubleCheck` already looks at both halves.
    bool SynchronizeMatchedEdges(const MeshEdgeMatchChannel*) { return false; }

private:
    BitArray mFlags;
    int mNumEdges = 0;
};

/// Numbers the polygons, in the order of their lowest triangles. A polygon does not grow across a seam.
class VYR_DEVICES_API MeshPolygonIDChannel : public ADerivedMeshChannel,
                                             public NetObjectCountImpl<MeshPolygonIDChannel> {
public:
    VYR_OBJECT(MeshPolygonIDChannel, ADerivedMeshChannel, L"MeshPolygonIDChannel")

    void ChannelDependencies(ListOfPUStrings& names) const override;
    /// Needs an index buffer. Without polygon edges, every triangle is a polygon.
    bool ConstructData(MeshData* mesh) override;
    void Clear() { *this = {}; }
    std::uint64_t ChannelSize() const override;
    void DebugOutput(std::FILE* stream) const;

    int NumPolygons() const { return mNumPolygons; }
    int NumFaces() const { return mNumFaces; }
    int operator[](int face) const { return mIDs.Count() > 0 ? mIDs[face] : face; }

private:
    int mNumPolygons = 0;
    int mNumFaces = 0;
    IntTable mIDs; ///< Empty when every triangle is its own polygon.
};

/// Numbers the polygon edges. The two halves of an edge share an id unless they lie on a seam.
class VYR_DEVICES_API MeshPolygonEdgeSeamIDChannel : public ADerivedMeshChannel,
                                                     public NetObjectCountImpl<MeshPolygonEdgeSeamIDChannel> {
public:
    VYR_OBJECT(MeshPolygonEdgeSeamIDChannel, ADerivedMeshChannel, L"MeshPolygonEdgeSeamIDChannel")

    void ChannelDependencies(ListOfPUStrings& names) const override;
    bool ConstructData(MeshData* mesh) override;
    void Clear() { *this = {}; }
    std::uint64_t ChannelSize() const override;
    void DebugOutput(std::FILE* stream) const;

    int NumIDs() const { return mNumIDs; }
    int NumEdges() const { return mIDs.Count(); }
    /// -1 for a diagonal.
    int operator[](int edge) const { return mIDs[edge]; }

private:
    int mNumIDs = 0;
    IntTable mIDs;
};

/// The half-edges around each polygon, in walking order; the loops of a polygon with holes follow each other.
class VYR_DEVICES_API MeshPolygonPerimeterChannel : public ADerivedMeshChannel,
                                                    public NetObjectCountImpl<MeshPolygonPerimeterChannel> {
public:
    VYR_OBJECT(MeshPolygonPerimeterChannel, ADerivedMeshChannel, L"MeshPolygonPerimeterChannel")

    void ChannelDependencies(ListOfPUStrings& names) const override;
    bool ConstructData(MeshData* mesh) override;
    void Clear() { *this = {}; }
    std::uint64_t ChannelSize() const override;
    void DebugOutput(std::FILE* stream) const;

    int NumPolygons() const { return mEdges.Count(); }
    int StartIndex(int polygon) const { return mEdges.Start(polygon); }
    int LimitIndex(int polygon) const { return StartIndex(polygon) + Degree(polygon); }
    int Degree(int polygon) const { return static_cast<int>(mEdges[polygon].size()); }
    int Edge(int entry) const { return mEdges.Member(entry); }
    int Edge(int polygon, int side) const { return Edge(StartIndex(polygon) + side); }

private:
    ArrayOfSets mEdges;
};

} // namespace Vyr::Devices

#pragma once

#include "vyr/mesh/channels/MeshChannel.h"

namespace Vyr::Devices {

/// The triangles around each vertex, in ascending order, in one table of *entries*. A triangle is listed once
/// for each corner at which it uses the vertex. Without an index buffer every list is empty.
class VYR_DEVICES_API MeshVertexFaceChannel : public ADerivedMeshChannel,
                                              public NetObjectCountImpl<MeshVertexFaceChannel> {
public:
    VYR_OBJECT(MeshVertexFaceChannel, ADerivedMeshChannel, L"MeshVertexFaceChannel")

    void ChannelDependencies(ListOfPUStrings& names) const override { ListNames(names); }
    /// False when an index lies beyond the vertices.
    bool ConstructData(MeshData* mesh) override;
    void Clear() { *this = {}; }
    std::uint64_t ChannelSize() const override;
    void DebugOutput(std::FILE* stream) const;

    int NumVertices() const { return mFaces.Count(); }
    int NumFaces() const { return mNumFaces; }

    /// The first entry of a vertex; of `NumVertices`, the end of the table.
    int StartIndex(int vertex) const {
        return vertex < NumVertices() ? mFaces.Start(vertex) : mFaces.SetsSize();
    }
    int NumFaces(int vertex) const { return StartIndex(vertex + 1) - StartIndex(vertex); }
    int operator[](int entry) const { return mFaces.Member(entry); }
    /// -1 when there is no such vertex or triangle.
    int GetFace(int vertex, int index) const;

    /// The corner (0 to 2) that an entry of the vertex's list stands for, or -1.
    int GetCorner(const FaceWrapper& faces, int entry, int vertex) const;
    /// The half-edges that leave and that reach that corner, or -1.
    int GetNextEdge(const FaceWrapper& faces, int entry, int vertex) const;
    int GetPreviousEdge(const FaceWrapper& faces, int entry, int vertex) const;

    /// The first half-edge of another triangle that runs back between the same vertex numbers, or -1.
    int SimpleEdgeMatch(const FaceWrapper& faces, int edge) const;

private:
    int mNumFaces = 0;
    ArrayOfSets mFaces;
};

/// Numbers the distinct positions, in the order of their lowest vertices. It needs the mesh's bindings.
class VYR_DEVICES_API MeshVertexIDChannel : public ADerivedMeshChannel,
                                            public NetObjectCountImpl<MeshVertexIDChannel> {
public:
    VYR_OBJECT(MeshVertexIDChannel, ADerivedMeshChannel, L"MeshVertexIDChannel")

    void ChannelDependencies(ListOfPUStrings& names) const override { ListNames(names); }
    bool ConstructData(MeshData* mesh) override;
    void Clear() { *this = {}; }
    std::uint64_t ChannelSize() const override;
    void DebugOutput(std::FILE* stream) const;

    int NumVertexIDs() const { return mNumVertexIDs; }
    int NumVertices() const { return mNumVertices; }
    /// -1 when there is no such vertex.
    int operator[](int vertex) const;

private:
    int mNumVertexIDs = 0;
    int mNumVertices = 0;
    IntTable mIDs; ///< Empty when every vertex is its own id.
};

/// The polygon edges that reach each vertex id, in order around it. An open fan ends with the border edge
/// that leaves the vertex, marked by `EndBorder`.
class VYR_DEVICES_API MeshVertexIDPolygonChannel : public ADerivedMeshChannel,
                                                   public NetObjectCountImpl<MeshVertexIDPolygonChannel> {
public:
    VYR_OBJECT(MeshVertexIDPolygonChannel, ADerivedMeshChannel, L"MeshVertexIDPolygonChannel")

    void ChannelDependencies(ListOfPUStrings& names) const override;
    bool ConstructData(MeshData* mesh) override;
    void Clear() { *this = {}; }
    std::uint64_t ChannelSize() const override;
    void DebugOutput(std::FILE* stream) const;

    int NumVertexIDs() const { return mEdges.Count(); }
    /// The first entry of an id; of `NumVertexIDs`, the end of the table.
    int StartIndex(int id) const { return id < NumVertexIDs() ? mEdges.Start(id) : mEdges.SetsSize(); }
    int GetEdge(int entry) const { return mEdges.Member(entry); }
    bool EndBorder(int entry) const { return mEndBorder[entry]; }

private:
    ArrayOfSets mEdges;
    BitArray mEndBorder;
};

} // namespace Vyr::Devices

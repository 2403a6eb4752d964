#pragma once

#include "vyr/geometry/SimpleMesh.h"

namespace Vyr::Devices {

class MultiMesh;
class VertexBufferSet;

/// A sub-geometry of a multi mesh, with just those of the shared streams that one vertex format needs.
///
/// With indirect streams, these are the vertex input, and the vertex stage finds the shared streams as its
/// shader resources 0, 1 and so on. An instance holds its parent, which lists it without a reference: call
/// `MultiMesh::RemoveGeomInstance` before the last release.
class VYR_DEVICES_API GeomInstance : public SimpleMesh, public NetObjectCountImpl<GeomInstance> {
public:
    // Does not answer to "SimpleMesh", so that helpers which read a simple mesh's buffers leave it alone.
    VYR_OBJECT(GeomInstance, IConsolidateableGeom, L"GeomInstance")

    explicit GeomInstance(MultiMesh* parent);
    GeomInstance(MultiMesh* parent, UString* name, EPrimitiveType type, AVertexFormat* required,
                 VertexBufferSet* indirectStreams, VertexBufferSet* vertexStreams, AIndexBuffer* indices,
                 const Box3* box);
    GeomInstance(const GeomInstance& other);
    GeomInstance& operator=(const GeomInstance& other);
    ~GeomInstance() override;

    MultiMesh* ParentMesh() const { return mParent; }
    void ParentMesh(MultiMesh* parent);
    /// The format that the instance was made for.
    AVertexFormat* RequiredFields() const { return mRequiredFields; }
    void RequiredFields(AVertexFormat* format);
    /// Null when the shared streams are the vertex input themselves.
    VertexBufferSet* IndirectStreams() const { return mIndirectStreams; }
    void IndirectStreams(VertexBufferSet* streams);

    /// Whether the instance has this very format object and index buffer, and this type.
    bool Match(const AVertexFormat* required, EPrimitiveType type, const AIndexBuffer* indices) const;

    /// @name Of the vertex input, whichever streams that is
    /// @{
    using SimpleMesh::PrimitiveType;
    void PrimitiveType(EPrimitiveType type) override;
    int VertexCount() const override;
    using SimpleMesh::VertexFormat;
    AVertexFormat* VertexFormat() const override;
    /// @}

    std::uint64_t SizeInMemory(EMemoryScope scope) const override;
    /// Stamps the parent too.
    void StampSubResource(int subResource, int frameStamp) override;

    void Draw(ADrawContext& context, int lod) override;
    void Draw(ADrawContext& context, int lod, int start, int count) override;

private:
    void DrawThrough(VertexBufferSet& indirectStreams, ADrawContext& context, int start, int count);

    AutoPtr<MultiMesh, Atomic> mParent;
    AutoPtr<AVertexFormat, Atomic> mRequiredFields;
    AutoPtr<VertexBufferSet, Atomic> mIndirectStreams;
};

} // namespace Vyr::Devices

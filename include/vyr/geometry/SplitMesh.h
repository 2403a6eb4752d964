#pragma once

#include "vyr/geometry/RenderGeom.h"

namespace Vyr::Devices {

/// One geometry made of sub-meshes of one topology, which are drawn, measured and picked one after another.
///
/// It takes no lock: add and remove sub-meshes while nobody draws.
class VYR_DEVICES_API ASplitMesh : public IRenderGeom, public NetObjectCountImpl<ASplitMesh> {
public:
    VYR_OBJECT(ASplitMesh, IRenderGeom, L"ASplitMesh")

    ASplitMesh() = default;
    /// Both share the sub-meshes, but only an assignment takes the name.
    ASplitMesh(const ASplitMesh& other);
    ASplitMesh& operator=(const ASplitMesh&) = default;
    virtual ASplitMesh* Clone() const;

    virtual int MeshCount() const { return mMeshes.Count(); }
    /// The index is not checked.
    virtual IRenderGeom* operator[](int index) const { return mMeshes[index]; }
    /// The counts and the model box do not follow what is changed through the list.
    virtual GeomList& GetMeshList() { return mMeshes; }

    /// Holds the mesh, and grows the model box by `box` or, if that is null or empty, by the mesh's own. The
    /// first mesh fixes the topology. False, with nothing changed, for null, for another topology, and when
    /// memory runs out.
    virtual bool AddMesh(IRenderGeom* mesh, const Box3* box = nullptr);
    /// The model box does not shrink.
    virtual void RemoveMesh(IRenderGeom* mesh);
    /// Forgets the topology too.
    virtual void Clear();

    UString* Name() const override { return mName; }
    void Name(UString* name) override { mName = name; }

    EPrimitiveType PrimitiveType() const override { return mPrimitiveType; }
    /// Ignores a type that the first sub-mesh does not have.
    void PrimitiveType(EPrimitiveType type) override;
    int PrimitiveCount() const override;
    int VertexCount() const override;
    using IRenderGeom::VertexFormat;
    /// That of the first sub-mesh.
    AVertexFormat* VertexFormat() const override;
    /// True when every sub-mesh succeeds, or the first lacks nothing.
    bool ComputeMissingVertexData(AVertexFormat* required, int lod) override;

    const Box3& ModelBox() const override;
    void ModelBox(const Box3& box) override { mModelBox = box; }
    /// Writes nothing without sub-meshes.
    void GetTextureDomain(vec3<float>& minimum, vec3<float>& maximum) const override;

    std::uint64_t SizeInMemory(EMemoryScope scope) const override;
    void StampSubResource(int index, int frameStamp) override;

    void Draw(ADrawContext& context, int lod) override;
    /// Unlike with other geometries, `start` and `count` choose whole sub-meshes, and a count of 0 none.
    void Draw(ADrawContext& context, int lod, int start, int count) override;

    /// The hits name the sub-meshes, not the split mesh.
    bool SelectTest(ADrawContext& context, const SelectionContext& selection, NodeState& state,
                    const ADevMatrix* world, const ALocale* locale, IRenderItem* item,
                    IIntersectionList* hits) override;

protected:
    /// A total that is summed up when it is next asked for.
    static constexpr int kUnknownTotal = -1;

    EPrimitiveType mPrimitiveType = EPrimitiveType::None;
    mutable int mPrimitiveTotal = kUnknownTotal;
    mutable int mVertexTotal = kUnknownTotal;
    GeomList mMeshes;

private:
    UString* mName = nullptr;
    mutable Box3 mModelBox;
};

/// A split mesh that is made by cutting one large mesh into simple meshes with a `MeshPartition`. It has the
/// topology of that mesh, although the pieces of an indexed strip are lists. A `Clone` is a plain split mesh.
class VYR_DEVICES_API CoherentSplitMesh : public ASplitMesh {
public:
    /// Reports an error, and stays empty, for a topology with adjacency or of patches.
    CoherentSplitMesh(EPrimitiveType type, AVertexBuffer* vertices, AIndexBuffer* indices, int maxVertices);

protected:
    /// Replaces the sub-meshes by the pieces of that mesh.
    void PartitionMesh(AVertexBuffer* vertices, AIndexBuffer* indices);

private:
    int mMaxVertices;
};

} // namespace Vyr::Devices

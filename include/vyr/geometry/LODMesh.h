#pragma once

#include "vyr/geometry/RenderGeom.h"

#include <array>
#include <vector>

namespace Vyr::Devices {

/// Alternative meshes of one object, each with a level of detail from 0 to 15, the best. A level is served by
/// the mesh nearest to it, or of two as near by the one added first; a level outside that range by none. What
/// is asked without a level is answered by the best mesh.
///
/// It takes no lock: add and remove meshes while nobody draws.
class VYR_DEVICES_API LODMesh : public IRenderGeom, public NetObjectCountImpl<LODMesh> {
public:
    VYR_OBJECT(LODMesh, IRenderGeom, L"LODMesh")

    static constexpr int kLevelCount = 16;
    static constexpr int kBestLOD = kLevelCount - 1;

    LODMesh() = default;
    /// Both share the meshes, but only an assignment takes the name.
    LODMesh(const LODMesh& other);
    LODMesh& operator=(const LODMesh&) = default;
    virtual LODMesh* Clone() const;

    /// Holds the mesh, and grows the model box by `box` or, if that is null or empty, by the mesh's own.
    /// Ignores a null mesh and a level out of range; reports an error for a level that is taken.
    virtual void AddMesh(int lod, IRenderGeom* mesh, const Box3* box = nullptr);
    /// The later meshes move down. The model box does not shrink.
    virtual void RemoveMesh(IRenderGeom* mesh);
    virtual void Clear();

    /// @name By index, in the order of addition
    /// @{
    virtual int MeshCount() const { return static_cast<int>(mLevels.size()); }
    /// The same: there are no gaps.
    virtual int ArrayCount() const { return MeshCount(); }
    /// The index is not checked.
    virtual IRenderGeom* operator[](int index) const { return mLevels[index].mesh; }
    /// -1 when there is no such mesh.
    virtual int IndexToLOD(int index) const;
    /// The mesh of exactly that level, or -1.
    virtual int LODToIndex(int lod) const;
    /// @}

    /// @name The mesh that serves a level
    /// @{
    virtual IRenderGeom* MeshByLOD(int lod) const;
    virtual IRenderGeom* BestMesh() const { return MeshByLOD(kBestLOD); }
    /// As it was when the mesh was added; 0 without one.
    virtual int VertexCountByLOD(int lod) const;
    /// The level is not checked, and the index means nothing while there are no meshes.
    virtual int ClosestLODIndex(int lod) const { return mClosest[lod]; }
    virtual int BestLODIndex() const { return ClosestLODIndex(kBestLOD); }
    /// That mesh's own level; -1 while there are no meshes.
    virtual int ClosestLODValue(int lod) const { return IndexToLOD(ClosestLODIndex(lod)); }
    /// @}

    UString* Name() const override { return mName; }
    void Name(UString* name) override { mName = name; }

    EPrimitiveType PrimitiveType() const override;
    /// Reports an error.
    void PrimitiveType(EPrimitiveType type) override;
    /// These two are sums over all meshes.
    int PrimitiveCount() const override { return mPrimitiveTotal; }
    int VertexCount() const override { return mVertexTotal; }
    AVertexFormat* VertexFormat() const override;
    AVertexFormat* VertexFormat(int lod) const override;
    bool ComputeMissingVertexData(AVertexFormat* required, int lod) override;

    /// Around all meshes.
    const Box3& ModelBox() const override;
    void ModelBox(const Box3& box) override { mModelBox = box; }

    std::uint64_t SizeInMemory(EMemoryScope scope) const override;
    void StampSubResource(int lod, int frameStamp) override;

    void Draw(ADrawContext& context, int lod) override;
    void Draw(ADrawContext& context, int lod, int start, int count) override;

    bool SelectTest(ADrawContext& context, const SelectionContext& selection, NodeState& state,
                    const ADevMatrix* world, const ALocale* locale, IRenderItem* item,
                    IIntersectionList* hits) override;

protected:
    void ComputeClosestMap();

private:
    struct Level {
        AutoPtr<IRenderGeom> mesh;
        int lod;
        int primitiveCount;
        int vertexCount;
    };

    /// Null when no mesh serves it.
    const Level* LevelFor(int lod) const;

    std::vector<Level> mLevels;
    std::array<int, kLevelCount> mClosest{}; ///< For each level of detail, an index into `mLevels`.
    int mPrimitiveTotal = 0;
    int mVertexTotal = 0;
    UString* mName = nullptr;
    mutable Box3 mModelBox;
};

} // namespace Vyr::Devices

/*
 * Holds up to one mesh per level of detail and passes each call on to one of them. Calls that name
 * a level go to the mesh closest to it, through a table that is rebuilt whenever a mesh is added
 * or removed; calls without a level go to BestMesh. The totals of primitives and vertices are kept
 * up to date alongside, and the box is put together from the meshes when it is found empty.
 */
#include "vyr/geometry/LODMesh.h"

#include "vyr/objects/ObjModel.h"

#include <algorithm>
#include <cstdlib>

namespace Vyr::Devices {

namespace {

bool IsLOD(int lod) {
    return lod >= 0 && lod < LODMesh::kLevelCount;
}

} // namespace

// The object is fully constructed by the delegation before it is assigned to. The copy takes over
// everything the assignment copies except the name.
LODMesh::LODMesh(const LODMesh& other) : LODMesh() {
    *this = other;
    mName = nullptr;
}

LODMesh* LODMesh::Clone() const {
    return new LODMesh(*this);
}

// A null mesh or a level out of range is ignored silently, while a full set or a level already
// taken is reported. Levels are therefore unique, which LODToIndex depends on.
void LODMesh::AddMesh(int lod, IRenderGeom* mesh, const Box3* box) {
    if (!mesh || !IsLOD(lod)) {
        return;
    }
    if (MeshCount() == kLevelCount) {
        return ObjModel::Error(L"attempt to add too many LODs");
    }
    if (LODToIndex(lod) >= 0) {
        return ObjModel::Error(L"lod exists, remove first");
    }
    // A box that was emptied has yet to take in the other meshes.
    mModelBox = ModelBox();
    // A box from the caller takes precedence, and the mesh is asked for its own only if that box
    // is missing or empty.
    mModelBox.Extend(box && !box->IsEmpty() ? *box : mesh->ModelBox());
    // The counts are recorded as they are now. RemoveMesh subtracts these same numbers, so the
    // totals stay right even if the mesh changes in between.
    mLevels.push_back({mesh, lod, mesh->PrimitiveCount(), mesh->VertexCount()});
    mPrimitiveTotal += mLevels.back().primitiveCount;
    mVertexTotal += mLevels.back().vertexCount;
    ComputeClosestMap();
}

// Removes the first entry for the mesh; one that was added under two levels needs two calls. A
// mesh that is not held changes nothing.
void LODMesh::RemoveMesh(IRenderGeom* mesh) {
    const auto level = std::ranges::find_if(mLevels, [&](const Level& held) { return held.mesh == mesh; });
    if (level != mLevels.end()) {
        mPrimitiveTotal -= level->primitiveCount;
        mVertexTotal -= level->vertexCount;
        mLevels.erase(level);
    }
    // Erasing moves later entries down by one, so the indices in the table have to be worked out
    // again.
    ComputeClosestMap();
}

void LODMesh::Clear() {
    mLevels.clear();
    mClosest = {};
    mPrimitiveTotal = mVertexTotal = 0;
    mModelBox.Clear();
}

// Maps each level to the index of the nearest one held. On a tie the mesh added earlier wins: with
// level 2 added before level 0, level 1 is one away from both and gets index 0, the mesh of level
// 2.
void LODMesh::ComputeClosestMap() {
    for (int lod = 0; lod < kLevelCount; ++lod) {
        const auto closest = std::ranges::min_element(
            mLevels, {}, [lod](const Level& level) { return std::abs(level.lod - lod); });
        mClosest[lod] = mLevels.empty() ? -1 : static_cast<int>(closest - mLevels.begin());
    }
}

int LODMesh::IndexToLOD(int index) const {
    return index >= 0 && index < MeshCount() ? mLevels[index].lod : -1;
}

// Looks for exactly this level, unlike LevelFor, which settles for the nearest.
int LODMesh::LODToIndex(int lod) const {
    const auto level = std::ranges::find(mLevels, lod, &Level::lod);
    return level != mLevels.end() ? static_cast<int>(level - mLevels.begin()) : -1;
}

const LODMesh::Level* LODMesh::LevelFor(int lod) const {
    // Both checks come before the table is used: the level is an index into it, and without meshes
    // its entries point at nothing.
    return IsLOD(lod) && !mLevels.empty() ? &mLevels[mClosest[lod]] : nullptr;
}

IRenderGeom* LODMesh::MeshByLOD(int lod) const {
    const Level* level = LevelFor(lod);
    return level ? level->mesh.Get() : nullptr;
}

int LODMesh::VertexCountByLOD(int lod) const {
    const Level* level = LevelFor(lod);
    return level ? level->vertexCount : 0;
}

EPrimitiveType LODMesh::PrimitiveType() const {
    const IRenderGeom* mesh = BestMesh();
    return mesh ? mesh->PrimitiveType() : EPrimitiveType::None;
}

void LODMesh::PrimitiveType(EPrimitiveType) {
    ObjModel::Error(L"The Primitive Type is not settable for an LODMesh.");
}

AVertexFormat* LODMesh::VertexFormat() const {
    const IRenderGeom* mesh = BestMesh();
    return mesh ? mesh->VertexFormat() : nullptr;
}

AVertexFormat* LODMesh::VertexFormat(int lod) const {
    const IRenderGeom* mesh = MeshByLOD(lod);
    return mesh ? mesh->VertexFormat(lod) : nullptr;
}

bool LODMesh::ComputeMissingVertexData(AVertexFormat* required, int lod) {
    IRenderGeom* mesh = MeshByLOD(lod);
    return mesh && mesh->ComputeMissingVertexData(required, lod);
}

// Filled in on demand, although the method is const. The result refers to the member, so it
// changes when a mesh is added and is emptied by Clear.
const Box3& LODMesh::ModelBox() const {
    if (mModelBox.IsEmpty()) {
        for (const Level& level : mLevels) {
            mModelBox.Extend(level.mesh->ModelBox());
        }
    }
    return mModelBox;
}

std::uint64_t LODMesh::SizeInMemory(EMemoryScope scope) const {
    std::uint64_t size = 0;
    for (const Level& level : mLevels) {
        size += level.mesh->SizeInMemory(scope);
    }
    return size;
}

void LODMesh::StampSubResource(int lod, int frameStamp) {
    if (IRenderGeom* mesh = MeshByLOD(lod)) {
        mesh->StampSubResource(lod, frameStamp);
    }
}

void LODMesh::Draw(ADrawContext& context, int lod) {
    if (IRenderGeom* mesh = MeshByLOD(lod)) {
        // The mesh receives the level that was asked for, which may differ from the one it was
        // added under.
        mesh->Draw(context, lod);
    }
}

void LODMesh::Draw(ADrawContext& context, int lod, int start, int count) {
    if (IRenderGeom* mesh = MeshByLOD(lod)) {
        mesh->Draw(context, lod, start, count);
    }
}

bool LODMesh::SelectTest(ADrawContext& context, const SelectionContext& selection, NodeState& state,
                         const ADevMatrix* world, const ALocale* locale, IRenderItem* item,
                         IIntersectionList* hits) {
    // Selection names no level, so BestMesh is tested, whichever level was drawn. Without meshes
    // nothing is hit.
    IRenderGeom* mesh = BestMesh();
    return mesh && mesh->SelectTest(context, selection, state, world, locale, item, hits);
}

} // namespace Vyr::Devices

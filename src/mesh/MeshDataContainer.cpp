/*
 * Associates meshes with their data in a list of pairs, searched from the front by mesh pointer.
 */
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/mesh/MeshData.h"

namespace Vyr::Devices {

struct MeshDataContainer::MeshToDataPair {
    AutoPtr<SimpleMesh> mesh;
    AutoPtr<MeshData> data;
};

MeshDataContainer::MeshDataContainer() = default;
MeshDataContainer::MeshDataContainer(const MeshDataContainer&) = default;
MeshDataContainer& MeshDataContainer::operator=(const MeshDataContainer&) = default;
MeshDataContainer::~MeshDataContainer() = default;

MeshData* MeshDataContainer::GetMeshData(const SimpleMesh* mesh) const {
    const int index = IndexOf(mesh);
    return index >= 0 ? mPairs[index].data.Get() : nullptr;
}

// Does not look for an existing pair. A second entry for the same mesh stays hidden behind the
// first, and comes to light when RemoveMeshData takes the first away, since each removal drops one
// pair.
void MeshDataContainer::AddMeshData(SimpleMesh* mesh, MeshData* data) {
    mPairs.Add({mesh, data});
}

void MeshDataContainer::RemoveMeshData(const SimpleMesh* mesh) {
    if (const int index = IndexOf(mesh); index >= 0) {
        mPairs.RemoveAt(index);
    }
}

int MeshDataContainer::IndexOf(const SimpleMesh* mesh) const {
    for (int i = 0; i < mPairs.Count(); ++i) {
        if (mPairs[i].mesh == mesh) {
            return i;
        }
    }
    return -1;
}

} // namespace Vyr::Devices

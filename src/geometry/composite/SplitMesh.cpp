/*
 * Presents a list of meshes of one primitive type as a single geometry: counts, box, memory and
 * drawing are gathered from the pieces, and null entries are passed over. Totals and model box are
 * cached; a negative total or an empty box means it has to be gathered again on the next query.
 * AddMesh and RemoveMesh keep the totals up to date instead of discarding them. CoherentSplitMesh
 * fills the same list by cutting one pair of vertex and index buffers into pieces.
 */
#include "vyr/geometry/SplitMesh.h"

#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/foundation/Primitives.h"
#include "vyr/foundation/Ranges.h"
#include "vyr/geometry/MeshPartition.h"
#include "vyr/geometry/MeshSupplement.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/objects/ObjModel.h"

#include <algorithm>
#include <span>

namespace Vyr::Devices {

namespace {

// The first mesh present speaks for the whole list where primitive type and vertex format are
// concerned.
const IRenderGeom* FirstOf(const GeomList& meshes) {
    auto present = NonNull(meshes);
    return present.empty() ? nullptr : present.front();
}

/// Sums up a total that is negative.
int Total(int& cached, const GeomList& meshes, int (IRenderGeom::*count)() const) {
    if (cached < 0) {
        // The negative mark must go before summing, or it would be added into the total. An empty
        // list settles at 0 and isn't summed again.
        cached = 0;
        for (const IRenderGeom* mesh : NonNull(meshes)) {
            cached += (mesh->*count)();
        }
    }
    return cached;
}

} // namespace

ASplitMesh::ASplitMesh(const ASplitMesh& other) : ASplitMesh() {
    *this = other;
    // The assignment brings the name along, but a copy starts without one.
    mName = nullptr;
}

ASplitMesh* ASplitMesh::Clone() const {
    return new ASplitMesh(*this);
}

bool ASplitMesh::AddMesh(IRenderGeom* mesh, const Box3* box) {
    if (!mesh || (mPrimitiveType != EPrimitiveType::None && mPrimitiveType != mesh->PrimitiveType())) {
        return false;
    }
    // The new values are worked out before the mesh joins the list. If a total is still unknown,
    // the query sums the list: with 20 primitives present and 5 coming, this gives 20 + 5 = 25,
    // whereas after Add it would give 25 + 5 = 30. It also leaves type, totals and box consistent
    // if Add fails.
    const int primitiveTotal = PrimitiveCount() + mesh->PrimitiveCount();
    const int vertexTotal = VertexCount() + mesh->VertexCount();
    Box3 modelBox = ModelBox();
    // A null or empty box falls back to the mesh's own.
    modelBox.Extend(box && !box->IsEmpty() ? *box : mesh->ModelBox());
    if (!mMeshes.Add(mesh)) {
        return false;
    }
    mPrimitiveType = mesh->PrimitiveType();
    mPrimitiveTotal = primitiveTotal;
    mVertexTotal = vertexTotal;
    mModelBox = modelBox;
    return true;
}

void ASplitMesh::RemoveMesh(IRenderGeom* mesh) {
    if (const int index = mesh ? mMeshes.IndexOf(mesh) : -1; index >= 0) {
        // The mesh must still be in the list here, since an unknown total is summed now and has to
        // include what is then subtracted.
        mPrimitiveTotal = PrimitiveCount() - mesh->PrimitiveCount();
        mVertexTotal = VertexCount() - mesh->VertexCount();
        mMeshes.RemoveAt(index);
    }
}

void ASplitMesh::Clear() {
    mMeshes.Clear();
    // With the type back at None, AddMesh accepts a mesh of any primitive type again.
    mPrimitiveType = EPrimitiveType::None;
    mPrimitiveTotal = mVertexTotal = kUnknownTotal;
    mModelBox.Clear();
}

// A type that disagrees with the first mesh present is ignored; an empty list takes any.
void ASplitMesh::PrimitiveType(EPrimitiveType type) {
    if (const IRenderGeom* first = FirstOf(mMeshes); !first || first->PrimitiveType() == type) {
        mPrimitiveType = type;
    }
}

int ASplitMesh::PrimitiveCount() const {
    return Total(mPrimitiveTotal, mMeshes, &IRenderGeom::PrimitiveCount);
}

int ASplitMesh::VertexCount() const {
    return Total(mVertexTotal, mMeshes, &IRenderGeom::VertexCount);
}

AVertexFormat* ASplitMesh::VertexFormat() const {
    const IRenderGeom* first = FirstOf(mMeshes);
    return first ? first->VertexFormat() : nullptr;
}

bool ASplitMesh::ComputeMissingVertexData(AVertexFormat* required, int lod) {
    const AVertexFormat* format = VertexFormat();
    if (!format || !required) {
        return false;
    }
    if (!MeshSupplement::HasRequiredData(format, required)) {
        return true;
    }
    bool allSucceeded = true;
    for (IRenderGeom* mesh : NonNull(mMeshes)) {
        // The `&=` lets the remaining meshes have their turn after one has failed.
        allSucceeded &= mesh->ComputeMissingVertexData(required, lod);
    }
    return allSucceeded;
}

const Box3& ASplitMesh::ModelBox() const {
    if (mModelBox.IsEmpty()) {
        for (const IRenderGeom* mesh : NonNull(mMeshes)) {
            mModelBox.Extend(mesh->ModelBox());
        }
    }
    return mModelBox;
}

void ASplitMesh::GetTextureDomain(vec3<float>& minimum, vec3<float>& maximum) const {
    // Gathering in a local box leaves the caller's values untouched if no mesh has texture
    // coordinates.
    Box3 all;
    for (const IRenderGeom* mesh : NonNull(mMeshes)) {
        Box3 domain; // Stays empty for a mesh without texture coordinates.
        mesh->GetTextureDomain(domain.min, domain.max);
        all.Extend(domain);
    }
    if (!all.IsEmpty()) {
        minimum = all.min;
        maximum = all.max;
    }
}

std::uint64_t ASplitMesh::SizeInMemory(EMemoryScope scope) const {
    std::uint64_t size = 0;
    for (const IRenderGeom* mesh : NonNull(mMeshes)) {
        size += mesh->SizeInMemory(scope);
    }
    return size;
}

void ASplitMesh::StampSubResource(int index, int frameStamp) {
    if (IRenderGeom* mesh = index >= 0 && index < MeshCount() ? (*this)[index] : nullptr) {
        mesh->StampSubResource(index, frameStamp);
    }
}

void ASplitMesh::Draw(ADrawContext& context, int lod) {
    // The qualified call stays with this class's version, even if a derived class overrides the
    // ranged Draw.
    ASplitMesh::Draw(context, lod, 0, MeshCount());
}

void ASplitMesh::Draw(ADrawContext& context, int lod, int start, int count) {
    // The sum is formed in 64 bits, as a large `count` meaning "to the end" could overflow an int.
    // The range is clipped on both sides: start -2 with count 5 ends at 3 and draws meshes 0 to 2.
    const std::int64_t end = std::min<std::int64_t>(std::int64_t{start} + count, MeshCount());
    for (int index = std::max(start, 0); index < end; ++index) {
        if (IRenderGeom* mesh = (*this)[index]) {
            mesh->Draw(context, lod);
        }
    }
}

CoherentSplitMesh::CoherentSplitMesh(EPrimitiveType type, AVertexBuffer* vertices, AIndexBuffer* indices,
                                     int maxVertices)
    : mMaxVertices(maxVertices) {
    // Indices, if present, determine the number of elements; otherwise the vertices do. With
    // neither, the mesh takes the type and stays empty.
    const int elements = indices ? indices->ElementCount() : vertices ? vertices->VertexCount() : 0;
    if (elements > 0 && Topology(type) != EPrimitiveType::None && !IsPlainTopology(type)) {
        ObjModel::Error(L"Illegal PrimitiveType used with SimpleMesh");
        return;
    }
    // Type and total must be set before PartitionMesh, which hands both to the partition.
    mPrimitiveType = type;
    mPrimitiveTotal = PrimitivesInElements(type, elements);
    if (elements > 0) {
        PartitionMesh(vertices, indices);
    }
}

void CoherentSplitMesh::PartitionMesh(AVertexBuffer* vertices, AIndexBuffer* indices) {
    MeshPartition partition(vertices, indices, mPrimitiveTotal, mPrimitiveType, mMaxVertices);
    _ArrayList<AVertexBuffer*> vertexBuffers;
    _ArrayList<AIndexBuffer*> indexBuffers;
    partition.Partition(vertexBuffers, indexBuffers);

    mMeshes.Clear();
    for (int piece = 0; piece < vertexBuffers.Count(); ++piece) {
        // The two lists run in parallel, so piece n pairs vertex buffer n with index buffer n. The
        // AutoPtr holds the new mesh until the list has it.
        const AutoPtr<SimpleMesh> mesh =
            new SimpleMesh(partition.PrimitiveType(), vertexBuffers[piece], indexBuffers[piece]);
        mMeshes.Add(mesh);
    }
}

} // namespace Vyr::Devices

// The streams and sub-geometries of a multi mesh, and its life as a device resource.

#include "vyr/geometry/MultiMesh.h"

#include "foundation/NewOrNull.h"
#include "vyr/geometry/MeshSupplement.h"
#include "vyr/system/caches/CachesOf.h"
#include "vyr/system/caches/FormatCache.h"

#include <algorithm>
#include <vector>

namespace Vyr::Devices {

namespace {

constexpr int kStreamCapacity = 16;

int CountOf(const VertexBufferSet* streams) {
    return streams ? streams->StreamCount() : 0;
}

// A null stream or one without a format carries nothing, so callers may pass a slot of a set
// unchecked.
bool Carries(const AVertexBuffer* stream, EVertexFieldUsage usage) {
    return stream && stream->VertexFormat() && stream->VertexFormat()->Contains(usage);
}

/// The first stream of the name, unless that is null, that carries the usage, unless any will do.
int FindStream(const VertexBufferSet* streams, EVertexFieldUsage usage, bool anyUsage, UString* name) {
    // The lowest matching index wins. Names match by pointer, not by text. With `anyUsage` set and
    // a null name, the first slot matches, so a set that isn't empty gives 0.
    for (int index = 0; index < CountOf(streams); ++index) {
        if ((anyUsage || Carries((*streams)[index], usage)) && (!name || streams->Tag(index) == name)) {
            return index;
        }
    }
    return -1;
}

/// The format of all streams together; null when one of them has none.
AVertexFormat* CombinedFormat(const VertexBufferSet& streams) {
    std::vector<const AVertexFormat*> formats;
    for (int index = 0; index < streams.StreamCount(); ++index) {
        // A missing stream still takes an entry, so that entry n stays the format of stream n and
        // the array is as long as the count passed with it.
        formats.push_back(streams[index] ? streams[index]->VertexFormat() : nullptr);
    }
    ACacheManager* caches = CachesOf(streams.VirtualDevice());
    return caches ? caches->VertexFormats().Acquire(formats.data(), streams.StreamCount()) : nullptr;
}

} // namespace

MultiMesh::MultiMesh(AVirtualDevice* device) : IDeviceResource(device) {}

MultiMesh::MultiMesh(const MultiMesh& other) : MultiMesh(other.VirtualDevice()) {
    *this = other;
}

// Both meshes hold the same stream sets afterwards, so a stream added through one shows up in the
// other. The boxes are a list of each mesh's own, and CompleteBoxes catches up on such additions.
MultiMesh& MultiMesh::operator=(const MultiMesh& other) {
    IDeviceResource::operator=(other);
    mName = other.mName;
    mOwner = other.mOwner;
    mVertexStreams = other.mVertexStreams;
    mIndirectStreams = other.mIndirectStreams;
    mBoxes = other.mBoxes;
    mSubGeoms = other.mSubGeoms;
    mInstances = other.mInstances;
    // The supplement has a single owner and isn't carried over. ComputeMissingVertexData makes a
    // new one when it is next needed.
    mSupplement.reset();
    return *this;
}

MultiMesh::~MultiMesh() = default;

// Sub-geometries

void MultiMesh::AddSubGeom(AIndexBuffer* indices, EPrimitiveType type, UString* name) {
    mSubGeoms.Add({name, indices, type});
}

// Gives null for an index out of range, including the -1 of a failed IndexOfSubGeom. The pointer
// leads into the list itself, so don't hold it across a call that adds or removes sub-geometries.
SSubGeom* MultiMesh::SubGeom(int index) {
    return index >= 0 && index < SubGeomCount() ? &mSubGeoms[index] : nullptr;
}

// A null name finds the first sub-geometry without a name.
int MultiMesh::IndexOfSubGeom(UString* name) const {
    const SSubGeom* found = std::ranges::find(mSubGeoms, name, &SSubGeom::mName);
    return found != mSubGeoms.end() ? static_cast<int>(found - mSubGeoms.begin()) : -1;
}

// Use is judged by the index buffer alone: when two sub-geometries share one, an instance made
// from either marks both as used.
bool MultiMesh::IsSubGeomUsed(const SSubGeom* subGeom) const {
    return subGeom && std::ranges::any_of(mInstances, [&](const GeomInstance* instance) {
               return instance->IndexBuffer() == subGeom->mIndexBuffer;
           });
}

void MultiMesh::RemoveSubGeom(const SSubGeom* subGeom) {
    if (subGeom && !IsSubGeomUsed(subGeom)) {
        mSubGeoms.Remove(*subGeom);
    }
}

// Vertex streams

void MultiMesh::AddVertexStream(AVertexBuffer* stream, UString* name, const Box3* box) {
    if (!stream) {
        return;
    }
    if (!mVertexStreams) {
        mVertexStreams = new VertexBufferSet(VirtualDevice(), nullptr, kStreamCapacity);
    }
    // Gives boxes to streams that joined the set by another way, before the new one arrives. With
    // 3 streams and 2 boxes, this call computes the third box from its stream, and the call after
    // Add applies `box` to the fourth alone. Without it, `box` would land on the third as well.
    CompleteBoxes();
    mVertexStreams->Add(stream, name);
    CompleteBoxes(box);
}

// Swaps the whole set, but only while no instance has been made; otherwise, or for a null set,
// nothing changes. A given `box` then goes to each stream with positions, as all boxes are made
// anew.
void MultiMesh::VertexStreams(VertexBufferSet* streams, const Box3* box) {
    if (streams && GeomInstanceCount() == 0) {
        mVertexStreams = streams;
        mSupplement.reset();
        // CompleteBoxes only appends, so boxes of the former set would otherwise be taken for
        // those of the new one.
        mBoxes.Clear();
        CompleteBoxes(box);
    }
}

// Others add to the set too: the supplement, and any copy that shares it.
void MultiMesh::CompleteBoxes(const Box3* positionBox) {
    // Entry n of mBoxes belongs to stream n. Starting at the box count leaves existing boxes
    // alone: with 5 streams and 3 boxes, only 3 and 4 are filled in.
    for (int index = mBoxes.Count(); index < VertexStreamCount(); ++index) {
        Box3 box;
        if (AVertexBuffer* stream = VertexStream(index); Carries(stream, EVertexFieldUsage::Position)) {
            if (positionBox) {
                box = *positionBox;
            } else {
                stream->ComputeBoundingBox(box);
            }
        }
        // A stream without positions gets an empty box, which keeps the indexes of later streams
        // in step.
        mBoxes.Add(box);
    }
}

int MultiMesh::VertexStreamCount() const {
    return CountOf(mVertexStreams);
}

AVertexBuffer* MultiMesh::VertexStream(int index) const {
    return mVertexStreams ? (*mVertexStreams)[index] : nullptr;
}

// A name with the usage Named is searched by name alone; other usages must match along with the
// name. If that fails, the name is looked up regardless of usage, so asking for Position under a
// name whose stream carries only other fields still finds that stream.
int MultiMesh::IndexOfVertexStream(EVertexFieldUsage usage, UString* name) const {
    const int index = FindStream(mVertexStreams, usage, name && usage == EVertexFieldUsage::Named, name);
    return index < 0 && mVertexStreams ? mVertexStreams->IndexOf(name) : index;
}

AVertexBuffer* MultiMesh::VertexStream(EVertexFieldUsage usage, UString* name) const {
    return VertexStream(IndexOfVertexStream(usage, name));
}

void MultiMesh::RemoveVertexStream(AVertexBuffer* stream) {
    if (const int index = mVertexStreams ? mVertexStreams->IndexOf(stream) : -1;
        index >= 0 && !IsStreamUsed(stream)) {
        // RemoveAt needs a box at `index`, which may not exist yet if the stream joined the set
        // through the supplement or a copy. The boxes are therefore completed while the set still
        // holds the stream.
        CompleteBoxes();
        mBoxes.RemoveAt(index);
        mVertexStreams->Remove(stream);
        mSupplement.reset();
    }
}

// Unlike RemoveVertexStream, this doesn't ask whether instances use the streams: they draw from
// sets of their own, built in NewInstance.
void MultiMesh::ClearVertexStreams() {
    mVertexStreams.Reset();
    mBoxes.Clear();
    mSupplement.reset();
}

bool MultiMesh::ComputeMissingVertexData(const SSubGeom* subGeom, const AVertexFormat* required) {
    // The supplement goes by the set's format, which adding and removing streams leaves behind.
    AVertexFormat* format = subGeom && mVertexStreams ? CombinedFormat(*mVertexStreams) : nullptr;
    if (!format) {
        return false;
    }
    mVertexStreams->VertexFormat(format);
    if (!mSupplement) {
        mSupplement = MakeUnique<MeshSupplement>();
    }
    // Separate streams join this very set, and leave alone those that instances use.
    constexpr bool kSeparateStreams = true;
    // The call wants the address of a plain pointer. A local one serves, so mVertexStreams itself
    // is never reseated.
    AVertexBuffer* streams = mVertexStreams;
    return mSupplement->ComputeMissingData(&streams, required, subGeom->mIndexBuffer, subGeom->mPrimitiveType,
                                           kSeparateStreams);
}

// Indirect streams

void MultiMesh::AddIndirectStream(AVertexBuffer* stream, UString* name) {
    if (!mIndirectStreams) {
        mIndirectStreams = new VertexBufferSet(VirtualDevice(), nullptr, kStreamCapacity);
    }
    mIndirectStreams->Add(stream, name);
}

// Null is accepted here and drops the set, but once an instance exists the call does nothing.
void MultiMesh::IndirectStreams(VertexBufferSet* streams) {
    if (GeomInstanceCount() == 0) {
        mIndirectStreams = streams;
    }
}

int MultiMesh::IndirectStreamCount() const {
    return CountOf(mIndirectStreams);
}

AVertexBuffer* MultiMesh::IndirectStream(int index) const {
    return mIndirectStreams ? (*mIndirectStreams)[index] : nullptr;
}

// There is no second lookup by name as for vertex streams: for a usage other than Named, one
// stream must both carry the usage and bear the name, if one is given.
int MultiMesh::IndexOfIndirectStream(EVertexFieldUsage usage, UString* name) const {
    return FindStream(mIndirectStreams, usage, usage == EVertexFieldUsage::Named, name);
}

AVertexBuffer* MultiMesh::IndirectStream(EVertexFieldUsage usage, UString* name) const {
    return IndirectStream(IndexOfIndirectStream(usage, name));
}

void MultiMesh::RemoveIndirectStream(AVertexBuffer* stream) {
    if (mIndirectStreams && !IsStreamUsed(stream)) {
        mIndirectStreams->Remove(stream);
    }
}

// Instances wrap the streams in sets of their own, so the question is whether either of those sets
// contains the stream, not whether it is the instance's buffer.
bool MultiMesh::IsStreamUsed(const AVertexBuffer* stream) const {
    const auto holds = [stream](const AVertexBuffer* streams) {
        return streams && streams->Contains(stream);
    };
    return std::ranges::any_of(mInstances, [&](const GeomInstance* instance) {
        return holds(instance->VertexBuffer()) || holds(instance->IndirectStreams());
    });
}

// Device resource

AResourceCache* MultiMesh::Owner() const {
    return DeviceOrSystemCaches() ? mOwner : nullptr;
}

// An index buffer that several sub-geometries share is counted once for each of them.
std::uint64_t MultiMesh::SizeInMemory(EMemoryScope scope) const {
    const auto sizeOf = [scope](const IBuffer* buffer) { return buffer ? buffer->SizeInMemory(scope) : 0; };
    std::uint64_t size = sizeOf(mVertexStreams) + sizeOf(mIndirectStreams);
    for (const SSubGeom& subGeom : mSubGeoms) {
        size += sizeOf(subGeom.mIndexBuffer);
    }
    return size;
}

bool MultiMesh::NotifyStreams(bool (IDeviceResource::*notification)()) {
    bool succeeded = true;
    for (VertexBufferSet* streams : {IndirectStreams(), VertexStreams()}) {
        // The `&=` doesn't cut the loop short: the vertex streams are notified even if the
        // indirect ones failed. A missing set counts as success.
        succeeded &= !streams || (streams->*notification)();
    }
    return succeeded;
}

bool MultiMesh::OnDeviceLost() {
    return NotifyStreams(&IDeviceResource::OnDeviceLost);
}

bool MultiMesh::OnDeviceDispose() {
    return NotifyStreams(&IDeviceResource::OnDeviceDispose);
}

// The index buffers belong to the sub-geometries and are outside NotifyStreams, hence the loop.
// The result speaks for the stream sets only.
bool MultiMesh::OnDeviceRestored() {
    for (const SSubGeom& subGeom : mSubGeoms) {
        if (subGeom.mIndexBuffer) {
            subGeom.mIndexBuffer->OnDeviceRestored();
        }
    }
    return NotifyStreams(&IDeviceResource::OnDeviceRestored);
}

// Disposes the buffers but keeps the pointers to them, so the mesh's structure stays. Copies that
// share the sets are affected too.
void MultiMesh::DisposeResource() {
    const auto dispose = [](IBuffer* buffer) {
        if (buffer) {
            buffer->DisposeResource();
        }
    };
    for (const SSubGeom& subGeom : mSubGeoms) {
        dispose(subGeom.mIndexBuffer);
    }
    dispose(mVertexStreams);
    dispose(mIndirectStreams);
}

} // namespace Vyr::Devices

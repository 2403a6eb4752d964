#pragma once

#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/VertexBufferSet.h"
#include "vyr/geometry/GeomInstance.h"
#include "vyr/states/StateSettings.h"

#include <memory>

namespace Vyr::Devices {

/// A part of a multi mesh: primitives over its shared vertices.
struct SSubGeom {
    /// A `probe` without a name equals a record of any name.
    bool operator==(const SSubGeom& probe) const {
        return mIndexBuffer == probe.mIndexBuffer && mPrimitiveType == probe.mPrimitiveType &&
               (!probe.mName || mName == probe.mName);
    }

    UString* mName = nullptr;
    AutoPtr<AIndexBuffer> mIndexBuffer;
    EPrimitiveType mPrimitiveType = EPrimitiveType::None;
};

using SubGeomList = _ArrayList<SSubGeom, NoLifetime>;
using GeomInstanceList = _ArrayList<GeomInstance*, NoLifetime>;

/// Named vertex streams that several sub-geometries share, from which it makes a `GeomInstance` for each
/// vertex format that a sub-geometry is drawn with. Indirect streams, if there are any, hold for each vertex
/// an index into the vertex stream of the same usage or name.
///
/// Lookups answer null or -1 when they find nothing, and nothing is reported. One thread at a time changes
/// it.
class VYR_DEVICES_API MultiMesh : public IDeviceResource, public NetObjectCountImpl<MultiMesh> {
public:
    VYR_COUNTED_OBJECT(MultiMesh)

    explicit MultiMesh(AVirtualDevice* device);
    /// Both share the two sets of streams, and list the source's instances.
    MultiMesh(const MultiMesh& other);
    MultiMesh& operator=(const MultiMesh& other);
    ~MultiMesh() override;

    /// @name Sub-geometries
    /// @{
    void AddSubGeom(AIndexBuffer* indices, EPrimitiveType type, UString* name);
    int SubGeomCount() const { return mSubGeoms.Count(); }
    /// The record lasts until the sub-geometries next change.
    SSubGeom* SubGeom(int index);
    SSubGeom* SubGeom(UString* name) { return SubGeom(IndexOfSubGeom(name)); }
    int IndexOfSubGeom(UString* name) const;
    /// Whether an instance draws with its index buffer.
    bool IsSubGeomUsed(const SSubGeom* subGeom) const;
    /// Removes the first equal record, unless it is used.
    void RemoveSubGeom(const SSubGeom* subGeom);
    /// Used or not.
    void ClearSubGeoms() { mSubGeoms.Clear(); }
    /// @}

    /// @name Vertex streams
    /// `box` is that of the positions, and is computed if null.
    /// @{
    void AddVertexStream(AVertexBuffer* stream, UString* name, const Box3* box = nullptr);
    VertexBufferSet* VertexStreams() const { return mVertexStreams; }
    /// Ignored for null and while there are instances.
    void VertexStreams(VertexBufferSet* streams, const Box3* box = nullptr);
    int VertexStreamCount() const;
    AVertexBuffer* VertexStream(int index) const;
    /// The first stream with the usage and, if one is given, the name; or else the first with that name.
    int IndexOfVertexStream(EVertexFieldUsage usage, UString* name) const;
    AVertexBuffer* VertexStream(EVertexFieldUsage usage, UString* name) const;
    /// Ignored while an instance uses the stream.
    void RemoveVertexStream(AVertexBuffer* stream);
    void ClearVertexStreams();

    /// Adds a stream for each field of `required` that is missing and can be derived over the primitives of
    /// `subGeom`. False when it adds none.
    bool ComputeMissingVertexData(const SSubGeom* subGeom, const AVertexFormat* required);
    /// @}

    /// @name Indirect streams
    /// @{
    void AddIndirectStream(AVertexBuffer* stream, UString* name);
    VertexBufferSet* IndirectStreams() const { return mIndirectStreams; }
    /// Ignored while there are instances.
    void IndirectStreams(VertexBufferSet* streams);
    int IndirectStreamCount() const;
    AVertexBuffer* IndirectStream(int index) const;
    /// The first stream with the usage (any for `Named`) and, if one is given, the name.
    int IndexOfIndirectStream(EVertexFieldUsage usage, UString* name) const;
    AVertexBuffer* IndirectStream(EVertexFieldUsage usage, UString* name) const;
    /// Ignored while an instance uses the stream.
    void RemoveIndirectStream(AVertexBuffer* stream);
    void ClearIndirectStreams() { mIndirectStreams.Reset(); }
    /// @}

    /// @name Instances
    /// The list holds no references: the caller takes one on what it acquires.
    /// @{
    /// The listed instance for this very format object and sub-geometry, and of this name unless that is
    /// null; or else a new one. Null when a required field is in no stream.
    GeomInstance* AcquireGeomInstance(UString* name, AVertexFormat* required, int subGeomIndex);
    GeomInstance* AcquireGeomInstance(UString* name, AVertexFormat* required, UString* subGeomName);
    /// Makes no new one.
    GeomInstance* AcquireGeomInstance(UString* name) const {
        return GeomInstanceAt(IndexOfGeomInstance(name));
    }
    int IndexOfGeomInstance(UString* name) const;
    int GeomInstanceCount() const { return mInstances.Count(); }
    GeomInstance* GeomInstanceAt(int index) const;
    void RemoveGeomInstance(GeomInstance* instance) { mInstances.Remove(instance); }
    void ClearGeomInstances() { mInstances.Clear(); }
    /// @}

    UString* Name() const override { return mName; }
    void Name(UString* name) override { mName = name; }
    AResourceCache* Owner() const override;
    /// Not held.
    virtual void Owner(AResourceCache* cache) { mOwner = cache; }

    std::uint64_t SizeInMemory(EMemoryScope scope) const override;
    bool OnDeviceLost() override;
    bool OnDeviceDispose() override;
    bool OnDeviceRestored() override;
    void DisposeResource() override;

protected:
    bool IsStreamUsed(const AVertexBuffer* stream) const;

private:
    GeomInstance* NewInstance(UString* name, AVertexFormat& required, const SSubGeom& subGeom);
    /// Gives a box to each vertex stream that has none yet.
    void CompleteBoxes(const Box3* positionBox = nullptr);
    /// Tells both sets, and answers whether both succeeded.
    bool NotifyStreams(bool (IDeviceResource::*notification)());

    UString* mName = nullptr;
    AResourceCache* mOwner = nullptr;
    AutoPtr<VertexBufferSet> mVertexStreams;
    AutoPtr<VertexBufferSet> mIndirectStreams;
    BoxList mBoxes; ///< One for each vertex stream; empty for those without positions.
    SubGeomList mSubGeoms;
    GeomInstanceList mInstances;
    std::unique_ptr<MeshSupplement> mSupplement;
};

} // namespace Vyr::Devices

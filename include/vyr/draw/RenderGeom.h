#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/Attachable.h"
#include "vyr/objects/List.h"
#include "vyr/objects/PrimitiveType.h"
#include "vyr/objects/math/Box.h"
#include "vyr/system/Types.h"

#include <cstdint>

namespace Vyr::Devices {

class ADrawContext;
class AIndexBuffer;
class AVertexBuffer;
class AVertexFormat;
class IIntersectionList;
class IRenderItem;
class NodeState;
class SelectionContext;

/// Whatever a render item can draw. A geometry only binds its buffers and issues draws: the caller has
/// activated a pass of an effect.
class VYR_DEVICES_API IRenderGeom : public AAttachable,
                                    public ARefCounted,
                                    public NetObjectCountImpl<IRenderGeom> {
public:
    VYR_INTERFACE(IRenderGeom, ARefCounted, L"IRenderGeom")
    VYR_COUNTED(IRenderGeom)

    virtual UString* Name() const = 0;
    virtual void Name(UString* name) = 0;

    virtual EPrimitiveType PrimitiveType() const = 0;
    virtual void PrimitiveType(EPrimitiveType type) = 0;
    virtual int PrimitiveCount() const = 0;
    virtual int VertexCount() const = 0;
    /// Null without vertices.
    virtual AVertexFormat* VertexFormat() const = 0;
    virtual AVertexFormat* VertexFormat(int /*lod*/) const { return VertexFormat(); }

    /// In model space; computed from the vertices while it is empty.
    virtual const Box3& ModelBox() const = 0;
    virtual void ModelBox(const Box3& box) = 0;
    /// The range of the first set of texture coordinates; the unit cube unless the geometry knows better.
    virtual void GetTextureDomain(vec3<float>& minimum, vec3<float>& maximum) const;

    /// In bytes.
    virtual std::uint64_t SizeInMemory(EMemoryScope scope) const = 0;
    /// Marks the buffers of one level of detail, or of one piece, as used in a frame.
    virtual void StampSubResource(int subResource, int frameStamp) = 0;

    virtual void Draw(ADrawContext& context, int lod) = 0;
    /// `start` and `count` are in primitives; a count below 1 means all from `start` on.
    virtual void Draw(ADrawContext& context, int lod, int start, int count) = 0;

    /// Derives the fields that `required` has and the vertices lack; false when that cannot be done.
    virtual bool ComputeMissingVertexData(AVertexFormat* /*required*/, int /*lod*/) { return false; }
    /// Changes between a list and the patch list of the same size. True when it converted.
    virtual bool ConvertPrimitiveType(EPrimitiveType target);
    /// Whether geometries of this topology can be merged into one.
    virtual bool CanConsolidatePrimitiveType() const;

    /// Appends what the context's selection region hits, and answers whether it hits anything. The world
    /// matrix, the locale, the item and the list may be null.
    virtual bool SelectTest(ADrawContext& context, const SelectionContext& selection, NodeState& state,
                            const ADevMatrix* world, const ALocale* locale, IRenderItem* item,
                            IIntersectionList* hits);

protected:
    IRenderGeom() = default;
    IRenderGeom(const IRenderGeom&) = default;
    IRenderGeom& operator=(const IRenderGeom&) = default;
    ~IRenderGeom() override = default;
};

/// A geometry of one vertex buffer and perhaps one index buffer, which others may copy from.
class VYR_DEVICES_API IConsolidateableGeom : public IRenderGeom {
public:
    VYR_INTERFACE(IConsolidateableGeom, IRenderGeom, L"IConsolidateableGeom")

    /// The caller's reference keeps the buffer alive while another thread replaces it. Either may be null.
    virtual ReturnPtr<AVertexBuffer> SafeVertexBuffer() const = 0;
    virtual ReturnPtr<AIndexBuffer> SafeIndexBuffer() const = 0;
    virtual void IndexBuffer(AIndexBuffer* indices) = 0;
};

/// For a host's objects that share one geometry; nothing in the library derives from it or calls it.
class VYR_DEVICES_API ISharedGeometry {
public:
    virtual ~ISharedGeometry() = default;
    virtual IRenderGeom* SharedGeometry() const = 0;
};

/// Holds a reference on each geometry.
class VYR_DEVICES_API GeomList : public _ArrayList<IRenderGeom*, RefCountedLifetime> {
public:
    using _ArrayList::_ArrayList;
};

/// Holds no references. A geometry keeps its index, and a new one fills the first hole.
class VYR_DEVICES_API GeomFixedList : public _FixedList<IRenderGeom*, NoLifetime> {
public:
    GeomFixedList() : _FixedList(true) {}
};

} // namespace Vyr::Devices

#pragma once

#include "vyr/geometry/RenderGeom.h"
#include "vyr/objects/Threads.h"

#include <memory>

namespace Vyr::Devices {

class AVirtualDevice;
class MeshSupplement;
class VertexBuffer;

/// The ordinary mesh: one topology over a vertex buffer and, optionally, an index buffer.
///
/// Its first draw moves the buffers to the device. While device memory is short they stay where they are, and
/// `Sys::ImmediateDrawHandler` draws them. Draws and the buffers' setters may run on several threads.
class VYR_DEVICES_API SimpleMesh : public IConsolidateableGeom, public NetObjectCountImpl<SimpleMesh> {
public:
    VYR_OBJECT(SimpleMesh, IConsolidateableGeom, L"SimpleMesh")

    SimpleMesh();
    /// Holds the buffers. Without a box, that of the vertices is computed.
    SimpleMesh(EPrimitiveType type, AVertexBuffer* vertices, AIndexBuffer* indices = nullptr,
               const Box3* box = nullptr);
    /// A copy has clones of the buffers; an assignment shares them.
    SimpleMesh(const SimpleMesh& other);
    SimpleMesh& operator=(const SimpleMesh& other);
    ~SimpleMesh() override;
    virtual SimpleMesh* Clone() const;

    UString* Name() const override { return mName; }
    void Name(UString* name) override { mName = name; }

    /// @name Buffers
    /// The plain getters take no reference, so a draw on another thread may free what they answer.
    /// @{
    AVertexBuffer* VertexBuffer() const { return mVertexBuffer; }
    virtual void VertexBuffer(AVertexBuffer* vertices);
    AIndexBuffer* IndexBuffer() const { return mIndexBuffer; }
    void IndexBuffer(AIndexBuffer* indices) override;
    ReturnPtr<AVertexBuffer> SafeVertexBuffer() const override;
    ReturnPtr<AIndexBuffer> SafeIndexBuffer() const override;
    /// @}

    EPrimitiveType PrimitiveType() const override { return mPrimitiveType; }
    /// Counts the primitives anew. A topology that no mesh takes is reported and changes nothing.
    void PrimitiveType(EPrimitiveType type) override;
    /// Also turns a triangle strip into patches of three points. True when the type is now `target`.
    bool ConvertPrimitiveType(EPrimitiveType target) override;
    int PrimitiveCount() const override { return mPrimitiveCount; }
    int VertexCount() const override;
    using IRenderGeom::VertexFormat;
    AVertexFormat* VertexFormat() const override;

    /// May replace the vertex buffer. True also when nothing is missing, or nothing that could be derived.
    bool ComputeMissingVertexData(AVertexFormat* required, int lod) override;

    /// New indices that draw the mesh as a triangle list with adjacency: after each corner, the far vertex of
    /// the triangle across the edge that starts there, or else the triangle's own. Vertices whose first three
    /// floats are equal count as one. The indices are 16-bit for a list that has such, else 32-bit. Null for
    /// anything but a triangle list or strip without flags, and for an index beyond the vertices.
    ReturnPtr<AIndexBuffer> GenerateIndexAdjacency(ADrawContext& context) const;

    const Box3& ModelBox() const override;
    void ModelBox(const Box3& box) override { mModelBox = box; }
    /// Writes nothing when the vertices have no texture coordinates.
    void GetTextureDomain(vec3<float>& minimum, vec3<float>& maximum) const override;

    std::uint64_t SizeInMemory(EMemoryScope scope) const override;
    void StampSubResource(int subResource, int frameStamp) override;

    void Draw(ADrawContext& context, int lod) override;
    void Draw(ADrawContext& context, int lod, int start, int count) override;

    bool SelectTest(ADrawContext& context, const SelectionContext& selection, NodeState& state,
                    const ADevMatrix* world, const ALocale* locale, IRenderItem* item,
                    IIntersectionList* hits) override;
    /// Warns and answers false: rays are tested by `SelectTest`.
    virtual bool IntersectTest(const Ray<float>& ray, Objects::_Range& range);

protected:
    /// The buffers that one draw uses, held for its length.
    struct Buffers {
        bool AreResident() const;

        AutoPtr<AVertexBuffer> vertices;
        AutoPtr<AIndexBuffer> indices;
    };

    /// Keeps paging away from a draw's buffers. A mark that someone else has set stays.
    class VYR_DEVICES_API ScopedInUse {
    public:
        explicit ScopedInUse(const Buffers& buffers);
        ScopedInUse(const ScopedInUse&) = delete;
        ScopedInUse& operator=(const ScopedInUse&) = delete;
        ~ScopedInUse();

    private:
        const Buffers& mBuffers;
        bool mVerticesWereInUse = false;
        bool mIndicesWereInUse = false;
    };

    /// Issues the draw, once the buffers are bound. `start` and `count` are those of `Draw`.
    virtual void DrawGeometry(ADrawContext& context, int start, int count);

    Buffers CurrentBuffers(const ADrawContext& context) const;
    /// Replaces the mesh's buffers, and `buffers`, by ones on the context's device. False when memory is
    /// short there or a buffer cannot be moved; the mesh then keeps that buffer.
    bool MakeResident(const ADrawContext& context, Buffers& buffers);
    /// The same however short memory is, for draws that the immediate-draw handler cannot make.
    bool ForceResident(const ADrawContext& context, Buffers& buffers);
    /// Binds the buffers and calls `DrawGeometry`; false when they cannot be bound.
    bool BindAndDraw(ADrawContext& context, const Buffers& buffers, int start, int count);
    /// False when there is no immediate-draw handler, or it declines.
    bool DrawImmediately(ADrawContext& context, const Buffers& buffers);

    /// Has the supplement complete the vertex buffer over the primitives of `indices`, which may be null. The
    /// caller holds `SyncRoot`, and has seen that there is a vertex buffer.
    bool DeriveMissingFields(const AVertexFormat* required, AIndexBuffer* indices);

    /// The two halves of `ScopedInUse`. The index buffer may be null.
    static void SetDontFlushStates(AVertexBuffer* vertices, bool& verticesWereInUse, AIndexBuffer* indices,
                                   bool& indicesWereInUse);
    static void RestoreDontFlushStates(AVertexBuffer* vertices, bool verticesWereInUse, AIndexBuffer* indices,
                                       bool indicesWereInUse);

    /// `SelectTest` with `box` in place of the model box.
    bool SelectTestWithin(const Box3& box, ADrawContext& context, const SelectionContext& selection,
                          NodeState& state, const ADevMatrix* world, const ALocale* locale, IRenderItem* item,
                          IIntersectionList* hits);

    /// Null: a simple mesh has no acceleration grid.
    void* GetAccGrid(const float* /*positions*/) const { return nullptr; }

    /// Guards the exchange of buffers. Other meshes may share it, so never hold it across a device's draw.
    Threads::Mutex& SyncRoot() const;

    EPrimitiveType mPrimitiveType = EPrimitiveType::None;
    int mPrimitiveCount = 0;
    UString* mName = nullptr;
    AutoPtr<AIndexBuffer, Atomic> mIndexBuffer;
    AutoPtr<AVertexBuffer, Atomic> mVertexBuffer;
    mutable Box3 mModelBox;

private:
    bool ConvertStripToPatches();
    /// Draws a plain mesh of plain buffers that the context's device holds bound already; false, having done
    /// nothing, for any other.
    bool DrawBound(ADrawContext& context, int start, int count);
    /// The rest of `DrawBound` for buffers that it has marked in use, when either lacks its data on the
    /// device now: they are activated as a draw of any buffers activates them.
    bool DrawBoundAnew(ADrawContext& context, Devices::VertexBuffer& vertices, bool verticesWereInUse,
                       AIndexBuffer* indices, bool indicesWereInUse, int start, int count);
    /// `DrawGeometry` on the device itself.
    void DrawOn(AVirtualDevice& device, int start, int count);

    /// Which vertices share a position, as of the vertex buffer's update stamp beside it.
    std::unique_ptr<MeshSupplement> mSupplement;
    unsigned mSupplementStamp = 0;
};

} // namespace Vyr::Devices

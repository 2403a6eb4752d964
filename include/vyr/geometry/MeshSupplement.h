#pragma once

#include "vyr/buffers/VertexFormat.h"
#include "vyr/geometry/MeshBinding.h"

#include <array>
#include <optional>
#include <span>

namespace Vyr::Devices {

class AIndexBuffer;
class AVertexBuffer;

/// Computes the vertex fields that an effect needs and a mesh lacks. It keeps the bindings of the one vertex
/// buffer that it serves, so that normals and tangents are smooth across seams. It does not lock.
///
/// Primitives with an index beyond the vertices are passed over. An index buffer may always be null.
class VYR_DEVICES_API MeshSupplement : public NetObjectCountImpl<MeshSupplement> {
public:
    VYR_COUNTED(MeshSupplement)

    /// True when something is *missing* that `ComputeMissingData` can supply.
    static bool HasRequiredData(const AVertexFormat* meshFormat, const AVertexFormat* requiredFormat);

    /// Adds and computes the missing normals, tangents, binormals, texture coordinates, draw-order Z and
    /// edge-normal indices. On success `*vertices` is the buffer with all fields: the same set, or a new
    /// buffer on which the caller takes the first reference. False changes nothing.
    /// @param separateStreams  Adds streams rather than interleaving; implied for a buffer of several
    /// streams.
    /// @param skipBindings     Does not look for vertices that share a position.
    bool ComputeMissingData(AVertexBuffer** vertices, const AVertexFormat* requiredFormat,
                            AIndexBuffer* indices, EPrimitiveType type, bool separateStreams = false,
                            bool skipBindings = false);

    /// Adds one field, replacing `*vertices` as `ComputeMissingData` does. False, with nothing changed, when
    /// the field exists or cannot be added.
    static bool AddField(AVertexBuffer** vertices, EVertexFieldUsage usage, EVertexFieldType type,
                         bool zeroFill, bool separateStreams);
    /// Adds or reuses a field of two floats and writes each vertex's index into both. False changes nothing.
    static bool AddVertexIndexField(AVertexBuffer** vertices, EVertexFieldUsage usage);

    /// Binds the vertices that share a position. With a tolerance above 0 these are near ones too, up to
    /// about twice that far apart; but near positions that are not equal may also stay unbound.
    void DetectPositionBindings(AVertexBuffer* vertices, float tolerance);
    /// Splits the position bindings where the normal, the colour or a texture coordinate differs by more than
    /// the tolerance in any component.
    void DetectVertexBindings(AVertexBuffer* vertices, EVertexFieldUsage usage, float tolerance);
    void FreeBindings();

    /// Null until the bindings are detected.
    const MeshBoundVertex* BoundVertex() const { return mBoundVertices ? &*mBoundVertices : nullptr; }
    const MeshBinding* PositionBinding() const { return mPositionBinding ? &*mPositionBinding : nullptr; }
    /// The binding that governs a field: its own where it splits the positions, else theirs.
    const MeshBinding* VertexBinding(EVertexFieldUsage usage) const;

    // Each generator overwrites one field of the buffer, and does nothing when a field that it needs is
    // absent.

    /// Weighted by corner angle and averaged over bound vertices. They point to the side from which the
    /// triangles show the winding of front faces (`Sys::FrontIsCounterClockwise`) in the world's handedness
    /// (`GlobalPrimitiveSetting::mIsLeftHanded`).
    void CreateTriangleNormals(AVertexBuffer* vertices, AIndexBuffer* indices, EPrimitiveType type) const;
    /// Along the growth of u in a texture-coordinate set, at right angles to the normals.
    void CreateTriangleTangents(AVertexBuffer* vertices, AIndexBuffer* indices, EPrimitiveType type,
                                int set) const;
    /// Averages the existing tangents over bound vertices.
    void CombineTriangleTangents(AVertexBuffer* vertices) const;
    /// Normal x tangent.
    void CreateBitangents(AVertexBuffer* vertices, bool normalize) const;
    void CreateLineTangents(AVertexBuffer* vertices, AIndexBuffer* indices, EPrimitiveType type) const;
    /// At right angles to the tangents; for a strip, also to its plane.
    void CreateLineNormals(AVertexBuffer* vertices, AIndexBuffer* indices, EPrimitiveType type) const;
    /// Projects the positions (those of `source`, if given) so that each axis spans 0 to 1 from the origin.
    void CreatePlanarUV(AVertexBuffer* target, const vec3<float>& uAxis, const vec3<float>& vAxis,
                        const vec3<float>& origin, int set, AVertexBuffer* source = nullptr) const;
    /// Sets every draw-order Z to 1.
    void CreateDrawOrderZ(AVertexBuffer* vertices) const;
    /// Sets every edge-normal index to -1.
    void CreateEdgeNormalIndices(AVertexBuffer* vertices) const;

    /// Cuts a nearly planar polygon of either winding into `count` - 2 triangles. False, with no index
    /// written, when `capacity` indices cannot hold them or the positions cannot be read.
    /// @param edgeFlags  If given, gets a bit per triangle edge, set where it lies on the outline.
    static bool TriangulatePolygon(AVertexBuffer* vertices, int count, const int* polygon, int* triangles,
                                   unsigned capacity, BitArray* edgeFlags = nullptr);

private:
    struct MissingFields;

    static bool HasRequiredDataImp(const AVertexFormat* meshFormat, const AVertexFormat* requiredFormat,
                                   MissingFields& missing);
    /// The buffer with the fields added, or null with nothing changed.
    static AVertexBuffer* AddFields(AVertexBuffer& vertices, std::span<const VertexField> fields,
                                    bool zeroFill, bool separateStreams);

    void CreatePlanarUVs(AVertexBuffer& vertices, const AVertexFormat& requiredFormat,
                         EVertexFormat sets) const;
    std::optional<MeshBinding>* FieldBinding(EVertexFieldUsage usage);
    // Both throw `std::bad_alloc` when memory runs out. `BindChains` leaves `next` in disorder.
    void BindChains(std::span<int> next);
    void SplitPositionBindings(AVertexBuffer& vertices, EVertexFieldUsage usage, float tolerance,
                               std::optional<MeshBinding>& slot);

    std::optional<MeshBoundVertex> mBoundVertices;
    std::optional<MeshBinding> mPositionBinding;
    std::optional<MeshBinding> mNormalBinding;
    std::optional<MeshBinding> mColorBinding;
    std::array<std::optional<MeshBinding>, MAX_TEXCOORD_SETS> mTexCoordBindings;
};

} // namespace Vyr::Devices

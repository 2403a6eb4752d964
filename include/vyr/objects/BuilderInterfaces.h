#pragma once

// The interfaces through which producers of geometry fill vertex and index buffers without knowing the
// device layer, which implements them.

#include "vyr/objects/Export.h"
#include "vyr/objects/Formats.h"
#include "vyr/objects/PrimitiveType.h"
#include "vyr/objects/math/Vector.h"

#include <cstdint>

namespace Vyr::Objects {

/// The layout of a vertex, in terms of the standard fields.
class VYR_OBJECTS_API IVertexFormat {
public:
    virtual ~IVertexFormat() = default;

    /// The bits of the fields that have their standard type; `withNonStandard` adds those of the others.
    virtual EVertexFormat FormatBits(bool withNonStandard = false) const = 0;
    /// Replaces every field by the standard fields of `bits`, interleaved in one stream.
    virtual void SetFormatBits(EVertexFormat bits) = 0;
    /// Goes by the bits as last computed: false after a field was added, until `FormatBits` is asked.
    virtual bool UsesDefaultFieldTypes() const = 0;
    /// Rebuilds the format from its bits with the other kind of colour. False when nothing changed.
    virtual bool OverrideColorFormat(EVertexFormat color) = 0;
    virtual int StreamCount() const = 0;
};

/// A growing list of 16-bit or 32-bit indices. A 16-bit list keeps the low half of what it is given.
/// Operations that need room answer false when it cannot be had.
class VYR_OBJECTS_API IIndexBufferBuilder {
public:
    virtual ~IIndexBufferBuilder() = default;

    virtual EPrimitiveType PrimitiveType() const { return mPrimitiveType; }
    virtual void SetPrimitiveType(EPrimitiveType type) { mPrimitiveType = type; }

    virtual int Count() const = 0;
    virtual void Clear() = 0;
    virtual int Capacity() const = 0;
    /// Drops the indices that no longer fit.
    virtual bool SetCapacity(int capacity) = 0;
    /// Makes room for `count` indices from position `start` on.
    virtual bool CheckSize(int start, int count) = 0;

    virtual bool AddIndex(int index) = 0;
    virtual bool AddTriangle(int a, int b, int c) = 0;
    /// Appends `indices[sourceStart + i] + offset` for `count` values of i.
    virtual bool AddIndices(int sourceStart, int count, const std::uint16_t* indices, int offset) = 0;
    virtual bool AddIndices(int sourceStart, int count, const std::uint32_t* indices, int offset) = 0;
    /// As `AddIndices`, but from position `start` on. The list then ends with the last index written.
    virtual bool SetIndices(int start, int sourceStart, int count, const std::uint16_t* indices,
                            int offset) = 0;
    virtual bool SetIndices(int start, int sourceStart, int count, const std::uint32_t* indices,
                            int offset) = 0;

    // Unchecked: the position must be below the capacity, and an indexer must be the one of the list's
    // width, which its argument type selects.
    virtual std::uint16_t& operator[](std::uint16_t position) = 0;
    virtual std::uint32_t& operator[](int position) = 0;
    virtual int GetAt(int position) const = 0;
    virtual void SetAt(int position, std::uint32_t index) = 0;

    virtual void* Indices() = 0;
    /// Whether every index fits in 16 bits.
    virtual bool CheckShortIndex() const = 0;

protected:
    EPrimitiveType mPrimitiveType{};
};

/// A growing list of vertices. A setter ignores a field that the format lacks; a getter answers -1 for it.
///
/// The single-vertex accessors address the current vertex. The range setters of the standard fields grow
/// the list to the end of their range; those of the texture coordinates do not, and they need a set with
/// exactly as many components as they write.
class VYR_OBJECTS_API IVertexBufferBuilder {
public:
    virtual ~IVertexBufferBuilder() = default;

    virtual IVertexFormat* GetVertexFormat() const = 0;
    virtual void Clear() = 0;
    virtual int VertexCount() const = 0;
    /// Ignores a vertex outside the capacity.
    virtual void CurrentVertex(int vertex) = 0;
    /// -1 while there are no vertices.
    virtual int CurrentVertex() const = 0;

    // Appending makes the last new vertex the current one.
    virtual void AddPosition(float x, float y, float z) = 0;
    virtual void AddPosition(const vec3<float>& position) = 0;
    virtual void AddPositions(int count, const float* xyz) = 0;
    virtual void AddVertex(const vec3<float>& position, const vec3<float>& normal, const vec3<float>& tangent,
                           const vec3<float>& bitangent, const vec4<float>& color, const vec2<float>& uv0,
                           const vec2<float>& uv1, const vec2<float>& uv2, const vec2<float>& uv3) = 0;
    /// The draw-order Z becomes 1; tangents, object id and texture-coordinate sets 1 to 3 become 0.
    virtual void AddVertex(const vec3<float>& position, const vec3<float>& normal, const vec4<float>& color,
                           const vec2<float>& uv0) = 0;
    /// An array that is null stands for zeros.
    virtual void AddVertices(int count, const vec3<float>* positions, const vec3<float>* normals,
                             const vec3<float>* tangents, const vec3<float>* bitangents,
                             const vec4<float>* colors, const vec2<float>* uv0, const vec2<float>* uv1,
                             const vec2<float>* uv2, const vec2<float>* uv3) = 0;
    // Whole vertices, for formats of one stream only.
    virtual void AddVertices(int count, const float* vertices) = 0;
    virtual void SetVertices(int first, int count, const float* vertices) = 0;

    virtual void Position(float x, float y, float z) = 0;
    virtual void Position(const vec3<float>& position) = 0;
    virtual vec3<float> Position() const = 0;
    virtual void SetPositions(int first, int count, const vec3<float>* positions) = 0;

    virtual void Normal(float x, float y, float z) = 0;
    virtual void Normal(const vec3<float>& normal) = 0;
    virtual vec3<float> Normal() const = 0;
    virtual void SetNormals(int first, int count, const vec3<float>* normals) = 0;

    virtual void Tangent(float x, float y, float z) = 0;
    virtual void Tangent(const vec3<float>& tangent) = 0;
    virtual vec3<float> Tangent() const = 0;
    virtual void SetTangents(int first, int count, const vec3<float>* tangents) = 0;

    virtual void Bitangent(float x, float y, float z) = 0;
    virtual void Bitangent(const vec3<float>& bitangent) = 0;
    virtual vec3<float> Bitangent() const = 0;
    virtual void SetBitangents(int first, int count, const vec3<float>* bitangents) = 0;

    virtual void DrawOrderZ(float z) = 0;
    virtual float DrawOrderZ() const = 0;
    virtual void SetDrawOrderZs(int first, int count, const float* values) = 0;

    virtual void ObjectID(float id) = 0;
    virtual float ObjectID() const = 0;
    virtual void SetObjectIDs(int first, int count, const float* ids) = 0;

    // Colours are converted to and from what the format stores. A packed colour is 0xAARRGGBB.
    virtual void Color(std::uint32_t packed) = 0;
    virtual void Color(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) = 0;
    virtual void Color(float r, float g, float b, float a) = 0;
    virtual void Color(const vec4<float>& color) = 0;
    /// All zeros for a format without colour.
    virtual vec4<float> Color() const = 0;
    virtual void SetColors(int first, int count, const std::uint32_t* packed) = 0;
    virtual void SetColors(int first, int count, const vec4<float>* colors) = 0;

    virtual void TexCoord1D(int set, float u) = 0;
    virtual float TexCoord1D(int set) const = 0;
    virtual void SetTexCoord1D(int set, int first, int count, const float* values) = 0;

    virtual void TexCoord2D(int set, float u, float v) = 0;
    virtual void TexCoord2D(int set, const vec2<float>& uv) = 0;
    virtual vec2<float> TexCoord2D(int set) const = 0;
    virtual void SetTexCoord2D(int set, int first, int count, const vec2<float>* values) = 0;

    virtual void TexCoord3D(int set, float u, float v, float w) = 0;
    virtual void TexCoord3D(int set, const vec3<float>& uvw) = 0;
    virtual vec3<float> TexCoord3D(int set) const = 0;
    virtual void SetTexCoord3D(int set, int first, int count, const vec3<float>* values) = 0;
};

} // namespace Vyr::Objects

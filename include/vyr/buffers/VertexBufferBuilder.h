#pragma once

#include "vyr/buffers/VertexBuffer.h"
#include "vyr/objects/BuilderInterfaces.h"

#include <array>
#include <memory>

namespace Vyr::Devices {

/// Assembles vertices of some format in system memory and makes a vertex buffer of them. It can also edit an
/// existing buffer in place, and cannot grow or change its format while it does. One thread at a time.
class VYR_DEVICES_API VertexBufferBuilder : public IVertexBufferBuilder,
                                            public IClone,
                                            public NetObjectCountImpl<VertexBufferBuilder> {
public:
    VYR_COUNTED(VertexBufferBuilder)

    static constexpr int kMaxStreams = AVertexFormat::kMaxFields;

    /// Has room for 1024 words, and no format yet.
    VertexBufferBuilder();
    /// A negative capacity stands for 128 vertices. The builder holds a reference on its format.
    VertexBufferBuilder(int vertexCapacity, AVertexFormat* format);
    /// A copy has vertices of its own, unless `other` is editing: then the two share the edit, and the last
    /// to end it commits.
    VertexBufferBuilder(const VertexBufferBuilder& other);
    VertexBufferBuilder& operator=(const VertexBufferBuilder& other);
    ~VertexBufferBuilder() override;

    /// Null during an edit.
    VertexBufferBuilder* Clone() const override;

    IVertexFormat* GetVertexFormat() const override { return VertexFormat(); }
    virtual AVertexFormat* VertexFormat() const { return mLayout.format; }
    /// Empties the builder and lays its storage out for the format.
    virtual void SetVertexFormat(AVertexFormat* format);
    virtual int StreamCount() const { return mLayout.streamCount; }
    /// The vertices of a stream, whose index must be below `kMaxStreams`.
    virtual float* Stream(int stream) const { return mLayout.streams[stream]; }
    /// In words; stream -1 stands for all streams together. -1 for a stream that is not there.
    virtual int Stride(int stream = -1) const;

    void Clear() override;
    int VertexCount() const override { return mLayout.count; }
    /// False unless `count` lies within the capacity.
    virtual bool SetVertexCount(int count);
    virtual int VertexCapacity() const { return mLayout.capacity; }
    /// Drops the vertices that no longer fit. False without a format, during an edit, or out of memory.
    virtual bool SetVertexCapacity(int capacity);
    void CurrentVertex(int vertex) override;
    int CurrentVertex() const override { return mLayout.count > 0 ? mLayout.current : -1; }

    void AddPosition(float x, float y, float z) override { AddPosition({x, y, z}); }
    void AddPosition(const vec3<float>& position) override;
    void AddPositions(int count, const float* xyz) override;
    virtual void AddPositions(int count, const double* xyz);
    virtual void AddPositions(int count, const vec3<float>* positions);
    virtual void AddPositions(int count, const vec3<double>* positions);
    void AddVertex(const vec3<float>& position, const vec3<float>& normal, const vec3<float>& tangent,
                   const vec3<float>& bitangent, const vec4<float>& color, const vec2<float>& uv0,
                   const vec2<float>& uv1, const vec2<float>& uv2, const vec2<float>& uv3) override;
    void AddVertex(const vec3<float>& position, const vec3<float>& normal, const vec4<float>& color,
                   const vec2<float>& uv0) override;
    void AddVertices(int count, const vec3<float>* positions, const vec3<float>* normals,
                     const vec3<float>* tangents, const vec3<float>* bitangents, const vec4<float>* colors,
                     const vec2<float>* uv0, const vec2<float>* uv1, const vec2<float>* uv2,
                     const vec2<float>* uv3) override;
    void AddVertices(int count, const float* vertices) override;
    void SetVertices(int first, int count, const float* vertices) override;

    // These need equal formats and do not grow the builder: without room they do nothing.
    virtual void AppendVertexBufferBuilder(const VertexBufferBuilder& other);
    virtual void InsertVertexBufferBuilder(const VertexBufferBuilder& other, int position);

    // These append vertices of a buffer with as many streams, transformed by `matrix` if there is one. They
    // answer the last vertex added, or -1.
    /// The buffer has all of the builder's fields, and has them first in each vertex.
    virtual int AddVertexBuffer(AVertexBuffer* buffer, int first, int count, const ADevMatrix* matrix);
    virtual int AddVertexBuffer(AVertexBuffer* buffer, const ADevMatrix* matrix = nullptr);
    /// The builder has all of the buffer's fields, anywhere; its other fields keep what they held.
    virtual int AppendVertexBuffer(AVertexBuffer* buffer, int first, int count, const ADevMatrix* matrix);
    virtual int AppendVertexBuffer(AVertexBuffer* buffer, const ADevMatrix* matrix = nullptr);

    void Position(float x, float y, float z) override { Position({x, y, z}); }
    void Position(const vec3<float>& position) override;
    vec3<float> Position() const override;
    void SetPositions(int first, int count, const vec3<float>* positions) override;

    void Normal(float x, float y, float z) override { Normal({x, y, z}); }
    void Normal(const vec3<float>& normal) override;
    vec3<float> Normal() const override;
    void SetNormals(int first, int count, const vec3<float>* normals) override;

    void Tangent(float x, float y, float z) override { Tangent({x, y, z}); }
    void Tangent(const vec3<float>& tangent) override;
    vec3<float> Tangent() const override;
    void SetTangents(int first, int count, const vec3<float>* tangents) override;

    void Bitangent(float x, float y, float z) override { Bitangent({x, y, z}); }
    void Bitangent(const vec3<float>& bitangent) override;
    vec3<float> Bitangent() const override;
    void SetBitangents(int first, int count, const vec3<float>* bitangents) override;

    void DrawOrderZ(float z) override;
    float DrawOrderZ() const override;
    void SetDrawOrderZs(int first, int count, const float* values) override;

    void ObjectID(float id) override;
    float ObjectID() const override;
    void SetObjectIDs(int first, int count, const float* ids) override;

    virtual void EdgeNormalIndex(float index);
    virtual float EdgeNormalIndex() const;
    virtual void SetEdgeNormalIndices(int first, int count, const float* indices);

    void Color(std::uint32_t packed) override;
    void Color(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) override;
    void Color(float r, float g, float b, float a) override { Color(vec4<float>(r, g, b, a)); }
    void Color(const vec4<float>& color) override;
    vec4<float> Color() const override;
    /// Opaque white for a format without colour.
    virtual std::uint32_t ColorAsDWORD() const;
    void SetColors(int first, int count, const std::uint32_t* packed) override;
    void SetColors(int first, int count, const vec4<float>* colors) override;

    void TexCoord1D(int set, float u) override;
    float TexCoord1D(int set) const override;
    void SetTexCoord1D(int set, int first, int count, const float* values) override;

    void TexCoord2D(int set, float u, float v) override { TexCoord2D(set, {u, v}); }
    void TexCoord2D(int set, const vec2<float>& uv) override;
    vec2<float> TexCoord2D(int set) const override;
    void SetTexCoord2D(int set, int first, int count, const vec2<float>* values) override;

    void TexCoord3D(int set, float u, float v, float w) override { TexCoord3D(set, {u, v, w}); }
    void TexCoord3D(int set, const vec3<float>& uvw) override;
    vec3<float> TexCoord3D(int set) const override;
    void SetTexCoord3D(int set, int first, int count, const vec3<float>* values) override;

    virtual vec4<float> TexCoord4D(int set) const;

    virtual void PointSize(int set, float size);
    virtual void SetPointSize(int set, int first, int count, const float* sizes);

    /// Extends `box` by the positions of the vertices from `first` to `last`, both included.
    virtual void ComputeBoundingBox(Box3& box, int first, int last) const;

    /// Sets the builder's own vertices aside for those of `buffer`, which stays mapped until `EndEdit`. When
    /// it cannot be mapped, the builder has no vertices and no room until then.
    virtual void EditBuffer(EAccessFlags access, AVertexBuffer* buffer);
    virtual AVertexBuffer* EditBuffer() const;
    /// Gives the buffer the builder's vertex count, commits the edit and takes the builder's own vertices up
    /// again. Answers the buffer, or null when there was no edit.
    virtual AVertexBuffer* EndEdit();
    virtual bool IsFixedCapacity() const { return mEdit != nullptr; }

    /// A new buffer with the builder's vertices; null without a format.
    virtual AVertexBuffer* ToVertexBuffer(AVirtualDevice* device,
                                          EResourceUsage usage = EResourceUsage::Default,
                                          EAccessFlags access = EAccessFlags::None,
                                          EBufferState state = EBufferState::System, bool dualBuffer = false);

protected:
    /// Makes room for `count` more vertices.
    bool CheckSize(int count);
    /// Makes room for a range of vertices and raises the count to its end.
    bool CheckSet(int first, int count);

private:
    struct Edit;

    /// Where a field lies. It has no words when the format lacks the field.
    struct Locator {
        int stream = 0;
        int offset = 0;
        int words = 0;
    };

    struct Locators {
        Locator position, normal, tangent, bitangent, drawOrderZ, objectID, edgeNormalIndex, color;
        std::array<Locator, kMaxUsageSets> pointSizes, texCoords;

        Locator* Find(EVertexFieldUsage usage);
    };

    /// A format and the places of its streams, in the builder's storage or in an edited buffer.
    struct Layout {
        AutoPtr<AVertexFormat> format;
        int streamCount = 0;
        std::array<int, kMaxStreams> strides{};
        std::array<float*, kMaxStreams> streams{};
        Locators fields;
        int capacity = 0;
        int count = 0;
        int current = 0;

        Layout() = default;
        explicit Layout(AVertexFormat* vertexFormat);

        int VertexWords() const;
        void LocateFields();
        void PlaceStreams(float* storage, int vertexCapacity);
        float* Vertex(int stream, int vertex) const {
            return streams[stream] + std::ptrdiff_t(strides[stream]) * vertex;
        }
        std::size_t Bytes(int stream, int vertices) const {
            return std::size_t(strides[stream]) * std::size_t(vertices) * sizeof(float);
        }
    };

    enum class ECopy { LeadingWords, MatchingFields };

    void AllocateStorage(std::size_t words);
    bool Reserve(int first, int count);
    void Appended(int count);
    int CopyFromBuffer(AVertexBuffer* buffer, int first, int count, const ADevMatrix* matrix, ECopy copy);
    void CopyFields(int stream, const AVertexFormat& format, const float* vertices, int stride, int count);

    float* Address(const Locator& field, int first, int count = 1) const;
    template <class T>
    T Read(const Locator& field) const;
    template <class T>
    void Write(const Locator& field, int first, int count, const T* values);
    template <class T>
    void WriteGrowing(const Locator& field, int first, int count, const T* values);
    template <class T>
    void WriteColors(int first, int count, const T* colors);
    template <class PositionAt>
    void AppendPositions(int count, PositionAt positionAt);

    std::unique_ptr<float, VyrDeleter> mStorage; // All streams, one after the other.
    std::size_t mStorageWords = 0;
    Layout mLayout;
    Layout mSavedLayout; // That of the storage, during an edit.
    std::shared_ptr<Edit> mEdit;
};

} // namespace Vyr::Devices

#pragma once

// Scope guards that map a buffer and always unmap it, also when the map failed. Test a guard before using
// it: one that failed is false and has no elements. A guard takes no reference, so the buffer must outlive
// it.
//
//     MappedIndices indices(indexBuffer);
//     MappedVertices vertices(vertexBuffer, EAccessFlags::ReadWrite);
//     const auto positions = vertices.Field<vec3<float>>(EVertexFieldUsage::Position);
//     if (!indices || !positions)
//         return false;
//     positions[indices[0]].z = 0;

#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/VertexBuffer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <type_traits>

namespace Vyr::Devices {

/// One field of a run of interleaved vertices, seen as an array of `T`. Like a span, it owns nothing and is
/// passed by value; `FieldView<const T>` is read-only.
template <class T>
class FieldView {
    using Word = std::conditional_t<std::is_const_v<T>, const float, float>;

public:
    class Iterator {
    public:
        using value_type = std::remove_const_t<T>;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        Iterator(Word* first, int stride, int vertex) : mFirst(first), mStride(stride), mVertex(vertex) {}

        T& operator*() const { return *reinterpret_cast<T*>(mFirst + std::ptrdiff_t(mVertex) * mStride); }
        Iterator& operator++() {
            ++mVertex;
            return *this;
        }
        Iterator operator++(int) { return {mFirst, mStride, mVertex++}; }
        bool operator==(const Iterator& other) const { return mVertex == other.mVertex; }

    private:
        Word* mFirst = nullptr;
        int mStride = 0;
        int mVertex = 0;
    };

    FieldView() = default;
    /// `first` is the field of the first vertex; `stride` is in words.
    FieldView(Word* first, int stride, int count)
        : mFirst(first), mStride(stride), mCount(first ? count : 0) {}
    operator FieldView<const T>() const
        requires(!std::is_const_v<T>)
    {
        return {mFirst, mStride, mCount};
    }

    explicit operator bool() const { return mFirst != nullptr; }
    int Count() const { return mCount; }
    int Stride() const { return mStride; }
    Word* Data() const { return mFirst; }
    bool InRange(std::int64_t vertex) const { return vertex >= 0 && vertex < mCount; }

    T& operator[](std::ptrdiff_t vertex) const { return *reinterpret_cast<T*>(mFirst + vertex * mStride); }
    Iterator begin() const { return {mFirst, mStride, 0}; }
    Iterator end() const { return {mFirst, mStride, mCount}; }

private:
    Word* mFirst = nullptr;
    int mStride = 0;
    int mCount = 0;
};

/// Maps one stream of a vertex buffer, or `count` words of it from word `offset` on.
class VYR_DEVICES_API MappedStream {
public:
    /// Maps nothing.
    MappedStream() = default;
    /// `buffer` may be null.
    explicit MappedStream(AVertexBuffer* buffer, int stream = 0, EAccessFlags access = EAccessFlags::Read,
                          unsigned offset = 0, unsigned count = 0,
                          EBufferState state = EBufferState::Transient);
    explicit MappedStream(AVertexBuffer& buffer, int stream = 0, EAccessFlags access = EAccessFlags::Read,
                          unsigned offset = 0, unsigned count = 0,
                          EBufferState state = EBufferState::Transient)
        : MappedStream(&buffer, stream, access, offset, count, state) {}
    MappedStream(MappedStream&& other) noexcept { Swap(other); }
    MappedStream& operator=(MappedStream other) noexcept {
        Swap(other);
        return *this;
    }
    ~MappedStream() { UnMap(); }

    /// Ends the mapping ahead of the scope.
    void UnMap();

    explicit operator bool() const { return mData != nullptr; }
    float* Data() const { return mData; }
    /// In words.
    int Stride() const { return mStride; }
    /// The vertices of the stream, or those that the mapped range holds.
    int VertexCount() const { return mVertexCount; }
    float* Vertex(std::ptrdiff_t vertex) const { return mData + vertex * mStride; }

    /// The field at word `offset` of each vertex; empty when a `T` does not fit there.
    template <class T>
    FieldView<T> FieldAt(int offset) const {
        const bool fits = mData && offset >= 0 && offset + kWords<T> <= mStride;
        return {fits ? mData + offset : nullptr, mStride, mVertexCount};
    }
    /// Empty when this stream has no such field, or one smaller than a `T`.
    template <class T>
    FieldView<T> Field(EVertexFieldUsage usage) const {
        return FieldAt<T>(OffsetOf(usage, kWords<T>));
    }

private:
    template <class T>
    static constexpr int kWords = (sizeof(T) + sizeof(float) - 1) / sizeof(float);

    int OffsetOf(EVertexFieldUsage usage, int words) const;
    void Swap(MappedStream& other) noexcept;

    AVertexBuffer* mBuffer = nullptr;
    float* mData = nullptr;
    int mStream = 0;
    unsigned mOffset = 0;
    unsigned mCount = 0;
    int mStride = 0;
    int mVertexCount = 0;
};

/// Gives the fields of a vertex buffer by usage, whichever streams they are in. Each stream is mapped when
/// it is first asked for, and stays mapped as long as the guard.
class VYR_DEVICES_API MappedVertices {
public:
    /// `buffer` may be null.
    explicit MappedVertices(AVertexBuffer* buffer, EAccessFlags access = EAccessFlags::Read)
        : mBuffer(buffer), mAccess(access) {}
    explicit MappedVertices(AVertexBuffer& buffer, EAccessFlags access = EAccessFlags::Read)
        : MappedVertices(&buffer, access) {}

    /// False for a stream that the buffer does not have, or that cannot be mapped.
    const MappedStream& Stream(int stream);

    /// Empty when the buffer has no such field, has one smaller than a `T`, or cannot be mapped.
    template <class T>
    FieldView<T> Field(EVertexFieldUsage usage) {
        return Stream(mBuffer ? mBuffer->StreamIndex(usage) : -1).Field<T>(usage);
    }

private:
    AVertexBuffer* mBuffer;
    EAccessFlags mAccess;
    std::uint32_t mAsked = 0; // One bit for each stream.
    std::array<MappedStream, AVertexFormat::kMaxFields> mStreams;
};

/// Maps the stream that holds one field, and is the view of that field. A const `T` is mapped for reading.
///
///     for (const auto& normal : MappedField<const vec3<float>>(buffer, EVertexFieldUsage::Normal))
template <class T>
class MappedField : public FieldView<T> {
public:
    static constexpr EAccessFlags kDefaultAccess =
        std::is_const_v<T> ? EAccessFlags::Read : EAccessFlags::ReadWrite;

    /// `buffer` may be null.
    MappedField(AVertexBuffer* buffer, EVertexFieldUsage usage, EAccessFlags access = kDefaultAccess)
        : mStream(buffer, buffer ? buffer->StreamIndex(usage) : -1, access) {
        FieldView<T>::operator=(mStream.Field<T>(usage));
    }
    MappedField(AVertexBuffer& buffer, EVertexFieldUsage usage, EAccessFlags access = kDefaultAccess)
        : MappedField(&buffer, usage, access) {}

private:
    MappedStream mStream;
};

/// Maps an index buffer, or `count` indices of it from `first` on, and hides their width.
class VYR_DEVICES_API MappedIndices {
public:
    /// Maps nothing.
    MappedIndices() = default;
    /// `buffer` may be null.
    explicit MappedIndices(AIndexBuffer* buffer, EAccessFlags access = EAccessFlags::Read, unsigned first = 0,
                           unsigned count = 0, EBufferState state = EBufferState::Transient);
    explicit MappedIndices(AIndexBuffer& buffer, EAccessFlags access = EAccessFlags::Read, unsigned first = 0,
                           unsigned count = 0, EBufferState state = EBufferState::Transient)
        : MappedIndices(&buffer, access, first, count, state) {}
    MappedIndices(MappedIndices&& other) noexcept { Swap(other); }
    MappedIndices& operator=(MappedIndices other) noexcept {
        Swap(other);
        return *this;
    }
    ~MappedIndices() { UnMap(); }

    /// Ends the mapping ahead of the scope.
    void UnMap();

    explicit operator bool() const { return mData != nullptr; }
    void* Data() const { return mData; }
    int Count() const { return mCount; }
    bool IsShort() const { return mIsShort; }

    std::uint32_t operator[](std::ptrdiff_t position) const {
        return mIsShort ? As<std::uint16_t>()[position] : As<std::uint32_t>()[position];
    }
    /// A 16-bit buffer keeps the low half.
    void Set(std::ptrdiff_t position, std::uint32_t index) const {
        if (mIsShort) {
            As<std::uint16_t>()[position] = std::uint16_t(index);
        } else {
            As<std::uint32_t>()[position] = index;
        }
    }

    /// Calls `function` with the indices as a span of their true type, so that a loop in it is compiled once
    /// for each width: `indices.Visit([&](auto span) { for (auto index : span) ... })`.
    template <class Function>
    decltype(auto) Visit(Function&& function) const {
        if (mIsShort) {
            return function(As<std::uint16_t>());
        }
        return function(As<std::uint32_t>());
    }

private:
    template <class Index>
    std::span<Index> As() const {
        return {static_cast<Index*>(mData), std::size_t(mCount)};
    }
    void Swap(MappedIndices& other) noexcept;

    AIndexBuffer* mBuffer = nullptr;
    void* mData = nullptr;
    unsigned mFirst = 0;
    unsigned mRangeCount = 0;
    int mCount = 0;
    bool mIsShort = false;
};

} // namespace Vyr::Devices

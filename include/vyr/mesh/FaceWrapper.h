#pragma once

#include "vyr/buffers/MappedBuffer.h"

namespace Vyr::Devices {

// Triangle f has the corners 3f, 3f + 1 and 3f + 2. The half-edge e runs from corner e to the next one.

constexpr int NextEdge(int edge) {
    return edge % 3 < 2 ? edge + 1 : edge - 2;
}

constexpr int PreviousEdge(int edge) {
    return edge % 3 > 0 ? edge - 1 : edge + 2;
}

/// Gives the vertex at each corner of a mesh: the mapped index, or the corner's own number when there is no
/// index buffer. It takes no reference on the buffer.
class VYR_DEVICES_API FaceWrapper {
public:
    /// Maps at once.
    explicit FaceWrapper(AIndexBuffer* indices, EAccessFlags access = EAccessFlags::Read,
                         EPrimitiveType type = EPrimitiveType::TriangleList);
    /// A copy makes a mapping of its own, which fails while either is for writing.
    FaceWrapper(const FaceWrapper& other) { *this = other; }
    FaceWrapper& operator=(const FaceWrapper& other);

    void Map();
    void UnMap();

    /// False when there is an index buffer that is not mapped.
    explicit operator bool() const { return !mBuffer || mIndices || IndexCount() == 0; }

    int operator[](int corner) const { return mIndices ? static_cast<int>(mIndices[corner]) : corner; }
    /// Does nothing when mapped for reading, or for a value that a 16-bit index cannot hold.
    void SetIndex(int corner, unsigned vertex);

    /// Both are 0 without an index buffer.
    int IndexCount() const { return mBuffer ? mBuffer->ElementCount() : 0; }
    int FaceCount() const;
    int FaceStep() const { return mType == EPrimitiveType::TriangleList ? 3 : 1; }

    /// Whether the first `cornerCount` corners can be read, and all name one of `vertexCount` vertices.
    bool Covers(int cornerCount, int vertexCount) const;
    /// Whether two half-edges run between the same two vertices in opposite directions.
    bool AreOpposite(int edge, int other) const {
        return (*this)[edge] == (*this)[NextEdge(other)] && (*this)[NextEdge(edge)] == (*this)[other];
    }

    /// The indices if they have that width, else null.
    std::uint32_t* IntPtr() const {
        return static_cast<std::uint32_t*>(mIndices.IsShort() ? nullptr : mIndices.Data());
    }
    std::uint16_t* ShortPtr() const {
        return static_cast<std::uint16_t*>(mIndices.IsShort() ? mIndices.Data() : nullptr);
    }

private:
    AIndexBuffer* mBuffer = nullptr;
    EAccessFlags mAccess = EAccessFlags::Read;
    EPrimitiveType mType = EPrimitiveType::TriangleList;
    bool mMapped = false;
    MappedIndices mIndices;
};

} // namespace Vyr::Devices

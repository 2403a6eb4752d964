/*
 * Wraps the mapping of vertex streams and index buffers in objects that remember the buffer and
 * the range, so that UnMap passes the same range as Map did. A null data pointer marks a mapping
 * that failed or has ended. MappedVertices maps its streams one by one, when each is first asked
 * for.
 */
#include "vyr/buffers/MappedBuffer.h"

#include <algorithm>
#include <utility>

namespace Vyr::Devices {

MappedStream::MappedStream(AVertexBuffer* buffer, int stream, EAccessFlags access, unsigned offset,
                           unsigned count, EBufferState state)
    : mBuffer(buffer), mStream(stream), mOffset(offset), mCount(count) {
    mData = buffer ? buffer->Map(stream, access, offset, count, state) : nullptr;
    if (!mData) {
        return;
    }
    mStride = buffer->Stride(stream);
    // A count of 0 stands for the whole stream. Otherwise the count is divided by the stride: 24
    // with a stride of 8 makes 3 vertices.
    mVertexCount = count ? int(count) / mStride : (*buffer)[stream]->VertexCount();
}

void MappedStream::UnMap() {
    // Clearing mBuffer in the same step makes a second call harmless to the buffer, as it is
    // unmapped only once.
    if (AVertexBuffer* buffer = std::exchange(mBuffer, nullptr)) {
        buffer->UnMap(mStream, mOffset, mCount);
    }
    mData = nullptr;
    mVertexCount = 0;
}

// Gives -1 if nothing is mapped, if the field lies in another stream, or if it has fewer than
// `words` words.
int MappedStream::OffsetOf(EVertexFieldUsage usage, int words) const {
    const AVertexFormat* format = mData ? mBuffer->VertexFormat() : nullptr;
    const bool found = format && mBuffer->StreamIndex(usage) == mStream && format->SizeOf(usage) >= words;
    return found ? format->Offset(usage) : -1;
}

void MappedStream::Swap(MappedStream& other) noexcept {
    std::swap(mBuffer, other.mBuffer);
    std::swap(mData, other.mData);
    std::swap(mStream, other.mStream);
    std::swap(mOffset, other.mOffset);
    std::swap(mCount, other.mCount);
    std::swap(mStride, other.mStride);
    std::swap(mVertexCount, other.mVertexCount);
}

const MappedStream& MappedVertices::Stream(int stream) {
    static const MappedStream none;
    // A stream number out of range gets a shared, unmapped stream, so the caller receives a valid
    // reference either way.
    if (stream < 0 || stream >= int(mStreams.size())) {
        return none;
    }
    if (const std::uint32_t bit = 1u << stream; !(mAsked & bit)) {
        // The bit is set before mapping, so a stream that fails to map is not tried again.
        mAsked |= bit;
        mStreams[stream] = MappedStream(mBuffer, stream, mAccess);
    }
    return mStreams[stream];
}

MappedIndices::MappedIndices(AIndexBuffer* buffer, EAccessFlags access, unsigned first, unsigned count,
                             EBufferState state)
    : mBuffer(buffer), mFirst(first), mRangeCount(count) {
    mData = buffer ? buffer->Map(access, first, count, state) : nullptr;
    if (!mData) {
        return;
    }
    mIsShort = buffer->HasShortIndex();
    // A count of 0 means all indices, limited to what the capacity holds at the present width.
    mCount = count ? int(count)
                   : std::min(buffer->IndexCount(), buffer->CapacityInBytes() / buffer->ElementSizeBytes());
}

void MappedIndices::UnMap() {
    if (AIndexBuffer* buffer = std::exchange(mBuffer, nullptr)) {
        buffer->UnMap(mFirst, mRangeCount);
    }
    mData = nullptr;
    mCount = 0;
}

// The range has to move along with the buffer, or UnMap would later be given another mapping's
// range.
void MappedIndices::Swap(MappedIndices& other) noexcept {
    std::swap(mBuffer, other.mBuffer);
    std::swap(mData, other.mData);
    std::swap(mFirst, other.mFirst);
    std::swap(mRangeCount, other.mRangeCount);
    std::swap(mCount, other.mCount);
    std::swap(mIsShort, other.mIsShort);
}

} // namespace Vyr::Devices

#include "vyr/mesh/FaceWrapper.h"

#include <algorithm>
#include <limits>

namespace Vyr::Devices {

FaceWrapper::FaceWrapper(AIndexBuffer* indices, EAccessFlags access, EPrimitiveType type)
    : mBuffer(indices), mAccess(access), mType(type) {
    Map();
}

FaceWrapper& FaceWrapper::operator=(const FaceWrapper& other) {
    const bool mapped = other.mMapped;
    UnMap();
    mBuffer = other.mBuffer;
    mAccess = other.mAccess;
    mType = other.mType;
    if (mapped) {
        Map();
    }
    return *this;
}

void FaceWrapper::Map() {
    if (!mMapped) {
        mIndices = MappedIndices(mBuffer, mAccess);
        mMapped = true;
    }
}

void FaceWrapper::UnMap() {
    mIndices = MappedIndices();
    mMapped = false;
}

void FaceWrapper::SetIndex(int corner, unsigned vertex) {
    const bool fits = !mIndices.IsShort() || vertex <= std::numeric_limits<std::uint16_t>::max();
    if (mIndices && mAccess != EAccessFlags::Read && fits) {
        mIndices.Set(corner, vertex);
    }
}

int FaceWrapper::FaceCount() const {
    const bool isList = mType == EPrimitiveType::TriangleList;
    return PrimitivesInElements(isList ? mType : EPrimitiveType::TriangleStrip, IndexCount());
}

bool FaceWrapper::Covers(int cornerCount, int vertexCount) const {
    if (cornerCount <= 0 || !mBuffer) {
        return cornerCount <= vertexCount;
    }
    return mIndices && cornerCount <= mIndices.Count() && mIndices.Visit([&](auto indices) {
        return std::int64_t{std::ranges::max(indices.first(static_cast<std::size_t>(cornerCount)))} <
               vertexCount;
    });
}

} // namespace Vyr::Devices

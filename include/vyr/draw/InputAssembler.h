#pragma once

#include <array>
#include <cstddef>

namespace Vyr::Devices {

/// One of a client's arrays, which stays the client's. Sizes are in bytes.
struct _SGenericBufferDesc {
    const std::byte* data = nullptr;
    int stride = 0;
    int count = 0;
    int offset = 0; ///< Of the first element from `data`.
    int elementSize = 0;

    constexpr _SGenericBufferDesc() = default;
    /// A packed array.
    _SGenericBufferDesc(const void* elements, int count, int elementSize)
        : data(static_cast<const std::byte*>(elements)),
          stride(elementSize),
          count(count),
          elementSize(elementSize) {}

    bool IsPresent() const { return data && count > 0; }
    /// 0 for an array that is absent.
    int Count() const { return IsPresent() ? count : 0; }
    const std::byte* At(std::ptrdiff_t index) const { return data + offset + index * stride; }
};

/// The address of an element, or `fallback` when the array does not have it.
inline const void* GetBufferData(const _SGenericBufferDesc* array, int index, const void* fallback) {
    return index >= 0 && index < array->Count() ? array->At(index) : fallback;
}

/// The client's arrays of one immediate draw.
struct InputAssembler {
    static constexpr int kTexcoordSets = 16;

    _SGenericBufferDesc indices;
    _SGenericBufferDesc positions;
    _SGenericBufferDesc normals;    ///< Three floats, or three 16-bit integers over 32767.
    _SGenericBufferDesc colors;     ///< Four floats, three floats or four bytes.
    bool byteColorsAreRGBA = false; ///< Otherwise their bytes run A, R, G, B.
    _SGenericBufferDesc tangents;
    _SGenericBufferDesc bitangents;
    _SGenericBufferDesc stripLengths;
    std::array<_SGenericBufferDesc, kTexcoordSets> texcoords;
};

} // namespace Vyr::Devices

/*
 * Writes strips out as index lists, giving each line or triangle its own two or three entries.
 * Entries come from the index array or, without one, are the element positions; a length array
 * cuts the elements into consecutive strips.
 */
#include "draw/immediate/Strips.h"

#include <algorithm>

namespace Vyr::Devices {

std::uint32_t UnsignedAt(const _SGenericBufferDesc& array, int position) {
    const void* const element = array.At(position);
    return array.elementSize == sizeof(std::uint16_t) ? *static_cast<const std::uint16_t*>(element)
                                                      : *static_cast<const std::uint32_t*>(element);
}

void UnrollStrips(EPrimitiveType type, const _SGenericBufferDesc& indices, int elementCount,
                  const _SGenericBufferDesc& lengths, std::vector<std::uint32_t>& list) {
    const auto add = [&](int element) {
        list.push_back(indices.IsPresent() ? UnsignedAt(indices, element) : element);
    };
    const auto addStrip = [&](int start, int length) {
        for (int i = 0, count = PrimitivesInElements(type, length); i < count; ++i) {
            add(start + i);
            if (Topology(type) == EPrimitiveType::LineStrip) {
                add(start + i + 1);
            } else {
                // From start 0, triangle 0 takes elements 0, 1, 2 and triangle 1 takes 1, 3, 2.
                add(start + i + 1 + i % 2);
                add(start + i + 2 - i % 2);
            }
        }
    };

    list.clear();
    if (!lengths.IsPresent()) {
        return addStrip(0, elementCount);
    }
    for (int strip = 0, start = 0; strip < lengths.count; ++strip) {
        // With 10 elements and lengths 6 and 8, the second strip starts at 6 and is cut to 4.
        const int length = std::min<std::uint32_t>(UnsignedAt(lengths, strip), elementCount - start);
        addStrip(start, length);
        start += length;
    }
}

} // namespace Vyr::Devices

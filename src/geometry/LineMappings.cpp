/*
 * Looks up the record whose range holds a position, by a binary search that needs the records
 * sorted by range end.
 */
#include "vyr/geometry/LineMappings.h"

#include <algorithm>

namespace Vyr::Devices {

int LineMappings::BinarySearch(int position) const {
    const auto wanted = static_cast<std::uint32_t>(position);
    const LineMappingDesc* found = std::ranges::lower_bound(*this, wanted, {}, &LineMappingDesc::rangeEnd);
    // Both ends are inclusive: with ranges 5 to 9 and 12 to 20, position 10 lands on the second
    // and gives -1.
    return found != end() && found->rangeStart <= wanted ? static_cast<int>(found - begin()) : -1;
}

int LineMappings::GetLineIndices(int position, unsigned& first, unsigned& last) const {
    const int index = BinarySearch(position);
    if (index < 0) {
        return -1;
    }
    const LineMappingDesc& record = GetAt(index);
    first = record.firstVertex;
    last = record.lastVertex;
    return record.line;
}

} // namespace Vyr::Devices

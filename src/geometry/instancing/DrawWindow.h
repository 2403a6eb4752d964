#pragma once

#include <algorithm>

namespace Vyr::Devices {

/// How many draws of an inventory, which may be null, lie in the window that a mesh has on it. A `count` of 0
/// reaches to the inventory's end.
template <class Inventory>
int DrawsInWindow(const Inventory* inventory, int offset, int count) {
    if (!inventory || offset < 0 || offset >= inventory->Count() || count < 0) {
        return 0;
    }
    const int available = inventory->Count() - offset;
    return count == 0 ? available : std::min(count, available);
}

} // namespace Vyr::Devices

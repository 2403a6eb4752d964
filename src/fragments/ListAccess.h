#pragma once

// The library's lists do not check indices; the fragment classes do, since a document can supply them.

#include "vyr/objects/List.h"

namespace Vyr::Devices {

template <class T, class Lifetime>
bool HasIndex(const _ListBase<T, Lifetime>& list, int index) {
    return index >= 0 && index < list.Count();
}

template <class T, class Lifetime>
T* ElementOrNull(const _ListBase<T*, Lifetime>& list, int index) {
    return HasIndex(list, index) ? list[index] : nullptr;
}

} // namespace Vyr::Devices

#pragma once

#include "vyr/buffers/Buffer.h"

namespace Vyr::Devices {

/// Whether a buffer that was just created in `state` found room for its data nowhere. It has its counts all
/// the same, so it must not be handed out.
inline bool FoundNoRoom(const IBuffer& buffer, EBufferState state) {
    using enum EBufferState;
    const EBufferState place = state & ~DualBuffer;
    const bool wantsRoom = place == Disk || place == System || place == DeviceFromDisk ||
                           place == DeviceAndSystem || (place == Device && buffer.VirtualDevice());
    return wantsRoom && buffer.SizeInMemory(EMemoryScope::All) > 0 &&
           !HasAny(buffer.BufferState(), Disk | System | Device);
}

} // namespace Vyr::Devices

#pragma once

#include "vyr/foundation/Object.h"

namespace Vyr::Devices {

/// Gives up a builder's reference on the buffer that it edited. If that was the only one, the buffer lives on
/// without any, as a new buffer does, and is the caller's.
template <class Buffer>
Buffer* HandBack(AutoPtr<Buffer> buffer) {
    if (!buffer || buffer->RefCount() > 1) {
        return buffer.Get();
    }
    buffer->RefCount(0);
    return buffer.Detach();
}

} // namespace Vyr::Devices

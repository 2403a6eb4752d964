/*
 * Looks parameters up by the hash of their name; a null name or an unknown hash gives a null
 * pointer.
 */
#include "vyr/buffers/ConstantBuffer.h"

namespace Vyr::Devices {

AParameter* AConstantBuffer::Get(const char* name) const {
    return name ? Find(UStringA::HashCodeOfString(name)) : nullptr;
}

AParameter* AConstantBuffer::Find(std::uint32_t hash) const {
    const auto entry = mParameters.find(hash);
    return entry != mParameters.end() ? entry->second.Get() : nullptr;
}

} // namespace Vyr::Devices

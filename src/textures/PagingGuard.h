#pragma once

#include "vyr/system/DeviceResource.h"

namespace Vyr::Devices {

/// Keeps the caches from ageing or paging a resource while its contents are on the move.
class [[nodiscard]] PagingGuard {
public:
    explicit PagingGuard(IDeviceResource& resource) : mResource(resource) {
        resource.State(resource.State() | EResourceState::InUse);
    }
    PagingGuard(const PagingGuard&) = delete;
    PagingGuard& operator=(const PagingGuard&) = delete;
    ~PagingGuard() { mResource.State(mResource.State() & ~EResourceState::InUse); }

private:
    IDeviceResource& mResource;
};

} // namespace Vyr::Devices

/*
 * Links a query to its device's query cache; without a cache manager, Owner gives null and
 * ReleaseToCache does nothing.
 */
#include "vyr/system/DeviceQuery.h"

#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/QueryCache.h"

namespace Vyr::Devices {

AResourceCache* ADeviceQuery::Owner() const {
    const DevCacheManager* caches = DeviceCaches();
    return caches ? &caches->Queries() : nullptr;
}

void ADeviceQuery::ReleaseToCache() {
    if (const DevCacheManager* caches = DeviceCaches()) {
        caches->Queries().Release(this);
    }
}

} // namespace Vyr::Devices

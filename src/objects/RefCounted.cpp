/*
 * Counts the references to an object in one atomic and deletes the object on the release that
 * takes the count to zero.
 */
#include "vyr/objects/RefCounted.h"

#include "vyr/objects/UString.h"

namespace Vyr::Objects {

UString* ARefCounted::InterfaceID() {
    return VYR_NAME(L"Vyr.Objects.ARefCounted");
}

void* ARefCounted::GetInterface(UString*) {
    return nullptr;
}

UString* ARefCounted::ClassName() const {
    return InterfaceID();
}

void ARefCounted::Delete() {
    delete this;
}

int ARefCounted::AddRef() {
    // Relaxed order is enough, since taking a reference publishes no data.
    return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int ARefCounted::ReleaseRef() {
    // Release order hands over what this thread wrote, and acquire order lets the deleting thread
    // see the writes of the others. The result is kept in a local because the object may be gone
    // after Delete.
    const int remaining = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (remaining == 0) {
        Delete();
    }
    return remaining;
}

int ARefCounted::RefCount() const {
    return mRefCount.load(std::memory_order_acquire);
}

void ARefCounted::RefCount(int count) {
    mRefCount.store(count, std::memory_order_release);
}

} // namespace Vyr::Objects

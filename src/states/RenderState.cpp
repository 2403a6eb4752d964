/*
 * Composes a render state from up to three shared component states that are looked up by name in a
 * cache. AcquireComponents fills the components, and DisposeResource disposes of them and lets
 * them go, also at destruction. A component that was given no name stays unset and does not count
 * as a failure.
 */
#include "vyr/states/RenderState.h"

#include "states/SharedStates.h"
#include "vyr/system/Sys.h"

namespace Vyr::Devices {
namespace {

// An empty name succeeds and leaves the component as it was. An unknown name, or one that belongs
// to another kind of state, makes the cast yield null, which clears the component and returns
// false.
template <class State>
bool AcquireComponent(RenderStateCache& cache, const wchar_t* name, AutoPtr<State, Atomic>& component) {
    if (*name == L'\0') {
        return true;
    }
    component = dynamic_cast<State*>(cache.Acquire(Intern(name)));
    return component != nullptr;
}

template <class State>
void DisposeComponent(AutoPtr<State, Atomic>& component) {
    // Setting the pointer to null makes a second disposal do nothing, so the destructor may follow
    // an explicit DisposeResource.
    if (component) {
        component->DisposeResource();
        component = nullptr;
    }
}

std::uint64_t SizeOf(const IDeviceState* component, EMemoryScope scope) {
    return component ? component->SizeInMemory(scope) : 0;
}

} // namespace

ABaseRenderState::~ABaseRenderState() {
    ABaseRenderState::DisposeResource();
}

std::uint64_t ABaseRenderState::SizeInMemory(EMemoryScope scope) const {
    return SizeOf(RasterizerState(), scope) + SizeOf(DepthStencilState(), scope) +
           SizeOf(BlendState(), scope);
}

void ABaseRenderState::DisposeResource() {
    DisposeComponent(mRasterizer);
    DisposeComponent(mDepthStencil);
    DisposeComponent(mBlend);
}

bool ABaseRenderState::AcquireComponents(const wchar_t* rasterizer, const wchar_t* depthStencil,
                                         const wchar_t* blend) {
    // Not through `Owner`, which is null during the reset in which the system's defaults are made again.
    RenderStateCache& cache = (VirtualDevice() ? VirtualDevice()->Caches() : Sys::Caches()).RenderStates();
    // Three separate calls, since && between them would skip the later components once one had
    // failed.
    const bool hasRasterizer = AcquireComponent(cache, rasterizer, mRasterizer);
    const bool hasDepthStencil = AcquireComponent(cache, depthStencil, mDepthStencil);
    const bool hasBlend = AcquireComponent(cache, blend, mBlend);
    return hasRasterizer && hasDepthStencil && hasBlend;
}

} // namespace Vyr::Devices

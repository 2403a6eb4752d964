// The target cache makes and shares the swap chains of the textures above, and asks which formats hold
// depth.

#include "vyr/system/caches/TargetCache.h"

#include "vyr/objects/KString.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/CreationParameters.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/textures/FormatConvertor.h"
#include "vyr/textures/SwapChain.h"

namespace Vyr::Devices {
namespace {

constexpr int kAgeLimit = 4;

bool PresentsTo(const ATarget& target, const void* window) {
    const ACreationParameters* parameters = static_cast<const ASwapChain&>(target).CreationParameters();
    return parameters && parameters->Window() == window;
}

void DisposeIfSwapChain(ICacheableResource* resource) {
    if (ASwapChain* swapChain = InterfaceCast<ASwapChain>(resource)) {
        swapChain->DisposeResource();
    }
}

} // namespace

TargetCache::TargetCache(AVirtualDevice* device) : ResourceCache(device) {
    Name(VYR_NAME(L"TargetCache"));
    AgeLimit(kAgeLimit);
}

ATarget* TargetCache::ExistsInCache(const Request& request) const {
    const EBitmapType type = request.presentable ? EBitmapType::SwapChain : EBitmapType::Target;
    for (ICacheableResource* entry : mResources) {
        auto& target = static_cast<ATarget&>(*entry);
        if (target.IsFree() && target.CanBeReused() && target.VirtualDevice() == VirtualDevice() &&
            target.Width() == request.width && target.Height() == request.height &&
            target.Format() == request.format && target.MultiSampleType() == request.samples &&
            target.MultiSampleQuality() == request.quality && target.ArraySize() == request.arraySize &&
            target.IsCube() == request.cube && target.BitmapType() == type &&
            (!request.presentable || PresentsTo(target, request.window))) {
            return &target;
        }
    }
    return nullptr;
}

EFormat TargetCache::ChooseFormat(EFormat format, ERasterUsage usage, bool asGiven) const {
    return asGiven ? format : VirtualDevice()->Caps()->GetCompatibleFormat(format, usage);
}

ATarget* TargetCache::TakeFree(const Request& request) {
    const Threads::Lock lock(SyncRoot());
    ATarget* target = ExistsInCache(request);
    if (target) {
        target->IsFree(false);
    }
    return target;
}

ATarget* TargetCache::TakeNew(ATarget* created) {
    const AutoPtr<ATarget> target = created;
    if (!target || target->State() == EResourceState::Unusable) {
        return nullptr;
    }
    target->IsFree(false); // Before it enters the pool, where another thread could take it.
    return InternalAdd(target) ? created : nullptr;
}

ATarget* TargetCache::AcquireTarget2(int width, int height, EFormat format, EMultiSampleType samples,
                                     int quality, int arraySize, bool sampled, EAccessFlags access,
                                     const vec4<float>& clearColor, float clearDepth,
                                     std::uint8_t clearStencil, bool formatAsGiven, bool cube, bool paging,
                                     bool unorderedAccess) {
    if (width < 1 || height < 1) [[unlikely]] {
        // No back-end makes such a target; the host learns why it has none.
        ObjModel::Warning(L"A target must be at least 1 x 1 pixels; the size asked was",
                          KString().Add(width, L" x ", height).Text());
    }
    const bool isDepth = AFormatConvertor::IsDepthFormat(format);
    format = ChooseFormat(format, isDepth ? ERasterUsage::DepthStencil : ERasterUsage::RenderTarget,
                          formatAsGiven);

    ATarget* target = nullptr;
    if (access == EAccessFlags::None) {
        target = TakeFree({width, height, format, samples, quality, arraySize, cube});
    }
    if (!target && samples >= EMultiSampleType::SampleNone && samples <= EMultiSampleType::SixteenSamples) {
        ETargetFlags flags = cube ? ETargetFlags::Cube : ETargetFlags::Plain;
        SetBits(flags, ETargetFlags::Sampled, sampled);
        SetBits(flags, ETargetFlags::UnorderedAccess, unorderedAccess);
        AVirtualDevice& device = *VirtualDevice();
        target = TakeNew(
            isDepth ? device.CreateDepthStencilTarget(width, height, format, samples, quality, arraySize,
                                                      flags, access, paging, clearDepth, clearStencil)
                    : device.CreateRenderTarget(width, height, ETextureType::Texture2D, format, arraySize,
                                                flags, access, samples, quality, clearColor));
    }
    if (target && !isDepth) {
        const Threads::Lock lock(SyncRoot());
        target->IsPagingEnabled(paging);
    }
    return target;
}

ATarget* TargetCache::AcquireTarget(int width, int height, EFormat format, EMultiSampleType samples,
                                    int quality, int arraySize, bool sampled, EAccessFlags access,
                                    bool formatAsGiven, bool cube, bool paging, bool unorderedAccess) {
    return AcquireTarget2(width, height, format, samples, quality, arraySize, sampled, access,
                          {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0, formatAsGiven, cube, paging, unorderedAccess);
}

ASwapChain* TargetCache::AcquireSwapChain(const Request& request, ACreationParameters* parameters,
                                          bool paging, bool reusable) {
    ATarget* target = TakeFree(request);
    if (!target) {
        AVirtualDevice& device = *VirtualDevice();
        target =
            TakeNew(parameters ? device.CreateSwapChain(parameters)
                               : device.CreateSwapChain(request.window, request.width, request.height,
                                                        request.format, request.samples, request.quality));
    }
    auto* swapChain = static_cast<ASwapChain*>(target);
    if (swapChain) {
        const Threads::Lock lock(SyncRoot());
        swapChain->IsPagingEnabled(paging);
        swapChain->CanBeReused(reusable && swapChain->Reuseable());
    }
    return swapChain;
}

ASwapChain* TargetCache::AcquirePresentableTarget(void* window, int width, int height, EFormat format,
                                                  EMultiSampleType samples, int quality, bool formatAsGiven,
                                                  bool paging, bool reusable) {
    const Request request{.width = width,
                          .height = height,
                          .format = ChooseFormat(format, ERasterUsage::SwapChain, formatAsGiven),
                          .samples = samples,
                          .quality = quality,
                          .presentable = true,
                          .window = window};
    return AcquireSwapChain(request, nullptr, paging, reusable);
}

ASwapChain* TargetCache::AcquirePresentableTarget(void* window, int width, int height, EFormat format,
                                                  EMultiSampleType samples, bool formatAsGiven, bool paging,
                                                  bool reusable) {
    return AcquirePresentableTarget(window, width, height, format, samples, 0, formatAsGiven, paging,
                                    reusable);
}

ASwapChain* TargetCache::AcquirePresentableTarget(ACreationParameters* parameters, bool formatAsGiven,
                                                  bool paging, bool reusable) {
    if (!parameters) {
        return nullptr;
    }
    ACreationParameters chosen = *parameters;
    chosen.BackBufferFormat(ChooseFormat(chosen.BackBufferFormat(), ERasterUsage::SwapChain, formatAsGiven));
    const Request request{.width = chosen.Width(),
                          .height = chosen.Height(),
                          .format = chosen.BackBufferFormat(),
                          .samples = static_cast<EMultiSampleType>(chosen.MultiSampleCount()),
                          .quality = chosen.MultiSampleQuality(),
                          .presentable = true,
                          .window = chosen.Window()};
    return AcquireSwapChain(request, formatAsGiven ? parameters : &chosen, paging, reusable);
}

void TargetCache::ReleaseToCache(ATarget* target) {
    const Threads::Lock lock(SyncRoot());
    if (target) {
        target->IsFree(true);
    }
}

bool TargetCache::Holds(const ATarget* target) const {
    const void* const address = target;
    const Threads::Lock lock(SyncRoot());
    for (int i = 0; i < mResources.Count(); ++i) {
        if (static_cast<const void*>(dynamic_cast<const ATarget*>(EntryAt(i))) == address) {
            return true;
        }
    }
    return false;
}

bool TargetCache::Remove(ICacheableResource* resource) {
    DisposeIfSwapChain(resource);
    return ResourceCache::Remove(resource);
}

bool TargetCache::RemoveAt(int index) {
    const Threads::Lock lock(SyncRoot());
    DisposeIfSwapChain(EntryAt(index));
    return ResourceCache::RemoveAt(index);
}

} // namespace Vyr::Devices

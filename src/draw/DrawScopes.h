#pragma once

// What a draw borrows from its context and its device, and gives back when it ends.

#include "vyr/draw/DrawContext.h"
#include "vyr/system/VirtualDevice.h"

namespace Vyr::Devices {

/// Gives the context another world matrix; null is the identity.
class [[nodiscard]] ScopedWorldMatrix {
public:
    ScopedWorldMatrix(ADrawContext& context, SharedMatrix* world)
        : mContext(context), mSaved(context.WorldMatrix()) {
        context.WorldMatrix(world);
    }
    ScopedWorldMatrix(const ScopedWorldMatrix&) = delete;
    ScopedWorldMatrix& operator=(const ScopedWorldMatrix&) = delete;
    ~ScopedWorldMatrix() { mContext.WorldMatrix(mSaved); }

private:
    ADrawContext& mContext;
    const AutoPtr<SharedMatrix> mSaved;
};

/// Makes an instance the active one for a draw that has waited: system parameters ask the context for it,
/// and the one that is active by then is another's, or gone.
class [[nodiscard]] ScopedActiveInstance {
public:
    ScopedActiveInstance(ADrawContext& context, const EffectInstance* instance)
        : mContext(context), mSaved(context.ActiveEffectInstance()) {
        context.ActiveEffectInstance(instance);
    }
    ScopedActiveInstance(const ScopedActiveInstance&) = delete;
    ScopedActiveInstance& operator=(const ScopedActiveInstance&) = delete;
    ~ScopedActiveInstance() { mContext.ActiveEffectInstance(mSaved); }

private:
    ADrawContext& mContext;
    const EffectInstance* const mSaved;
};

/// Makes the context's world matrices lead to the world's own origin.
class [[nodiscard]] ScopedNoWorldLocale {
public:
    explicit ScopedNoWorldLocale(ADrawContext& context) : mContext(context), mSaved(context.WorldLocale()) {
        context.WorldLocale(nullptr);
    }
    ScopedNoWorldLocale(const ScopedNoWorldLocale&) = delete;
    ScopedNoWorldLocale& operator=(const ScopedNoWorldLocale&) = delete;
    ~ScopedNoWorldLocale() { mContext.WorldLocale(mSaved); }

private:
    ADrawContext& mContext;
    ALocale* const mSaved;
};

/// Binds the three render states.
class [[nodiscard]] ScopedRenderStates {
public:
    ScopedRenderStates(AVirtualDevice& device, ABlendState* blend, ADepthStencilState* depthStencil,
                       ARasterizerState* rasterizer)
        : mDevice(device) {
        device.PushBlendState();
        device.SetBlendState(blend);
        device.PushDepthStencilState();
        device.SetDepthStencilState(depthStencil);
        device.PushRasterizerState();
        device.SetRasterizerState(rasterizer);
    }
    ScopedRenderStates(const ScopedRenderStates&) = delete;
    ScopedRenderStates& operator=(const ScopedRenderStates&) = delete;
    ~ScopedRenderStates() {
        mDevice.PopBlendState();
        mDevice.PopDepthStencilState();
        mDevice.PopRasterizerState();
    }

private:
    AVirtualDevice& mDevice;
};

} // namespace Vyr::Devices

// A state binds itself to the device that a draw context draws with.

#include "system/DeviceOfContext.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/states/DeviceState.h"
#include "vyr/states/RenderState.h"
#include "vyr/system/VirtualDevice.h"

namespace Vyr::Devices {

void ARasterizerState::Activate(ADrawContext& context, bool force) {
    DeviceOf(context).SetRasterizerState(this, force);
}

void ADepthStencilState::Activate(ADrawContext& context, bool force) {
    DeviceOf(context).SetDepthStencilState(this, force);
}

void ABlendState::Activate(ADrawContext& context, bool force) {
    DeviceOf(context).SetBlendState(this, force);
}

void ASamplerState::Activate(ADrawContext& context, EShaderType stage, int unit, bool force) {
    DeviceOf(context).SetSamplerState(stage, unit, this, force);
}

// A sampler is bound to a shader stage and a unit, and this overload receives neither, so it only
// reports an error and binds nothing.
void ASamplerState::Activate(ADrawContext&, bool) {
    ObjModel::Error(L"set sampler w/o unit");
}

// Binds all three kinds of state. A component that is not set is replaced by the device's default,
// so that nothing of an earlier render state stays in effect.
void ABaseRenderState::Activate(ADrawContext& context, bool force) {
    AVirtualDevice& device = DeviceOf(context);
    // Read once into a local, so that the test and the argument see the same pointer.
    ARasterizerState* rasterizer = mRasterizer;
    device.SetRasterizerState(rasterizer ? rasterizer : device.DefaultRasterizerState(), force);
    ADepthStencilState* depthStencil = mDepthStencil;
    device.SetDepthStencilState(depthStencil ? depthStencil : device.DefaultDepthStencilState(), force);
    ABlendState* blend = mBlend;
    device.SetBlendState(blend ? blend : device.DefaultBlendState(), force);
}

} // namespace Vyr::Devices

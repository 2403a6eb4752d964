// Binds states through a draw context, which belongs to a higher area.

#include "vyr/draw/DrawContext.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/states/DeviceState.h"
#include "vyr/states/RenderState.h"
#include "vyr/system/VirtualDevice.h"

namespace Vyr::Devices {

void ARasterizerState::Activate(ADrawContext& context, bool force) {
    context.VirtualDevice().SetRasterizerState(this, force);
}

void ADepthStencilState::Activate(ADrawContext& context, bool force) {
    context.VirtualDevice().SetDepthStencilState(this, force);
}

void ABlendState::Activate(ADrawContext& context, bool force) {
    context.VirtualDevice().SetBlendState(this, force);
}

void ASamplerState::Activate(ADrawContext& context, EShaderType stage, int unit, bool force) {
    context.VirtualDevice().SetSamplerState(stage, unit, this, force);
}

void ASamplerState::Activate(ADrawContext&, bool) {
    ObjModel::Error(L"set sampler w/o unit");
}

void ABaseRenderState::Activate(ADrawContext& context, bool force) {
    AVirtualDevice& device = context.VirtualDevice();
    ARasterizerState* rasterizer = mRasterizer;
    device.SetRasterizerState(rasterizer ? rasterizer : device.DefaultRasterizerState(), force);
    ADepthStencilState* depthStencil = mDepthStencil;
    device.SetDepthStencilState(depthStencil ? depthStencil : device.DefaultDepthStencilState(), force);
    ABlendState* blend = mBlend;
    device.SetBlendState(blend ? blend : device.DefaultBlendState(), force);
}

} // namespace Vyr::Devices

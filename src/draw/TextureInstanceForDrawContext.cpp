// A texture instance made for a draw context takes its sampler from the context's device, so it is made with
// the draw.

#include "vyr/effects/EffectDrawContext.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/textures/TextureInstance.h"

namespace Vyr::Devices {

TextureInstance* TextureInstance::CreateFromRaster(ADrawContext& context, IBaseRaster* raster,
                                                   ETextureFilter filter, ETextureAddress address) {
    TextureInstance* instance = CreateFromRaster(raster);
    if (instance) {
        instance->SamplerState(AcquireSamplerState(&EffectView(context).VirtualDevice(), filter, address));
    }
    return instance;
}

} // namespace Vyr::Devices

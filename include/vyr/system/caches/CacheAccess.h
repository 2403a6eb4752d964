#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/Formats.h"
#include "vyr/system/Types.h"

#include <cstdint>

// Shortcuts from a live device to one of its caches; the caches' own operations of the same names say
// more. A resource that comes back as a plain pointer carries no reference for the caller.

namespace Vyr::Devices {

class ACreationParameters;
class AFragmentEffectInstance;
class ASamplerState;
class ASimpleTexture;
class ASwapChain;
class ATarget;
class AVertexFormat;
class AVirtualDevice;
class GraphicScheme;
class IDeviceState;
class IRenderEffect;
class MaterialInstance;
struct ShaderMacro;
enum class EResizeMethod;

VYR_DEVICES_API IDeviceState* AcquireRenderState(AVirtualDevice* device, IDeviceState* state);
VYR_DEVICES_API IDeviceState* AcquireRenderState(AVirtualDevice* device, UString* name);

VYR_DEVICES_API ASamplerState* AcquireSamplerState(AVirtualDevice* device, ASamplerState* state);
VYR_DEVICES_API ASamplerState* AcquireSamplerState(AVirtualDevice* device, UString* name);
VYR_DEVICES_API ASamplerState* AcquireSamplerState(AVirtualDevice* device, ETextureFilter filter,
                                                   ETextureAddress address);

VYR_DEVICES_API AVertexFormat* AcquireFormat(AVirtualDevice* device, UString* name);
VYR_DEVICES_API AVertexFormat* AcquireFormat(AVirtualDevice* device, EVertexFormat code);
VYR_DEVICES_API AVertexFormat* AcquireFormat(AVirtualDevice* device, AVertexFormat* format);
VYR_DEVICES_API AVertexFormat* AcquireFormat(AVirtualDevice* device, AVertexFormat* format, int stream);
VYR_DEVICES_API AVertexFormat* AcquireFormat(AVirtualDevice* device, AVertexFormat* const* formats,
                                             int count);

/// A built-in effect, an effect file, or effect source in memory; always for the root device.
VYR_DEVICES_API IRenderEffect* AcquireEffect(AVirtualDevice* device, UString* stockName);
VYR_DEVICES_API IRenderEffect* AcquireEffect(AVirtualDevice* device, UString* name, const KString& file,
                                             UString* technique = nullptr,
                                             const ShaderMacro* macros = nullptr, int macroCount = 0);
VYR_DEVICES_API IRenderEffect* AcquireEffect(AVirtualDevice* device, const void* source, int size,
                                             UString* technique = nullptr,
                                             const ShaderMacro* macros = nullptr, int macroCount = 0);
/// The effect generated from a material's fragments for the scheme, without a stage set.
VYR_DEVICES_API IRenderEffect* AcquireEffect(AVirtualDevice* device, MaterialInstance* material,
                                             const AFragmentEffectInstance& instance, GraphicScheme* scheme);

/// The effect file `name`, or its precompiled form (the name and an "o") where that exists. With a `folder`,
/// which ends in a separator, both are looked for in its subfolder for the device's class. Null when the
/// device allows no precompiled effects.
VYR_DEVICES_API IRenderEffect* AcquireEffect(AVirtualDevice* device, UString* name,
                                             const _ArrayList<ShaderMacro>& macros, UString* technique,
                                             UString* folder);

/// Loads the image file on a miss. `sizeExponent` e makes both sides 2^e; -1 keeps the image's own size.
VYR_DEVICES_API ETextureResult AcquireTexture(AutoPtr<ASimpleTexture>& texture, AVirtualDevice* device,
                                              UString* name, EResizeMethod resize = {}, int sizeExponent = -1,
                                              int imageIndex = 0, int mipLevels = 1);

/// Without `formatAsGiven` the device's closest format stands in for one that it lacks.
VYR_DEVICES_API ATarget* AcquireTarget(AVirtualDevice* device, int width, int height, EFormat format,
                                       EMultiSampleType samples = EMultiSampleType::SampleNone,
                                       int quality = 0, int arraySize = 1, bool sampled = false,
                                       EAccessFlags access = EAccessFlags::None, bool formatAsGiven = false,
                                       bool cube = false, bool paging = false);

/// As `AcquireTarget`, with the values that the target will usually be cleared to.
VYR_DEVICES_API ATarget* AcquireTarget2(AVirtualDevice* device, int width, int height, EFormat format,
                                        EMultiSampleType samples, int quality, int arraySize, bool sampled,
                                        EAccessFlags access, const vec4<float>& clearColor, float clearDepth,
                                        std::uint8_t clearStencil, bool formatAsGiven = false,
                                        bool cube = false, bool paging = false);

VYR_DEVICES_API ASwapChain* AcquirePresentableTarget(AVirtualDevice* device, ACreationParameters* parameters,
                                                     bool formatAsGiven = false, bool paging = false);
VYR_DEVICES_API ASwapChain* AcquirePresentableTarget(AVirtualDevice* device, void* window, int width,
                                                     int height, EFormat format, EMultiSampleType samples,
                                                     bool formatAsGiven = false, bool paging = false);
VYR_DEVICES_API ASwapChain* AcquirePresentableTarget(AVirtualDevice* device, void* window, int width,
                                                     int height, EFormat format, EMultiSampleType samples,
                                                     int quality, bool formatAsGiven, bool paging);

/// Makes the target free for the next matching request on its device.
VYR_DEVICES_API void ReleaseTargetToCache(ATarget* target);

} // namespace Vyr::Devices

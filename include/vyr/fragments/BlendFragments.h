#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/AutoPtr.h"
#include "vyr/objects/math/Vector.h"

namespace Vyr::Devices {
class AFragment;
class AParameterSet;
class EffectInstance;
class ParameterValues;
class TextureInstance;
class UberAdvancedMaterialEffectInstance;
} // namespace Vyr::Devices

namespace Vyr::Utilities::ShadeFragment {

/// How a material channel is combined with a texture map.
enum class BlendFunctionEnum {
    MultiplyColorWithMap = 0,
    MultiplyFloatWithMapAlpha = 1,
    LerpColorToMap = 2,
    LerpColorToMapAlpha = 3, ///< Interpolates by the map's alpha squared.
    LerpFloatToMap = 4,
    MultiplyFloat4 = 5, ///< Two colours multiplied; no map.
    MultiplyAlphaWithMapAlpha = 6,
    MixMapWithTint = 7, ///< Reached by its prototype's name only.
};

/// Where a channel's own value comes from.
enum class SourceEnum {
    Literal = 0,     ///< A parameter of the copy.
    ExtraColor = 1,  ///< The geometry's extra colour and alpha.
    VertexColor = 2, ///< The vertex colour.
};

/// Builds and registers the blend fragments unless they are registered already. Safe to call from several
/// threads; needs the fragment library built.
VYR_DEVICES_API void InitializeBlendFragments();

/// Marks every input that is not named like a default pixel-stage input not sharable, so that each copy in a
/// graph keeps its own values. The fragment must not be null.
void MarkInputsNotSharable(Devices::AFragment* fragment);

/// A new copy of the blend fragment for the function, adapted to the source, held for the caller. Null, with
/// an error reported, for a function without one; null when the factory cannot make the copy.
VYR_DEVICES_API Objects::AutoPtr<Devices::AFragment> GetBlendFragment(BlendFunctionEnum function,
                                                                      SourceEnum source);

/// The material channel that a blend applies to.
enum class BlendSourceEnum {
    Diffuse = 0,
    SpecularLevel = 1,
    TransparencyColor = 2,
    TransparencyLevel = 3,
    Output = 4,
    ReflectivityAtNormal = 5,
};

/// Sets a map's texture, sampler, transform, tint and invert switch on the parameters of those names; a
/// name that the set lacks, or a null transform, tint or invert name, is skipped. The map must not be null.
/// With a transform name the map also records, in a `ParameterDependencyInfo`, which parameter carries its
/// transform.
VYR_DEVICES_API void SetMapFragmentValues(const Devices::AParameterSet& parameters,
                                          Devices::ParameterValues& values, Devices::TextureInstance* map,
                                          Objects::UString* mapName, Objects::UString* samplerName,
                                          Objects::UString* transformName, Objects::UString* tintName,
                                          Objects::UString* invertName);

/// Two colours multiplied: sets prefix"_in0" and prefix"_in1". Always true. The instance and the prefix must
/// not be null.
VYR_DEVICES_API bool ApplyBlendFragmentValues(Devices::EffectInstance* instance, Objects::UString* prefix,
                                              const vec4<float>& in0, const vec4<float>& in1,
                                              BlendSourceEnum channel);

/// Sets the values of a blend fragment copy named by `prefix`: the channel's value, the factor where the
/// function has one, and the map's parameters. False, with nothing set, for a null instance, map or prefix;
/// a function without a fragment is reported and its value still set. The source chose the copy and plays no
/// part here.
VYR_DEVICES_API bool ApplyBlendFragmentValues(Devices::EffectInstance* instance, BlendFunctionEnum function,
                                              Objects::UString* prefix, const vec4<float>& value,
                                              Devices::TextureInstance* map, float factor, SourceEnum source,
                                              BlendSourceEnum channel);

/// The lerp graphs whose factor comes from the map, on the uber material: the two values, the blend method
/// of the channel and the lerp factor (a copy of the map, or the literal factor). False, with nothing set,
/// for a null instance or a function that does not fit the channel.
VYR_DEVICES_API bool ApplyBlendFragmentValues(Devices::UberAdvancedMaterialEffectInstance* instance,
                                              BlendFunctionEnum function, const vec4<float>& value0,
                                              const vec4<float>& value1, float factor,
                                              Devices::TextureInstance* map, SourceEnum source,
                                              BlendSourceEnum channel);

/// The product of two maps on the uber material's diffuse or transparency colour; a null map counts as
/// white. False for a null instance or any function but `MultiplyColorWithMap`.
bool ApplyMapBlendValues(Devices::UberAdvancedMaterialEffectInstance* instance, BlendFunctionEnum function,
                         Devices::TextureInstance* map1, Devices::TextureInstance* map2,
                         BlendSourceEnum channel);

/// The uber material's side of the two-colour and general overloads, which hand an instance over when it is
/// an `UberAdvancedMaterialEffectInstance`; the material effects define them.
bool ApplyUberBlendFragmentValues(Devices::UberAdvancedMaterialEffectInstance& instance,
                                  const vec4<float>& in0, const vec4<float>& in1, BlendSourceEnum channel);
bool ApplyUberBlendFragmentValues(Devices::UberAdvancedMaterialEffectInstance& instance,
                                  BlendFunctionEnum function, const vec4<float>& value,
                                  Devices::TextureInstance* map, float factor, SourceEnum source,
                                  BlendSourceEnum channel);

} // namespace Vyr::Utilities::ShadeFragment

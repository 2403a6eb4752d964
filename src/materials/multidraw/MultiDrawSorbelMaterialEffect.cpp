/*
 * Packs a batch of layered materials into one table of records, with parallel lists for the
 * textures they refer to, so that one program with a fixed key can draw them. AddSourceEffect is
 * the centre: it copies the settings, replaces mapped inputs by indexes into the collected
 * textures, then derives the option and configuration bits. CanAdd is to be asked beforehand,
 * since the colour texture array has a fixed size. Changes to the table set mTableChanged, and
 * updateMaterialBuffer copies the table to the device when the parameter is bound.
 * ComputeSpecializationKey also records which environment maps the scheme offers.
 */
#include "effects/builtin/BuiltInProgram.h"
#include "materials/FiniteValues.h"
#include "materials/basic/BasicMaterialKeyLock.h"
#include "shaders/MultiDrawSorbelMaterialTexts.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/effects/parameters/EnvironmentMaps.h"
#include "vyr/materials/BasicMaterialEffect.h"
#include "vyr/materials/MultiDrawMaterialEffects.h"
#include "vyr/materials/UberAdvancedMaterialEffect.h"
#include "vyr/states/DeviceState.h"
#include "vyr/textures/Raster.h"
#include "vyr/textures/Texture.h"

#include <algorithm>
#include <cstring>

namespace Vyr::Devices {

namespace {

constexpr int kLightsPerPass = 8;

// As for the multi-draw basic material: one text, for Direct3D 11, and a key that never changes.
const BuiltInProgram& MultiDrawSorbelProgram() {
    static const BuiltInProgram program{
        .name = "MultiDrawSorbel", .texts = kMultiDrawSorbelMaterialTexts, .macros = {"DUMMY"}};
    return program;
}

using Option = ESorbelRenderOption;
using Config = ESorbelRenderConfig;
using Instance = MultiDrawSorbelMaterialEffectInstance;

/// The program's colour texture array.
constexpr int kColorTextureLimit = MultiDrawSorbelMaterialEffect::kColorTextureCount;

/// The first collected copy that equals `texture` by value, or -1.
int IndexByValue(const std::vector<AutoPtr<TextureInstance>>& list, const TextureInstance& texture) {
    // Comparing by value lets separate instances with the same settings share one slot. New
    // entries go to the end of the lists, so an index once given out stays valid.
    const auto found = std::ranges::find_if(
        list, [&](const AutoPtr<TextureInstance>& copy) { return copy->ValueEquals(&texture); });
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

/// A cube by its environment-map type, or by its texture type when that is unknown.
bool IsCube(const TextureInstance& map) {
    const auto* texture = InterfaceCast<ASimpleTexture>(map.TheTexture());
    // Without a texture of this kind the answer is false, and SchemeIBLConfig then reports a
    // lat-long map. The texture type counts only while the map type is Unknown: a known type other
    // than Cube gives false even for a cube texture.
    return texture &&
           (texture->EnvMapType() == EEnvMapType::Cube ||
            (texture->EnvMapType() == EEnvMapType::Unknown && texture->TextureType() == ETextureType::Cube));
}

} // namespace

MultiDrawSorbelMaterialEffect::MultiDrawSorbelMaterialEffect(AVirtualDevice& device)
    : ABuiltInEffect(device, MultiDrawSorbelProgram()) {
    InitializeTextureIndexMap();
}

IRenderEffect* MultiDrawSorbelMaterialEffect::CloneEffect(AVirtualDevice& device) {
    return new MultiDrawSorbelMaterialEffect(device);
}

ABuiltInEffectInstance* MultiDrawSorbelMaterialEffect::MakeInstance(unsigned id) {
    return new MultiDrawSorbelMaterialEffectInstance(*this, id);
}

LightSetList* MultiDrawSorbelMaterialEffect::CreateLightSets(GraphicScheme* scheme) {
    // As in the basic effect, the digit in the key follows kLightsPerPass.
    static UString* const key = Intern(L"MultiDrawSorbelMaterial8");
    return CreateMaterialLightSets(scheme, kLightsPerPass, key);
}

MultiDrawSorbelMaterialEffectInstance* MultiDrawSorbelMaterialEffectInstance::Clone() const {
    return new MultiDrawSorbelMaterialEffectInstance(*this);
}

// Irradiance counts whatever the material; the specular maps too, since each record decides for itself.
std::uint32_t Instance::SchemeIBLConfig(const ADrawContext& context) const {
    GraphicScheme& scheme = context.ActiveGraphicScheme();
    std::uint32_t config = 0;
    // The bits combine: a cube irradiance map with a lat-long radiance map gives IrradianceCube |
    // RadianceLatLong. A map that is not found sets neither of its two bits.
    if (const TextureInstance* irradiance = FindIBLMap(scheme, EEnvironmentMap::Irradiance)) {
        config |= ToBits(IsCube(*irradiance) ? ESorbelIBL::IrradianceCube : ESorbelIBL::IrradianceLatLong);
    }
    if (const TextureInstance* radiance = FindIBLMap(scheme, EEnvironmentMap::Radiance)) {
        config |= ToBits(IsCube(*radiance) ? ESorbelIBL::RadianceCube : ESorbelIBL::RadianceLatLong);
    }
    // Presence is enough here; the shape of the gloss map is not asked.
    if (FindIBLMap(scheme, EEnvironmentMap::Glossy)) {
        config |= ToBits(ESorbelIBL::Gloss);
    }
    return config;
}

SpecializationKey Instance::ComputeSpecializationKey(const ADrawContext* context) const {
    // The lock covers the write to mIBLConfig as well as the copy of the key, since this const
    // method changes the instance.
    const Threads::Lock lock(KeyMutexOf(*this));
    // The lighting bits stay out of the key and are sent as a parameter, so a change of
    // environment map does not call for another program variant. Without a context the bits of the
    // last call remain.
    if (context) {
        mIBLConfig = SchemeIBLConfig(*context);
    }
    return mStoredKey;
}

// Copies the table to the device's buffer if it has changed since the last copy. When the buffer
// is absent, too small or cannot be mapped, mTableChanged stays set and the next binding tries
// again.
void Instance::updateMaterialBuffer() const {
    auto* buffer = InterfaceCast<AVertexBuffer>(mMaterialBuffer.Get());
    if (!mTableChanged || !buffer) {
        return;
    }
    const auto bytes = static_cast<std::size_t>(MaterialSize());
    // The host sizes the buffer; one too small is left alone rather than written past its end.
    if (static_cast<std::size_t>(std::max(buffer->CapacityInFloats(0), 0)) * sizeof(float) < bytes) {
        return;
    }
    // Discarding gives up the old contents, so the whole table is written and not just the new
    // records.
    const MappedStream stream(buffer, 0, EAccessFlags::WriteDiscard, 0, 0, EBufferState::Transient);
    if (!stream) {
        return;
    }
    // For an empty table data() may be null, which memcpy must not be given even for zero bytes.
    if (bytes > 0) {
        std::memcpy(stream.Data(), mMaterials.data(), bytes);
    }
    // Cleared last, so that an attempt that ended early does not count as done.
    mTableChanged = false;
}

// Counts the inputs that may claim a slot among the colour textures. The two lists must name the
// same inputs that AddSourceEffect passes to SetColor and SetFloat; one left out here would let
// CanAdd accept a material that overfills the array. Bump maps go into a list of their own and are
// not counted, while maps for the bump amounts are.
int MultiDrawSorbelMaterialEffectInstance::ColorMapCount(const UberAdvancedMaterialEffectInstance& m) {
    const ColorSource colors[] = {m.DiffuseColor(), m.DiffuseColor2(), m.SpecularColor(),
                                  m.TransparencyColor(), m.TransparencyColor2()};
    const FloatSource floats[] = {m.LerpFactor(),
                                  m.DiffuseLevel(),
                                  m.SpecularGlossiness(),
                                  m.SpecularLevel(),
                                  m.SpecularLevel2(),
                                  m.CustomReflectivityAtNormalAngle(),
                                  m.CustomReflectivityAtNormalAngle2(),
                                  m.CustomReflectivityAtGrazingAngle(),
                                  m.TransparencyLevel(),
                                  m.TransparencyLevel2(),
                                  m.BumpAmount(),
                                  m.BumpAmount2(),
                                  m.CutoutOpacity()};
    return static_cast<int>(std::ranges::count_if(colors, IsColorMap) +
                            std::ranges::count_if(floats, IsFloatMap));
}

// AddSourceEffect does not test the limit itself, so callers have to ask here first.
bool MultiDrawSorbelMaterialEffectInstance::CanAdd(UberAdvancedMaterialEffectInstance* material) const {
    if (!material) {
        return false;
    }
    // The count is an upper bound, because equal maps share a slot: three inputs that use one new
    // map count as 3 but take 1. A material already listed adds nothing and is accepted even when
    // the array is full.
    return std::ranges::find(mSourceEffects, material) != mSourceEffects.end() ||
           ColorMapCount(*material) + static_cast<int>(mColorTextures.size()) <= kColorTextureLimit;
}

int MultiDrawSorbelMaterialEffectInstance::AddSourceColorTexture(TextureInstance* texture) {
    if (!texture) {
        return -1;
    }
    if (const int found = IndexByValue(mColorTextures, *texture); found >= 0) {
        return found;
    }
    // The list keeps a clone, so the entry is separate from the caller's instance. Every list
    // below gets one entry per texture; leaving one out would shift the index of each later
    // texture in that list.
    const AutoPtr<TextureInstance> copy = texture->Clone();
    const ASamplerState* sampler = copy->SamplerState();
    mColorTextures.push_back(copy);
    mColorRasters.push_back(copy->TheTexture());
    mColorTransforms.push_back(copy->Transform());
    mColorBrightness.push_back(copy->Brightness());
    // Kept as an integer because the list is sent through ActivateIntArray.
    mColorInvert.push_back(copy->Invert() ? 1 : 0);
    // Without a sampler state the program samples as with the device's default.
    mColorLinearizeSRGB.push_back(sampler && sampler->LinearizeSRGB());
    mColorMultiSampled.push_back(sampler && sampler->MultiSampled());
    return static_cast<int>(mColorTextures.size()) - 1;
}

// Works like AddSourceColorTexture but numbers its entries separately: bump index 0 and colour
// index 0 are different textures.
int MultiDrawSorbelMaterialEffectInstance::AddSourceBumpTexture(TextureInstance* texture) {
    if (!texture) {
        return -1;
    }
    if (const int found = IndexByValue(mBumpTextures, *texture); found >= 0) {
        return found;
    }
    const AutoPtr<TextureInstance> copy = texture->Clone();
    const IBaseRaster* raster = copy->TheTexture();
    // These sizes give the offset of one texel in texture coordinates: 512 by 256 yields about
    // (0.00195, 0.0039). A null raster counts as 0 by 0, which leads to the fallback below and
    // avoids dividing by zero.
    const int width = raster ? raster->Width() : 0, height = raster ? raster->Height() : 0;
    mBumpTextures.push_back(copy);
    mBumpRasters.push_back(copy->TheTexture());
    mBumpTransforms.push_back(copy->Transform());
    // A map without a raster, or with an empty one, differences over the whole map.
    mBumpOffsets.push_back(width > 0 && height > 0 ? vec2<float>(1.0f / width, 1.0f / height)
                                                   : vec2<float>(1, 1));
    mBumpInvert.push_back(copy->Invert() ? 1 : 0);
    return static_cast<int>(mBumpTextures.size()) - 1;
}

int MultiDrawSorbelMaterialEffectInstance::AddSourceEffect(UberAdvancedMaterialEffectInstance* material) {
    if (!material) {
        return -1;
    }
    // A known material keeps its record as it was first read; later changes to its settings are
    // not picked up here.
    if (const auto found = std::ranges::find(mSourceEffects, material); found != mSourceEffects.end()) {
        return static_cast<int>(found - mSourceEffects.begin());
    }
    mSourceEffects.push_back(material);
    MultiDrawSorbelMaterial r;
    const auto color = [this](const ColorSource& source, vec3<float>& value, std::int32_t& index) {
        SetColor(source, value, index);
    };
    const auto scalar = [this](const FloatSource& source, float& value, std::int32_t& index) {
        SetFloat(source, value, index);
    };
    // This order fixes the order of the collected maps.
    color(material->DiffuseColor(), r.DiffuseColor, r.DiffuseColorMapIndex);
    color(material->DiffuseColor2(), r.DiffuseColor2, r.DiffuseColor2MapIndex);
    color(material->SpecularColor(), r.SpecularColor, r.SpecularColorMapIndex);
    r.EmissiveColor = material->EmissiveColor();
    r.AmbientLevel = material->AmbientLevel();
    r.IndexOfRefraction = material->IndexOfRefraction();
    // The index is -1 when the material has no bump map, and ComputeFlags reads that as no bump.
    r.BumpMapIndex = AddSourceBumpTexture(material->BumpMap());
    r.BumpMap2Index = AddSourceBumpTexture(material->BumpMap2());
    scalar(material->LerpFactor(), r.LerpFactor, r.LerpFactorIndex);
    scalar(material->DiffuseLevel(), r.DiffuseLevel, r.DiffuseLevelMapIndex);
    r.DiffuseRoughness = material->DiffuseRoughness();
    scalar(material->SpecularGlossiness(), r.SpecularGlossiness, r.SpecularGlossinessMapIndex);
    r.HighLightType = material->HighlightType();
    scalar(material->SpecularLevel(), r.SpecularLevel, r.SpecularLevelMapIndex);
    scalar(material->SpecularLevel2(), r.SpecularLevel2, r.SpecularLevel2MapIndex);
    scalar(material->CustomReflectivityAtNormalAngle(), r.f0, r.f0MapIndex);
    scalar(material->CustomReflectivityAtNormalAngle2(), r.f02, r.f02MapIndex);
    scalar(material->CustomReflectivityAtGrazingAngle(), r.f1, r.f1MapIndex);
    r.Anisotropy = material->Anisotropy();
    r.TransparencyLevelFade = material->TransparencyLevelFade();
    color(material->TransparencyColor(), r.TransparencyColor, r.TransparencyColorMapIndex);
    color(material->TransparencyColor2(), r.TransparencyColor2, r.TransparencyColor2MapIndex);
    scalar(material->TransparencyLevel(), r.TransparencyLevel, r.TransparencyLevelMapIndex);
    scalar(material->TransparencyLevel2(), r.TransparencyLevel2, r.TransparencyLevel2MapIndex);
    scalar(material->BumpAmount(), r.BumpAmount, r.BumpAmountMapIndex);
    scalar(material->BumpAmount2(), r.BumpAmount2, r.BumpAmount2MapIndex);
    scalar(material->CutoutOpacity(), r.CutoutOpacity, r.CutoutOpacityMapIndex);
    r.UVClipTransform = material->UVClipTransform();
    r.TintColor = material->TintColor();
    r.DiffuseBlendMethod = material->DiffuseBlendMethod();
    r.BlendMethod = {material->SpecularLevelBlendMethod(), material->ReflectivityAtNormalAngleBlendMethod(),
                     material->TransparencyColorBlendMethod(), material->TransparencyLevelBlendMethod()};
    // These three calls depend on their order: ComputeFlags reads the option bits and the map
    // indexes set above, and ComputeRenderConfig reads the flags just computed.
    SetRenderOption(r, *material);
    ComputeFlags(r);
    ComputeRenderConfig(r, material->CustomReflectivity());
    mMaterials.push_back(r);
    mTableChanged = true;
    return static_cast<int>(mSourceEffects.size()) - 1;
}

bool Instance::IsColorMap(const ColorSource& source) {
    return source.Source() == ColorSource::SourceMap;
}

bool Instance::IsFloatMap(const FloatSource& source) {
    return source.Source() == FloatSource::SourceMap;
}

// Writes either the value or the index and leaves the other at the record's default. A source that
// is neither a literal nor a map changes nothing, and a map source with a null map stores -1.
void Instance::SetColor(const ColorSource& source, vec3<float>& value, std::int32_t& index) {
    if (source.Source() == ColorSource::SourceLiteral) {
        value = source.Literal();
    } else if (IsColorMap(source)) {
        index = AddSourceColorTexture(source.Map());
    }
}

// Float maps share the colour textures.
void Instance::SetFloat(const FloatSource& source, float& value, std::int32_t& index) {
    if (source.Source() == FloatSource::SourceLiteral) {
        value = source.Literal();
    } else if (IsFloatMap(source)) {
        index = AddSourceColorTexture(source.Map());
    }
}

void Instance::SetRenderOption(MultiDrawSorbelMaterial& record, const UberAdvancedMaterialEffectInstance& m) {
    // Pairs each switch of the material with its bit. Some names differ between the two sides,
    // such as BumpMapIsNormal2 and BumpMap2IsNormal.
    const std::pair<bool, Option> options[] = {
        {m.SpecularIsMetal(), Option::SpecularIsMetal},
        {m.ReflectEnvironment(), Option::ReflectEnvironment},
        {m.IsDecalAppearance(), Option::IsDecalAppearance},
        {m.BumpMapIsNormal(), Option::BumpMapIsNormal},
        {m.BumpMapIsNormal2(), Option::BumpMap2IsNormal},
        {m.BumpExcludesDiffuse(), Option::BumpExcludesDiffuse},
        {m.IgnoreNormals(), Option::IgnoreNormals},
        {m.EnergyConservation(), Option::EnergyConservation},
        {m.UVClipFlag(), Option::UVClipFlag},
        {m.AlphaTestEnabled(), Option::AlphaTestEnabled},
        {m.UsePhysicallyBasedDiffuse(), Option::UsePhysicallyBasedDiffuse},
        {m.UseDiffuseAsTransparent(), Option::DiffuseAsTransparent},
    };
    // Cleared first because the loop sets bits and does not remove any.
    record.RenderOption = 0;
    for (const auto& [on, bit] : options) {
        if (on) {
            SetRenderOptionFlag(record.RenderOption, bit);
        }
    }
}

// mFlags holds the result for one record at a time: the next material overwrites it.
void Instance::ComputeFlags(const MultiDrawSorbelMaterial& r) {
    const bool ignoreNormals = TestRenderOptionFlag(r.RenderOption, Option::IgnoreNormals) != 0;
    ComputedFlags& f = mFlags;
    f.valid = true;
    f.computeRoughness = r.DiffuseRoughness > 0;
    f.computeSpecular = r.SpecularLevel != 0;
    // With specular level 0.5, anisotropy 0.3 and highlight type 0 this is on. Type 1 turns it
    // off, and ComputeRenderConfig sets PhongSpecular instead.
    f.computeAnisotropy = f.computeSpecular && r.Anisotropy != 1.0f && r.HighLightType == 0;
    // A bump map counts when its strength can differ from zero: amount 0 without an amount map
    // switches it off, while amount 0 with an amount map keeps it on.
    f.bumpMap = r.BumpMapIndex != -1 && (r.BumpAmount != 0 || r.BumpAmountMapIndex != -1) && !ignoreNormals;
    // With BumpExcludesDiffuse set, the second bump map also needs specular to be computed; the
    // first has no such condition.
    f.bumpMap2 =
        (TestRenderOptionFlag(r.RenderOption, Option::BumpExcludesDiffuse) == 0 || f.computeSpecular) &&
        r.BumpMap2Index != -1 && (r.BumpAmount2 != 0 || r.BumpAmount2MapIndex != -1) && !ignoreNormals;
    // A literal of 1 without a map needs no cutout; a literal of 0.99, or a map, does.
    f.computeCutout = r.CutoutOpacity < 1.0f || r.CutoutOpacityMapIndex != -1;
}

// Has to follow ComputeFlags for the same record, since mFlags belongs to the instance and not to
// the record. customReflectivity comes straight from the material and counts only together with
// specular.
void Instance::ComputeRenderConfig(MultiDrawSorbelMaterial& r, bool customReflectivity) const {
    const ComputedFlags& f = mFlags;
    const std::pair<bool, Config> configs[] = {
        {f.computeRoughness, Config::ComputeRoughness},
        {f.computeSpecular, Config::ComputeSpecular},
        {r.HighLightType == 1, Config::PhongSpecular},
        {f.computeAnisotropy, Config::ComputeAnisotropy},
        {f.computeSpecular && customReflectivity, Config::CustomReflectivity},
        {f.computeCutout, Config::ComputeCutout},
        {f.bumpMap, Config::BumpMap},
        {f.bumpMap2, Config::BumpMap2},
    };
    r.RenderConfig = 0;
    for (const auto& [on, bit] : configs) {
        if (on) {
            SetRenderConfigFlag(r.RenderConfig, bit);
        }
    }
}

// The new record reaches the device's buffer by itself: the table is marked changed.
void MultiDrawSorbelMaterialEffectInstance::AddDefaultEffect() {
    // Nothing is searched for, so every call adds a further record. Apart from the red diffuse
    // colour it keeps the record's defaults.
    MultiDrawSorbelMaterial record;
    record.DiffuseColor = {1, 0, 0};
    mMaterials.push_back(record);
    // The null entry makes both lists grow by one. AddSourceEffect turns null away before its
    // search, so this entry is never found for a material.
    mSourceEffects.push_back(nullptr);
    mTableChanged = true;
}

void MultiDrawSorbelMaterialEffectInstance::Materials(const std::vector<MultiDrawSorbelMaterial>& materials) {
    // A float field added to the record has to be added here too, or a NaN in it would get into
    // the table. The map indexes are not tested.
    const auto isFinite = [](const MultiDrawSorbelMaterial& r) {
        return AreAllFinite(r.EmissiveColor, r.AmbientLevel, r.IndexOfRefraction, r.DiffuseColor,
                            r.DiffuseColor2, r.LerpFactor, r.DiffuseLevel, r.DiffuseRoughness,
                            r.SpecularGlossiness, r.SpecularColor, r.SpecularLevel, r.SpecularLevel2, r.f0,
                            r.f02, r.f1, r.Anisotropy, r.TransparencyLevelFade, r.TransparencyColor,
                            r.TransparencyColor2, r.TransparencyLevel, r.TransparencyLevel2, r.BumpAmount,
                            r.BumpAmount2, r.UVClipTransform, r.TintColor, r.CutoutOpacity);
    };
    if (!std::all_of(materials.begin(), materials.end(), isFinite)) {
        RefuseNotFinite(L"Materials");
        return;
    }
    // The source materials and the collected textures stay as they are, so the map indexes in the
    // new records must refer to the existing texture lists.
    mMaterials = materials;
    mTableChanged = true;
}

} // namespace Vyr::Devices

#include "effects/builtin/BuiltInProgram.h"
#include "materials/basic/BasicMaterialKeyLock.h"
#include "shaders/MultiDrawSorbelMaterialTexts.h"
#include "vyr/materials/BasicMaterialEffect.h"
#include "vyr/materials/MultiDrawMaterialEffects.h"
#include "vyr/materials/UberAdvancedMaterialEffect.h"
#include "vyr/states/DeviceState.h"
#include "vyr/textures/Raster.h"

#include <algorithm>

namespace Vyr::Devices {

namespace {

constexpr int kLightsPerPass = 8;

// As for the multi-draw basic material: one text, for Direct3D 11, and a key that never changes.
const BuiltInProgram& MultiDrawSorbelProgram() {
    static const BuiltInProgram program{
        .name = "MultiDrawSorbel", .texts = kMultiDrawSorbelMaterialTexts, .macros = {"DUMMY"}};
    return program;
}

namespace Bits {
constexpr std::uint32_t SpecularIsMetal = 1u << 0;
constexpr std::uint32_t ReflectEnvironment = 1u << 1;
constexpr std::uint32_t IsDecalAppearance = 1u << 2;
constexpr std::uint32_t BumpMapIsNormal = 1u << 3;
constexpr std::uint32_t BumpMap2IsNormal = 1u << 4;
constexpr std::uint32_t BumpExcludesDiffuse = 1u << 5;
constexpr std::uint32_t IgnoreNormals = 1u << 7;
constexpr std::uint32_t EnergyConservation = 1u << 8;
constexpr std::uint32_t UVClip = 1u << 9;
constexpr std::uint32_t AlphaTestEnabled = 1u << 10;
constexpr std::uint32_t PhysicallyBasedDiffuse = 1u << 11;
constexpr std::uint32_t DiffuseAsTransparent = 1u << 12;
constexpr std::uint32_t BumpMap = 1u << 0;
constexpr std::uint32_t BumpMap2 = 1u << 1;
constexpr std::uint32_t ComputeRoughness = 1u << 2;
constexpr std::uint32_t ComputeSpecular = 1u << 3;
constexpr std::uint32_t ComputeAnisotropy = 1u << 4;
constexpr std::uint32_t ComputeCutout = 1u << 5;
constexpr std::uint32_t CustomReflectivity = 1u << 6;
constexpr std::uint32_t PhongSpecular = 1u << 8;
} // namespace Bits

/// The program's colour texture array.
constexpr int kColorTextureLimit = MultiDrawSorbelMaterialEffect::kColorTextureCount;

/// The first collected copy that equals `texture` by value, or -1.
int IndexByValue(const std::vector<AutoPtr<TextureInstance>>& list, const TextureInstance& texture) {
    const auto found = std::ranges::find_if(
        list, [&](const AutoPtr<TextureInstance>& copy) { return copy->ValueEquals(&texture); });
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

std::uint32_t RenderOptionOf(const UberAdvancedMaterialEffectInstance& material) {
    const std::pair<bool, std::uint32_t> options[] = {
        {material.SpecularIsMetal(), Bits::SpecularIsMetal},
        {material.ReflectEnvironment(), Bits::ReflectEnvironment},
        {material.IsDecalAppearance(), Bits::IsDecalAppearance},
        {material.BumpMapIsNormal(), Bits::BumpMapIsNormal},
        {material.BumpMapIsNormal2(), Bits::BumpMap2IsNormal},
        {material.BumpExcludesDiffuse(), Bits::BumpExcludesDiffuse},
        {material.IgnoreNormals(), Bits::IgnoreNormals},
        {material.EnergyConservation(), Bits::EnergyConservation},
        {material.UVClipFlag(), Bits::UVClip},
        {material.AlphaTestEnabled(), Bits::AlphaTestEnabled},
        {material.UsePhysicallyBasedDiffuse(), Bits::PhysicallyBasedDiffuse},
        {material.UseDiffuseAsTransparent(), Bits::DiffuseAsTransparent},
    };
    std::uint32_t bits = 0;
    for (const auto& [on, bit] : options) {
        bits |= on ? bit : 0;
    }
    return bits;
}

std::uint32_t RenderConfigOf(const MultiDrawSorbelMaterial& r, bool customReflectivity) {
    const bool ignoreNormals = (r.RenderOption & Bits::IgnoreNormals) != 0;
    const bool roughness = r.DiffuseRoughness > 0;
    const bool specular = r.SpecularLevel != 0;
    const bool anisotropy = specular && r.Anisotropy != 1.0f && r.HighLightType == 0;
    const bool bump =
        r.BumpMapIndex != -1 && (r.BumpAmount != 0 || r.BumpAmountMapIndex != -1) && !ignoreNormals;
    const bool bump2 = ((r.RenderOption & Bits::BumpExcludesDiffuse) == 0 || specular) &&
                       r.BumpMap2Index != -1 && (r.BumpAmount2 != 0 || r.BumpAmount2MapIndex != -1) &&
                       !ignoreNormals;
    const bool cutout = r.CutoutOpacity < 1.0f || r.CutoutOpacityMapIndex != -1;
    return (roughness ? Bits::ComputeRoughness : 0) | (specular ? Bits::ComputeSpecular : 0) |
           (r.HighLightType == 1 ? Bits::PhongSpecular : 0) | (anisotropy ? Bits::ComputeAnisotropy : 0) |
           (specular && customReflectivity ? Bits::CustomReflectivity : 0) |
           (cutout ? Bits::ComputeCutout : 0) | (bump ? Bits::BumpMap : 0) | (bump2 ? Bits::BumpMap2 : 0);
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
    static UString* const key = Intern(L"MultiDrawSorbelMaterial8");
    return CreateMaterialLightSets(scheme, kLightsPerPass, key);
}

MultiDrawSorbelMaterialEffectInstance* MultiDrawSorbelMaterialEffectInstance::Clone() const {
    return new MultiDrawSorbelMaterialEffectInstance(*this);
}

SpecializationKey MultiDrawSorbelMaterialEffectInstance::ComputeSpecializationKey(const ADrawContext*) const {
    const Threads::Lock lock(KeyMutexOf(*this));
    return mStoredKey;
}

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
    return static_cast<int>(
        std::ranges::count_if(colors,
                              [](const ColorSource& c) { return c.Source() == ColorSource::SourceMap; }) +
        std::ranges::count_if(floats,
                              [](const FloatSource& f) { return f.Source() == FloatSource::SourceMap; }));
}

bool MultiDrawSorbelMaterialEffectInstance::CanAdd(UberAdvancedMaterialEffectInstance* material) const {
    if (!material) {
        return false;
    }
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
    const AutoPtr<TextureInstance> copy = texture->Clone();
    const ASamplerState* sampler = copy->SamplerState();
    mColorTextures.push_back(copy);
    mColorRasters.push_back(copy->TheTexture());
    mColorTransforms.push_back(copy->Transform());
    mColorBrightness.push_back(copy->Brightness());
    mColorInvert.push_back(copy->Invert() ? 1 : 0);
    // Without a sampler state the program samples as with the device's default.
    mColorLinearizeSRGB.push_back(sampler && sampler->LinearizeSRGB());
    mColorMultiSampled.push_back(sampler && sampler->MultiSampled());
    return static_cast<int>(mColorTextures.size()) - 1;
}

int MultiDrawSorbelMaterialEffectInstance::AddSourceBumpTexture(TextureInstance* texture) {
    if (!texture) {
        return -1;
    }
    if (const int found = IndexByValue(mBumpTextures, *texture); found >= 0) {
        return found;
    }
    const AutoPtr<TextureInstance> copy = texture->Clone();
    const IBaseRaster* raster = copy->TheTexture();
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
    if (const auto found = std::ranges::find(mSourceEffects, material); found != mSourceEffects.end()) {
        return static_cast<int>(found - mSourceEffects.begin());
    }
    mSourceEffects.push_back(material);
    MultiDrawSorbelMaterial r;
    const auto color = [&](const ColorSource& source, vec3<float>& value, std::int32_t& index) {
        if (source.Source() == ColorSource::SourceLiteral) {
            value = source.Literal();
        } else if (source.Source() == ColorSource::SourceMap) {
            index = AddSourceColorTexture(source.Map());
        }
    };
    const auto scalar = [&](const FloatSource& source, float& value, std::int32_t& index) {
        if (source.Source() == FloatSource::SourceLiteral) {
            value = source.Literal();
        } else if (source.Source() == FloatSource::SourceMap) {
            index = AddSourceColorTexture(source.Map());
        }
    };
    // This order fixes the order of the collected maps.
    color(material->DiffuseColor(), r.DiffuseColor, r.DiffuseColorMapIndex);
    color(material->DiffuseColor2(), r.DiffuseColor2, r.DiffuseColor2MapIndex);
    color(material->SpecularColor(), r.SpecularColor, r.SpecularColorMapIndex);
    r.EmissiveColor = material->EmissiveColor();
    r.AmbientLevel = material->AmbientLevel();
    r.IndexOfRefraction = material->IndexOfRefraction();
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
    r.RenderOption = RenderOptionOf(*material);
    r.RenderConfig = RenderConfigOf(r, material->CustomReflectivity());
    mMaterials.push_back(r);
    mTableChanged = true;
    return static_cast<int>(mSourceEffects.size()) - 1;
}

// The new record reaches the device's buffer by itself: the table is marked changed.
void MultiDrawSorbelMaterialEffectInstance::AddDefaultEffect() {
    MultiDrawSorbelMaterial record;
    record.DiffuseColor = {1, 0, 0};
    mMaterials.push_back(record);
    mSourceEffects.push_back(nullptr);
    mTableChanged = true;
}

void MultiDrawSorbelMaterialEffectInstance::Materials(const std::vector<MultiDrawSorbelMaterial>& materials) {
    mMaterials = materials;
    mTableChanged = true;
}

} // namespace Vyr::Devices

// The uber advanced material effect: its tables, its program's texts, and the copying of an instance's
// values into the variant that draws it.

#include "vyr/materials/UberAdvancedMaterialEffect.h"

#include "materials/advanced/UberParameterRows.h"
#include "shaders/SorbelTexts.h"
#include "vyr/effects/EffectData.h"
#include "vyr/materials/ChannelWriters.h"
#include "vyr/system/CreationParameters.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/textures/TextureInstance.h"

#include <vector>

namespace Vyr::Devices {

namespace {

using Instance = UberAdvancedMaterialEffectInstance;

using UberParameterRows::Id;

// A name's position here is its bit number in the specialization key, so the order is fixed:
// DIFFUSE_COLOR_VERTEX is entry 1 and DiffuseVertexBit is 1, and CUTOUT_OPACITY_VERTEX_ALPHA is
// entry 59, as is CutoutVertexAlphaBit. Inserting a name in the middle moves the bits after it,
// and the KeyBit values must move with them.
constexpr const char* kMacroNames[] = {
    "DIFFUSE_COLOR_MAP",
    "DIFFUSE_COLOR_VERTEX",
    "DIFFUSE_COLOR_EXTRA",
    "BUMPMAP",
    "BUMP_IS_NORMAL",
    "BUMP_AMOUNT_MAP",
    "BUMPMAP2",
    "BUMP2_IS_NORMAL",
    "BUMP_AMOUNT2_MAP",
    "FACE_FORWARD",
    "BUMP_EXCLUDE_DIFFUSE",
    "COMPUTE_ROUGHNESS",
    "COMPUTE_SPECULAR",
    "PHONG_SPECULAR",
    "COMPUTE_ANISO",
    "DIFFUSE_LEVEL_MAP",
    "CUSTOM_REFLECTIVITY",
    "F0_MAP",
    "F1_MAP",
    "TRANSPARENCY_COLOR_MAP",
    "TRANSPARENCY_LEVEL_MAP",
    "TRANSPARENCY_COLOR2_MAP",
    "TRANSPARENCY_LEVEL2_MAP",
    "TRANSPARENCY_COLOR_VERTEX",
    "TRANSPARENCY_COLOR_EXTRA",
    "UBER_SHADOW",
    "CUTOUT_OPACITY_MAP",
    "TINT_COLOR",
    "ALPHA_TEST",
    "UVCLIP",
    "IBL_IRRADIANCE_LATLONG",
    "IBL_IRRADIANCE_CUBE",
    "IBL_GLOSS",
    "IBL_RADIANCE_LATLONG",
    "IBL_RADIANCE_CUBE",
    "SPECULAR_COLOR_MAP",
    "SPECULAR_LEVEL_MAP",
    "SPECULAR_GLOSSINESS_MAP",
    "DISCRETE_LIGHT",
    "MULTIPLE_LIGHT",
    "DIFFUSE_COLOR2_MAP",
    "DIFFUSE_AS_TRANSPARENT",
    "LERP_FACTOR_MAP",
    "SPECULAR_LEVEL2_MAP",
    "F02_MAP",
    "INSTANCED",
    "CLIPPING",
    "CUTOUT_OPACITY",
    "WEIGHTED_AVERAGE",
    "WEIGHTED_PRODUCT",
    "TARGET_16BIT",
    "VCT_VOXELIZATION",
    "VCT_CONETRACING",
    "EARLY_DEPTH_TEST",
    "MANY_LIGHT",
    "SHARP_SHADOW",
    "CASCADED_SHADOW",
    "EXPONENTIAL_VARIANCE_SHADOW",
    "VCT_CONETRACING_G_PASS",
    "CUTOUT_OPACITY_VERTEX_ALPHA",
};
// Catches a name added or dropped without changing kMacroCount, which the constructor passes along
// with the table. It can't catch two names that were swapped.
static_assert(std::size(kMacroNames) == UberAdvancedMaterialEffect::kMacroCount);

/// What a row of the semantic table stands for: a plain value, a mapped channel's six, a bump map's four.
enum class ERowKind { Plain, Mapped, Bump };

// One row grows into one, six or four neighbouring semantics, depending on its kind.
// BuildSemantics does the growing, and the Slot values count the grown entries, not the rows.
struct SemanticRow {
    const wchar_t* name;
    ERowKind kind;
};

// The order of the rows and their kinds set the number of each semantic, and the Slot values below
// are written out by hand to match. A row added, moved or given another kind shifts all the slots
// after it. With 42 rows the table grows to 138 entries.
constexpr SemanticRow kSemanticRows[] = {
    {L"EmissiveColor", ERowKind::Plain},
    {L"DiffuseColor", ERowKind::Mapped},
    {L"DiffuseColor2", ERowKind::Mapped},
    {L"LerpFactor", ERowKind::Mapped},
    {L"DiffuseLevel", ERowKind::Mapped},
    {L"DiffuseRoughness", ERowKind::Plain},
    {L"SpecularColor", ERowKind::Mapped},
    {L"SpecularLevel", ERowKind::Mapped},
    {L"SpecularLevel2", ERowKind::Mapped},
    {L"SpecularGlossiness", ERowKind::Mapped},
    {L"F0", ERowKind::Mapped},
    {L"F02", ERowKind::Mapped},
    {L"F1", ERowKind::Mapped},
    {L"AmbientLevel", ERowKind::Plain},
    {L"Anisotropy", ERowKind::Plain},
    {L"TransparencyColor", ERowKind::Mapped},
    {L"TransparencyColor2", ERowKind::Mapped},
    {L"TransparencyLevel", ERowKind::Mapped},
    {L"TransparencyLevel2", ERowKind::Mapped},
    {L"TransparencyLevelFade", ERowKind::Plain},
    {L"IsDecalAppearance", ERowKind::Plain},
    {L"IndexOfRefraction", ERowKind::Plain},
    {L"BumpMap", ERowKind::Bump},
    {L"BumpMap2", ERowKind::Bump},
    {L"BumpAmount", ERowKind::Mapped},
    {L"BumpAmountMapAdjust", ERowKind::Plain},
    {L"BumpAmount2", ERowKind::Mapped},
    {L"BumpAmount2MapAdjust", ERowKind::Plain},
    {L"CutoutOpacity", ERowKind::Mapped},
    {L"TintColor", ERowKind::Plain},
    {L"UsePhysicallyBasedDiffuse", ERowKind::Plain},
    {L"EnergyConservation", ERowKind::Plain},
    {L"SpecularIsMetal", ERowKind::Plain},
    {L"UVClipTransform", ERowKind::Plain},
    {L"DiffuseBlendMethod", ERowKind::Plain},
    {L"SpecularLevelBlendMethod", ERowKind::Plain},
    {L"F0BlendMethod", ERowKind::Plain},
    {L"TransparencyColorBlendMethod", ERowKind::Plain},
    {L"TransparencyLevelBlendMethod", ERowKind::Plain},
    {L"LightInfoArray", ERowKind::Plain},
    {L"IESArray", ERowKind::Plain},
    {L"IESSampler", ERowKind::Plain},
};

// Flattens the rows into one list. A Mapped row gives its own name first and then the name with
// each map suffix, so DiffuseColor fills entries 1 to 6 and DiffuseColor2 starts at 7. A Bump row
// gives four: BumpMap fills 97 to 100 and BumpMap2 starts at 101.
std::vector<UString*> BuildSemantics() {
    static constexpr const wchar_t* kMapSuffixes[] = {L"Map", L"MapSampler", L"MapTransform", L"MapTint",
                                                      L"MapInvert"};
    static constexpr const wchar_t* kBumpSuffixes[] = {L"Sampler", L"Transform", L"Offset"};
    std::vector<UString*> semantics;
    for (const SemanticRow& row : kSemanticRows) {
        semantics.push_back(Intern(row.name));
        if (row.kind == ERowKind::Mapped) {
            for (const wchar_t* suffix : kMapSuffixes) {
                // The joined name lives in a temporary NameBuilder that lasts until the end of
                // this statement, so it is interned here and the buffer is not kept.
                semantics.push_back(Intern(NameBuilder(row.name, suffix).Buffer()));
            }
        } else if (row.kind == ERowKind::Bump) {
            for (const wchar_t* suffix : kBumpSuffixes) {
                semantics.push_back(Intern(NameBuilder(row.name, suffix).Buffer()));
            }
        }
    }
    return semantics;
}

/// The first entries of the channels in the semantic table.
enum Slot : int {
    // Each value is the previous slot plus the size of the previous row: 1 for Plain, 6 for
    // Mapped, 4 for Bump. DiffuseLevel is Mapped at 19, so DiffuseRoughness, the next row, is at
    // 19 + 6 = 25.
    EmissiveSlot = 0,
    DiffuseColorSlot = 1,
    DiffuseColor2Slot = 7,
    LerpFactorSlot = 13,
    DiffuseLevelSlot = 19,
    DiffuseRoughnessSlot = 25,
    SpecularColorSlot = 26,
    SpecularLevelSlot = 32,
    SpecularLevel2Slot = 38,
    GlossinessSlot = 44,
    F0Slot = 50,
    F02Slot = 56,
    F1Slot = 62,
    AmbientLevelSlot = 68,
    AnisotropySlot = 69,
    TransparencyColorSlot = 70,
    TransparencyColor2Slot = 76,
    TransparencyLevelSlot = 82,
    TransparencyLevel2Slot = 88,
    TransparencyFadeSlot = 94,
    DecalSlot = 95,
    IndexOfRefractionSlot = 96,
    BumpMapSlot = 97,
    BumpMap2Slot = 101,
    BumpAmountSlot = 105,
    // The slot before this one, 111, belongs to BumpAmountMapAdjust, a plain row without a name in
    // this enumeration. BumpAmount takes 105 to 110, hence 112 here. BumpAmount2MapAdjust at 118
    // pushes CutoutSlot to 119 in the same way.
    BumpAmount2Slot = 112,
    CutoutSlot = 119,
    TintSlot = 125,
    PhysicalDiffuseSlot = 126,
    EnergyConservationSlot = 127,
    MetalSlot = 128,
    UVClipSlot = 129,
    DiffuseBlendSlot = 130,
    SpecularBlendSlot = 131,
    F0BlendSlot = 132,
    TransparencyColorBlendSlot = 133,
    // The last three rows, LightInfoArray, IESArray and IESSampler, take entries 135 to 137. They
    // have no slot names, as TranslateValues does not write them.
    TransparencyLevelBlendSlot = 134,
};

// The one is widened to 64 bits before the shift, because the key uses bits up to 59 and shifting
// a 32-bit one that far is undefined.
constexpr std::int64_t Bit(int bit) {
    return std::int64_t{1} << bit;
}

/// Key bits that the translation reads.
enum KeyBit : int {
    // These numbers must equal the positions of the matching names in kMacroNames; nothing checks
    // this at compile time.
    DiffuseVertexBit = 1,
    DiffuseExtraBit = 2,
    TransparencyVertexBit = 23,
    TransparencyExtraBit = 24,
    ConeTracingBit = 52,
    CutoutVertexAlphaBit = 59,
};

// Direct3D 12 gets one record for each stage, the other devices a single record for the whole
// effect. The two lists are kept apart so that the constructor can pass either one as it stands.
struct ProgramTexts {
    std::vector<ShaderSource> direct3D12;
    std::vector<ShaderSource> other;
};

// The record keeps a bare pointer to the text and its length, not a copy, so the text behind the
// view must live at least as long as the record. A null entry leaves the list of entry names
// empty, as for the effect source, which covers all stages.
ShaderSource MakeSource(std::string_view text, const char* name, EShaderSourceKind kind, EShaderType stage,
                        const char* entry) {
    ShaderSource source;
    source.Text = text.data();
    source.Length = static_cast<int>(text.size());
    source.Name = InternA(name);
    source.Kind = kind;
    source.Stage = stage;
    if (entry) {
        source.EntryNames.Add(InternA(entry));
    }
    return source;
}

// Built once for the process, under the one-time initialisation of statics: every effect reads the same
// records, and nothing is replaced while another effect may use it.
const ProgramTexts& Texts() {
    // Both Direct3D 12 records point at the same text and differ in stage and entry point. The
    // vertex record comes first, and InitalizeShaderSource takes the first one.
    static const ProgramTexts texts{
        .direct3D12 = {MakeSource(kSorbelTexts.direct3D12, "Sorbel12", EShaderSourceKind::Stage,
                                  EShaderType::Vertex, "VS_UberSorbel"),
                       MakeSource(kSorbelTexts.direct3D12, "Sorbel12", EShaderSourceKind::Stage,
                                  EShaderType::Pixel, "PS_AdvanceMaterial")},
        .other = {MakeSource(kSorbelTexts.direct3D11, "Sorbel", EShaderSourceKind::Effect, ALL_SHADER_STAGES,
                             nullptr)}};
    return texts;
}

// Null parameters count as not Direct3D 12, so the caller falls back to the other texts.
bool IsDirect3D12(const ACreationParameters* parameters) {
    return parameters && parameters->API() == VYR_NAME(L"VirtualDeviceDx12");
}

} // namespace

// The vector is static and const, so the returned pointer stays valid and the same for all effects
// that ask for it.
const KStringA* UberAdvancedMaterialEffect::MacroNames() {
    static const std::vector<KStringA> names(std::begin(kMacroNames), std::end(kMacroNames));
    return names.data();
}

// The list is built on the first call and then shared. Its entries must stay in the order that
// Slot expects, since TranslateValues looks up the variant's parameters by these positions.
UString* const* UberAdvancedMaterialEffect::Semantics() {
    static const std::vector<UString*> semantics = BuildSemantics();
    return semantics.data();
}

// The table of variants is set up first from the texts, macro names and semantics; then this
// effect's own parameters are made from kParameters, one for each row and in row order.
UberAdvancedMaterialEffect::UberAdvancedMaterialEffect(AVirtualDevice& device) : UberEffect(device) {
    const ACreationParameters* parameters = device.VyrDevice()->CreationParameters();
    const std::vector<ShaderSource>& sources = IsDirect3D12(parameters) ? Texts().direct3D12 : Texts().other;
    InitializeSpecializationTable(sources.data(), static_cast<int>(sources.size()), MacroNames(), kMacroCount,
                                  Semantics(), kSemanticCount);
    for (const ParameterRow& row : kParameters) {
        AParameter* parameter = MakeParameter(row);
        // The index is taken before the parameter is added, so it equals the place the parameter
        // is about to get. That order matters: the instance addresses its values by Id, which is a
        // row number of kParameters, so row 5 has to become parameter 5.
        parameter->Index(Parameters().Count());
        Parameters().Add(parameter);
    }
    InitializeTextureIndexMap();
}

void UberAdvancedMaterialEffect::InitalizeShaderSource(const ACreationParameters* parameters,
                                                       const char** text, unsigned& length) {
    // The first record is enough even on Direct3D 12, since its two records share one text. The
    // pointer handed out belongs to the static texts, so the caller must not free it.
    const ShaderSource& source =
        IsDirect3D12(parameters) ? Texts().direct3D12.front() : Texts().other.front();
    *text = source.Text;
    length = static_cast<unsigned>(source.Length);
}

// Builds a fresh effect for the given device. Nothing set on this effect is carried over.
IRenderEffect* UberAdvancedMaterialEffect::CloneEffect(AVirtualDevice& device) {
    return new UberAdvancedMaterialEffect(device);
}

EffectInstance* UberAdvancedMaterialEffect::NewInstance() {
    return new UberAdvancedMaterialEffectInstance(*this, GetNextInstanceID());
}

// Created on the first request, with id 0 instead of one from GetNextInstanceID, and reused after
// that. RequiredVertexFormat falls back on it when it is given no instance.
const EffectInstance& UberAdvancedMaterialEffect::DefaultInstance() {
    if (!mDefaultInstance) {
        mDefaultInstance = new UberAdvancedMaterialEffectInstance(*this, 0);
    }
    return *mDefaultInstance;
}

AVertexFormat& UberAdvancedMaterialEffect::RequiredVertexFormat(const EffectInstance* instance,
                                                                ShaderStageSet*) {
    // With no instance but a variant already chosen, the variant's own effect answers. Otherwise a
    // key is computed, from the given instance or the default one, without a draw context; the
    // stage set is ignored in both cases.
    if (!instance && CurrentVariant()) {
        return CurrentVariant()->Effect()->RequiredVertexFormat(nullptr, nullptr);
    }
    const auto& own = static_cast<const Instance&>(instance ? *instance : DefaultInstance());
    return RequiredVertexFormatForKey(own.ComputeSpecializationKey(nullptr), 0, nullptr);
}

// Runs once the base class has done its part: the instance and context give a key, the key selects
// a variant, and the variant's effect is updated with its own instance. The cast relies on the
// instance being of this effect's type.
void UberAdvancedMaterialEffect::Update(ADrawContext& context, const EffectInstance& instance) {
    ARenderEffect::Update(context, instance);
    const auto& own = static_cast<const Instance&>(instance);
    const std::int64_t key = own.ComputeSpecializationKey(&context);
    AutoPtr<EffectInstance> variantInstance;
    // The variant is updated only when UpdateSpecialization reports success; on failure there may
    // be no variant or instance to use, so the draw's values go no further.
    if (UpdateSpecialization(variantInstance, context, own, key, 0, nullptr)) {
        CurrentVariant()->Effect()->Update(context, *variantInstance);
    }
}

// Copies values from the uber instance to the instance of the current variant, so a variant must
// be selected before the call. With `all` set, values are sent whether or not they are dirty,
// though the flags and key bits still decide which groups apply.
void UberAdvancedMaterialEffect::TranslateValues(ADrawContext& context, const EffectInstance& source,
                                                 EffectInstance& target, bool all) {
    const auto& uber = static_cast<const Instance&>(source);
    const ParameterValues& from = source.Values();
    ParameterValues& to = target.Values();
    // Maps a slot of the semantic table to the variant's own parameter index. Reads from `from`
    // use Id and writes to `to` use T[slot]; the two numberings are unrelated and must not be
    // mixed.
    const int* T = CurrentVariant()->ParameterIndices();
    const std::int64_t key = CurrentVariant()->Key();
    const Instance::ComputeFlags& flags = uber.Flags();
    // A channel is sent again when either its value or its map is dirty, because one call writes
    // the whole channel.
    const auto changed = [&](int a, int b) { return all || from.IsDirty(a) || from.IsDirty(b); };
    const auto changed1 = [&](int a) { return changed(a, a); };
    const auto has = [key](int bit) { return (key & Bit(bit)) != 0; };

    // The transparency steps do not change the key for literal levels: a level that turns transparency on
    // is sent whole, and one that turns it off leaves no level behind in the variant.
    const bool transparencyOn = flags.transparency && !uber.mTransparencySent;
    // Runs once, on the first translation after transparency goes off. The sent mark is then
    // cleared, so later translations skip it until transparency has been on again.
    if (!flags.transparency && uber.mTransparencySent) {
        to.AsFloat(T[TransparencyLevelSlot], 0.0f);
        to.AsInt(T[TransparencyLevelBlendSlot], 0);
    }
    uber.mTransparencySent = flags.transparency;
    // In the first translation with transparency on, transparencyOn makes this true for every
    // transparency value, dirty or not. In the next one the sent mark is already set, so only
    // dirty values go out.
    const auto changedT = [&](int a, int b) { return transparencyOn || changed(a, b); };

    if (changed1(Id(L"EmissiveColor"))) {
        to.AsFloat3(T[EmissiveSlot], uber.EmissiveColor());
    }
    // With the vertex or extra bit set, the colour comes from neither a literal nor a map, so
    // there is nothing in the channel to send.
    if (!has(DiffuseVertexBit) && !has(DiffuseExtraBit) &&
        changed(Id(L"DiffuseColor"), Id(L"DiffuseColorMap"))) {
        UpdateColorSourceValues(context, to, uber.DiffuseColor(), T, DiffuseColorSlot);
    }
    if (changed(Id(L"DiffuseColor2"), Id(L"DiffuseColor2Map"))) {
        UpdateColorSourceValues(context, to, uber.DiffuseColor2(), T, DiffuseColor2Slot);
    }
    if (changed(Id(L"LerpFactor"), Id(L"LerpFactorMap"))) {
        UpdateFloatSourceValues(context, to, uber.LerpFactor(), T, LerpFactorSlot, false, false);
    }
    if (changed(Id(L"DiffuseLevel"), Id(L"DiffuseLevelMap"))) {
        UpdateFloatSourceValues(context, to, uber.DiffuseLevel(), T, DiffuseLevelSlot, false, false);
    }
    if (changed1(Id(L"DiffuseBlendMethod"))) {
        to.AsInt(T[DiffuseBlendSlot], uber.DiffuseBlendMethod());
    }
    // The decal switch is sent only to variants that have the cone tracing bit.
    if (has(ConeTracingBit) && changed1(Id(L"IsDecalAppearance"))) {
        to.AsBool(T[DecalSlot], uber.IsDecalAppearance());
    }
    // The sign of a literal amount follows its bump map, so a new map sends the amount again.
    if (flags.bump) {
        TextureInstance* map = uber.BumpMap();
        if (changed1(Id(L"BumpMap"))) {
            UpdateBumpMapValues(context, to, map, T, BumpMapSlot, uber.BumpMapIsNormal());
        }
        if (changed(Id(L"BumpAmount"), Id(L"BumpAmountMap")) || changed1(Id(L"BumpMap"))) {
            // The last argument is false when there is no bump map, so the null check must come
            // before the call to Invert. The bump amounts are the only float channels that pass
            // true for the argument before it.
            UpdateFloatSourceValues(context, to, uber.BumpAmount(), T, BumpAmountSlot, true,
                                    map && map->Invert());
        }
    }
    if (flags.secondBump) {
        TextureInstance* map = uber.BumpMap2();
        if (changed1(Id(L"BumpMap2"))) {
            UpdateBumpMapValues(context, to, map, T, BumpMap2Slot, uber.BumpMapIsNormal2());
        }
        if (changed(Id(L"BumpAmount2"), Id(L"BumpAmount2Map")) || changed1(Id(L"BumpMap2"))) {
            UpdateFloatSourceValues(context, to, uber.BumpAmount2(), T, BumpAmount2Slot, true,
                                    map && map->Invert());
        }
    }
    if (flags.diffuseRoughness && changed1(Id(L"DiffuseRoughness"))) {
        to.AsFloat(T[DiffuseRoughnessSlot], uber.DiffuseRoughness());
    }
    // The specular values are skipped as a group when the specular flag is off, whatever their
    // dirty state.
    if (flags.specular) {
        if (changed(Id(L"SpecularColor"), Id(L"SpecularColorMap"))) {
            UpdateColorSourceValues(context, to, uber.SpecularColor(), T, SpecularColorSlot);
        }
        if (changed(Id(L"SpecularLevel"), Id(L"SpecularLevelMap"))) {
            UpdateFloatSourceValues(context, to, uber.SpecularLevel(), T, SpecularLevelSlot, false, false);
        }
        if (changed(Id(L"SpecularLevel2"), Id(L"SpecularLevel2Map"))) {
            UpdateFloatSourceValues(context, to, uber.SpecularLevel2(), T, SpecularLevel2Slot, false, false);
        }
        if (changed1(Id(L"SpecularLevelBlendMethod"))) {
            to.AsInt(T[SpecularBlendSlot], uber.SpecularLevelBlendMethod());
        }
        if (changed(Id(L"SpecularGlossiness"), Id(L"SpecularGlossinessMap"))) {
            UpdateFloatSourceValues(context, to, uber.SpecularGlossiness(), T, GlossinessSlot, false, false);
        }
    }
    if (flags.anisotropic && changed1(Id(L"Anisotropy"))) {
        to.AsFloat(T[AnisotropySlot], uber.Anisotropy());
    }
    // Custom reflectivity needs both the specular flag and the instance's own switch, which is
    // read from its values and not from the flags.
    if (flags.specular && uber.CustomReflectivity()) {
        if (changed(Id(L"F0"), Id(L"F0Map"))) {
            UpdateFloatSourceValues(context, to, uber.CustomReflectivityAtNormalAngle(), T, F0Slot, false,
                                    false);
        }
        if (changed(Id(L"F02"), Id(L"F02Map"))) {
            UpdateFloatSourceValues(context, to, uber.CustomReflectivityAtNormalAngle2(), T, F02Slot, false,
                                    false);
        }
        if (changed1(Id(L"F0BlendMethod"))) {
            // The property has a long name but is stored under the row F0BlendMethod, which is why
            // the dirty check uses that name.
            to.AsInt(T[F0BlendSlot], uber.ReflectivityAtNormalAngleBlendMethod());
        }
        if (changed(Id(L"F1"), Id(L"F1Map"))) {
            UpdateFloatSourceValues(context, to, uber.CustomReflectivityAtGrazingAngle(), T, F1Slot, false,
                                    false);
        }
    }
    if (flags.transparency) {
        if (!has(TransparencyVertexBit) && !has(TransparencyExtraBit) &&
            changedT(Id(L"TransparencyColor"), Id(L"TransparencyColorMap"))) {
            UpdateColorSourceValues(context, to, uber.TransparencyColor(), T, TransparencyColorSlot);
        }
        if (changedT(Id(L"TransparencyColor2"), Id(L"TransparencyColor2Map"))) {
            UpdateColorSourceValues(context, to, uber.TransparencyColor2(), T, TransparencyColor2Slot);
        }
        // Plain values pass the same index twice, to get the "first time on" rule of changedT
        // without a second lambda.
        if (changedT(Id(L"TransparencyColorBlendMethod"), Id(L"TransparencyColorBlendMethod"))) {
            to.AsInt(T[TransparencyColorBlendSlot], uber.TransparencyColorBlendMethod());
        }
        if (changedT(Id(L"TransparencyLevel"), Id(L"TransparencyLevelMap"))) {
            UpdateFloatSourceValues(context, to, uber.TransparencyLevel(), T, TransparencyLevelSlot, false,
                                    false);
        }
        if (changedT(Id(L"TransparencyLevel2"), Id(L"TransparencyLevel2Map"))) {
            UpdateFloatSourceValues(context, to, uber.TransparencyLevel2(), T, TransparencyLevel2Slot, false,
                                    false);
        }
        if (changedT(Id(L"TransparencyLevelFade"), Id(L"TransparencyLevelFade"))) {
            to.AsFloat(T[TransparencyFadeSlot], uber.TransparencyLevelFade());
        }
        if (changedT(Id(L"TransparencyLevelBlendMethod"), Id(L"TransparencyLevelBlendMethod"))) {
            to.AsInt(T[TransparencyLevelBlendSlot], uber.TransparencyLevelBlendMethod());
        }
    }
    // When the opacity comes from the vertex alpha, no literal or map applies, so the channel is
    // left alone.
    if (flags.cutout && changed(Id(L"CutoutOpacity"), Id(L"CutoutOpacityMap")) &&
        !has(CutoutVertexAlphaBit)) {
        UpdateFloatSourceValues(context, to, uber.CutoutOpacity(), T, CutoutSlot, false, false);
    }
    if (flags.tint && changed1(Id(L"TintColor"))) {
        to.AsFloat4(T[TintSlot], uber.TintColor());
    }
    if (changed1(Id(L"UsePhysicallyBasedDiffuse"))) {
        to.AsBool(T[PhysicalDiffuseSlot], uber.UsePhysicallyBasedDiffuse());
    }
    if (changed1(Id(L"EnergyConservation"))) {
        to.AsBool(T[EnergyConservationSlot], uber.EnergyConservation());
    }
    if (changed1(Id(L"SpecularIsMetal"))) {
        to.AsBool(T[MetalSlot], uber.SpecularIsMetal());
    }
    if (changed1(Id(L"IndexOfRefraction"))) {
        to.AsFloat(T[IndexOfRefractionSlot], uber.IndexOfRefraction());
    }
    // The clip matrix is sent only while clipping is switched on, and the switch is read from the
    // instance's current values.
    if (uber.UVClipFlag() && changed1(Id(L"UVClipTransform"))) {
        to.AsMatrix(T[UVClipSlot], uber.UVClipTransform());
    }
    // Sent on every translation with no dirty check, unlike the other values here.
    to.AsFloat(T[AmbientLevelSlot], uber.AmbientLevel());
}

} // namespace Vyr::Devices

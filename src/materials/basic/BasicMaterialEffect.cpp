/*
 * Describes the basic material's shader program, picks the specialization key behind vertex
 * formats, stream-out formats and draws, and splits a scene's lights into passes. When
 * mCompileWithDefinitionLists is set, a new definition list is filled together with the key and
 * travels with it to the format or variant; otherwise the key goes alone. The choice of extra
 * lights, fixed at construction, enters the key, the size of a light set and the name under which
 * light sets are cached. Light sets are worked out once for a scheme and effect key, then taken
 * from the cache in GraphicScheme.
 */
#include "vyr/materials/BasicMaterialEffect.h"

#include "effects/builtin/BuiltInProgram.h"
#include "foundation/NewOrNull.h"
#include "materials/basic/BasicMaterialMacros.h"
#include "shaders/BasicMaterialTexts.h"
#include "vyr/effects/ShaderMacros.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/LightSet.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/ShadingTarget.h"
#include "vyr/system/VirtualDevice.h"

#include <memory>

namespace Vyr::Devices {

namespace {

using namespace BasicMaterial;

/// Lights that one pass carries.
constexpr int kLightsPerPass = 8;
// The numbers 8 and 32 are also spelled out in the warning of WarnOfFewerLights and in the keys of
// CreateLightSets, so a change here has to reach both.
constexpr int kExtraLightsPerPass = 32;

// Every device class draws one text, assembled at build time, so there is nothing to guard at run time.
// clang-format off
const BuiltInProgram& BasicMaterialProgram() {
    // Built on first use and shared by the effects from then on. MacroNames() also holds its list
    // in a local static, so neither depends on the order in which source files initialize their
    // globals.
    static const BuiltInProgram program{
        .name = "BasicMaterial",
        .texts = kBasicMaterialTexts,
        .macros = BasicMaterialEffect::MacroNames(),
        .parameters = BasicMaterialEffect::kParameters,
        .stagesName = "BasicMaterial12",
        .stages = {
            {EShaderType::Vertex, "VS_BasicMaterial"}, {EShaderType::Geometry, "GS_PointSprite"},
            {EShaderType::Pixel, "PS_BasicMaterial"}, {EShaderType::Hull, "HS_BasicMaterial"},
            {EShaderType::Domain, "DS_BasicMaterial"}}};
    return program;
}
// clang-format on

/// The kind of light that a set whose shadowed light is of kind `shadowed` admits beside it.
bool Admits(ELightType shadowed, ELightType other) {
    // The relation is not symmetric: a shadowed point light admits a spot light, but a shadowed
    // spot light does not admit a point light.
    switch (shadowed) {
        case ELightType::Directional: return true;
        case ELightType::Point: return other == ELightType::Point || other == ELightType::Spot;
        case ELightType::Spot: return other == ELightType::Spot;
        default: return false;
    }
}

ELightType TypeAt(GraphicScheme& scheme, int sortedIndex) {
    const LightInstance* light = InterfaceCast<LightInstance>(scheme.GetSortedInstance(sortedIndex));
    return light ? light->LightProperties().Type() : ELightType::Invalid;
}

/// A set's shadowed light lies at its shadowed start; a set without one admits any light.
bool SetAdmits(GraphicScheme& scheme, const LightSet& set, ELightType type) {
    // Two lookups are chained: mShadowedStart is a position within the set, and the entry there is
    // an index into the scheme's sorted table. For a set {4, 7} with start 0, the type asked for
    // is that of sorted instance 4.
    return set.mShadowedCount == 0 || Admits(TypeAt(scheme, set[set.mShadowedStart]), type);
}

} // namespace

const std::vector<KStringA>& BasicMaterialEffect::MacroNames() {
    // clang-format off
    static const std::vector<KStringA> names = {
        "EXTRA_LIGHTS", "TINT", "SPECULAR", "LOCAL_VIEWER", "FLIP_BACKFACING_NORMALS", "AMBIENT_VERTEX_COLORS",
        "DIFFUSE_VERTEX_COLORS", "DIFFUSE_VERTEX_COLORS_ALPHA", "DIFFUSE_EXTRA_COLOR", "BASE_TEXTURE",
        "BASE_TEXTURE_INVERT", "DECAL_TEXTURE_MODE", "REFLECTION", "SHADOW", "COMPUTE_FOG",
        "NO_COLOR_INTERPOLATION", "CLIPPING", "ALPHA_TEST", "POINT_SPRITE", "LIGHT_DIRECTIONAL_SINGLE",
        "LIGHT_DIRECTIONAL_MULTIPLE", "LIGHT_POINT_SINGLE", "LIGHT_POINT_MULTIPLE", "LIGHT_SPOT_SINGLE",
        "LIGHT_SPOT_MULTIPLE", "NUM_DIRECTIONAL_LIGHTS", "NUM_POINT_LIGHTS", "NUM_SPOT_LIGHTS", "INSTANCED",
        "SIMPLE_INSTANCED_DRAW", "DEPTH_PRIORITY", "UV_CLIP", "USE_IBL", "WEIGHTED_AVERAGE",
        "DEPTH_PEELING_INIT", "DEPTH_PEELING_PEEL", "WEIGHTED_PRODUCT", "TARGET_16BIT", "DRAW_ORDER_Z",
        "TESSELLATION", "PNTRIANGLES", "BEZIER", "RATIONALPATCHES", "QUADRICBEZIER", "CUBICBEZIER",
        "LINKED_LIST_OIT", "STREAMOUT", "LAYERED_EFFECT", "OUTPUT_SSAO_TARGETS", "LATLONG_ENVMAP",
        "VCT_VOXELIZATION", "VCT_CONETRACING", "VCT_CONETRACING_G_PASS", "MANY_LIGHT", "CASCADED_SHADOW",
        "CUTOUT", "EXPONENTIAL_VARIANCE_SHADOW"};
    // clang-format on
    return names;
}

// The list above has 57 names. This checks the enum alone, so a new macro needs its name added to
// the list as well.
static_assert(ToBits(Macro::Count) == 57);

BasicMaterialEffect::BasicMaterialEffect(AVirtualDevice& device, bool extraLights)
    : ABuiltInEffect(device, BasicMaterialProgram()), mExtraLights(extraLights) {
    InitializeTextureIndexMap();
}

// Goes through the ordinary constructor instead of copying the base, so the new effect starts
// afresh on the same device. Any other setting that a copy should keep has to be carried over by
// hand, as the flag is here.
BasicMaterialEffect::BasicMaterialEffect(const BasicMaterialEffect& other)
    : BasicMaterialEffect(*other.VirtualDevice(), other.mExtraLights) {
    mCompileWithDefinitionLists = other.mCompileWithDefinitionLists;
}

bool BasicMaterialEffect::DrawsManyLights() const {
    const AVirtualDevice* device = VirtualDevice();
    const EShaderDialect dialect = ShadingTarget::Of(device ? device->ClassName() : nullptr).dialect;
    return dialect == EShaderDialect::Direct3D10 || dialect == EShaderDialect::Direct3D11;
}

void BasicMaterialEffect::WarnOfFewerLights() const {
    // The exchange returns the old value, so when several threads arrive together only one of them
    // sees false and warns.
    if (!mWarnedOfFewerLights.exchange(true)) {
        ObjModel::Warning(
            mExtraLights ? L"This device has no many-light path for the basic material: it draws the first "
                           L"32 directional, point and spot lights of a scene and leaves out the rest."
                         : L"This device has no many-light path for the basic material: it draws the first "
                           L"8 directional, point and spot lights of a scene and leaves out the rest.");
    }
}

IRenderEffect* BasicMaterialEffect::CloneEffect(AVirtualDevice& device) {
    return new BasicMaterialEffect(device, mExtraLights);
}

ABuiltInEffectInstance* BasicMaterialEffect::MakeInstance(unsigned id) {
    return new BasicMaterialEffectInstance(*this, id);
}

SpecializationKey BasicMaterialEffect::KeyForDefinitions(const EffectInstance* instance,
                                                         MacroDefinitionList& definitions) {
    // A null instance, or one of another class, falls back on the default instance, which has to
    // be of this class. The key is computed without a draw context, so it reflects the instance's
    // own settings; the definitions are filled along the way.
    const auto* own = instance ? InterfaceCast<const BasicMaterialEffectInstance>(instance) : nullptr;
    if (!own) {
        own = InterfaceCast<const BasicMaterialEffectInstance>(&DefaultInstance());
    }
    return own->ComputeSpecializationKey(nullptr, nullptr, mExtraLights, &definitions);
}

AVertexFormat& BasicMaterialEffect::RequiredVertexFormat(const EffectInstance* instance,
                                                         ShaderStageSet* stages) {
    if (!mCompileWithDefinitionLists) {
        return ABuiltInEffect::RequiredVertexFormat(instance, stages);
    }
    // The current variant answers only when no instance is given, since it need not match the
    // settings of one that is. Its own list is reused, so nothing is computed.
    if (const SpecializedEffect* current = instance ? nullptr : CurrentVariant()) {
        return RequiredVertexFormatForKey(current->Key(), 0, current->DefinitionList());
    }
    const AutoPtr<MacroDefinitionList> definitions = new MacroDefinitionList;
    const SpecializationKey key = KeyForDefinitions(instance, *definitions);
    return RequiredVertexFormatForKey(key.macros, key.sources, definitions);
}

AVertexFormat& BasicMaterialEffect::StreamOutFormat(const EffectInstance* instance) {
    if (!mCompileWithDefinitionLists) {
        const SpecializationKey key = KeyForFormats(instance);
        return StreamOutFormatForKey(key.macros, key.sources, nullptr);
    }
    if (const SpecializedEffect* current = instance ? nullptr : CurrentVariant()) {
        return StreamOutFormatForKey(current->Key(), 0, current->DefinitionList());
    }
    const AutoPtr<MacroDefinitionList> definitions = new MacroDefinitionList;
    const SpecializationKey key = KeyForDefinitions(instance, *definitions);
    return StreamOutFormatForKey(key.macros, key.sources, definitions);
}

void BasicMaterialEffect::Update(ADrawContext& context, const EffectInstance& instance) {
    if (!mCompileWithDefinitionLists) {
        ABuiltInEffect::Update(context, instance);
        return;
    }
    // Calls ARenderEffect directly, passing over ABuiltInEffect::Update, which serves the route
    // without lists. Here the key is computed with the context, unlike in KeyForDefinitions.
    ARenderEffect::Update(context, instance);
    const auto& own = static_cast<const BasicMaterialEffectInstance&>(instance);
    const AutoPtr<MacroDefinitionList> definitions = new MacroDefinitionList;
    const SpecializationKey key = own.ComputeSpecializationKey(
        &context, InterfaceCast<const BasicMaterialEffect>(own.Effect()), mExtraLights, definitions);
    AutoPtr<EffectInstance> variantInstance;
    if (UpdateSpecialization(variantInstance, context, own, key.macros, key.sources, definitions)) {
        UpdateVariant(context, own, *variantInstance);
    }
}

LightSetList* BasicMaterialEffect::CreateLightSets(GraphicScheme* scheme) {
    // The two limits need separate keys because the same scheme splits differently: 20 unshadowed
    // point lights make sets of 8, 8 and 4, or a single set of 20.
    static UString* const keys[] = {Intern(L"BasicMaterial8"), Intern(L"BasicMaterial32")};
    return CreateMaterialLightSets(scheme, mExtraLights ? kExtraLightsPerPass : kLightsPerPass,
                                   keys[mExtraLights ? 1 : 0]);
}

LightSetList* CreateMaterialLightSets(GraphicScheme* scheme, int maxPerPass, UString* effectKey) {
    if (!scheme || scheme->LightCount() == 0) {
        return nullptr;
    }
    UString* const schemeKey = scheme->CompositeKey();
    if (LightSetList* found = GraphicScheme::QueryLightSets(schemeKey, effectKey)) {
        return found;
    }

    auto sets = MakeUnique<LightSetList>();
    const _ArrayList<AFragmentInstance*>& sorted = scheme->GetSortedInstanceTable();
    // Each shadowed light opens a set of its own at position 0, so the native lights that join it
    // start at position 1.
    for (int i = 0; i < scheme->ShadowedLightCount(); ++i) {
        auto* set = new LightSet;
        set->Add(scheme->ShadowedLightStart() + i);
        set->mShadowedStart = 0;
        set->mShadowedCount = 1;
        set->mNativeStart = 1;
        sets->Add(set);
    }
    for (int j = 0; j < scheme->NativeLightCount(); ++j) {
        const int index = scheme->NativeLightStart() + j;
        const ELightType type = TypeAt(*scheme, index);
        LightSet* joined = nullptr;
        // First fit: the light joins the earliest set with room that admits it. Count() includes
        // the shadowed light, so with a limit of 8, one shadowed point light and nine native ones,
        // seven join its set and two go to a new one.
        for (LightSet* set : *sets) {
            if (set->Count() < maxPerPass && SetAdmits(*scheme, *set, type)) {
                joined = set;
                break;
            }
        }
        if (!joined) {
            joined = new LightSet;
            joined->mNativeStart = 0;
            sets->Add(joined);
        }
        joined->Add(index);
        ++joined->mNativeCount;
    }
    // The instances that are not lights go into every set, and only after the lights are placed.
    // Added earlier, they would count towards maxPerPass and break up the run of native lights
    // that mNativeStart and mNativeCount describe.
    for (int i = 0; i < sorted.Count(); ++i) {
        if (!InterfaceCast<LightInstance>(sorted[i])) {
            for (LightSet* set : *sets) {
                set->Add(i);
            }
        }
    }
    GraphicScheme::AddLightSets(schemeKey, effectKey, sets.get());
    // Ownership is let go only after the list is in the cache, so an exception before that still
    // frees it. Callers share the cached list and must not delete it.
    return sets.release();
}

} // namespace Vyr::Devices

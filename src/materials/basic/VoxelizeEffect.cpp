// The voxelize effect: its key, its channels and how they reach a variant.

#include "vyr/materials/VoxelizeEffect.h"

#include "effects/builtin/BuiltInProgram.h"
#include "shaders/VoxelizeTexts.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/fragments/Fragment.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/Shadower.h"
#include "vyr/lights/VoxelConeTracingSetting.h"
#include "vyr/materials/ChannelWriters.h"
#include "vyr/textures/TextureInstance.h"

#include <algorithm>

namespace Vyr::Devices {

namespace {

// The position of an enumerator is its bit in the key and also its place in MacroNames, so both
// lists have to change together. A new entry in the middle would also shift the bits that
// kValueBits selects.
enum class Macro {
    DIFFUSE_COLOR_MAP,
    DIFFUSE_COLOR_VERTEX,
    DIFFUSE_COLOR_EXTRA,
    FACE_FORWARD,
    DIFFUSE_LEVEL_MAP,
    CUTOUT_OPACITY_MAP,
    TINT_COLOR,
    DIFFUSE_COLOR2_MAP,
    DIFFUSE_TINT_MIX,
    LERP_FACTOR_MAP,
    INSTANCED,
    CUTOUT_OPACITY,
    MANY_LIGHT,
    SHARP_SHADOW,
    CASCADED_SHADOW,
    EXPONENTIAL_VARIANCE_SHADOW,
};

/// The bits that an instance's own values may set. "TINT_COLOR", "DIFFUSE_TINT_MIX" and "MANY_LIGHT" are
/// never keyed: the text defines the last itself.
constexpr std::int64_t kValueBits = 0xEBF;

namespace P {
constexpr const auto& kTable = VoxelizeEffect::kParameters;
// The rows are looked up by name, and the enumerators are plain ints so that they can be passed as
// parameter indices. The list does not cover the whole table: its 21 names cannot fill the rows 0
// to 21, so an index must not be found by counting lines here.
enum : int {
    DiffuseColor = RowIndex(kTable, L"DiffuseColor"),
    DiffuseColorMap = RowIndex(kTable, L"DiffuseColorMap"),
    DiffuseColorSource = RowIndex(kTable, L"DiffuseColorSource"),
    DiffuseColor2 = RowIndex(kTable, L"DiffuseColor2"),
    DiffuseColor2Map = RowIndex(kTable, L"DiffuseColor2Map"),
    DiffuseColor2IsMap = RowIndex(kTable, L"DiffuseColor2IsMap"),
    LerpFactor = RowIndex(kTable, L"LerpFactor"),
    LerpFactorMap = RowIndex(kTable, L"LerpFactorMap"),
    LerpFactorIsMap = RowIndex(kTable, L"LerpFactorIsMap"),
    DiffuseLevel = RowIndex(kTable, L"DiffuseLevel"),
    DiffuseLevelMap = RowIndex(kTable, L"DiffuseLevelMap"),
    DiffuseLevelIsMap = RowIndex(kTable, L"DiffuseLevelIsMap"),
    CutoutOpacity = RowIndex(kTable, L"CutoutOpacity"),
    CutoutOpacityMap = RowIndex(kTable, L"CutoutOpacityMap"),
    CutoutOpacityIsMap = RowIndex(kTable, L"CutoutOpacityIsMap"),
    IgnoreNormals = RowIndex(kTable, L"IgnoreNormals"),
    UsePhysicallyBasedDiffuse = RowIndex(kTable, L"UsePhysicallyBasedDiffuse"),
    TintColor = RowIndex(kTable, L"TintColor"),
    DiffuseBlendMethod = RowIndex(kTable, L"DiffuseBlendMethod"),
    InstancedFlag = RowIndex(kTable, L"InstancedFlag"),
    LightInfoArray = RowIndex(kTable, L"LightInfoArray"),
};
// The draw manager writes these four by index.
static_assert(IgnoreNormals == 16 && UsePhysicallyBasedDiffuse == 17 && TintColor == 18 &&
              DiffuseBlendMethod == 19 && LightInfoArray == 21);
} // namespace P

const BuiltInProgram& VoxelizeProgram() {
    // Built at the first call and then shared by all voxelize effects, whose constructor passes it
    // to the base class.
    static const BuiltInProgram program{.name = "Voxelize",
                                        .texts = kVoxelizeTexts,
                                        .macros = VoxelizeEffect::MacroNames(),
                                        .parameters = VoxelizeEffect::kParameters};
    return program;
}

template <class T>
const T& Zero() {
    // One lasting zero for each type, so that a getter returning a reference has something to
    // refer to when its row does not exist.
    static const T zero{};
    return zero;
}

/// The shadow technique of the scheme's first activated light, by its shadower's fragment.
void DefineShadow(SpecializationKey& key, GraphicScheme& scheme) {
    static UString* const cascaded = Intern(L"shadowerCSM4");
    static UString* const filtered = Intern(L"shadowerPCF4");
    static UString* const exponential = Intern(L"shadowerExpVar4WrapDepth");
    // Leaves the key as it was when the scheme receives no shadows or has no lights. Past this
    // point the three macros are decided together, and at most one of them holds.
    if (!scheme.ReceiveShadow() || scheme.LightCount() == 0 || scheme.GetSortedInstanceTable().Count() == 0) {
        return;
    }
    const LightInstance* light = scheme.GetActivatedLight(0);
    const auto* shadower = light ? InterfaceCast<const ShadowMapShadower>(light->Shadower()) : nullptr;
    const AFragment* fragment = shadower ? shadower->ShaderFragment() : nullptr;
    UString* const name = fragment ? fragment->InternalName() : nullptr;
    key.Define(Macro::CASCADED_SHADOW, name == cascaded);
    key.Define(Macro::SHARP_SHADOW, name == filtered);
    key.Define(Macro::EXPONENTIAL_VARIANCE_SHADOW, name == exponential);
}

EFeatureLevel RequiredLevel(const GraphicScheme& scheme) {
    // Starts from the lowest level used here and only goes up: the transparency mode may raise it,
    // and voxelization or cone tracing lifts it to at least 5.0. The G-pass mode of cone tracing
    // asks for nothing more.
    EFeatureLevel level = std::max(EFeatureLevel::Level2_0, Vyr::Utilities::OITRequiredFeatureLevel(scheme));
    if (const VoxelConeTracingSetting* tracing = scheme.VoxelConeTracing()) {
        const EVoxelConeTracingMode mode = tracing->Mode();
        if (mode == EVoxelConeTracingMode::Voxelization || mode == EVoxelConeTracingMode::ConeTracing) {
            level = std::max(level, EFeatureLevel::Level5_0);
        }
    }
    return level;
}

} // namespace

const std::vector<KStringA>& VoxelizeEffect::MacroNames() {
    static const std::vector<KStringA> names = {
        "DIFFUSE_COLOR_MAP", "DIFFUSE_COLOR_VERTEX", "DIFFUSE_COLOR_EXTRA", "FACE_FORWARD",
        "DIFFUSE_LEVEL_MAP", "CUTOUT_OPACITY_MAP",   "TINT_COLOR",          "DIFFUSE_COLOR2_MAP",
        "DIFFUSE_TINT_MIX",  "LERP_FACTOR_MAP",      "INSTANCED",           "CUTOUT_OPACITY",
        "MANY_LIGHT",        "SHARP_SHADOW",         "CASCADED_SHADOW",     "EXPONENTIAL_VARIANCE_SHADOW"};
    return names;
}

VoxelizeEffect::VoxelizeEffect(AVirtualDevice& device) : ABuiltInEffect(device, VoxelizeProgram()) {
    InitializeTextureIndexMap();
}

// The clone is a fresh effect on the given device; nothing is copied from this one, as its program
// is the shared one.
IRenderEffect* VoxelizeEffect::CloneEffect(AVirtualDevice& device) {
    return new VoxelizeEffect(device);
}

ABuiltInEffectInstance* VoxelizeEffect::MakeInstance(unsigned id) {
    return new VoxelizeEffectInstance(*this, id);
}

// Moves the channels that are due from the instance to the slots of the current variant. The
// instance is cast without a test, so the translator must have been made for a
// VoxelizeEffectInstance.
void VoxelizeEffect::Translate(ValueTranslator& values) const {
    ADrawContext* context = values.Context();
    const int* indices = values.SlotIndices();
    // The channel writers need the context and the slots, so without either of them nothing is
    // written, not even the plain values.
    if (!context || !indices) {
        return;
    }
    const auto& instance = static_cast<const VoxelizeEffectInstance&>(values.Instance());
    ParameterValues& target = values.Target();
    // A channel is due when either its constant or its map is, since one writer call handles both.
    const auto due = [&](int value, int map) { return values.IsDue(value) || values.IsDue(map); };
    const auto floatChannel = [&](const FloatSource& source, int value) {
        UpdateFloatSourceValues(*context, target, source, indices, SlotOf(value), false, false);
    };

    // The vertex and the extra colour do not come from the instance.
    if (due(P::DiffuseColor, P::DiffuseColorMap) && !values.VariantDefines(Macro::DIFFUSE_COLOR_VERTEX) &&
        !values.VariantDefines(Macro::DIFFUSE_COLOR_EXTRA)) {
        UpdateColorSourceValues(*context, target, instance.DiffuseColor(), indices, SlotOf(P::DiffuseColor));
    }
    if (due(P::DiffuseColor2, P::DiffuseColor2Map)) {
        UpdateColorSourceValues(*context, target, instance.DiffuseColor2(), indices,
                                SlotOf(P::DiffuseColor2));
    }
    if (due(P::LerpFactor, P::LerpFactorMap)) {
        floatChannel(instance.LerpFactor(), P::LerpFactor);
    }
    if (due(P::DiffuseLevel, P::DiffuseLevelMap)) {
        floatChannel(instance.DiffuseLevel(), P::DiffuseLevel);
    }
    if (values.IsDue(P::DiffuseBlendMethod)) {
        values.Write(SlotOf(P::DiffuseBlendMethod), static_cast<int>(instance.DiffuseBlendMethod()));
    }
    // A cutout that is the literal 1 or more defines no CUTOUT_OPACITY, so there is nothing to
    // send for it.
    if (instance.CutoutNeeded() && due(P::CutoutOpacity, P::CutoutOpacityMap)) {
        floatChannel(instance.CutoutOpacity(), P::CutoutOpacity);
    }
    if (instance.TintNeeded() && values.IsDue(P::TintColor)) {
        values.Write(SlotOf(P::TintColor), instance.TintColor());
    }
    if (values.IsDue(P::UsePhysicallyBasedDiffuse)) {
        values.Write(SlotOf(P::UsePhysicallyBasedDiffuse), instance.UsePhysicallyBasedDiffuse());
    }
}

// ---- The instance

VoxelizeEffectInstance::VoxelizeEffectInstance(const VoxelizeEffectInstance& other)
    : ABuiltInEffectInstance(other),
      NetObjectCountImpl<VoxelizeEffectInstance>(other),
      mFlagsComputed(other.mFlagsComputed.load()),
      mCutoutNeeded(other.mCutoutNeeded.load()),
      mTintNeeded(other.mTintNeeded.load()),
      mCutoutMakesTransparent(other.mCutoutMakesTransparent),
      mBaseKey(other.mBaseKey.load()) {}

// The atomic members cannot be copied by a defaulted operator, so each is loaded and stored by
// itself; the copy as a whole is not one atomic step. A new member has to be added here and in the
// copy constructor.
VoxelizeEffectInstance& VoxelizeEffectInstance::operator=(const VoxelizeEffectInstance& other) {
    if (this != &other) {
        ABuiltInEffectInstance::operator=(other);
        mFlagsComputed = other.mFlagsComputed.load();
        mCutoutNeeded = other.mCutoutNeeded.load();
        mTintNeeded = other.mTintNeeded.load();
        mCutoutMakesTransparent = other.mCutoutMakesTransparent;
        mBaseKey = other.mBaseKey.load();
    }
    return *this;
}

VoxelizeEffectInstance* VoxelizeEffectInstance::Clone() const {
    return new VoxelizeEffectInstance(*this);
}

// Derives the two flags that Translate and the key depend on from the current values.
void VoxelizeEffectInstance::UpdateComputeFlags() const {
    const FloatSource cutout = CutoutOpacity();
    // Any source other than a literal needs the cutout, whatever it holds. A literal of 0.5 needs
    // it too, and a literal of 1 does not.
    mCutoutNeeded = cutout.Source() != FloatSource::SourceLiteral || cutout.Literal() < 1.0f;
    const vec4<float>& tint = TintColor();
    // One component below 1 is enough: (1, 1, 1, 0.5) needs the tint, while white or anything
    // brighter does not.
    mTintNeeded = tint.x < 1.0f || tint.y < 1.0f || tint.z < 1.0f || tint.w < 1.0f;
    // Set last, so that whoever sees it true also finds the two flags above stored.
    mFlagsComputed = true;
}

// Works in two layers: the bits from the instance's values are kept in mBaseKey and renewed only
// while the values are dirty, and the shadow bits are added for each context and never stored.
SpecializationKey VoxelizeEffectInstance::ComputeSpecializationKey(const ADrawContext* context) const {
    if (Values().IsDirty()) {
        // Has to come before the key is built, because CUTOUT_OPACITY is taken from the flag it
        // sets.
        UpdateComputeFlags();
        SpecializationKey own;
        const ColorSource::SourceEnum first = DiffuseColor().Source();
        own.Define(Macro::DIFFUSE_COLOR_MAP, first == ColorSource::SourceMap);
        own.Define(Macro::DIFFUSE_COLOR_VERTEX, first == ColorSource::SourceVertex);
        own.Define(Macro::DIFFUSE_COLOR_EXTRA, first == ColorSource::SourceExtra);
        own.Define(Macro::DIFFUSE_COLOR2_MAP, DiffuseColor2().Source() == ColorSource::SourceMap);
        own.Define(Macro::LERP_FACTOR_MAP, LerpFactor().Source() == FloatSource::SourceMap);
        own.Define(Macro::DIFFUSE_LEVEL_MAP, DiffuseLevel().Source() == FloatSource::SourceMap);
        // The macro is the opposite of the parameter: normals that are not ignored turn
        // FACE_FORWARD on.
        own.Define(Macro::FACE_FORWARD, !IgnoreNormals());
        own.Define(Macro::CUTOUT_OPACITY, mCutoutNeeded);
        // A cut-out map sends -10 as the constant, which the map has to replace.
        own.Define(Macro::CUTOUT_OPACITY_MAP, CutoutOpacity().Source() == FloatSource::SourceMap);
        own.Define(Macro::INSTANCED, InstancedFlag());
        // The key is collected in a local and stored in one step, so a concurrent reader gets the
        // old bits or the new ones but no mixture. A mapped diffuse colour with normals in use,
        // all else literal, opaque and not instanced, gives bits 0 and 3, which is 9.
        mBaseKey = own.macros;
    }
    // The mask 0xEBF keeps bits 0 to 5, 7 and 9 to 11. It leaves out the shadow bits 13 to 15,
    // which belong to a context.
    SpecializationKey key{mBaseKey.load() & kValueBits};
    // Without a context the key tells only of the instance, and the required feature level stays
    // as it was.
    if (!context) {
        return key;
    }
    GraphicScheme& scheme = context->ActiveGraphicScheme();
    DefineShadow(key, scheme);
    // The level is kept in the instance although this method is const, hence the cast.
    const_cast<VoxelizeEffectInstance*>(this)->RequiredFeatureLevel(RequiredLevel(scheme));
    return key;
}

// Asks in order of cost and force: the explicit flag, then the cutout if it is allowed to count,
// then the alpha that comes from the context and the given colour.
bool VoxelizeEffectInstance::IsTransparent(const ADrawContext& context, const vec4<float>* color) const {
    if (mIsTransparent) {
        return true;
    }
    if (mCutoutMakesTransparent) {
        // The rows are read directly. A map counts by being there, without a look at its content;
        // a constant counts when it is below 1, so 0.5 is transparent and 1 is not.
        const bool isMap = Values().AsBool(P::CutoutOpacityIsMap);
        if (isMap ? Values().AsTexture(P::CutoutOpacityMap) != nullptr
                  : Get<float>(P::CutoutOpacity) < 1.0f) {
            return true;
        }
    }
    return ExtraAlpha(context, color) < 1.0f;
}

bool VoxelizeEffectInstance::HasCutoutMap() const {
    // Answered from the current values: a map set and cleaned by a draw before any query must still count.
    return Values().Count() > P::CutoutOpacityIsMap && Values().AsBool(P::CutoutOpacityIsMap) &&
           Values().AsTexture(P::CutoutOpacityMap) != nullptr;
}

// ---- Channels

void VoxelizeEffectInstance::StoreMap(int parameter, TextureInstance* map) {
    // Maps are compared as pointers, and one that is already in place is not written again. A null
    // map can be stored too; the getters then put a constant in its stead.
    if (Values().AsTexture(parameter) != map) {
        Values().AsTexture(parameter, map);
    }
}

ColorSource VoxelizeEffectInstance::DiffuseColor() const {
    // A value list too short to hold the source row yields a middle grey instead of a read past
    // its end.
    if (Values().Count() <= P::DiffuseColorSource) {
        return ColorSource(vec3<float>(0.5f, 0.5f, 0.5f));
    }
    switch (Values().AsInt(P::DiffuseColorSource)) {
        case ColorSource::SourceExtra: return ColorSource(ColorSource::SourceExtra);
        case ColorSource::SourceVertex: return ColorSource(ColorSource::SourceVertex);
        case ColorSource::SourceMap:
            // A channel set to a map that is null reads as white, not as the colour stored in the
            // literal row.
            if (TextureInstance* map = Values().AsTexture(P::DiffuseColorMap)) {
                return ColorSource(map);
            }
            return ColorSource(vec3<float>(1, 1, 1));
        default: return ColorSource(Values().Value<vec3<float>>(P::DiffuseColor));
    }
}

// Each source has its own row, so switching from a literal to a map keeps the literal for later.
// The vertex and extra sources carry no value and change only the source row.
void VoxelizeEffectInstance::DiffuseColor(const ColorSource& source) {
    switch (source.Source()) {
        // A fragment source is refused here, before the source row is touched, so the channel
        // keeps its former state.
        case ColorSource::SourceFragment: return;
        case ColorSource::SourceLiteral: Values().Value(P::DiffuseColor, source.Literal()); break;
        case ColorSource::SourceMap: StoreMap(P::DiffuseColorMap, source.Map()); break;
        default: break;
    }
    Values().AsInt(P::DiffuseColorSource, static_cast<int>(source.Source()));
}

// This channel knows only a literal and a map, so a single flag takes the place of the source row
// of the first colour.
ColorSource VoxelizeEffectInstance::DiffuseColor2() const {
    if (!Values().AsBool(P::DiffuseColor2IsMap)) {
        return ColorSource(Get<vec3<float>>(P::DiffuseColor2));
    }
    TextureInstance* map = Values().AsTexture(P::DiffuseColor2Map);
    return map ? ColorSource(map) : ColorSource(vec3<float>(1, 1, 1));
}

void VoxelizeEffectInstance::DiffuseColor2(const ColorSource& source) {
    if (source.Source() == ColorSource::SourceLiteral) {
        Values().Value(P::DiffuseColor2, source.Literal());
    } else if (source.Source() == ColorSource::SourceMap) {
        StoreMap(P::DiffuseColor2Map, source.Map());
    } else {
        // Vertex, extra and fragment sources are ignored, and leaving here keeps the flag in step
        // with the value that is still stored.
        return;
    }
    Values().AsBool(P::DiffuseColor2IsMap, source.Source() == ColorSource::SourceMap);
}

// Shared by the lerp factor, the diffuse level and the cutout opacity, each of which has a row for
// the constant, one for the map and one for the flag between them.
FloatSource VoxelizeEffectInstance::FloatChannel(int value, int map, int isMap) const {
    if (!Values().AsBool(isMap)) {
        return FloatSource(Get<float>(value));
    }
    TextureInstance* texture = Values().AsTexture(map);
    // A missing map reads as 0, unlike the white of the colour channels. For the cutout opacity
    // this is a literal below 1, so UpdateComputeFlags takes the cutout as needed.
    return texture ? FloatSource(texture) : FloatSource(0.0f);
}

void VoxelizeEffectInstance::StoreFloatChannel(int value, int map, int isMap, const FloatSource& source) {
    if (source.Source() == FloatSource::SourceLiteral) {
        // The constant is written only if its row exists, is a float and holds another value. The
        // flag below is set all the same, so an equal literal still switches a mapped channel back
        // to its constant.
        const AParameter* parameter = value < Values().Count() ? Values().Parameters()[value] : nullptr;
        if (parameter && parameter->Type() == EParameterType::Float &&
            Values().Value<float>(value) != source.Literal()) {
            Values().Value(value, source.Literal());
        }
    } else if (source.Source() == FloatSource::SourceMap) {
        StoreMap(map, source.Map());
    } else {
        return;
    }
    Values().AsBool(isMap, source.Source() == FloatSource::SourceMap);
}

// The three rows must belong to one channel and come in the order value, map, flag. All are ints,
// so the compiler does not notice a mix-up, and the setter has to name the same three.
FloatSource VoxelizeEffectInstance::LerpFactor() const {
    return FloatChannel(P::LerpFactor, P::LerpFactorMap, P::LerpFactorIsMap);
}

void VoxelizeEffectInstance::LerpFactor(FloatSource source) {
    StoreFloatChannel(P::LerpFactor, P::LerpFactorMap, P::LerpFactorIsMap, source);
}

FloatSource VoxelizeEffectInstance::DiffuseLevel() const {
    return FloatChannel(P::DiffuseLevel, P::DiffuseLevelMap, P::DiffuseLevelIsMap);
}

void VoxelizeEffectInstance::DiffuseLevel(const FloatSource& source) {
    StoreFloatChannel(P::DiffuseLevel, P::DiffuseLevelMap, P::DiffuseLevelIsMap, source);
}

FloatSource VoxelizeEffectInstance::CutoutOpacity() const {
    return FloatChannel(P::CutoutOpacity, P::CutoutOpacityMap, P::CutoutOpacityIsMap);
}

void VoxelizeEffectInstance::CutoutOpacity(const FloatSource& source) {
    StoreFloatChannel(P::CutoutOpacity, P::CutoutOpacityMap, P::CutoutOpacityIsMap, source);
}

// ---- Plain values

bool VoxelizeEffectInstance::IgnoreNormals() const {
    return Get<bool>(P::IgnoreNormals);
}

void VoxelizeEffectInstance::IgnoreNormals(bool ignore) {
    Set(P::IgnoreNormals, ignore);
}

bool VoxelizeEffectInstance::UsePhysicallyBasedDiffuse() const {
    return Get<bool>(P::UsePhysicallyBasedDiffuse);
}

void VoxelizeEffectInstance::UsePhysicallyBasedDiffuse(bool use) {
    Set(P::UsePhysicallyBasedDiffuse, use);
}

// Returns a reference, which is why the fallback is a static and not a temporary. Without the row
// the tint is zero in all components, which UpdateComputeFlags counts as a needed tint.
const vec4<float>& VoxelizeEffectInstance::TintColor() const {
    return P::TintColor < Values().Count() ? Values().Value<vec4<float>>(P::TintColor) : Zero<vec4<float>>();
}

void VoxelizeEffectInstance::TintColor(const vec4<float>& tint) {
    Set(P::TintColor, tint);
}

VoxelizeEffectInstance::BlendEnum VoxelizeEffectInstance::DiffuseBlendMethod() const {
    return Get<BlendEnum>(P::DiffuseBlendMethod);
}

// Translate sends this value to the shader as an int, so the numbers of the enumerators matter and
// not just their names.
void VoxelizeEffectInstance::DiffuseBlendMethod(BlendEnum method) {
    Set(P::DiffuseBlendMethod, method);
}

bool VoxelizeEffectInstance::InstancedFlag() const {
    return Get<bool>(P::InstancedFlag);
}

// The result is true in every case and does not tell whether the value changed.
bool VoxelizeEffectInstance::InstancedFlag(bool instanced) {
    Set(P::InstancedFlag, instanced);
    return true;
}

// Null stands both for a missing row and for a row without a buffer.
IBuffer* VoxelizeEffectInstance::LightInfoArray() const {
    return P::LightInfoArray < Values().Count() ? Values().AsBuffer(P::LightInfoArray) : nullptr;
}

// Writes only when the row exists and holds another buffer. The result is true even when nothing
// was written, so a caller cannot learn from it that the row is absent.
bool VoxelizeEffectInstance::LightInfoArray(IBuffer* buffer) {
    if (Values().Count() > P::LightInfoArray && Values().AsBuffer(P::LightInfoArray) != buffer) {
        Values().AsBuffer(P::LightInfoArray, buffer);
    }
    return true;
}

} // namespace Vyr::Devices

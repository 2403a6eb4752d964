/*
 * Gives typed access to the basic material's parameters, which live in a value table addressed by
 * row. Numeric setters with a limit check their input first, and a refused value leaves the old
 * one in place. PN triangles, Bezier patches and stream-out share one setter, which also adjusts
 * the required feature level; the first two exclude each other. The stored key state is separate
 * from the parameters and is read and written under a mutex, also while instances are copied or
 * assigned.
 */
#include "effects/builtin/BuiltInProgram.h"
#include "materials/FiniteValues.h"
#include "materials/basic/BasicMaterialKeyLock.h"
#include "vyr/materials/BasicMaterialEffect.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/textures/TextureInstance.h"

namespace Vyr::Devices {

namespace {

namespace P {
// Rows are found by name during compilation, so the accessors below hold no literal row numbers.
constexpr const auto& kTable = BasicMaterialEffect::kParameters;
enum : int {
    TintColor = RowIndex(kTable, L"Tint Color"),
    EmissiveColor = RowIndex(kTable, L"Emissive Color"),
    AmbientColor = RowIndex(kTable, L"Ambient Color"),
    AmbientColorSource = RowIndex(kTable, L"Ambient Color Source"),
    DiffuseColor = RowIndex(kTable, L"Diffuse Color"),
    DiffuseColorSource = RowIndex(kTable, L"Diffuse Color Source"),
    SpecularColor = RowIndex(kTable, L"Specular Color"),
    Glossiness = RowIndex(kTable, L"Glossiness"),
    Opacity = RowIndex(kTable, L"Opacity"),
    BaseTexture = RowIndex(kTable, L"Base Texture"),
    BaseTextureAlphaFlag = RowIndex(kTable, L"Base Texture Alpha Flag"),
    BaseTextureBlendMode = RowIndex(kTable, L"Base Texture Blend Mode"),
    EnvironmentTexture = RowIndex(kTable, L"Environment Texture"),
    ReflectionBlend = RowIndex(kTable, L"Reflection Blend"),
    InstancedFlag = RowIndex(kTable, L"Instanced Flag"),
    UVClipFlag = RowIndex(kTable, L"UV Clip Flag"),
    UVClipTransform = RowIndex(kTable, L"UV Clip Transform"),
    UseIBLFlag = RowIndex(kTable, L"Use IBL Flag"),
    VertexColorAlphaFlag = RowIndex(kTable, L"VertexColorAlphaFlag"),
    UseDrawOrderZ = RowIndex(kTable, L"UseDrawOrderZ"),
    UseSimpleInstancedDraw = RowIndex(kTable, L"UseSimpleInstancedDraw"),
    PNTriangleEnabled = RowIndex(kTable, L"PN Triangle Tessellation Enabled"),
    BezierPatchEnabled = RowIndex(kTable, L"Bezier Patch Tessellation Enabled"),
    StreamOutEnabled = RowIndex(kTable, L"Stream Out Enabled"),
    CutoutOpacity = RowIndex(kTable, L"Cutout Opacity"),
};
// These are the 18th and the last of the 25 names above, so 17 and 24 are their places when the
// table keeps the same order. Inserting a row before either of them stops the build here.
static_assert(CutoutOpacity == 24 && UseIBLFlag == 17);
} // namespace P

/// A reference that stands for values of a type that the instance's effect lacks.
template <class T>
const T& Zero() {
    // A static is needed because the getters return references: a local zero would be gone before
    // the caller could read it. There is one for each type T, shared by all instances.
    static const T zero{};
    return zero;
}

} // namespace

BasicMaterialEffectInstance::BasicMaterialEffectInstance(const BasicMaterialEffectInstance& other)
    : ABuiltInEffectInstance(other), NetObjectCountImpl<BasicMaterialEffectInstance>(other) {
    // Only the source needs locking; no other thread can know the object under construction yet.
    // The base parts are copied before the lock is taken.
    const Threads::Lock lock(KeyMutexOf(other));
    mKeyState = other.mKeyState;
}

BasicMaterialEffectInstance& BasicMaterialEffectInstance::operator=(
    const BasicMaterialEffectInstance& other) {
    if (this != &other) {
        ABuiltInEffectInstance::operator=(other);
        // The key state passes through a local copy so that the two mutexes are held one after the
        // other, never together. If they were nested, a = b on one thread and b = a on another
        // could each wait for the other's lock.
        KeyState state;
        {
            const Threads::Lock lock(KeyMutexOf(other));
            state = other.mKeyState;
        }
        const Threads::Lock lock(KeyMutexOf(*this));
        mKeyState = state;
    }
    return *this;
}

BasicMaterialEffectInstance* BasicMaterialEffectInstance::Clone() const {
    return new BasicMaterialEffectInstance(*this);
}

SpecializationKey BasicMaterialEffectInstance::StoredKey() const {
    // Returns a copy made under the lock, so the caller's key stays as it was even if the stored
    // one is replaced afterwards.
    const Threads::Lock lock(KeyMutexOf(*this));
    return mKeyState.key;
}

EPrimitiveType BasicMaterialEffectInstance::RequiredPrimitiveType(EPrimitiveType type,
                                                                  ShaderStageSet* stages) const {
    using enum BasicMaterialEffect::BezierPatchType;
    // PN triangles are asked first and use patches of 3 control points. A cubic patch takes a 4 by
    // 4 grid, hence 16 points, and a quadratic one a 3 by 3 grid, hence 9; the rational kinds need
    // the same numbers. Only when no tessellation is on does the base class decide, and only then
    // are the stages used.
    if (PNTriangleEnabled()) {
        return PatchList(3);
    }
    switch (BezierPatchEnabled()) {
        case BezierPatchCubic:
        case BezierPatchRationalCubic: return PatchList(4 * 4);
        case BezierPatchQuadratic:
        case BezierPatchRationalQuadratic: return PatchList(3 * 3);
        default: return ABuiltInEffectInstance::RequiredPrimitiveType(type, stages);
    }
}

bool BasicMaterialEffectInstance::IsTransparent(const ADrawContext& context, const vec4<float>* color) const {
    // Any cutout makes the material count as opaque, whatever the alpha sources below say: with a
    // cutout of 0.5 and an opacity of 0.3 the answer is false.
    if (CutoutOpacity() != 0) {
        return false;
    }
    // One source of alpha is enough. Vertex alpha counts only if the diffuse colour comes from the
    // vertices, and texture alpha only if a base texture is set. The vertex and texture data are
    // not inspected, so a flagged texture whose alpha is 1 throughout still makes the material
    // transparent.
    return Opacity() < 1 || ExtraAlpha(context, color) < 1 ||
           (DiffuseColorSource() == BasicMaterialEffect::ColorSourceVertex && VertexColorAlphaFlag()) ||
           (BaseTexture() && BaseTextureAlphaFlag());
}

// ---- Colours

// The getters answer by reference; a parameter set that lacks the index answers zero.
#define VYR_BASIC_REFERENCE_GETTER(Name, T)                                         \
    const T& BasicMaterialEffectInstance::Name() const {                            \
        return P::Name < Values().Count() ? Values().Value<T>(P::Name) : Zero<T>(); \
    }

VYR_BASIC_REFERENCE_GETTER(TintColor, vec4<float>)
VYR_BASIC_REFERENCE_GETTER(EmissiveColor, vec3<float>)
VYR_BASIC_REFERENCE_GETTER(AmbientColor, vec3<float>)
VYR_BASIC_REFERENCE_GETTER(DiffuseColor, vec3<float>)
VYR_BASIC_REFERENCE_GETTER(SpecularColor, vec3<float>)
VYR_BASIC_REFERENCE_GETTER(UVClipTransform, mat4<float>)

#undef VYR_BASIC_REFERENCE_GETTER

void BasicMaterialEffectInstance::TintColor(const vec4<float>& tint) {
    // Only finiteness is checked, so a tint may have components below 0 or above 1.
    if (!AcceptsFinite(L"TintColor", tint)) {
        return;
    }
    Set(P::TintColor, tint);
}

void BasicMaterialEffectInstance::EmissiveColor(const vec3<float>& color) {
    // There is no upper limit: (4, 0, 0) is accepted, while (-1, 0, 0) leaves the former colour.
    // The ambient, diffuse and specular colours are held to the unit range instead.
    if (AcceptsInRange(L"EmissiveColor", color, kAtLeastZero)) {
        Set(P::EmissiveColor, color);
    }
}

void BasicMaterialEffectInstance::AmbientColor(const vec3<float>& color) {
    if (AcceptsInRange(L"AmbientColor", color, kUnitRange)) {
        Set(P::AmbientColor, color);
    }
}

BasicMaterialEffect::ColorSource BasicMaterialEffectInstance::AmbientColorSource() const {
    return Get<BasicMaterialEffect::ColorSource>(P::AmbientColorSource);
}

void BasicMaterialEffectInstance::AmbientColorSource(BasicMaterialEffect::ColorSource source) {
    // The extra colour is refused with a warning and the former source stays. The diffuse source
    // takes any value without such a test.
    if (source == BasicMaterialEffect::ColorSourceExtra) {
        ObjModel::Warning(L"The ambient color does not support the extra color as a source.");
        return;
    }
    Set(P::AmbientColorSource, source);
}

void BasicMaterialEffectInstance::DiffuseColor(const vec3<float>& color) {
    if (AcceptsInRange(L"DiffuseColor", color, kUnitRange)) {
        Set(P::DiffuseColor, color);
    }
}

BasicMaterialEffect::ColorSource BasicMaterialEffectInstance::DiffuseColorSource() const {
    return Get<BasicMaterialEffect::ColorSource>(P::DiffuseColorSource);
}

void BasicMaterialEffectInstance::DiffuseColorSource(BasicMaterialEffect::ColorSource source) {
    Set(P::DiffuseColorSource, source);
}

void BasicMaterialEffectInstance::SpecularColor(const vec3<float>& color) {
    if (AcceptsInRange(L"SpecularColor", color, kUnitRange)) {
        Set(P::SpecularColor, color);
    }
}

float BasicMaterialEffectInstance::Glossiness() const {
    return Get<P::kTable, P::Glossiness>();
}

void BasicMaterialEffectInstance::Glossiness(float exponent) {
    // The value is an exponent, not a fraction, so 32 is as acceptable as 0.5 and only the lower
    // end is limited.
    if (AcceptsInRange(L"Glossiness", exponent, kAtLeastZero)) {
        Set(P::Glossiness, exponent);
    }
}

// ---- Alpha

float BasicMaterialEffectInstance::Opacity() const {
    return Get<P::kTable, P::Opacity>();
}

void BasicMaterialEffectInstance::Opacity(float opacity) {
    if (AcceptsInRange(L"Opacity", opacity, kUnitRange)) {
        Set(P::Opacity, opacity);
    }
}

float BasicMaterialEffectInstance::CutoutOpacity() const {
    return Get<P::kTable, P::CutoutOpacity>();
}

void BasicMaterialEffectInstance::CutoutOpacity(float opacity) {
    // Zero means no cutout, which is what IsTransparent tests for. Unlike the opacity, the value
    // may exceed 1.
    if (AcceptsInRange(L"CutoutOpacity", opacity, kAtLeastZero)) {
        Set(P::CutoutOpacity, opacity);
    }
}

bool BasicMaterialEffectInstance::VertexColorAlphaFlag() const {
    return Get<P::kTable, P::VertexColorAlphaFlag>();
}

void BasicMaterialEffectInstance::VertexColorAlphaFlag(bool use) {
    Set(P::VertexColorAlphaFlag, use);
}

// ---- Textures

TextureInstance* BasicMaterialEffectInstance::BaseTexture() const {
    // Textures go through AsTexture in both directions, not through Get and Set like the other
    // parameters. A null result means no texture, and IsTransparent relies on that.
    return Values().AsTexture(P::BaseTexture);
}

void BasicMaterialEffectInstance::BaseTexture(TextureInstance* texture) {
    Values().AsTexture(P::BaseTexture, texture);
}

bool BasicMaterialEffectInstance::BaseTextureAlphaFlag() const {
    return Get<P::kTable, P::BaseTextureAlphaFlag>();
}

void BasicMaterialEffectInstance::BaseTextureAlphaFlag(bool use) {
    Set(P::BaseTextureAlphaFlag, use);
}

BasicMaterialEffect::TextureBlendMode BasicMaterialEffectInstance::BaseTextureBlendMode() const {
    return Get<BasicMaterialEffect::TextureBlendMode>(P::BaseTextureBlendMode);
}

void BasicMaterialEffectInstance::BaseTextureBlendMode(BasicMaterialEffect::TextureBlendMode mode) {
    Set(P::BaseTextureBlendMode, mode);
}

TextureInstance* BasicMaterialEffectInstance::EnvironmentTexture() const {
    return Values().AsTexture(P::EnvironmentTexture);
}

void BasicMaterialEffectInstance::EnvironmentTexture(TextureInstance* texture) {
    Values().AsTexture(P::EnvironmentTexture, texture);
}

float BasicMaterialEffectInstance::ReflectionBlend() const {
    return Get<P::kTable, P::ReflectionBlend>();
}

void BasicMaterialEffectInstance::ReflectionBlend(float blend) {
    if (AcceptsInRange(L"ReflectionBlend", blend, kUnitRange)) {
        Set(P::ReflectionBlend, blend);
    }
}

bool BasicMaterialEffectInstance::UseIBLFlag() const {
    return Get<P::kTable, P::UseIBLFlag>();
}

void BasicMaterialEffectInstance::UseIBLFlag(bool use) {
    Set(P::UseIBLFlag, use);
}

bool BasicMaterialEffectInstance::UVClipFlag() const {
    return Get<P::kTable, P::UVClipFlag>();
}

void BasicMaterialEffectInstance::UVClipFlag(bool clip) {
    Set(P::UVClipFlag, clip);
}

void BasicMaterialEffectInstance::UVClipTransform(const mat4<float>& transform) {
    // A matrix has no meaningful range for its elements, so it is only required to be finite.
    if (!AcceptsFinite(L"UVClipTransform", transform)) {
        return;
    }
    Set(P::UVClipTransform, transform);
}

// ---- Geometry

bool BasicMaterialEffectInstance::InstancedFlag() const {
    return Get<P::kTable, P::InstancedFlag>();
}

bool BasicMaterialEffectInstance::InstancedFlag(bool instanced) {
    Set(P::InstancedFlag, instanced);
    // The answer is true whichever flag is passed, so switching instancing off also reports
    // success.
    return true;
}

bool BasicMaterialEffectInstance::UseSimpleInstancedDraw() const {
    return Get<P::kTable, P::UseSimpleInstancedDraw>();
}

void BasicMaterialEffectInstance::UseSimpleInstancedDraw(bool simple) {
    Set(P::UseSimpleInstancedDraw, simple);
}

bool BasicMaterialEffectInstance::UseDrawOrderZ() const {
    return Get<P::kTable, P::UseDrawOrderZ>();
}

void BasicMaterialEffectInstance::UseDrawOrderZ(bool use) {
    Set(P::UseDrawOrderZ, use);
}

// ---- Tessellation

void BasicMaterialEffectInstance::SetTessellation(int parameter, int value, bool on) {
    // On a device below feature level 5.0 the request is dropped without a message, and the
    // parameter and required level stay as they were. A caller that must know has to read the
    // getter afterwards.
    if (!DeviceSupports(EFeatureLevel::Level5_0)) {
        return;
    }
    // The Bezier row stores which kind of patch is used, so its number must survive. The other
    // rows are flags, and the comparison passes a bool to Set, where the plain int would be stored
    // as another type.
    if (parameter == P::BezierPatchEnabled) {
        Set(parameter, value);
    } else {
        Set(parameter, value != 0);
    }
    RequiredFeatureLevel(on ? EFeatureLevel::Level5_0 : EFeatureLevel::Level2_0);
}

bool BasicMaterialEffectInstance::PNTriangleEnabled() const {
    return Get<P::kTable, P::PNTriangleEnabled>();
}

void BasicMaterialEffectInstance::PNTriangleEnabled(bool enabled) {
    // Switching on is ignored while a Bezier patch type is set; switching off always goes ahead to
    // SetTessellation. To change from Bezier patches to PN triangles, set BezierPatchNone first.
    if (!enabled || BezierPatchEnabled() == BasicMaterialEffect::BezierPatchNone) {
        SetTessellation(P::PNTriangleEnabled, enabled, enabled);
    }
}

BasicMaterialEffect::BezierPatchType BasicMaterialEffectInstance::BezierPatchEnabled() const {
    return Get<BasicMaterialEffect::BezierPatchType>(P::BezierPatchEnabled);
}

void BasicMaterialEffectInstance::BezierPatchEnabled(BasicMaterialEffect::BezierPatchType type) {
    // The counterpart of the test in PNTriangleEnabled; together they keep the two modes from
    // being on at once. Changing from one Bezier type to another is allowed directly, because only
    // PN triangles stand in the way.
    if (type == BasicMaterialEffect::BezierPatchNone || !PNTriangleEnabled()) {
        SetTessellation(P::BezierPatchEnabled, type, type != BasicMaterialEffect::BezierPatchNone);
    }
}

bool BasicMaterialEffectInstance::StreamOutEnabled() const {
    return Get<P::kTable, P::StreamOutEnabled>();
}

void BasicMaterialEffectInstance::StreamOutEnabled(bool enabled) {
    // Stream-out is not tessellation but shares the device check and the change of feature level.
    // It may be combined with either patch mode, so there is no exclusion test.
    SetTessellation(P::StreamOutEnabled, enabled, enabled);
}

} // namespace Vyr::Devices

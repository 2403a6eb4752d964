/*
 * Turns a light's values, shader fragment and optional shadower into graph wiring, effect
 * parameters and a plain shading record. The light's properties are linked to the fragments'
 * inputs, and StampChanges turns noted writes into modification stamps that make Key rebuild.
 * During wiring, lights share a counter attached to the scratch object, which hands them the
 * material's inputs light0, light1 and so on. UniqueID, ConnectToGraph and DefineCBs take names in
 * one order, the light's first and the shadower's after. A shadower points back to its light,
 * which the light has to undo on replacement or destruction.
 */
#include "vyr/lights/LightInstance.h"

#include "vyr/draw/DrawContext.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/math/Locale.h"
#include "vyr/states/StateCaches.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"

#include <cmath>
#include <cstdint>

namespace Vyr::Devices {
namespace {

/// The sine of one degree, by which a directional light's samples tilt its direction.
const float kDegreeSine = std::sin(0.017453294f);

// A zero vector comes back unchanged instead of being divided by zero; (0, 3, 4) with length 5
// becomes (0, 0.6, 0.8).
vec3<float> NormalizedOrZero(const vec3<float>& v) {
    const float length = Length(v);
    return length > 0 ? v / length : v;
}

// `out` must have room for three floats.
void CopyInto(float* out, const vec3<float>& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

AFragment* MaterialFragment(MaterialInstance* material) {
    return material ? material->ShaderFragment() : nullptr;
}

bool SameType(const AParameter& a, const AParameter& b) {
    return a.Type() == b.Type();
}

/// Whether an input of the fragment was written since the last call, which clears what it read.
bool TakeDirtyInputs(AFragment& fragment) {
    bool any = false;
    for (AParameter* input : fragment.Inputs()) {
        if (input && input->IsDirty()) {
            // The loop goes on after the first hit, because a flag left standing would report the
            // same write again at the next call.
            input->IsDirty(false);
            any = true;
        }
    }
    return any;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// EnvironmentInstance

EnvironmentInstance::EnvironmentInstance() : mLightWorld(new SharedMatrix(ADevMatrix::Identity())) {}

// The copy gets a matrix object of its own holding the same values, so moving one of the two does
// not move the other.
EnvironmentInstance::EnvironmentInstance(const EnvironmentInstance& other)
    : AFragmentInstance(other),
      NetObjectCountImpl<EnvironmentInstance>(),
      mEnabled(other.mEnabled),
      mIsPhysicalLight(other.mIsPhysicalLight),
      mLightWorld(new SharedMatrix(static_cast<const ADevMatrix&>(*other.mLightWorld))) {
    TargetParamName(other.TargetParamName());
}

EnvironmentInstance::~EnvironmentInstance() = default;

void EnvironmentInstance::StampSwitch(std::int64_t stamp) {
    // The order of the two exchanges matters: while the stamp stays the same, the second does not
    // run and the switch remains pending. With a keyed stamp of 7, a call with 7 changes nothing,
    // and a call with 8 stamps the modification and clears the switch.
    if (std::exchange(mKeyedStamp, stamp) != stamp && std::exchange(mSwitched, false)) {
        StampModified(WHOLE_INSTANCE, stamp);
    }
}

void EnvironmentInstance::LightWorld(const mat4<float>& matrix) {
    // Writes into the matrix already held, so whoever shares that object sees the new values.
    mLightWorld->Set(matrix.m);
}

void EnvironmentInstance::LightWorld(SharedMatrix* matrix) {
    // Replaces the shared object itself; other holders of the previous matrix are not affected.
    mLightWorld = matrix;
}

bool EnvironmentInstance::ConnectToGraph(AFragment*&, MaterialInstance* material, AAttachable&,
                                         _ArrayList<InParameter*>& connectedInputs, UString** names,
                                         const GraphicScheme&) {
    AFragment* target = MaterialFragment(material);
    InParameter* input = target ? target->Input(TargetParamName()) : nullptr;
    AFragment* own = ShaderFragment();
    if (!input || !own) {
        // An environment that finds no input, or has no fragment, is left out without failing the
        // whole graph.
        return true;
    }
    own->Name(names[0]);
    OutParameter* output = own->Output(0);
    // Outputs and inputs of different types are not joined, and the material's input keeps what it
    // had.
    if (!output || !SameType(*output, *input)) {
        return true;
    }
    FragmentGraph::Connect(output, input);
    connectedInputs.Add(input);
    // The environment is looked up along the material's own normal.
    OutParameter* normal = material->NormalShader() ? material->NormalShader()->Output(0) : nullptr;
    if (InParameter* nw = own->Input(VYR_NAME(L"Nw")); normal && nw) {
        FragmentGraph::Connect(normal, nw);
        connectedInputs.Add(nw);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// LightInstance

void LightInstance::InitStaticVariables() {
    for (const wchar_t* name : {L"shadowerPCF4", L"light", L"distantLight", L"pointLight", L"simpleSpotLight",
                                L"rectAreaLight", L"discAreaLight", L"LightInstance_Attach_Light_count"}) {
        Intern(name);
    }
}

// A kind without a case here, such as User, gets null. The light then has no fragment until one is
// set, and generateKey and ConnectToGraph handle that state.
AFragment* LightInstance::CreateStandardLightFragment(ELightType type) {
    UString* name = nullptr;
    switch (type) {
        case ELightType::Point: name = VYR_NAME(L"pointLight"); break;
        case ELightType::Spot: name = VYR_NAME(L"simpleSpotLight"); break;
        case ELightType::Directional: name = VYR_NAME(L"distantLight"); break;
        case ELightType::Disc: name = VYR_NAME(L"discAreaLight"); break;
        case ELightType::Rect: name = VYR_NAME(L"rectAreaLight"); break;
        default: return nullptr;
    }
    return ObjModel::Factory().CreateAs<AFragment>(name);
}

AShadower* LightInstance::CreateStandardShadowInstance() {
    const AutoPtr<AFragment> fragment = ObjModel::Factory().CreateAs<AFragment>(VYR_NAME(L"shadowerPCF4"));
    // Sampler states come from the caches, so without them the fragment keeps the sampler it was
    // created with.
    if (fragment && Sys::HasCaches()) {
        AParameter* sampler = fragment->Inputs()[VYR_NAME(L"shadowSamp")];
        if (sampler && sampler->Type() == EParameterType::Sampler) {
            sampler->AsSampler(Sys::Caches().SamplerStates().Acquire(VYR_NAME(L"PointClamp")));
            // The flags are raised by hand after the sampler is stored, marking the input as
            // written and holding a value.
            sampler->IsDirty(true);
            sampler->IsSet(true);
        }
    }
    // The shadower is made even if its fragment could not be created; ConnectToGraph then treats
    // the light as unshadowed. The caller takes over the new object.
    auto* shadower = new ShadowMapShadower;
    shadower->ShaderFragment(fragment);
    return shadower;
}

// Starts without a fragment; the caller is expected to supply one through ShaderFragment.
LightInstance::LightInstance() : mLightProperties(ELightType::User) {
    TargetParamName(VYR_NAME(L"light"));
}

LightInstance::LightInstance(ELightType type, bool shadow) : mLightProperties(type) {
    TargetParamName(VYR_NAME(L"light"));
    // The temporary pointer holds the new fragment while the setter stores it and links the
    // light's values to its inputs.
    ShaderFragment(AutoPtr<AFragment>(CreateStandardLightFragment(type)));
    if (shadow) {
        Shadower(AutoPtr<AShadower>(CreateStandardShadowInstance()));
    }
}

LightInstance::LightInstance(const BasicLightValues& values) : mLightProperties(values) {
    TargetParamName(VYR_NAME(L"light"));
    const AutoPtr<AFragment> fragment = CreateStandardLightFragment(values.type);
    EnvironmentInstance::ShaderFragment(fragment);
    mLightProperties.LinkToLightFragment(fragment);
    // The shadower has to be attached before the values are assigned, since Shadower links the
    // inputs that receive the shadow values.
    if (values.castsShadow) {
        Shadower(AutoPtr<AShadower>(CreateStandardShadowInstance()));
    }
    // The linked inputs receive the values only now.
    mLightProperties.AssignValues(values);
}

LightInstance::LightInstance(const LightInstance& other)
    : EnvironmentInstance(other),
      NetObjectCountImpl<LightInstance>(),
      mLightProperties(other.mLightProperties),
      mSamples(other.mSamples) {
    // The copied properties must be linked to the fragment this instance holds.
    mLightProperties.LinkToLightFragment(ShaderFragment());
    // Both write the same inputs, so a write through either must reach the effects of both.
    mLightProperties.ShareChangesWith(other.mLightProperties);
    // Shadowers are cloned rather than shared, because a shadower has one parent light. Going
    // through the setter also links the clone's inputs and makes this light its parent.
    if (AShadower* shadower = other.mShadower) {
        AutoPtr<AShadower> clone = static_cast<AShadower*>(shadower->Clone());
        Shadower(clone);
    }
    // This has to follow the Shadower call above, which drops the altered form whenever the
    // shadower changes.
    if (AShadower* altered = other.mAlterShadower) {
        AutoPtr<AShadower> clone = static_cast<AShadower*>(altered->Clone());
        clone->ParentLight(this);
        mAlterShadower = clone;
    }
}

LightInstance::~LightInstance() {
    for (AShadower* shadower : {mShadower.Get(), mAlterShadower.Get()}) {
        // A shadower can outlive its light and may by now belong to another one, so the back
        // pointer is cleared only where it still points here.
        if (shadower && shadower->ParentLight() == this) {
            shadower->ParentLight(nullptr);
        }
    }
}

void LightInstance::ShaderFragment(AFragment* fragment) {
    EnvironmentInstance::ShaderFragment(fragment);
    mLightProperties.LinkToLightFragment(fragment);
}

void LightInstance::Shadower(AShadower* shadower) {
    // This reference keeps the old shadower alive until the end of the call, after the member has
    // let go of it.
    const AutoPtr<AShadower> old = mShadower;
    // Setting the same shadower again keeps its parent, its links and the altered form.
    if (old == shadower) {
        return;
    }
    // A shadower that another light took over keeps that parent; the altered form belonged to the old one.
    if (old && old->ParentLight() == this) {
        old->ParentLight(nullptr);
    }
    if (AShadower* altered = mAlterShadower) {
        if (altered->ParentLight() == this) {
            altered->ParentLight(nullptr);
        }
        mAlterShadower.Reset();
    }
    mShadower = shadower;
    // The activation hands the values of whichever shadower the light has then.
    CountChange();
    // Passing null when there is no shadower or it has no fragment replaces the link to the old
    // shadower's inputs.
    mLightProperties.LinkToShadowFragment(shadower ? shadower->ShaderFragment() : nullptr);
    if (shadower) {
        shadower->ParentLight(this);
    }
}

void LightInstance::UniqueID(UniqueIDGenerator& generator, ListOfPUStrings& names) {
    // The light's name comes first; ConnectToGraph reads it at names[0] and hands the shadower
    // everything from names + 1.
    AFragmentInstance::UniqueID(generator, names);
    if (AShadower* shadower = mShadower) {
        shadower->UniqueID(generator, names);
    }
}

void LightInstance::Activate(ADrawContext& context, EffectEx* effect, UString**& names, bool force) {
    // Recorded even when shadows are off, because StampChanges compares against it to hold changes
    // back until the next scene.
    mActivationStamp = context.VirtualDevice().SceneStamp();
    AFragmentInstance::Activate(context, effect, names, force);
    AShadower* shadower = mShadower;
    if (shadower && context.ActiveGraphicScheme().ReceiveShadow()) {
        shadower->Activate(context, effect, names, force);
    }
}

void LightInstance::StampChanges(std::int64_t stamp) {
    // Runs before the early return, so generateKey and ConnectToGraph judge the current values
    // even in a scene that has already used the light.
    mLightProperties.RecheckFinite();
    // The switch waits for the next scene once a scheme keyed with the light, as the values wait once the
    // light was activated.
    StampSwitch(stamp);
    // An effect that took the values in this scene already would not see a tag of the same stamp.
    if (mActivationStamp == stamp) {
        // Notes and dirty flags are not consumed here, so nothing is lost: a value written after
        // activation in scene 12 is still pending at stamp 12 and gets stamped at 13.
        return;
    }
    // The light's own changes join the shared notes first, so the single TakeChanges below covers
    // them together with the input writes.
    if (TakeOwnChanges()) {
        mLightProperties.NoteWritten(BasicLightProperties::LIGHT_VALUES);
    }
    // A value written into an input marks it dirty, whoever wrote it; the notes, which the light's copies
    // share, then tell every copy. The inputs of the shadower's fragment hold the light's shadow values.
    if (mWatchesInputWrites) {
        if (AFragment* fragment = ShaderFragment(); fragment && TakeDirtyInputs(*fragment)) {
            mLightProperties.NoteWritten(BasicLightProperties::LIGHT_VALUES);
        }
        const AShadower* shadower = mShadower;
        if (AFragment* fragment = shadower ? shadower->ShaderFragment() : nullptr;
            fragment && TakeDirtyInputs(*fragment)) {
            mLightProperties.NoteWritten(BasicLightProperties::SHADOW_VALUES);
        }
    }
    // The result is a set of bits, and light and shadow values are tested separately, since one
    // call can carry both.
    const std::uint32_t changes = mLightProperties.TakeChanges();
    if (changes & BasicLightProperties::LIGHT_VALUES) {
        StampModified(WHOLE_INSTANCE, stamp);
    }
    if (!(changes & BasicLightProperties::SHADOW_VALUES)) {
        return;
    }
    if (AShadower* shadower = mShadower) {
        // Just the shadower is stamped for shadow values; the light's own tag moves only with its
        // light values.
        shadower->StampModified(WHOLE_INSTANCE, stamp);
    }
    // The altered shadower draws from a copy of the shadower's fragment, which the links do not reach.
    if (AShadower* altered = mAlterShadower) {
        // The values are written by hand before the stamp, so the altered shadower is not marked
        // modified while it still holds old ones.
        if (AFragment* fragment = altered->ShaderFragment()) {
            mLightProperties.WriteShadowValuesInto(*fragment);
        }
        altered->StampModified(WHOLE_INSTANCE, stamp);
    }
}

void LightInstance::DefineCBs(EffectEx* effect, UString**& names) {
    if (!effect) {
        return;
    }
    // Both calls advance `names`, so the light goes before its shadower, as in UniqueID.
    AFragmentInstance::DefineCBs(effect, names);
    if (AShadower* shadower = mShadower) {
        shadower->DefineCBs(effect, names);
    }
}

UString* LightInstance::Key(std::int64_t stamp, const GraphicScheme& scheme) {
    // Whether the scheme receives shadows is part of the key: one built with shadows on is rebuilt
    // when a scheme with them off asks. Otherwise a modification triggers at most one rebuild per
    // stamp.
    if (!mKey || scheme.ReceiveShadowChanged() || mKeyReceivesShadow != scheme.ReceiveShadow() ||
        (mKeyStamp < ModifiedTag(WHOLE_INSTANCE) && mKeyStamp != stamp)) {
        mKey = generateKey(scheme);
        mKeyStamp = stamp;
        mKeyReceivesShadow = scheme.ReceiveShadow();
    }
    return mKey;
}

UString* LightInstance::generateKey(const GraphicScheme& scheme) {
    // A light of a kind without a fragment is left out of the graph. Its kind keys the variant, so that the
    // wiring, which says so, runs for it, where an effect made without it would be drawn without a word.
    if (const auto type = static_cast<std::size_t>(mLightProperties.Type());
        !ShaderFragment() && type < LightTypeNames.size()) {
        return Intern(KString().Add(LightTypeNames[type], "_LeftOut").View());
    }
    UString* key = AFragmentInstance::generateKey();
    // Such a light is left out of the graph, which the variant then lacks.
    if (key && !mLightProperties.IsFinite()) {
        return Intern(KString().Add(key, "_LeftOut").View());
    }
    AShadower* shadower = mShadower;
    // A scheme that receives no shadows gets the light's key alone, so such variants do not differ
    // by shadower.
    if (!shadower || !key || !scheme.ReceiveShadow()) {
        return key;
    }
    UString* shadowKey = shadower->generateKey();
    if (!shadowKey) {
        return key;
    }
    KString text;
    // Light key "K" and shadower key "S" give "K_S", and "K_S_ShadowLight" for a shadow light. The
    // suffix is needed because ConnectToGraph wires such a light to a different input of the
    // material.
    text.Add(key, '_', shadowKey);
    if (mLightProperties.IsShadowLight()) {
        text.Add("_ShadowLight");
    }
    return Intern(text.View());
}

// Wires the light to the next free numbered input, or to the shadow input if it is a shadow light.
// A light that cannot be used is skipped with true; false is returned just when the counter cannot
// be attached.
bool LightInstance::ConnectToGraph(AFragment*&, MaterialInstance* material, AAttachable& scratch,
                                   _ArrayList<InParameter*>& connectedInputs, UString** names,
                                   const GraphicScheme& scheme) {
    UString* counter = LightCountAttachment();
    if (!scratch.HasAttachment(counter) && !scratch.AddAttachment(counter, nullptr)) {
        return false;
    }
    // The number itself is stored in the attachment's pointer, so nothing is allocated, and the
    // null that the first light attaches reads as 0.
    const auto wired = static_cast<int>(reinterpret_cast<std::intptr_t>(scratch.GetAttachmentData(counter)));
    const auto storeCount = [&](int count) {
        scratch.SetAttachment(counter, reinterpret_cast<void*>(static_cast<std::intptr_t>(count)));
    };

    // A value that is not finite would make everything the light reaches black: the light takes no input.
    if (!mLightProperties.IsFinite()) {
        // The count is not raised, so the next light takes the input this one would have had.
        return true;
    }
    AFragment* target = MaterialFragment(material);
    // The counter picks the input: with two lights counted so far, this one looks for "light2".
    InParameter* input = target ? target->Input(Intern(KString().Add("light", wired).View())) : nullptr;
    if (!input) {
        storeCount(wired + 1);
        return true;
    }
    AFragment* current = ShaderFragment();
    if (!current) {
        // Here the number is used up although its input stays unconnected.
        storeCount(wired + 1);
        return true;
    }
    current->Name(names[0]);
    UString** shadowerNames = names + 1;
    AShadower* shadower = mShadower;

    // `current` is captured by reference on purpose: once a shadower has replaced it, this feeds
    // the shadowed output instead of the bare light's.
    const auto feed = [&](InParameter* to) {
        FragmentGraph::Connect(current->Output(0), to);
        connectedInputs.Add(to);
    };
    if (!shadower || !shadower->ShaderFragment()) {
        feed(input);
        storeCount(wired + 1);
        return true;
    }
    InParameter* shadowIrradiance = target->Input(VYR_NAME(L"shadowIrradiance"));
    if (shadowIrradiance && mLightProperties.IsShadowLight()) {
        // The shadow input takes one light. A further shadow light in the same graph is left
        // unconnected and does not raise the count.
        if (shadowIrradiance->Connection()) {
            return true;
        }
        // Built on first need and kept until the shadower is replaced, so repeated wiring reuses
        // the same altered form.
        if (!mAlterShadower) {
            AutoPtr<AShadower> altered = AShadower::CreateAlterShadower(shadower);
            if (altered) {
                altered->ParentLight(this);
            }
            mAlterShadower = altered;
        }
        if (AShadower* altered = mAlterShadower) {
            // Must run before the feed, because it can put its own fragment in place of `current`.
            altered->ConnectToGraph(current, material, scratch, connectedInputs, shadowerNames, scheme);
            feed(shadowIrradiance);
        }
        return true;
    }
    shadower->ConnectToGraph(current, material, scratch, connectedInputs, shadowerNames, scheme);
    feed(input);
    storeCount(wired + 1);
    return true;
}

ADevMatrix LightInstance::World() const {
    const SharedMatrix* world = LightWorld();
    // Returns a copy, and the identity when no matrix is set, so the methods built on it need no
    // null check.
    return world ? ADevMatrix(static_cast<const ADevMatrix&>(*world)) : ADevMatrix::Identity();
}

vec3<float> LightInstance::Direction() const {
    const ADevMatrix w = World();
    // The third row is the light's forward axis in world space. It is not normalized and carries
    // any scale of the matrix.
    return {w.M31, w.M32, w.M33};
}

vec3<float> LightInstance::Position() const {
    const ADevMatrix w = World();
    return {w.M41, w.M42, w.M43};
}

vec3<float> LightInstance::SampleAt(int sample) const {
    const SamplePointSet<vec3<float>>* samples = mSamples;
    // Without samples, or with an index outside the set, the offset is zero and the light acts
    // from its centre.
    if (samples && sample >= 0 && sample < samples->SampleCount()) {
        return samples->GetSample(sample).Position();
    }
    return {0, 0, 0};
}

vec3<float> LightInstance::EffectivePosition(int sample) const {
    // Samples are given in the light's own space, so its rotation and scale apply to them too.
    return World().TransformPoint(SampleAt(sample));
}

vec3<float> LightInstance::EffectiveDirection(int sample) const {
    vec3<float> s = SampleAt(sample);
    if (mLightProperties.Type() == ELightType::Directional) {
        // Sample (1, 0, 0) becomes about (0.0175, 0, 0.0087), so a direction of (0, 0, 1) tilts by
        // about one degree. Other kinds add the sample unscaled.
        s = {kDegreeSine * s.x, kDegreeSine * s.y, kDegreeSine * (s.x + s.y) * 0.5f};
    }
    return NormalizedOrZero(Direction() + s);
}

mat4<float> LightInstance::LightView(int sample) const {
    const ADevMatrix w = World();
    mat4<float> t;
    vec3<float> eye;
    if (mLightProperties.Type() != ELightType::Directional) {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                // Transposing undoes the rotation, which equals an inverse only while the axes are
                // of unit length and at right angles.
                t[4 * r + c] = w[4 * c + r];
            }
        }
        eye = EffectivePosition(sample);
    } else {
        const vec3<float> d = EffectiveDirection(sample);
        const vec3<float> up{w.M12, w.M22, w.M32};
        const vec3<float> r = NormalizedOrZero(Cross(up, d));
        // `d` and `r` are perpendicular unit vectors, so their cross product needs no normalizing.
        const vec3<float> u = Cross(d, r);
        t = mat4<float>(r.x, u.x, d.x, 0, r.y, u.y, d.y, 0, r.z, u.z, d.z, 0, 0, 0, 0, w.M44);
        // For a directional light the sample changes the direction and not the eye.
        eye = Position();
    }
    // The transpose moved the world translation into these elements, where it would disturb w. In
    // the directional case they are zero already.
    t[3] = t[7] = t[11] = 0;
    // The light's eye goes to the origin of its view.
    for (int c = 0; c < 3; ++c) {
        // With identity axes and an eye at (1, 2, 3) this gives (-1, -2, -3). It must follow the
        // axes, since it projects the eye onto them.
        t[12 + c] = -(eye.x * t[c] + eye.y * t[4 + c] + eye.z * t[8 + c]);
    }
    return t;
}

bool LightInstance::GetShadingData(ADrawContext& context, LightShadingData& record) const {
    const BasicLightProperties& p = mLightProperties;
    // The cache's empty record lights nothing, where this one would make whatever it reaches black.
    if (!p.IsFinite()) {
        // The record has not been touched at this point, so the caller keeps what it held.
        return false;
    }
    CopyInto(record.color, p.Color());
    record.intensity = 1;
    const vec3<float> position = p.Position();
    // Positions in different locales have different origins. The conversion runs in double
    // precision and is cut to float only once the result is relative to the world's locale.
    if (p.Locale() != context.WorldLocale()) {
        CopyInto(record.position, vec3<float>(ALocaleStrategy::TransformPoint(
                                      vec3<double>(position), p.Locale(), context.WorldLocale())));
    } else {
        CopyInto(record.position, position);
    }
    switch (p.Type()) {
        case ELightType::Directional: record.kind = LightShadingData::KIND_DIRECTIONAL; break;
        case ELightType::Spot: record.kind = LightShadingData::KIND_SPOT; break;
        // Disc, rect and user lights are recorded as point lights too, so their shape is not
        // carried over.
        default: record.kind = LightShadingData::KIND_POINT; break;
    }
    CopyInto(record.direction, NormalizedOrZero(p.Direction()));
    record.flags = LightShadingData::FLAG_LIT;
    const AShadower* shadower = mShadower;
    // The flag needs a shadower of the shadow map kind that also has a fragment; other shadowers
    // leave the light recorded as unshadowed.
    if (shadower && shadower->ShaderFragment() && dynamic_cast<const ShadowMapShadower*>(shadower)) {
        record.flags |= LightShadingData::FLAG_SHADOW_MAP;
    }
    CopyInto(record.up, {0, 0, 1});
    // No atlas place is assigned here; the origin of 0 and size of 1 are neutral values beside
    // that marker.
    record.atlasIndex = LightShadingData::NO_ATLAS_ENTRY;
    record.atlasOrigin[0] = record.atlasOrigin[1] = 0;
    record.atlasSize[0] = record.atlasSize[1] = 1;
    CopyInto(record.ambientColor, p.AmbientColor());
    record.ambientScale = 1;
    CopyInto(record.specularColor, p.SpecularColor());
    record.specularScale = 1;
    CopyInto(record.attenuation, p.Attenuation());
    record.range = p.Range();
    const vec2<float> cosines = p.SpotlightCosConeParam().Effective();
    record.coneCosines[0] = cosines.x;
    record.coneCosines[1] = cosines.y;
    // Cleared so that the whole record has defined contents.
    record.reserved[0] = record.reserved[1] = 0;
    return true;
}

} // namespace Vyr::Devices

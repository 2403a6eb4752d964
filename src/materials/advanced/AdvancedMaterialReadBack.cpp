// Reading an advanced material back from an instance of its fragment effect: the effect's parameters, the
// shape of the graph around the combiner, and the instance's values.

#include "fragments/UniformName.h"
#include "materials/GraphWiring.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/fragments/BlendFragments.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/materials/AdvancedMaterial.h"
#include "vyr/materials/AdvancedMaterialEffect.h"
#include "vyr/materials/AdvancedMaterialNames.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/textures/TextureInstance.h"

namespace Vyr::Devices {

namespace {

using namespace GraphWiring;

namespace SF = Utilities::ShadeFragment;

// Runs the graph building backwards. GetAdvancedMaterial starts from the combiner and works out
// for each channel whether it came from vertex colour, extra colour, a map, a blend fragment or a
// literal, using renamed inputs, semantics, connections and parameter names as evidence. Reader
// fetches the values by name, and GetBlendFragment makes a fresh copy of a known blend with its
// values filled in. The names and wiring left by CreateGraphs, and one term of the effect key, are
// therefore a contract with this code.
bool InUnit(float value) {
    return value >= 0.0f && value <= 1.0f;
}

/// The values of the effect's parameters by name, as the instance holds them.
class Reader {
public:
    // Keeps references only, so a Reader must not outlive the parameter set and values it was
    // given.
    Reader(const AParameterSet& parameters, const ParameterValues& values)
        : mParameters(parameters), mValues(values) {}

    int Index(UString* name) const { return mParameters.IndexOfName(name); }
    bool Has(UString* name) const { return Index(name) >= 0; }
    /// A parameter that the effect lacks, or holds as another type, reads as zero.
    float Float(UString* name) const { return Read<float>(name); }
    vec3<float> Float3(UString* name) const { return Read<vec3<float>>(name); }
    vec4<float> Float4(UString* name) const { return Read<vec4<float>>(name); }
    bool Bool(UString* name) const { return mValues.AsBool(Index(name)); }
    TextureInstance* Texture(UString* name) const {
        const int index = Index(name);
        return index >= 0 ? mValues.AsTexture(index) : nullptr;
    }
    mat4<float> Matrix(UString* name) const { return Read<mat4<float>>(name); }
    /// The fragment that owns the parameter; null when there is none.
    AFragment* Owner(UString* name) const {
        // Parameters that do not belong to a fragment fail the cast and so have no owner.
        const auto* parameter = dynamic_cast<const AFragmentParameter*>(mParameters[name]);
        return parameter ? parameter->Parent() : nullptr;
    }

private:
    template <class T>
    T Read(UString* name) const {
        const int index = Index(name);
        const AParameter* parameter = index >= 0 ? mParameters[index] : nullptr;
        // Type and array size are checked before the typed read, so a parameter that merely shares
        // the name is not read as a T.
        if (!parameter || parameter->Type() != ParameterTypeOf<T> || parameter->ArraySize() > 0) {
            return T{};
        }
        return mValues.Value<T>(index);
    }

    const AParameterSet& mParameters;
    const ParameterValues& mValues;
};

/// The fragment fed by an output's first connection.
AFragment* FedBy(AFragment* fragment) {
    OutParameter* out = fragment && fragment->OutputCount() > 0 ? fragment->Output(0) : nullptr;
    InParameter* first = out && out->ConnectionCount() > 0 ? out->Connection(0) : nullptr;
    return first ? first->Parent() : nullptr;
}

} // namespace

// Returns a new library blend carrying the values of the given one, or null when it is not one of
// the known kinds. Values are read under the old fragment's parameter names, while the copy's
// inputs mostly get the common names blendcolor1, blendcolor2 and blendmap. The instance keeps the
// copy, and the caller gets a borrowed pointer.
AFragment* AdvancedMaterialEffectInstance::GetBlendFragment(AFragment* fragment,
                                                            const AParameterSet& parameters,
                                                            const ParameterValues& values) const {
    if (!fragment) {
        return nullptr;
    }
    const AdvancedMaterialNameTable& n = AdvancedMaterialNames();
    static UString* const start = Intern(L"start");
    static UString* const end = Intern(L"end");
    static UString* const in0 = Intern(L"in0");
    static UString* const in1 = Intern(L"in1");
    static UString* const tint = Intern(L"tint");
    static UString* const map1 = Intern(L"map1_map");
    static UString* const map2 = Intern(L"map2_map");
    const Reader r(parameters, values);
    UString* name = fragment->Name();
    UString* first = fragment->InternalName();
    // Equal names mean the fragment itself was not renamed. If it sits in a parent, the parent's
    // names are used, both to recognise the kind of blend and to build the parameter names.
    if (name == first && fragment->Parent()) {
        name = fragment->Parent()->Name();
        first = fragment->Parent()->InternalName();
    }
    if (!name || !first) {
        return nullptr;
    }
    SF::SourceEnum source = SF::SourceEnum::Literal;
    UString* startName = nullptr;
    // The first operand's source is settled before the kind of blend, because the library blends
    // are requested by source. An input called C_4F means vertex colour.
    if (fragment->Input(n.C_4F)) {
        source = SF::SourceEnum::VertexColor;
        startName = n.C_4F;
    } else {
        UString* p = FragmentInputUniformName(name, L"start");
        // Lerps call their first operand "start" and multiplies call it "in0"; whichever parameter
        // exists gives the name. If neither does, the typed reads below give zero.
        startName = r.Has(p) ? p : FragmentInputUniformName(name, L"in0");
        const auto* input = dynamic_cast<const AParameter*>(parameters[startName]);
        if (input && input->Semantic() == n.ExtraColorAndAlpha) {
            source = SF::SourceEnum::ExtraColor;
        }
    }
    // A literal source leaves the input's semantic untouched.
    const auto sem = [&](InParameter* input) {
        if (input && source == SF::SourceEnum::ExtraColor) {
            input->Semantic(n.ExtraColorAndAlpha);
        } else if (input && source == SF::SourceEnum::VertexColor) {
            input->Semantic(n.UseVertexColor);
        }
    };
    AutoPtr<AFragment> b;
    const auto copy = [&](UString* prototype) { b = ObjModel::Factory().CreateAs<AFragment>(prototype); };
    // The library's own blends of a colour source take the vertex colour in "C_4F"; plain copies keep the
    // input's name.
    const bool madeForSource =
        first == n.lerpColorToMap || first == n.lerpColorToMapAlpha || first == n.multiplyColorWithMap;
    const auto startInput = [&](UString* input) {
        // Only the blends made for a source have their first operand under C_4F, and only for
        // vertex colour. Asking a plain copy for C_4F would miss its input and lose the value.
        const bool vertex = madeForSource && source == SF::SourceEnum::VertexColor;
        return b ? b->Input(vertex ? n.C_4F : input) : nullptr;
    };
    const auto mapTail = [&] {
        if (InParameter* map = b ? b->Input(n.texture2Transform_map) : nullptr) {
            // The texture is fetched under the old fragment's parameter name, then the copy's
            // input is renamed. The two names are independent.
            map->AsTexture(r.Texture(FragmentInputUniformName(name, L"texture2Transform_map")));
            map->Name(n.blendmap);
        }
    };
    const auto named = [](InParameter* input, UString* newName) {
        if (input) {
            input->Name(newName);
        }
        return input;
    };
    if (first == n.lerpColorToMap || first == n.lerpColorToMapAlpha) {
        b = SF::GetBlendFragment(first == n.lerpColorToMap ? SF::BlendFunctionEnum::LerpColorToMap
                                                           : SF::BlendFunctionEnum::LerpColorToMapAlpha,
                                 source);
        if (InParameter* s = startInput(start)) {
            s->AsFloat3(r.Float3(startName));
            named(s, n.blendcolor1);
            sem(s);
        }
        // The factor is carried over for LerpColorToMap alone; the alpha variant is left without
        // one.
        if (first == n.lerpColorToMap && b && b->Input(n.factor)) {
            b->Input(n.factor)->AsFloat(r.Float(FragmentInputUniformName(name, L"factor")));
        }
        mapTail();
    } else if (first == n.lerpFloatToMap) {
        copy(n.lerpFloatToMap);
        if (InParameter* s = startInput(start)) {
            s->AsFloat(r.Float(startName));
            named(s, n.blendcolor1);
        }
        if (b && b->Input(n.factor)) {
            b->Input(n.factor)->AsFloat(r.Float(FragmentInputUniformName(name, L"factor")));
        }
        mapTail();
    } else if (first == n.lerpColorWithMap || first == n.lerpFloatWithMap) {
        // Colour and float versions have the same inputs and differ only in the type read and in
        // whether the first operand can carry a colour semantic.
        const bool colour = first == n.lerpColorWithMap;
        copy(first);
        if (InParameter* s = startInput(start)) {
            colour ? s->AsFloat3(r.Float3(startName)) : s->AsFloat(r.Float(startName));
            named(s, n.blendcolor1);
            if (colour) {
                sem(s);
            }
        }
        if (InParameter* e = b ? b->Input(end) : nullptr) {
            colour ? e->AsFloat3(r.Float3(FragmentInputUniformName(name, L"end")))
                   : e->AsFloat(r.Float(FragmentInputUniformName(name, L"end")));
            named(e, n.blendcolor2);
        }
        mapTail();
    } else if (first == n.multiplyColorWithMap || first == n.multiplyFloatWithMapAlpha ||
               first == n.multiplyAlphaWithMapAlpha) {
        if (first == n.multiplyColorWithMap) {
            b = SF::GetBlendFragment(SF::BlendFunctionEnum::MultiplyColorWithMap, source);
        } else {
            copy(first);
        }
        if (InParameter* s = startInput(in0)) {
            // The type must match the parameter exactly, since Reader returns zero on a mismatch:
            // three floats for the colour, one for the float and four for the alpha multiply.
            if (first == n.multiplyColorWithMap) {
                s->AsFloat3(r.Float3(startName));
            } else if (first == n.multiplyFloatWithMapAlpha) {
                s->AsFloat(r.Float(startName));
            } else {
                s->AsFloat4(r.Float4(startName));
            }
            named(s, n.blendcolor1);
            // A single float cannot stand for the extra or vertex colour, so it gets no semantic.
            if (first != n.multiplyFloatWithMapAlpha) {
                sem(s);
            }
        }
        mapTail();
    } else if (first == n.multiplyFloat4) {
        copy(n.multiplyFloat4);
        if (b) {
            // Marking comes first, before the two inputs receive their values and new names.
            SF::MarkInputsNotSharable(b.Get());
        }
        if (InParameter* s = startInput(in0)) {
            s->AsFloat4(r.Float4(startName));
            named(s, n.blendcolor1);
            sem(s);
        }
        if (InParameter* second = b ? b->Input(in1) : nullptr) {
            second->AsFloat4(r.Float4(FragmentInputUniformName(name, L"in1")));
            named(second, n.blendcolor2);
        }
    } else if (first == n.mixMapWithTint) {
        copy(n.mixMapWithTint);
        if (InParameter* map = b ? b->Input(n.texture2Transform_map) : nullptr) {
            map->AsTexture(r.Texture(FragmentInputUniformName(name, L"texture2Transform_map")));
            map->Name(n.blendmap);
        }
        // The tint is this blend's only colour, so it takes the name blendcolor1.
        if (InParameter* t = b ? b->Input(tint) : nullptr) {
            t->AsFloat3(r.Float3(FragmentInputUniformName(name, L"tint")));
            named(t, n.blendcolor1);
        }
    } else if (first == n.multiplyMapWithMap) {
        copy(n.multiplyMapWithMap);
        // With two maps the single name blendmap would not do, so both inputs keep their own
        // names.
        if (InParameter* m1 = b ? b->Input(map1) : nullptr) {
            m1->AsTexture(r.Texture(FragmentInputUniformName(name, L"map1_map")));
        }
        if (InParameter* m2 = b ? b->Input(map2) : nullptr) {
            m2->AsTexture(r.Texture(FragmentInputUniformName(name, L"map2_map")));
        }
    }
    if (b) {
        // The instance keeps what it made, so that the material that names it may use it while the instance
        // lives.
        mBlendFragments.emplace_back(b);
    }
    return b.Get();
}

// Fills m from this instance and returns false when the graph or a value cannot be interpreted.
// Settings are written as they are found, so after a false return m may be partly changed. Where a
// parameter is missing or out of range, m often keeps the value it came with, so it should start
// from sensible defaults.
bool AdvancedMaterialEffectInstance::GetAdvancedMaterial(AdvancedMaterial& m) const {
    const auto* effect = dynamic_cast<const AdvancedMaterialEffect*>(Effect());
    if (!effect) {
        return false;
    }
    const AdvancedMaterialNameTable& n = AdvancedMaterialNames();
    const AParameterSet& parameters = Values().Parameters();
    const Reader r(parameters, Values());
    // The GPUStage parameter serves as the marker for the combiner; the channels below are looked
    // up on the fragment that owns it.
    AFragment* combiner = r.Owner(n.GPUStage);
    if (!combiner) {
        return false;
    }
    // The flags in m no longer fit the settings about to be written and must be computed again
    // before a key or graph is made.
    m.mDirty = true;
    m.mEmissiveColor = r.Float3(n.EmissiveColor);
    m.mUsePhysicallyBasedDiffuse = r.Bool(n.physicallyBasedDiffuse);

    // For one channel: the parameter of its map, the parameter of its literal, and the name given
    // to a rebuilt blend.
    struct Names {
        UString* map;
        UString* literal;
        UString* fragment;
    };
    // A connected input without a map parameter is fed by a blend fragment; one that is none of the known
    // blends leaves nothing to name, and the read-back fails rather than store no fragment.
    const auto fromBlend = [&](InParameter* input, UString* newName, auto& channel) {
        AFragment* blend = GetBlendFragment(input->Connection()->Parent(), parameters, Values());
        if (!blend) {
            return false;
        }
        // The channel is given the blend's name before the rename, so it is keyed by the library
        // name and not by the channel-specific one.
        channel.Fragment(blend, blend->Name());
        blend->Name(newName);
        return true;
    };
    const auto colour = [&](AFragment* owner, UString* inputName, const Names& names, ColorSource& channel) {
        InParameter* input = owner ? owner->Input(inputName) : nullptr;
        // ConnectColorSource renames the input for vertex colour, so not finding it under the
        // channel's name is the evidence for that source.
        if (!input) {
            channel = ColorSource(ColorSource::SourceVertex);
            return true;
        }
        if (input->Semantic() == n.ExtraColorAndAlpha) {
            channel = ColorSource(ColorSource::SourceExtra);
            return true;
        }
        if (input->Connection()) {
            // The map parameter is checked before the blend, since both show up as a connected
            // input.
            if (r.Has(names.map)) {
                TextureInstance* texture = r.Texture(names.map);
                // A map parameter with no texture set becomes literal white; the scalar version
                // below uses zero.
                channel = texture ? ColorSource(texture) : ColorSource(vec3<float>(1, 1, 1));
                return true;
            }
            return fromBlend(input, names.fragment, channel);
        }
        if (!r.Has(names.literal)) {
            return false;
        }
        const ColorSource literal(r.Float3(names.literal));
        // A colour outside the normalized range is skipped without failing, and the channel keeps
        // what it had.
        if (literal.HasNormalizedColor()) {
            channel = literal;
        }
        return true;
    };
    const auto scalar = [&](AFragment* owner, UString* inputName, const Names& names, FloatSource& channel) {
        InParameter* input = owner ? owner->Input(inputName) : nullptr;
        // Unlike a colour, a scalar without an input says nothing about its source, so the channel
        // is left alone and the read-back goes on.
        if (!input) {
            return true;
        }
        if (input->Connection()) {
            if (r.Has(names.map)) {
                TextureInstance* texture = r.Texture(names.map);
                channel = texture ? FloatSource(texture) : FloatSource(0.0f);
                return true;
            }
            return fromBlend(input, names.fragment, channel);
        }
        if (!r.Has(names.literal)) {
            return false;
        }
        const float value = r.Float(names.literal);
        // A literal of 1.5 is ignored and the old value stays. NaN is ignored as well, because
        // both comparisons in InUnit fail.
        if (InUnit(value)) {
            channel = FloatSource(value);
        }
        return true;
    };
    static UString* const diffuseFrag = Intern(L"AdvancedToUber_DiffuseColorFrag");
    static UString* const specularFrag = Intern(L"AdvancedToUber_SpecularColorFrag");
    static UString* const levelFrag = Intern(L"AdvancedToUber_SpecularLevelFrag");
    static UString* const normalFrag = Intern(L"AdvancedToUber_CustomRefAtNormalFrag");
    static UString* const grazingFrag = Intern(L"AdvancedToUber_CustomRefAtGrazingFrag");
    static UString* const transpColorFrag = Intern(L"AdvancedToUber_TranspColorFrag");
    static UString* const transpLevelFrag = Intern(L"AdvancedToUber_TranspLevelFrag");
    static UString* const flag = Intern(L"flag");
    static UString* const alphaTestFunc = Intern(L"alphaTestFunc");
    static UString* const outputIn1 = Intern(L"Output_in1");
    static UString* const outputName = Intern(L"AdvancedToUber_Output");

    if (!colour(combiner, n.DiffuseColor, {n.DiffuseColor_map, n.DiffuseColor, diffuseFrag},
                m.mDiffuseColor) ||
        !colour(combiner, n.SpecularColor, {n.SpecularColor_map, n.SpecularColor, specularFrag},
                m.mSpecularColor) ||
        !scalar(combiner, n.SpecularLevel, {n.SpecularLevel_map, n.SpecularLevel, levelFrag},
                m.mSpecularLevel)) {
        return false;
    }
    if (r.Has(n.DiffuseLevel_map)) {
        // A present map decides the matter; the literal is considered only without one.
        m.mDiffuseLevelMap = r.Texture(n.DiffuseLevel_map);
    } else if (r.Has(n.DiffuseLevel) && InUnit(r.Float(n.DiffuseLevel))) {
        m.mDiffuseLevel = r.Float(n.DiffuseLevel);
    }
    if (r.Has(n.diffuseRoughness) && InUnit(r.Float(n.diffuseRoughness))) {
        m.mDiffuseRoughness = r.Float(n.diffuseRoughness);
    }

    // Glossiness, and the highlight fragment that it feeds.
    UString* probe = nullptr;
    if (r.Has(n.SpecularGloss_map)) {
        TextureInstance* texture = r.Texture(n.SpecularGloss_map);
        m.mSpecularGlossiness = texture ? FloatSource(texture) : FloatSource(0.0f);
        probe = n.SpecularGloss_map;
    } else if (r.Has(n.SpecularGlossiness)) {
        if (InUnit(r.Float(n.SpecularGlossiness))) {
            m.mSpecularGlossiness = FloatSource(r.Float(n.SpecularGlossiness));
        }
        probe = n.SpecularGlossiness;
    }
    if (probe) {
        AFragment* examined = r.Owner(probe);
        bool decided = false;
        // A glossiness map needs two steps: from the lookup named SpecularGloss to its averaging
        // fragment, and from there to the highlight. A literal needs one, since its owner is the
        // pass-through that feeds the highlight directly.
        if (examined && examined->Name() == n.SpecularGloss) {
            examined = FedBy(examined);
        } else if (!examined || examined->Name() != n.glossPassThrough) {
            // Glossiness owned by neither of those fragments gives nothing to follow, and Ward is
            // assumed.
            m.mHighlightType = AdvancedMaterial::Ward;
            decided = true;
        }
        if (!decided) {
            AFragment* lobe = FedBy(examined);
            if (!lobe) {
                return false;
            }
            UString* lobeName = lobe->Name();
            // The highlight is recognised by the library name its fragment still carries, so
            // giving these fragments other names in CreateSpecularFragment would make the
            // read-back fail.
            if (lobeName == n.AMBlinnPhong) {
                m.mHighlightType = AdvancedMaterial::BlinnPhong;
            } else if (lobeName == n.AMWardIso || lobeName == n.AMWardAniso) {
                m.mHighlightType = AdvancedMaterial::Ward;
            } else {
                return false;
            }
        }
    }

    // The presence of fresnelPower tells custom reflectivity from an index of refraction.
    if (!r.Has(n.fresnelPower)) {
        m.mCustomReflectivity = false;
        if (r.Has(n.ior) && r.Float(n.ior) > 0.0f) {
            m.mIndexOfRefraction = r.Float(n.ior);
        }
    } else {
        m.mCustomReflectivity = true;
        // The values f0 and f1 belong to the fresnel fragment, not the combiner, and are reached
        // through the falloff connection. Without it there is nothing to read and the whole
        // read-back fails.
        InParameter* falloff = combiner->Input(n.SpecularFalloff);
        if (!falloff || !falloff->Connection()) {
            return false;
        }
        AFragment* fresnel = falloff->Connection()->Parent();
        if (!scalar(fresnel, n.f0, {n.ReflectivityNormal_map, n.f0, normalFrag}, m.mReflectivityAtNormal) ||
            !scalar(fresnel, n.f1, {n.ReflectivityGrazing_map, n.f1, grazingFrag},
                    m.mReflectivityAtGrazing)) {
            return false;
        }
    }
    if (r.Has(n.anisotropy) && r.Float(n.anisotropy) > 0.0f) {
        m.mAnisotropy = r.Float(n.anisotropy);
    }
    if (!colour(combiner, n.TransparencyColor, {n.TranspColor_map, n.TransparencyColor, transpColorFrag},
                m.mTransparencyColor) ||
        !scalar(combiner, n.TransparencyLevel, {n.TranspLevel_map, n.TransparencyLevel, transpLevelFrag},
                m.mTransparencyLevel)) {
        return false;
    }

    // Without normals there are no bumps to look for, so the whole block below is skipped and m
    // keeps its bump and reflection settings.
    if (!r.Has(flag)) {
        m.mIgnoreNormals = true;
    } else {
        m.mIgnoreNormals = false;
        // The disabled name is conclusive only here, because CreateGraphs also uses it whenever
        // normals are ignored.
        m.mReflectEnvironment = !r.Has(n.SpecularEnvDisabled);
        const auto bump = [&](UString* map, UString* amountMap, UString* scale, UString* offset,
                              AutoPtr<TextureInstance>& texture, FloatSource& amount, bool& isNormal) {
            if (!r.Has(map)) {
                return true;
            }
            texture = r.Texture(map);
            // A missing bump parameter is fine and means no bump, but a parameter with no texture
            // behind it is a failure.
            if (!texture) {
                return false;
            }
            if (r.Has(amountMap)) {
                TextureInstance* amountTexture = r.Texture(amountMap);
                amount = amountTexture ? FloatSource(amountTexture) : FloatSource(0.0f);
            } else {
                const float s = r.Has(scale) ? r.Float(scale) : 0.003f;
                // Undoes the scaling by 0.01, whose sign is flipped for inverted textures. A scale
                // of 0.02 gives 2, and so does -0.02 with an inverted texture; with no scale
                // parameter, 0.003 gives 0.3.
                amount = FloatSource(s / (texture->Invert() ? -0.01f : 0.01f));
            }
            // A bump offset parameter is taken as the sign of a height map, its absence as that of
            // a normal map.
            isNormal = !r.Has(offset);
            return true;
        };
        if (!bump(n.Bump_map, n.BumpAmount_map, n.Bump_bumpScale, n.Bump_bumpOffset, m.mBumpMap,
                  m.mBumpAmount, m.mBumpMapIsNormal)) {
            return false;
        }
        if (r.Has(n.Bump2_map)) {
            if (!bump(n.Bump2_map, n.BumpAmount2_map, n.Bump2_bumpScale, n.Bump2_bumpOffset, m.mBumpMap2,
                      m.mBumpAmount2, m.mBumpMapIsNormal2)) {
                return false;
            }
            // No parameter records whether the second bump is kept out of diffuse, so the effect's
            // name, which is its key, is searched for the term CreateKey wrote.
            const UString* key = effect->Name();
            m.mBumpExcludesDiffuse = key && key->View().find(L"_NoBump2") != std::wstring_view::npos;
        }
    }
    m.mAlphaTestEnabled = r.Has(alphaTestFunc);
    if (r.Has(n.Cutout_map)) {
        TextureInstance* texture = r.Texture(n.Cutout_map);
        m.mCutoutOpacity = texture ? FloatSource(texture) : FloatSource(0.0f);
    } else if (r.Has(n.cutout)) {
        m.mCutoutOpacity = FloatSource(r.Float(n.cutout));
    }
    // The transform is stored only when its parameter exists; otherwise just the flag is cleared
    // and the old matrix stays.
    if (r.Has(n.uvClipTransform)) {
        m.mUVClipTransform = r.Matrix(n.uvClipTransform);
        m.mUVClipFlag = true;
    } else {
        m.mUVClipFlag = false;
    }
    m.mEnergyConservation = r.Bool(n.energyConservation);
    m.mSpecularIsMetal = r.Bool(n.specularIsMetal);

    // Without this parameter there is no output fragment to restore, and the material is complete.
    if (!r.Has(outputIn1)) {
        return true;
    }
    SF::InitializeBlendFragments();
    AutoPtr<AFragment> output = ObjModel::Factory().CreateAs<AFragment>(n.multiplyFloat4);
    if (!output) {
        return false;
    }
    SF::MarkInputsNotSharable(output.Get());
    static UString* const in1 = Intern(L"in1");
    // Only the second factor is filled. The first input is left for the colour, which CreateGraphs
    // connects to Input(0) of the output fragment.
    if (InParameter* second = output->Input(in1)) {
        second->AsFloat4(r.Float4(outputIn1));
        second->Name(n.blendcolor2);
    }
    // As with the blends, the library name is passed on before the rename, so the new name does
    // not become the output fragment's key.
    m.OutputFragment(output.Get(), output->Name());
    output->Name(outputName);
    return true;
}

} // namespace Vyr::Devices

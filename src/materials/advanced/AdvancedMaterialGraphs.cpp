// The advanced material's graph of shade fragments: copies of library fragments and of the material's own,
// wired output to input for the current compute flags. Literal channels stay unconnected inputs, which the
// effect exposes as parameters and the instance fills by name.

#include "materials/GraphWiring.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/materials/AdvancedMaterial.h"
#include "vyr/materials/AdvancedMaterialNames.h"
#include "vyr/materials/MaterialSources.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/ObjModel.h"

namespace Vyr::Devices {

namespace {

using namespace GraphWiring;

} // namespace

// CreateGraphs wires the shader along the path of the light: bumps bend the normal, light and
// normal meet in a geometry fragment, the diffuse and specular fragments take that geometry, an
// accumulator gathers them, and the combiner joins them with the material's colours and levels.
// ConnectColorSource and ConnectFloatSource decide how a channel reaches its input, and
// CreateSpecularFragment picks the highlight. The choices come from mFlags, so UpdateComputeFlags
// must have run since the last change of a setting. Output fragment, alpha test, glossiness and UV
// clip follow the combiner in that order, each building on the colour or graph left by the step
// before.
void AdvancedMaterial::ConnectColorSource(const ColorSource& source, InParameter* target, UString* name) {
    if (!target) {
        return;
    }
    const AdvancedMaterialNameTable& n = AdvancedMaterialNames();
    switch (source.Source()) {
        case ColorSource::SourceLiteral: break;
        // No fragment is made here: the semantic alone marks the input, and the read-back
        // recognises this source by the same semantic.
        case ColorSource::SourceExtra: target->Semantic(n.ExtraColorAndAlpha); break;
        // Renaming the input is the whole connection. The owner then has no input under the
        // channel's name, which is how the read-back tells a vertex colour from the other sources.
        case ColorSource::SourceVertex: target->Name(n.C_4F); break;
        case ColorSource::SourceMap:
            // Without a name the map case adds nothing and the input stays open.
            if (name) {
                AFragment* lookup = Make(n.texture2Transform);
                if (lookup) {
                    lookup->Name(name);
                }
                FragmentGraph::Connect(OutputOf(lookup), target);
            }
            break;
        case ColorSource::SourceFragment: FragmentGraph::Connect(OutputOf(source.Fragment()), target); break;
    }
}

// Works like ConnectColorSource, but a scalar target needs the colour reduced to one number first:
// vertex colour gives its w, a map the average of its three channels. There is no case for the
// extra colour.
void AdvancedMaterial::ConnectFloatSource(const FloatSource& source, InParameter* target, UString* name) {
    if (!target) {
        return;
    }
    const AdvancedMaterialNameTable& n = AdvancedMaterialNames();
    switch (source.Source()) {
        case FloatSource::SourceLiteral: break;
        case FloatSource::SourceVertex: {
            AFragment* alpha = Make(n.wOfFloat4);
            // The vertex colour enters through the reducing fragment, so that fragment's input
            // takes the name C_4F and the target keeps its own.
            if (InParameter* value = InputOf(alpha, n.value)) {
                value->Name(n.C_4F);
            }
            FragmentGraph::Connect(OutputOf(alpha), target);
            break;
        }
        case FloatSource::SourceMap:
            if (name) {
                AFragment* lookup = Make(n.texture2Transform);
                if (lookup) {
                    // The lookup's name matters beyond this graph: the read-back compares it with
                    // SpecularGloss to find the highlight fragment behind a glossiness map.
                    lookup->Name(name);
                }
                AFragment* average = Make(n.averageOfFloat3);
                Connect(OutputOf(lookup), average, n.value);
                FragmentGraph::Connect(OutputOf(average), target);
            }
            break;
        case FloatSource::SourceFragment: FragmentGraph::Connect(OutputOf(source.Fragment()), target); break;
    }
}

// Returns the distribution term that CreateGraphs feeds into the D input of DGF, or null after
// reporting an error for a highlight type it does not know. It is called only when the specular
// flag is set.
OutParameter* AdvancedMaterial::CreateSpecularFragment(OutParameter* geometry, OutParameter* normal,
                                                       OutParameter* halfVector) const {
    const AdvancedMaterialNameTable& n = AdvancedMaterialNames();
    switch (mHighlightType) {
        case Ward: {
            AFragment* lobe = Make(mFlags.anisotropic ? n.AMWardAniso : n.AMWardIso);
            Connect(geometry, lobe, n.NL_NV_NH_VH);
            // The anisotropic lobe gets its half-vector terms through shaderAnisoGeom as HT_HB;
            // the isotropic one takes the half vector and the normal themselves.
            if (mFlags.anisotropic) {
                AFragment* aniso = Make(n.shaderAnisoGeom);
                Connect(halfVector, aniso, n.Hw);
                Connect(OutputOf(aniso), lobe, n.HT_HB);
            } else {
                Connect(halfVector, lobe, n.Hw);
                if (normal) {
                    Connect(normal, lobe, n.Nw);
                }
            }
            return OutputOf(lobe);
        }
        case BlinnPhong: {
            AFragment* lobe = Make(n.AMBlinnPhong);
            Connect(geometry, lobe, n.NL_NV_NH_VH);
            return OutputOf(lobe);
        }
        default: ObjModel::Error(L"Advanced material: Unknown highlight type."); return nullptr;
    }
}

// Expects mFlags to match the current settings and uses the key only to name the graphs. The
// caller owns a reference to each fragment handed back and releases it; normalFragment and
// glossFragment may come back null, the first when normals are ignored and the second when there
// is no specular part.
bool AdvancedMaterial::CreateGraphs(AFragment*& mainGraph, AFragment*& normalFragment,
                                    AFragment*& glossFragment, UString* key) {
    const AdvancedMaterialNameTable& n = AdvancedMaterialNames();
    const ComputeFlags& f = mFlags;
    AFragment* normal = nullptr;
    AFragment* firstBump = nullptr;

    // Bumps and face forward: the normal chain. The second bump bends the first.
    const auto makeBump = [&](bool isNormal, const FloatSource& amount, UString* name, UString* adjustName,
                              UString* amountName) {
        AFragment* bump = Make(isNormal ? n.normalMapTransform : n.heightMapTransform);
        if (bump) {
            bump->Name(name);
        }
        // An amount map goes through adjustBumpAmount into bumpScale. A literal amount leaves
        // bumpScale open as a parameter, from which the read-back recovers the amount by dividing
        // by 0.01 or, for an inverted texture, by -0.01.
        if (amount.Source() == FloatSource::SourceMap) {
            AFragment* adjust = Make(n.adjustBumpAmount);
            if (adjust) {
                adjust->Name(adjustName);
            }
            ConnectFloatSource(amount, InputOf(adjust, n.bumpAmount), amountName);
            Connect(OutputOf(adjust), bump, n.bumpScale);
        }
        return bump;
    };
    if (f.bump) {
        normal = firstBump =
            makeBump(mBumpMapIsNormal, mBumpAmount, n.Bump, n.BumpAmountAdjust, n.BumpAmount);
    }
    if (f.bump2) {
        AFragment* bump2 =
            makeBump(mBumpMapIsNormal2, mBumpAmount2, n.Bump2, n.BumpAmountAdjust2, n.BumpAmount2);
        // When the first bump is off, the second one starts the chain and its Nw input stays open.
        if (firstBump) {
            Connect(OutputOf(firstBump), bump2, n.Nw);
        }
        normal = bump2;
    }
    // Ignoring normals also clears both bump flags, so normal is still null here and no normal
    // fragment is handed back. Otherwise face forward comes last, after the bumps, and is the
    // whole chain when there are none.
    if (!mIgnoreNormals) {
        AFragment* forward = Make(n.faceForwardIntrinsicConditional);
        Connect(OutputOf(normal), forward, n.Nw);
        normal = forward;
    }

    // Lights.
    const auto [light, lightDirection, half] = MakeLightAndHalf(n, n.irradianceInput);
    // Without normals the surface faces the light.
    OutParameter* shadingNormal = mIgnoreNormals ? lightDirection : OutputOf(normal);

    // Diffuse.
    AFragment* diffuseGeometry = Make(n.shaderGeom);
    Connect(lightDirection, diffuseGeometry, n.Lw);
    // The diffuse geometry gets the half vector too, because the specular part uses this same
    // fragment unless the normals are split.
    Connect(half, diffuseGeometry, n.Hw);
    // When the second bump is kept out of the diffuse part, the two parts need different normals.
    // With both bumps on, diffuse sees the first bump with its own face forward, while specular
    // sees the first, then the second, then face forward. The flags allow this case only together
    // with specular.
    const bool splitNormals = f.bump2 && mBumpExcludesDiffuse;
    OutParameter* diffuseNormal = shadingNormal;
    if (splitNormals) {
        AFragment* forward = Make(n.faceForwardIntrinsicConditional);
        Connect(OutputOf(firstBump), forward, n.Nw);
        diffuseNormal = OutputOf(forward);
    }
    if (diffuseNormal) {
        Connect(diffuseNormal, diffuseGeometry, n.Nw);
    }
    AFragment* diffuse = Make(f.roughness ? n.orenNayarDiffuse : n.lambertianDiffuse);
    Connect(OutputOf(light, n.diffuseI), diffuse, n.diffuseI);
    Connect(OutputOf(diffuseGeometry), diffuse, n.NL_NV_NH_VH);
    if (f.roughness) {
        AFragment* ab = Make(n.orenNayarAB);
        Connect(OutputOf(ab), diffuse, n.ab);
        Connect(lightDirection, diffuse, n.Lw);
        if (diffuseNormal) {
            Connect(diffuseNormal, diffuse, n.Nw);
        }
    }

    // Specular.
    AFragment* specularGeometry = diffuseGeometry;
    AFragment* dgf = nullptr;
    if (f.specular) {
        // Split normals need a second geometry fragment; reusing the diffuse one would lose the
        // second bump in the highlight.
        if (splitNormals) {
            specularGeometry = Make(n.shaderGeom);
            Connect(lightDirection, specularGeometry, n.Lw);
            Connect(half, specularGeometry, n.Hw);
            if (shadingNormal) {
                Connect(shadingNormal, specularGeometry, n.Nw);
            }
        }
        dgf = Make(n.DGF);
        Connect(OutputOf(light, n.specularI), dgf, n.specularI);
        Connect(CreateSpecularFragment(OutputOf(specularGeometry), shadingNormal, half), dgf, n.D);
    }

    // Accumulation over the lights.
    AFragment* accumulator = Make(n.accumLight);
    if (InParameter* which = InputOf(accumulator, n.selector)) {
        which->AsString(L"lightSelector8");
    }

    // The combiner.
    AFragment* combiner = Make(n.AMCombiner);
    // Under its new name the environment input no longer matches the usual parameter. The
    // read-back looks for the new name to learn that reflection is off.
    if (!mReflectEnvironment || mIgnoreNormals) {
        if (InParameter* environment = InputOf(combiner, n.SpecularEnv)) {
            environment->Name(n.SpecularEnvDisabled);
        }
    }
    ConnectColorSource(mDiffuseColor, InputOf(combiner, n.DiffuseColor), n.DiffuseColorChannel);
    Connect(OutputOf(diffuse), accumulator, n.scaledDiffuse);
    Connect(OutputOf(accumulator, n.scaledDiffuse), combiner, n.DiffuseLight);
    // The diffuse level is held as a plain texture, not as a FloatSource, so the lookup and
    // average of ConnectFloatSource are spelled out here.
    if (mDiffuseLevelMap) {
        AFragment* lookup = Make(n.texture2Transform);
        if (lookup) {
            lookup->Name(n.DiffuseLevelChannel);
        }
        AFragment* average = Make(n.averageOfFloat3);
        Connect(OutputOf(lookup), average, n.value);
        Connect(OutputOf(average), combiner, n.DiffuseLevel);
    }
    if (f.specular) {
        Connect(OutputOf(dgf), accumulator, n.scaledSpecular);
        Connect(OutputOf(accumulator, n.scaledSpecular), combiner, n.SpecularLight);
        AFragment* fresnel = Make(mCustomReflectivity ? n.customF2 : n.schlickFIor2);
        // Picks y, the NV term of NL_NV_NH_VH, as the cosine for the falloff. It comes from the
        // specular geometry, so the falloff follows the second bump even when diffuse does not.
        AFragment* viewCosine = Make(n.yOfFloat4);
        Connect(OutputOf(specularGeometry), viewCosine, n.value);
        Connect(OutputOf(viewCosine), fresnel, n.NX);
        // The read-back follows this connection from the combiner back to the fresnel fragment to
        // read f0 and f1.
        Connect(OutputOf(fresnel), combiner, n.SpecularFalloff);
        if (mCustomReflectivity) {
            ConnectFloatSource(mReflectivityAtNormal, InputOf(fresnel, n.f0), n.ReflectivityNormal);
            ConnectFloatSource(mReflectivityAtGrazing, InputOf(fresnel, n.f1), n.ReflectivityGrazing);
        }
        ConnectColorSource(mSpecularColor, InputOf(combiner, n.SpecularColor), n.SpecularColorChannel);
        ConnectFloatSource(mSpecularLevel, InputOf(combiner, n.SpecularLevel), n.SpecularLevelChannel);
    }
    if (f.transparency) {
        ConnectColorSource(mTransparencyColor, InputOf(combiner, n.TransparencyColor), n.TranspColor);
        ConnectFloatSource(mTransparencyLevel, InputOf(combiner, n.TransparencyLevel), n.TranspLevel);
    }
    if (f.cutout) {
        // The opacity passes through CutoutClip before the combiner, so the channel is connected
        // to the clip's input and not to the combiner's.
        AFragment* clip = Make(n.CutoutClip);
        ConnectFloatSource(mCutoutOpacity, InputOf(clip, n.cutout), n.Cutout);
        Connect(OutputOf(clip), combiner, n.cutout);
    }
    OutParameter* color = OutputOf(combiner);

    // The host's output fragment joins the graph itself, not a copy.
    if (mOutputFragment) {
        FragmentGraph::Connect(color, mOutputFragment->Input(0));
        color = OutputOf(mOutputFragment.Get());
    }
    // The test comes after the output fragment and therefore judges the colour that fragment has
    // already changed.
    if (mAlphaTestEnabled) {
        AFragment* test = Make(n.alphaTest);
        Connect(color, test, n.value);
        color = OutputOf(test);
    }

    FragmentGraph* main = Wrapped(color, Suffixed(key, L"_Main"));
    FragmentGraph* graph = main;
    OutParameter* g = main->Output(0);

    // Glossiness feeds the environment lookups through the gloss shader.
    AFragment* gloss = nullptr;
    if (f.specular) {
        // Glossiness is looked up on the wrapped graph by name, so this step has to wait until the
        // graph around the combiner exists.
        InParameter* glossiness = main->Input(n.SpecularGlossiness);
        ConnectFloatSource(mSpecularGlossiness, glossiness, n.SpecularGloss);
        // Still open means a literal. The pass-through gives that one value two readers, the
        // highlight and the converter to an exponent.
        if (glossiness && !glossiness->Connection()) {
            AFragment* pass = Make(n.glossPassThrough);
            // This connection is made before the converter's, because the read-back takes the
            // pass-through's first connection to find the highlight fragment.
            FragmentGraph::Connect(OutputOf(pass), glossiness);
            AFragment* converter = Make(mHighlightType == BlinnPhong ? n.glossBlinnPhongToPhongExponent
                                                                     : n.glossWardToPhongExponent);
            if (converter && converter->InputCount() > 0) {
                FragmentGraph::Connect(OutputOf(pass), converter->Input(0));
            }
            gloss = converter;
        } else if (glossiness) {
            // For a map this is the averaging fragment and for vertex colour the one that picks w;
            // it is handed on without a converter.
            gloss = glossiness->Connection()->Parent();
        }
    }

    // The clip needs some place in the graph where its result is used. An open normal input is
    // preferred, then U0, and failing both the clip goes around the final colour.
    if (mUVClipFlag) {
        if (InParameter* nw = graph->Input(n.Nw)) {
            FragmentGraph::Connect(OutputOf(Make(n.UVClip3)), nw);
        } else if (InParameter* u0 = graph->Input(n.U0)) {
            AFragment* clip = Make(n.UVClip3);
            FragmentGraph::Connect(OutputOf(clip), u0);
            // UVClip3 passes its value on through Nw, so that input takes over the name U0 and the
            // original coordinate still arrives.
            if (InParameter* passed = InputOf(clip, n.Nw)) {
                passed->Name(n.U0);
            }
        } else {
            AFragment* clip = Make(n.UVClip4);
            Connect(g, clip, n.color);
            g = OutputOf(clip);
        }
        FragmentGraph* wrapper = Wrapped(g, Suffixed(key, L"_UVClip"));
        // The new wrapper takes the place of the inner graph, so the builder's own reference to
        // the inner one is given up here.
        graph->ReleaseRef();
        graph = wrapper;
        g = graph->Output(0);
    }
    mainGraph = WithLocalViewer(graph, key, n.Vw, n.VwLocal);
    normalFragment = Held(normal);
    glossFragment = Held(gloss);
    return true;
}

} // namespace Vyr::Devices

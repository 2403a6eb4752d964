// The pieces of a Marvane graph that every material of the family builds: the vector dots of a layer, the
// channel pass-throughs, the microfacet lobe with its D, G and F terms, the environment selector, the opaque
// environment and the cut-out clip.

#include "materials/GraphWiring.h"
#include "materials/marvane/MarvaneGraphSteps.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/materials/MarvaneNames.h"
#include "vyr/materials/MaterialSources.h"

namespace Vyr::Devices {

namespace {

using namespace GraphWiring;

} // namespace

// Makes the cosines of one layer and, through the reference parameter, replaces layerNormal with
// the fragment whose output they are computed from. With a bump that is a new selector fed by the
// bumped and the base normal; without one it is baseNormal itself. A caller must therefore not
// expect layerNormal to be its own bump afterwards.
OutParameter* MarvaneMaterialBase::CreateVectorDots(AFragment*& layerNormal, AFragment* baseNormal,
                                                    OutParameter* light, OutParameter* half, bool topLayer,
                                                    OutParameter** nDotV) const {
    const MarvaneNameTable& n = MarvaneNames();
    if (layerNormal) {
        AFragment* select = Make(n.faceForwardSelect);
        if (select && !topLayer) {
            // The bottom layer's fragments get names of their own, while those of the top layer
            // keep what Make gave them. A single-layer caller has to pass topLayer as true to get
            // the plain names.
            select->Name(n.BottomFaceforward);
        }
        Connect(OutputOf(layerNormal), select, n.otherNormal);
        Connect(OutputOf(baseNormal), select, n.Nw);
        layerNormal = select;
    } else {
        layerNormal = baseNormal;
    }
    OutParameter* normal = OutputOf(layerNormal);
    AFragment* dots = Make(n.unclampedShaderGeom);
    if (dots && !topLayer) {
        dots->Name(n.BottomVectorDots);
    }
    Connect(light, dots, n.Lw);
    Connect(half, dots, n.Hw);
    // Made whether or not the caller asks for nDotV. When it does not, nothing is wired to the
    // output, and the MarvaneGraphScope of the conversion drops the fragment when the build ends.
    AFragment* viewCosine = Make(n.NDotV);
    // Without a normal, both N inputs stay unconnected, but light and half are wired all the same
    // and the outputs are still returned.
    if (normal) {
        Connect(normal, dots, n.Nw);
        Connect(normal, viewCosine, n.N);
    }
    if (nDotV) {
        *nDotV = OutputOf(viewCosine);
    }
    return OutputOf(dots);
}

// Gives a colour source an output that graph code can wire on, whatever kind of source it is: the
// source goes to the input of a pass-through fragment, and that fragment's output is returned.
OutParameter* MarvaneMaterialBase::CreatePassFloat3(const ColorSource& source, UString* channel,
                                                    OutParameter* uv) const {
    AFragment* pass = Make(MarvaneNames().PassFloat3);
    InParameter* value = InputOf(pass, MarvaneNames().value);
    ConnectColorSource(source, value, channel, uv);
    if (value && source.Source() == ColorSource::SourceVertex) {
        // Under its own name the graph would qualify it with the fragment's, and no vertex colour would come.
        value->IsNotSharableParam(false);
    }
    return OutputOf(pass);
}

// The scalar twin of CreatePassFloat3, without its special case for vertex sources: the
// parameter's sharing is left as ConnectFloatSource leaves it.
OutParameter* MarvaneMaterialBase::CreatePassFloat(const FloatSource& source, UString* channel,
                                                   OutParameter* uv) const {
    AFragment* pass = Make(MarvaneNames().PassFloat);
    ConnectFloatSource(source, InputOf(pass, MarvaneNames().value), channel, uv);
    return OutputOf(pass);
}

// Lets a scalar source feed an input that takes three components. The source is bound in
// CreatePassFloat, and only its output passes through the widening fragment, so the channel keeps
// a scalar parameter.
OutParameter* MarvaneMaterialBase::CreatePassFloatToFloat3(const FloatSource& source, UString* channel,
                                                           OutParameter* uv) const {
    OutParameter* pass = CreatePassFloat(source, channel, uv);
    AFragment* widen = Make(MarvaneNames().FToF3);
    Connect(pass, widen, MarvaneNames().f);
    return OutputOf(widen);
}

// Wires one specular lobe. The rotated half vector goes to D alone, G works from the cosines, and
// F takes one cosine out of them. The distribution arrives twice: ndfType is a graph value that
// the alpha conversion reads, while type picks the D and G fragments as the graph is built. Both
// must mean the same distribution, or the alpha would be made for one and evaluated by the other.
OutParameter* MarvaneMaterialBase::CreateMicrofacetLobe(OutParameter* ndfType, OutParameter* localHalf,
                                                        OutParameter* dots, OutParameter* roughness,
                                                        OutParameter* anisotropy, OutParameter* rotation,
                                                        OutParameter* reflectance,
                                                        MicrofacetTypeEnum type) const {
    const MarvaneNameTable& n = MarvaneNames();
    AFragment* rotate = Make(n.Rotate_Z);
    Connect(localHalf, rotate, n.vec);
    Connect(rotation, rotate, n.value);
    // One alpha output feeds both D and G, so the two terms cannot drift apart in roughness or
    // anisotropy.
    OutParameter* alpha = MarvaneGraphSteps::MakeAlpha(ndfType, roughness, anisotropy);
    OutParameter* d = CreateD(type, alpha, OutputOf(rotate));
    OutParameter* g = CreateG(type, alpha, dots);
    // Fresnel takes the w component of dots, the cosine between view and half vector; CreateG
    // reads x and y of the same value.
    AFragment* vDotH = Make(n.wOfFloat4);
    Connect(dots, vDotH, n.value);
    OutParameter* f = CreateF(reflectance, OutputOf(vDotH));
    AFragment* lobe = Make(n.MicrofacetLobe);
    Connect(d, lobe, n.D);
    Connect(g, lobe, n.G);
    Connect(f, lobe, n.F);
    Connect(dots, lobe, n.NL_NV_NH_VH);
    return OutputOf(lobe);
}

// Anything other than Beckmann gets the GGX fragment, so a new distribution type would silently
// become GGX here and in CreateG until both choices are extended.
OutParameter* MarvaneMaterialBase::CreateD(MicrofacetTypeEnum type, OutParameter* alpha,
                                           OutParameter* localHalf) const {
    const MarvaneNameTable& n = MarvaneNames();
    AFragment* distribution = Make(type != Beckmann ? n.NDF_GGX : n.NDF_Beckmann);
    Connect(alpha, distribution, n.alpha);
    Connect(localHalf, distribution, n.normal);
    return OutputOf(distribution);
}

OutParameter* MarvaneMaterialBase::CreateG(MicrofacetTypeEnum type, OutParameter* alpha,
                                           OutParameter* dots) const {
    const MarvaneNameTable& n = MarvaneNames();
    // One masking term for the light, one for the view.
    const auto masking = [&](UString* component) {
        // Each call makes its own cosine, tangent and G1 fragments. With the two calls below and
        // the final Evaluate_G, one G term costs seven fragments.
        AFragment* cosine = Make(component);
        Connect(dots, cosine, n.value);
        AFragment* tangent = Make(n.aSqrd);
        Connect(alpha, tangent, n.alpha);
        Connect(OutputOf(cosine), tangent, n.cosTheta);
        AFragment* g1 = Make(type != Beckmann ? n.G1_GGX : n.G1_Beckmann);
        Connect(OutputOf(tangent), g1, n.aSqrd);
        return OutputOf(g1);
    };
    // x of dots is the light's cosine and y the view's. They go to separate inputs of Evaluate_G,
    // so the component names and the g_NL and g_NV inputs have to be changed together.
    OutParameter* light = masking(n.xOfFloat4);
    OutParameter* view = masking(n.yOfFloat4);
    AFragment* g = Make(n.Evaluate_G);
    Connect(light, g, n.g_NL);
    Connect(view, g, n.g_NV);
    return OutputOf(g);
}

// The lobe's Fresnel term, which depends on reflectance and angle only. CreateFR below adds the
// alpha for use with the environment.
OutParameter* MarvaneMaterialBase::CreateF(OutParameter* reflectance, OutParameter* cosine) const {
    const MarvaneNameTable& n = MarvaneNames();
    AFragment* fresnel = Make(n.Fresnel_Schlick);
    Connect(reflectance, fresnel, n.value);
    Connect(cosine, fresnel, n.cosAngle);
    return OutputOf(fresnel);
}

// The environment's counterpart of CreateF: MakeOpaqueEnvironment passes it the cosine of normal
// and view, since an environment has no single light direction to form a half vector with.
OutParameter* MarvaneMaterialBase::CreateFR(OutParameter* reflectance, OutParameter* cosine,
                                            OutParameter* alpha) const {
    const MarvaneNameTable& n = MarvaneNames();
    AFragment* fresnel = Make(n.Fresnel_Rough);
    Connect(reflectance, fresnel, n.value);
    Connect(cosine, fresnel, n.cosAngle);
    Connect(alpha, fresnel, n.frAlpha);
    return OutputOf(fresnel);
}

// Puts a selector in front of an environment input, so that the ambient fragment or the original
// environment parameter can supply it. A null input is ignored, and if one of the three fragments
// cannot be made, the input is left exactly as it was.
void MarvaneMaterialBase::ConnectEnvironmentSourceSelector(InParameter* environment) const {
    if (!environment) {
        return;
    }
    const MarvaneNameTable& n = MarvaneNames();
    AFragment* selector = Make(n.float3Selector4);
    AFragment* ambient = Make(n.Environment_Ambient);
    AFragment* pass = Make(n.PassFloat3);
    if (!selector || !ambient || !pass) {
        return;
    }
    // The pass-through takes over the parameter that the environment input stood for.
    InParameter* own = pass->Input(0);
    // The name has to be taken from the environment input, because that input is fed by the
    // selector from here on and values written under the old name must reach the pass-through.
    // Turning sharing off keeps the name from being qualified with the fragment's, as in
    // CreatePassFloat3.
    own->Name(environment->Name());
    own->IsNotSharableParam(false);
    selector->Input(n.selectionIndex)->Name(n.environmentSelector);
    // The positions matter: input 1 is the ambient fragment and input 2 the original environment,
    // and the index input picks between them. Swapping the two would reverse what an index value
    // selects.
    FragmentGraph::Connect(OutputOf(ambient), selector->Input(1));
    FragmentGraph::Connect(OutputOf(pass), selector->Input(2));
    FragmentGraph::Connect(OutputOf(selector), environment);
}

// Adds selectors only for a factor above zero. With the default of 0, or with a negative factor,
// which the setter does not range-check, the environment inputs keep their own parameters and the
// graph has no ambient branch.
void MarvaneMaterialBase::ConnectEnvironmentSwitches(AFragment* environment,
                                                     std::initializer_list<UString*> inputs) const {
    if (DefaultEnvironmentShading() > 0) {
        for (UString* input : inputs) {
            ConnectEnvironmentSourceSelector(InputOf(environment, input));
        }
    }
}

OutParameter* MarvaneMaterialBase::MakeOpaqueEnvironment(OutParameter* diffuse, OutParameter* reflectance,
                                                         OutParameter* albedo, OutParameter* nDotV,
                                                         OutParameter* alpha) const {
    const MarvaneNameTable& n = MarvaneNames();
    AFragment* environment = Make(n.Environment_Opaque);
    Connect(diffuse, environment, n.value);
    Connect(CreateFR(reflectance, nDotV, alpha), environment, n.envFL);
    Connect(albedo, environment, n.albedo);
    // Two inputs are named, so with switching on this adds two selectors, each with its own
    // ambient and pass-through fragments.
    ConnectEnvironmentSwitches(environment, {n.IrradianceEnv, n.SpecularEnv});
    return OutputOf(environment);
}

// Builds the clip whatever the cutout's value is. Whether a cutout counts as in use is worked out
// separately, in MarvaneMaterial::UpdateComputeFlags, where a literal of 1 does not.
void MarvaneMaterialBase::ConnectCutoutClip(const FloatSource& cutout, AFragment* combiner,
                                            OutParameter* uv) const {
    const MarvaneNameTable& n = MarvaneNames();
    AFragment* clip = Make(n.CutoutClip);
    InParameter* input = InputOf(clip, n.cutout);
    ConnectFloatSource(cutout, input, n.SurfaceCutout, uv);
    // Only a literal is renamed here; for other sources the parameter names are those that
    // ConnectFloatSource has set up.
    if (input && cutout.Source() == FloatSource::SourceLiteral) {
        // The instance writes the literal under the channel's own name.
        input->Name(n.SurfaceCutout);
        input->IsNotSharableParam(false);
    }
    Connect(OutputOf(clip), combiner, n.SurfaceCutout);
}

} // namespace Vyr::Devices

// How a graphic scheme joins a material's fragments to its lights, environment and shadows for a compile.

#include "fragments/Connections.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/fragments/FragmentConnectData.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <initializer_list>

namespace Vyr::Devices {
namespace {

// These lookups pass null along, so a chain such as OwnerOf(SourceOf(InputOf(...))) gives null
// when any link is missing, and callers need to test only the end result.
AFragment* OwnerOf(const AFragmentParameter* parameter) {
    return parameter ? parameter->Parent() : nullptr;
}

InParameter* InputOf(const AFragment* fragment, const wchar_t* name) {
    return fragment ? fragment->Input(Intern(name)) : nullptr;
}

OutParameter* OutputOf(const AFragment* fragment, const wchar_t* name) {
    return fragment ? fragment->Output(Intern(name)) : nullptr;
}

OutParameter* FirstOutput(const AFragment* fragment) {
    return fragment ? fragment->Output(0) : nullptr;
}

OutParameter* SourceOf(const InParameter* input) {
    return input ? input->Connection() : nullptr;
}

AutoPtr<AFragment> CreateFragment(const wchar_t* className) {
    return ObjModel::Factory().CreateAs<AFragment>(Intern(className));
}

/// Feeds an unconnected input of the root from a null light that the scheme keeps.
void FeedFromNullLight(const AFragment& root, const wchar_t* inputName, AutoPtr<AFragment>& nullLight) {
    InParameter* input = InputOf(&root, inputName);
    if (!input || input->Connection()) {
        return;
    }
    // Made on first need and kept through the reference, so later calls reuse the same fragment.
    // An input that already has a source does not get this far.
    if (!nullLight) {
        nullLight = CreateFragment(L"nullLight");
    }
    FragmentGraph::Connect(FirstOutput(nullLight), input);
}

/// The fragments of the material's graph that the many-light loop is joined to, looked up before anything
/// changes.
struct LoopRoles {
    explicit LoopRoles(const AFragment& root) {
        // An input found on the root has as its parent the fragment inside the graph that reads
        // it, so the owner is that inner fragment.
        selector = OwnerOf(InputOf(&root, L"selector"));
        light = OwnerOf(InputOf(&root, L"light0"));
        // Without a selector the remaining roles stay null, which makes ConnectManyLights give up
        // before it changes anything.
        if (!selector) {
            return;
        }
        const OutParameter* irradiance = OutputOf(selector, L"lightIrradiance");
        consumer =
            irradiance && irradiance->ConnectionCount() > 0 ? OwnerOf(irradiance->Connection(0)) : nullptr;
        irradianceSource = OwnerOf(SourceOf(InputOf(selector, L"lightIrradiance")));
        diffuseSource = OwnerOf(SourceOf(InputOf(selector, L"lightDiffuse")));
    }

    AFragment* selector = nullptr;
    AFragment* light = nullptr;
    AFragment* consumer = nullptr;
    AFragment* irradianceSource = nullptr;
    AFragment* diffuseSource = nullptr;
};

/// The library fragments of the loop. The record holds them once the loop is built.
struct LoopFragments {
    explicit LoopFragments(const AFragment& root)
        : loop(CreateFragment(L"ManyLightLoop")),
          preLoop(CreateFragment(L"PreLoop")),
          count(CreateFragment(L"GetLightNum")),
          dataAccess(CreateFragment(L"GetLightShadingData")),
          data(CreateFragment(L"LightShadingData")),
          intensity(CreateFragment(L"GetLightIntensity")),
          specularBRDF(CreateFragment(L"BRDF_Opaque_Specular")),
          result(CreateFragment(L"multiOut4")),
          normalDepth(CreateFragment(L"GINormalDepth")),
          diffuseResult(CreateFragment(L"GIDiffuseResult")),
          ambientSpecular(CreateFragment(L"GIAmbientSpecularResult")),
          zero(CreateFragment(L"Zero3")),
          coefficients(CreateFragment(InputOf(&root, L"SurfaceReflect_value")
                                          ? L"GIDiffuseCoefWithSpecularLevel"
                                          : L"GIDiffuseCoef")) {}

    /// The specular BRDF may be missing, and is left out when it cannot be compiled; every other one is
    /// needed.
    bool Complete(const FragmentConnectData& record) {
        if (!Compilable(specularBRDF, record)) {
            specularBRDF.Reset();
        }
        // Once this passes, the wiring can use these fragments without null checks, as it does
        // with preLoop->Input(1).
        for (const AFragment* fragment :
             {loop.Get(), preLoop.Get(), count.Get(), dataAccess.Get(), data.Get(), intensity.Get(),
              result.Get(), normalDepth.Get(), diffuseResult.Get(), ambientSpecular.Get(), zero.Get(),
              coefficients.Get()}) {
            if (!Compilable(fragment, record)) {
                return false;
            }
        }
        return true;
    }

    /// A fragment made, and one that the compile will find a form of, when it has forms at all (the loop is
    /// written by the stage itself).
    static bool Compilable(const AFragment* fragment, const FragmentConnectData& record) {
        if (!fragment) {
            return false;
        }
        const auto* shade = static_cast<const ShadeFragment*>(
            const_cast<AFragment*>(fragment)->GetInterface(ShadeFragment::InterfaceID()));
        // A record without a language, a fragment that is no ShadeFragment, and one without
        // implementations all pass. Otherwise an implementation must be found for the renderer,
        // the language and its version, and the fragment's active version.
        return !record.mLanguage || !shade || shade->ImplementationCount() == 0 ||
               shade->Implementation(record.mRenderer, record.mLanguage, record.mLanguageVersion,
                                     shade->ActiveVersion());
    }

    AutoPtr<AFragment> loop, preLoop, count, dataAccess, data, intensity, specularBRDF;
    AutoPtr<AFragment> result, normalDepth, diffuseResult, ambientSpecular, zero, coefficients;
};

/// Records the operations of the build, which are applied together at its end.
class Recorder {
public:
    explicit Recorder(FragmentConnectData& record) : mRecord(record) {}

    /// The input is fed by `source` instead of what feeds it now.
    void Move(InParameter* input, OutParameter* source) {
        // The fields are old source, new source, old input, new input. The present source is read
        // now and not when the record is applied, so operations recorded earlier do not show in
        // it.
        mRecord.AddConnectionOperation({SourceOf(input), source, input, input});
    }
    /// What feeds `from` feeds `to` instead.
    void Redirect(InParameter* from, InParameter* to) {
        OutParameter* source = SourceOf(from);
        mRecord.AddConnectionOperation({source, source, from, to});
    }
    void Add(OutParameter* oldSource, OutParameter* newSource, InParameter* target) {
        mRecord.AddConnectionOperation({oldSource, newSource, nullptr, target});
    }

private:
    FragmentConnectData& mRecord;
};

bool IsFaceForward(const AFragment* fragment) {
    return fragment && fragment->InternalName() == VYR_NAME(L"faceForwardIntrinsicConditional");
}

} // namespace

void GraphicScheme::FeedUnfedLightInputs(const AFragment& root) {
    FeedFromNullLight(root, L"light0", mNullLight);
    FeedFromNullLight(root, L"shadowIrradiance", mNullShadow);
}

void GraphicScheme::DisconnectFragments(FragmentGraph* graph, FragmentConnectData& record) {
    // Recover comes first, while the fragments made are still held; the Clear at the end lets go
    // of them, after their connections are cut.
    record.Recover();
    if (graph) {
        graph->RemoveDisconnectedFragments(record.mConnectedInputs);
    }
    for (int i = record.mConnectedInputs.Count() - 1; i >= 0; --i) {
        FragmentGraph::Disconnect(record.mConnectedInputs[i]);
    }
    // The record holds what the wiring made, so the graph did not cut it; nothing else uses it now.
    for (const AFragment* fragment : record.mMadeFragments) {
        CutConnections(*fragment);
    }
    record.mMadeFragments.Clear();
}

// Puts a loop over the lights into the material in three steps. First the roles and the new
// fragments are looked up and checked, and a gap returns false with the graph and root untouched.
// Then the new fragments are connected among themselves, while most changes to the material's own
// connections are only recorded. Finally the record takes the fragments, root becomes the result
// fragment, and Apply carries out what was recorded.
bool GraphicScheme::ConnectManyLights(MaterialInstance& material, FragmentConnectData& record,
                                      AFragment*& root) {
    const LoopRoles roles(*root);
    OutParameter* normal = FirstOutput(material.NormalShader());
    // Without a normal shader or a source of irradiance the loop would be left half wired.
    if (!roles.selector || !roles.light || !roles.consumer || !roles.irradianceSource || !normal) {
        return false;
    }
    LoopFragments made(*root);
    if (!made.Complete(record)) {
        return false;
    }
    AFragment* shadower = nullptr;
    UString* shadowerName = nullptr;
    FindFirstShadower(shadower, shadowerName);

    const auto connect = [](const AFragment* from, const AFragment* to, const wchar_t* input) {
        FragmentGraph::Connect(FirstOutput(from), InputOf(to, input));
    };
    const auto connectTo = [](const AFragment* from, const AFragment* to, int input) {
        FragmentGraph::Connect(FirstOutput(from), to->Input(input));
    };
    connect(made.count, made.loop, L"N");
    connect(made.count, made.dataAccess, L"i");
    // The light data passes from dataAccess through data to intensity, whose first output serves
    // as the light below.
    connect(made.dataAccess, made.data, L"LightShadingData");
    connect(made.data, made.intensity, L"LightShadingData");

    // The loop's light feeds the material's first light input, through the shadower of the last shadowed
    // light when there is one.
    InParameter* lightInput = InputOf(roles.light, L"light0");
    AutoPtr<AFragment> shadowerCopy;
    if (shadower && shadowerName && shadower->OutputCount() > 0 && lightInput) {
        // A copy is wired, so the shadower that was found keeps its own connections and name. The
        // path becomes intensity, copy, light0.
        shadowerCopy = shadower->Clone();
        shadowerCopy->Name(shadowerName);
        InParameter* shadowerInput = InputOf(shadowerCopy, L"irradianceIn");
        FragmentGraph::Connect(FirstOutput(made.intensity), shadowerInput);
        record.mConnectedInputs.Add(shadowerInput);
        FragmentGraph::Connect(FirstOutput(shadowerCopy), lightInput);
    } else {
        FragmentGraph::Connect(FirstOutput(made.intensity), lightInput);
    }
    // This input belongs to the material and was connected at once, not through the recorder, so
    // the record has to list it for DisconnectFragments to part it again.
    record.mConnectedInputs.Add(lightInput);

    // The inputs of preLoop go by position: 0 takes normalDepth, 1 what fed the consumer's
    // outRadianceEnv, 2 the coefficients.
    connectTo(made.normalDepth, made.preLoop, 0);
    connect(made.preLoop, made.loop, L"preloop");

    // From here on, changes to the material's existing connections are only recorded. The SourceOf
    // calls further down rely on this: they must still see the sources as the material had them.
    Recorder recorder(record);
    recorder.Move(InputOf(made.normalDepth, L"specNormal"), normal);
    // What fed the selector's irradiance now enters the loop as res, and the loop's output of the
    // same name goes to the consumer's brdf, so the loop stands between the irradiance source and
    // the consumer.
    recorder.Redirect(InputOf(roles.selector, L"lightIrradiance"), InputOf(made.loop, L"res"));
    if (roles.diffuseSource) {
        recorder.Redirect(InputOf(roles.selector, L"lightDiffuse"), InputOf(made.loop, L"diffuseColor"));
    }
    recorder.Move(InputOf(roles.consumer, L"brdf"), OutputOf(made.loop, L"res"));
    recorder.Redirect(InputOf(roles.consumer, L"outRadianceEnv"), made.preLoop->Input(1));

    // Global illumination: the coefficients of the diffuse and the specular part.
    AFragment* faceForward = OwnerOf(InputOf(root, L"flag"));
    // Another fragment could have an input called flag too, so the owner counts only if its
    // internal name matches.
    faceForward = IsFaceForward(faceForward) ? faceForward : nullptr;
    const InParameter* diffuse = InputOf(roles.irradianceSource, L"diffuse");
    const InParameter* albedo = InputOf(roles.irradianceSource, L"albedo");
    // Both are needed, a source for diffuse and a face-forward output for the normals. If one is
    // missing, none of the three moves below is recorded and the zero fragment steps in later.
    const bool diffuseWired = SourceOf(diffuse) && faceForward && faceForward->OutputCount() > 0;
    if (diffuseWired) {
        recorder.Move(InputOf(made.coefficients, L"diffuseCoef"), SourceOf(diffuse));
        recorder.Move(InputOf(made.normalDepth, L"diffNormal"), FirstOutput(faceForward));
        recorder.Move(InputOf(made.diffuseResult, L"diffNormal"), FirstOutput(faceForward));
    }
    const bool albedoWired = SourceOf(albedo) != nullptr;
    if (albedoWired) {
        recorder.Move(InputOf(made.coefficients, L"specCoef"), SourceOf(albedo));
    }

    OutParameter* zero = FirstOutput(made.zero);
    if (roles.diffuseSource) {
        connect(roles.diffuseSource, made.diffuseResult, L"diffuseColor");
    } else {
        recorder.Move(InputOf(made.diffuseResult, L"diffuseColor"), zero);
    }
    // The specular part needs both the optional BRDF and a diffuse source. For lack of either, the
    // ambient specular result gets zero for both its colours.
    if (made.specularBRDF && roles.diffuseSource) {
        recorder.Move(InputOf(made.specularBRDF, L"brdf"), OutputOf(made.loop, L"res"));
        recorder.Move(InputOf(made.specularBRDF, L"diffuse"), OutputOf(made.loop, L"diffuseColor"));
        recorder.Move(InputOf(made.ambientSpecular, L"specularColor"), FirstOutput(made.specularBRDF));
        recorder.Move(InputOf(made.ambientSpecular, L"ambientColor"), zero);
    } else {
        recorder.Move(InputOf(made.ambientSpecular, L"specularColor"), zero);
        recorder.Move(InputOf(made.ambientSpecular, L"ambientColor"), zero);
    }
    if (!diffuseWired) {
        for (const auto& [fragment, input] : {std::pair{made.coefficients.Get(), L"diffuseCoef"},
                                              {made.normalDepth.Get(), L"diffNormal"},
                                              {made.diffuseResult.Get(), L"diffNormal"},
                                              {made.diffuseResult.Get(), L"diffuseColor"}}) {
            FragmentGraph::Connect(zero, InputOf(fragment, input));
        }
    }
    // Here root still means the material; it is replaced only further down. Input 0 of the result
    // takes the ambient specular part when there is a diffuse source, and otherwise the material's
    // own output.
    OutParameter* rootOutput = FirstOutput(root);
    recorder.Add(rootOutput, roles.diffuseSource ? FirstOutput(made.ambientSpecular) : rootOutput,
                 made.result->Input(0));
    if (!albedoWired) {
        FragmentGraph::Connect(zero, InputOf(made.coefficients, L"specCoef"));
    }
    connectTo(made.coefficients, made.preLoop, 2);
    // The other three inputs of the result also go by position: 1 is normalDepth, 2 the diffuse
    // result, 3 the coefficients.
    connectTo(made.normalDepth, made.result, 1);
    connectTo(made.diffuseResult, made.result, 2);
    connectTo(made.coefficients, made.result, 3);

    // The record must hold the fragments, because made and shadowerCopy give up their references
    // on return. The specular BRDF and the shadower copy are the two that may be null.
    for (AFragment* fragment :
         {made.loop.Get(), made.preLoop.Get(), made.count.Get(), made.dataAccess.Get(), made.data.Get(),
          made.intensity.Get(), made.specularBRDF.Get(), made.result.Get(), made.normalDepth.Get(),
          made.diffuseResult.Get(), made.ambientSpecular.Get(), made.zero.Get(), made.coefficients.Get(),
          shadowerCopy.Get()}) {
        if (fragment) {
            record.mMadeFragments.Add(fragment);
        }
    }
    // The caller gets a plain pointer, which stays valid because the record now holds the result.
    root = made.result;
    record.Apply();
    return true;
}

} // namespace Vyr::Devices

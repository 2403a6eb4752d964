// Wiring channel sources into fragment inputs, and writing map values into an instance.

#include "vyr/materials/MaterialSources.h"

#include "foundation/NewOrNull.h"
#include "materials/FiniteValues.h"
#include "materials/GraphWiring.h"
#include "vyr/effects/parameters/ParameterInterfaces.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/materials/MarvaneNames.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/textures/TextureInstance.h"

#include <algorithm>
#include <memory>

namespace Vyr::Devices {

namespace {

using namespace GraphWiring;

// Wires a channel's source into a graph input and later writes maps into an instance by parameter
// name. While a MarvaneGraphScope is current on the thread, Make records in it each fragment it
// creates, and the Connect functions make their helpers that way. When the scope ends, helpers
// that nobody else holds are cut loose and released. The two Set functions work after that stage,
// on a parameter set, and find their targets by name.
thread_local MarvaneGraphScope* tScope = nullptr;

/// Cuts every connection of a fragment that is left over, so that its parameters go with it.
void CutLoose(AFragment& fragment) {
    for (int i = 0; i < fragment.InputCount(); ++i) {
        FragmentGraph::Disconnect(fragment.Input(i));
    }
    for (int i = 0; i < fragment.OutputCount(); ++i) {
        FragmentGraph::Disconnect(fragment.Output(i));
    }
}

// A null name gives -1 without a lookup, so optional names can be passed straight through.
int IndexOf(const AParameterSet& parameters, const UString* name) {
    return name ? parameters.IndexOfName(name) : -1;
}

/// Records on the texture which parameter carries its transform.
void RecordTransform(TextureInstance& texture, int index) {
    UString* const key = Intern(L"ParameterDependencyInfo");
    auto dependency = MakeUnique<ParameterDependencyInfo>(index);
    // Add is tried only when Set fails. If both fail, `dependency` still owns the record and
    // deletes it on return.
    if (texture.SetIDeleteAttachment(key, dependency.get()) ||
        texture.AddIDeleteAttachment(key, dependency.get())) {
        dependency.release(); // the texture holds it now
    }
}

/// A texture lookup named after the channel, at `uv` when given.
AFragment* MakeLookup(UString* name, OutParameter* uv) {
    const MarvaneNameTable& n = MarvaneNames();
    AFragment* lookup = MarvaneGraphScope::Make(n.texture2Transform);
    if (!lookup) {
        return nullptr;
    }
    lookup->Name(name);
    // Without `uv` the lookup's coordinate input is left unconnected.
    if (uv) {
        FragmentGraph::Connect(uv, lookup->Input(n.U0));
    }
    return lookup;
}

} // namespace

// A scale that is not finite would make every lit pixel under the map black.
void BumpMap::Scale(const vec2<float>& scale) {
    // A refused scale leaves the previous one in place.
    if (AcceptsFinite(L"BumpMap::Scale", scale)) {
        mScale = scale;
    }
}

// Scopes nest like a stack: each remembers the one that was current and puts it back when it ends.
// They must therefore end in reverse order, on the thread that opened them.
MarvaneGraphScope::MarvaneGraphScope() : mOuter(tScope) {
    tScope = this;
}

MarvaneGraphScope::~MarvaneGraphScope() {
    tScope = mOuter;
    // A count of 1 means that the scope's own reference is the last, so no one else has kept the
    // fragment. All cuts are made before any release, because a leftover may be connected to
    // another fragment of this list, which must still be alive when the connection is undone.
    for (AFragment* fragment : mMade) {
        if (fragment->RefCount() == 1) {
            CutLoose(*fragment);
        }
    }
    for (AFragment* fragment : mMade) {
        fragment->ReleaseRef();
    }
}

AFragment* MarvaneGraphScope::Make(UString* name) {
    AFragment* fragment = ObjModel::Factory().CreateAs<AFragment>(name);
    // The extra reference belongs to the scope and is given back in its destructor. Without a
    // current scope nothing is recorded, and no leftover is cleaned up.
    if (fragment && tScope) {
        fragment->AddRef();
        tScope->mMade.push_back(fragment);
    }
    return fragment;
}

void ConnectFloatSource(const FloatSource& source, InParameter* target, UString* name, OutParameter* uv) {
    if (!target) {
        return;
    }
    const MarvaneNameTable& n = MarvaneNames();
    switch (source.Source()) {
        case FloatSource::SourceLiteral:
            // A literal needs no connection, as its value is written later as a parameter. Only
            // the fragment that owns the target takes the name.
            if (name && target->Parent()) {
                target->Parent()->Name(name);
            }
            break;
        case FloatSource::SourceVertex:
            // The target takes a single float, so the four-component vertex input goes through a
            // helper that yields one value. The helper's input gets its name here instead of a
            // connection.
            if (AFragment* alpha = MarvaneGraphScope::Make(n.wOfFloat4)) {
                alpha->Input(n.value)->Name(n.C_4F);
                FragmentGraph::Connect(alpha->Output(0), target);
            }
            break;
        case FloatSource::SourceMap:
            if (name) {
                AFragment* lookup = MakeLookup(name, uv);
                AFragment* average = MarvaneGraphScope::Make(n.averageOfFloat3);
                // Both helpers are needed. If either could not be made, the target stays
                // unconnected, and the other one, perhaps already tied to `uv`, is left for the
                // scope to cut loose.
                if (lookup && average) {
                    FragmentGraph::Connect(lookup->Output(0), average->Input(n.value));
                    FragmentGraph::Connect(average->Output(0), target);
                }
            }
            break;
        case FloatSource::SourceFragment: FragmentGraph::Connect(OutputOf(source.Fragment()), target); break;
    }
}

void ConnectColorSource(const ColorSource& source, InParameter* target, UString* name, OutParameter* uv) {
    if (!target) {
        return;
    }
    const MarvaneNameTable& n = MarvaneNames();
    switch (source.Source()) {
        case ColorSource::SourceLiteral:
            if (name && target->Parent()) {
                target->Parent()->Name(name);
            }
            break;
        // Neither this source nor the vertex one makes a fragment: the target itself is marked,
        // here by semantic and there by name.
        case ColorSource::SourceExtra: target->Semantic(n.ExtraColorAndAlpha); break;
        case ColorSource::SourceVertex: target->Name(n.C_4F); break;
        case ColorSource::SourceMap:
            if (name) {
                // Unlike a float source, a colour takes the lookup's output directly, with no
                // averaging step between.
                FragmentGraph::Connect(OutputOf(MakeLookup(name, uv)), target);
            }
            break;
        case ColorSource::SourceFragment: FragmentGraph::Connect(OutputOf(source.Fragment()), target); break;
    }
}

void RenameGraphInputs(FragmentGraph& graph, UString* from, UString* to) {
    for (int i = graph.FragmentCount() - 1; i >= 0; --i) {
        AFragment* member = graph.Fragment(i);
        if (!member) {
            continue;
        }
        // Renames one input per member at most, the one that the lookup finds.
        const int index = member->Inputs().IndexOfName(from);
        if (index >= 0) {
            member->Input(index)->Name(to);
        }
        // A nested graph has its own input renamed above and its members here, so the new name
        // reaches every level.
        if (member->FragmentType() == EFragmentType::Graph) {
            if (auto* inner = dynamic_cast<FragmentGraph*>(member)) {
                RenameGraphInputs(*inner, from, to);
            }
        }
    }
}

void SetMapParameterValues(const AParameterSet& parameters, ParameterValues& values, TextureInstance* texture,
                           UString* mapName, UString* samplerName, UString* transformName, UString* tintName,
                           UString* invertName) {
    // With no texture nothing is written, so values from an earlier map stay in the instance.
    if (!texture) {
        return;
    }
    values.AsTexture(IndexOf(parameters, mapName), texture);
    if (samplerName) {
        values.AsSampler(IndexOf(parameters, samplerName), texture->SamplerState());
    }
    // The transform is optional: it is written and recorded on the texture only when the
    // parameters have it. The bump version below does both without this test.
    if (const int transform = IndexOf(parameters, transformName); transform >= 0) {
        values.AsMatrix(transform, texture->Transform());
        RecordTransform(*texture, transform);
    }
    if (tintName) {
        values.AsFloat3(IndexOf(parameters, tintName), texture->Brightness());
    }
    if (invertName) {
        values.AsBool(IndexOf(parameters, invertName), texture->Invert());
    }
}

void SetBumpMapParameterValues(const AParameterSet& parameters, ParameterValues& values, const BumpMap* bump,
                               UString* mapName, UString* samplerName, UString* transformName,
                               UString* scaleName, bool scalarScale) {
    // A missing bump and a bump without a texture are treated alike: nothing is written.
    TextureInstance* texture = bump ? bump->Texture() : nullptr;
    if (!texture) {
        return;
    }
    values.AsTexture(IndexOf(parameters, mapName), texture);
    // The index is recorded even when the parameters lack the transform.
    const int transform = IndexOf(parameters, transformName);
    values.AsMatrix(transform, texture->Transform());
    RecordTransform(*texture, transform);
    values.AsSampler(IndexOf(parameters, samplerName), texture->SamplerState());
    const int scale = IndexOf(parameters, scaleName);
    // The flag must fit the type of the scale parameter. A scale of (0.5, 2.0) is written as 0.5
    // alone when it is set, dropping y, and as both numbers otherwise. MarvaneValueWriter passes
    // its isNormal flag here.
    if (scalarScale) {
        values.AsFloat(scale, bump->Scale().x);
    } else {
        values.AsFloat2(scale, bump->Scale());
    }
}

} // namespace Vyr::Devices

/*
 * Times the reading of a fragment graph from its XML document, for a chain of 2000 members against
 * one of 200. ReadGraph registers a prototype link with the object factory, ChainDocument builds a
 * chain of such links by name and writes it out, and the loop parses that text into a new graph
 * each round. The prototype has to be registered before the chain is built, and it is removed
 * after the loop, so that the next run can register its own.
 */
#include "Row.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

namespace Vyr::Bench {
namespace {

using namespace Devices;

UString* LinkName() {
    return VYR_NAME(L"benchLink");
}

ShadeFragment* NewLink() {
    auto* link = new ShadeFragment;
    link->Name(LinkName());
    auto* weight = new InParameter(link, VYR_NAME(L"weight"), EParameterType::Float3);
    weight->IsNotSharableParam(true);
    weight->AsFloat3(0.25f, 0.5f, 1.0f);
    link->Inputs().Add(weight);
    // Has to stay the second input: ChainDocument connects the links through Input(1).
    link->Inputs().Add(new InParameter(link, VYR_NAME(L"in"), EParameterType::Float));
    link->Outputs().Add(new OutParameter(link, VYR_NAME(L"out"), EParameterType::Float));
    return link;
}

/// The document of a chain in which every member has a connection, and a graph input with a value.
StringBuilderA ChainDocument(int members) {
    FragmentGraph chain;
    chain.Name(VYR_NAME(L"chain"));
    for (int i = 0; i < members; ++i) {
        AFragment* link = chain[chain.AddFragment(LinkName())];
        link->Name(Intern(KString().Add("link", i).View()));
        if (i > 0) {
            FragmentGraph::Connect(chain[i - 1]->Output(0), link->Input(1));
        }
    }
    chain.AddGraph(chain[members - 1]->Output(0), false);
    StringBuilderA document;
    chain.ToXML(document);
    return document;
}

template <int Members>
void ReadGraph(benchmark::State& state) {
    ObjModel::Factory().AddObject(NewLink());
    StringBuilderA document = ChainDocument(Members);
    for (auto _ : state) {
        FragmentGraph graph;
        // The weights are not sharable, so each member adds one input to the graph, and the open
        // "in" of the first link adds one more: 200 members give 201.
        if (!graph.FromXML(document) || graph.InputCount() != Members + 1) {
            state.SkipWithError("the graph did not read back");
        }
    }
    // Counting members makes the long and the short chain comparable, as time per member.
    state.SetItemsProcessed(state.iterations() * Members);
    ObjModel::Factory().RemoveObject(LinkName());
}

const Row kGraph("fragments.graph", 2.0, ReadGraph<2000>, ReadGraph<200>);

} // namespace
} // namespace Vyr::Bench

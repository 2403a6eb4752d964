#pragma once

// Small fragments and instances for the tests of this area.

#include "support/SystemFixture.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/FragmentInstance.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/objects/ClassFactory.h"

namespace Vyr::Devices {

using EType = AParameter::EType;

inline UString* N(std::string_view name) {
    return Intern(ToWide(name));
}

inline std::string TextOf(const UString* name) {
    return name ? ToUtf8(name->View()) : "null";
}

template <class Range>
std::vector<std::string> NamesOf(const Range& objects) {
    std::vector<std::string> names;
    for (const auto* object : objects) {
        names.push_back(TextOf(object->Name()));
    }
    return names;
}

inline InParameter* AddInput(AFragment& fragment, std::string_view name, EType type = EType::Float,
                             int size = 0) {
    auto* input = new InParameter(&fragment, N(name), type, size);
    fragment.Inputs().Add(input);
    return input;
}

inline OutParameter* AddOutput(AFragment& fragment, std::string_view name, EType type = EType::Float) {
    auto* output = new OutParameter(&fragment, N(name), type);
    fragment.Outputs().Add(output);
    return output;
}

/// A fresh copy of a fragment of the library, by its registered name.
inline AutoPtr<AFragment> Prototype(std::string_view name) {
    return ObjModel::Factory().CreateAs<AFragment>(N(name));
}

/// Cuts every connection of the graph's members, which otherwise hold each other alive.
inline void Dismantle(FragmentGraph& graph) {
    for (AFragment* member : graph.Fragments()) {
        for (int i = 0; i < member->OutputCount(); ++i) {
            FragmentGraph::Disconnect(member->Output(i));
        }
        for (int i = 0; i < member->InputCount(); ++i) {
            FragmentGraph::Disconnect(member->Input(i));
        }
    }
    graph.Clear();
}

/// A fragment whose parameters are all floats.
template <class Fragment = ShadeFragment>
AutoPtr<Fragment> MakeFragment(std::string_view name, std::initializer_list<std::string_view> inputs,
                               std::initializer_list<std::string_view> outputs = {"out"}) {
    AutoPtr<Fragment> fragment = new Fragment;
    fragment->Name(N(name));
    fragment->FragmentType(EFragmentType::Plumbing);
    for (const std::string_view input : inputs) {
        AddInput(*fragment, input);
    }
    for (const std::string_view output : outputs) {
        AddOutput(*fragment, output);
    }
    return fragment;
}

inline AutoPtr<FragmentGraph> MakeGraph(std::string_view name) {
    return MakeFragment<FragmentGraph>(name, {}, {});
}

/// Feeds an input from the first output of another fragment.
inline void Feed(const AFragment& producer, const AFragment& consumer, std::string_view input) {
    FragmentGraph::Connect(producer.Output(0), consumer.Input(N(input)));
}

/// "fragment.parameter" of what feeds an input; "null" for nothing.
inline std::string SourceOf(const AFragment* consumer, std::string_view input) {
    const OutParameter* source = consumer->Input(N(input))->Connection();
    return source ? TextOf(source->Parent()->Name()) + '.' + TextOf(source->Name()) : "null";
}

/// An instance that wires nothing. It can pose as another class.
class PlainInstance : public AFragmentInstance {
public:
    explicit PlainInstance(AFragment* fragment, UString* posesAs = nullptr) : mPosesAs(posesAs) {
        ShaderFragment(fragment);
    }

    PlainInstance* Clone() const override { return new PlainInstance(*this); }
    UString* SuperClass() const override { return InterfaceID(); }
    void* GetInterface(UString* id) override {
        return id == mPosesAs ? this : AFragmentInstance::GetInterface(id);
    }
    ALocale* Locale() const override { return mLocale; }
    bool ConnectToGraph(AFragment*&, MaterialInstance*, AAttachable&, _ArrayList<InParameter*>&, UString**,
                        const GraphicScheme&) override {
        return true;
    }

    ALocale* mLocale = nullptr;

private:
    UString* mPosesAs;
};

} // namespace Vyr::Devices

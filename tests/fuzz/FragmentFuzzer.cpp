/*
 * Reads the input as XML twice, into a single fragment and into a graph of fragments, then copies
 * each, resolves the copy's inputs and outputs and writes it out again. Members that a graph
 * refers to come from a callback or from the class factory, so the library has to be loaded before
 * anything is read. The seeds are two written documents and the library's own fragments.
 */
#include "fuzz/FuzzTarget.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/FragmentXml.h"
#include "vyr/materials/AdvancedMaterialFragments.h"
#include "vyr/materials/MarvaneFragments.h"
#include "vyr/materials/WoodFragments.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/Sys.h"

namespace Vyr::Fuzz {
namespace {

using namespace Devices;

// Serves as a seed and as the prototype of "mix", so the properties and outputs that `kGraph`
// refers to, such as `rgb`, `mode` and `rgba`, must stay. The two CDATA sections of the
// description join to "a ]]> b", an end mark that one section can't hold.
constexpr const char* kFragment = R"(<?xml version="1.0"?>
<fragment uiName="mix" name="mix" type="plumbing" class="ShadeFragment" feature_level="20">
    <description><![CDATA[a ]]]]><![CDATA[> b]]></description>
    <keyword value="&lt;&#xE9;"/>
    <properties>
        <float name="x" semantic="X" flags="isSelector,isNotSharableParam" evaluatedByOwner="true"/>
        <float3 name="rgb" flags="129"/><double2 name="pairs" size="2"/><string name="file"/>
        <struct name="s" struct_name="S"/><enum name="mode"/><texture2 name="maps" size="3"/>
    </properties>
    <values>
        <float3 name="rgb" value="1,2,3"/><double2 name="pairs" size="2" value="[1,2],[3,4]"/>
        <string name="file" value="a.dds"/><enum name="mode" value="2"/>
    </values>
    <outputs><float4 name="rgba" isInOutParam="true"/><alias name="x"/><alias name="pairs"/></outputs>
    <implementation><implementation render="VyrRenderer" language="GLSL" lang_version="3">
        <function_name val="mix"/><declaration name="d">d</declaration><source>s</source><vertex_source/>
    </implementation></implementation>
</fragment>)";

// The members `a` and `b` are both "mix", and their `x` are connected in both directions, so this
// seed holds a cycle.
constexpr const char* kGraph = R"(<fragment_graph name="g" ref="g" class="FragmentGraph">
    <description>text</description>
    <fragments><fragment_ref name="a" ref="mix"/><fragment_ref name="b" ref="mix"/></fragments>
    <connections>
        <connect from="a.rgba" to="b.rgb" name="color"/>
        <connect from="a.x" to="b.x"/><connect from="b.x" to="a.x"/>
    </connections>
    <properties><float3 name="tint" ref="a.rgb" flags="constantParam"/><enum name="mode" ref="b.mode"/></properties>
    <values><float3 name="tint" value="0.5 0.5 1"/></values>
    <outputs><float4 name="rgba" ref="b.rgba"/><float name="x" ref="a.x"/></outputs>
</fragment_graph>)";

// Neither caller looks at the result: both go on with whatever a failed read has left in the
// fragment.
bool Read(AFragment& fragment, std::string_view xml) {
    StringBuilderA text;
    text.Add(xml);
    return fragment.FromXML(text);
}

/// Brings the system up once, with every fragment that it builds in, so that a graph's members can be any of
/// them.
void LoadLibrary() {
    // `ReadInput` and `Seeds` both come here, as either may run first; the static's initializer
    // runs on the first call only. The system has to be initialized before the fragments are
    // registered.
    [[maybe_unused]] static const bool loaded = [] {
        Sys::Initialize();
        RegisterAdvancedMaterialFragments();
        CreateMarvaneFragments();
        CreateMultibandNoiseShaderFragments();
        CreateWoodShaderFragments();
        return true;
    }();
}

/// Supplies the seed fragment as "mix"; the class factory, which holds the library, resolves every other
/// member.
class Supplier : public FromXmlCallback {
public:
    Supplier() { Read(mPrototype, kFragment); }

    AFragment* OnAcquireSubFragment(FromXmlContext& context) override {
        // Each request gets a clone of its own, so the `a` and `b` of `kGraph` are separate
        // objects and the prototype stays as it was read.
        return context.SubFragmentRefName().View() == L"mix" ? mPrototype.Clone() : nullptr;
    }

private:
    ShadeFragment mPrototype;
};

/// Whatever was read, even in part, must be safe to copy, resolve and write.
void ReadAndUse(AFragment& fragment, std::string_view input) {
    Read(fragment, input);
    // The steps below use the copy, so they also show whether a clone of a half-read fragment is
    // complete enough to work with.
    const AutoPtr copy = fragment.Clone();
    for (int i = 0; i < copy->InputCount(); ++i) {
        copy->EffectiveInput(i);
    }
    for (int i = 0; i < copy->OutputCount(); ++i) {
        copy->EffectiveOutput(i);
    }
    StringBuilderA written;
    copy->ToXML(written);
}

} // namespace

void ReadInput(std::string_view input) {
    LoadLibrary();
    ShadeFragment fragment;
    ReadAndUse(fragment, input);

    FragmentGraph graph;
    // Set before the read, so that it is in place when the XML names the graph's members.
    graph.SetFromXmlCallback(new Supplier);
    ReadAndUse(graph, input);
    // These two work on the graph that was read, not on its copy, and run even if the read failed.
    graph.RescanInputs(false, true);
    graph.SetRoot(graph.PrimaryOutput(), true, false);
}

/// Besides the two above, every fragment and graph of the library as it writes itself.
std::vector<std::string> Seeds() {
    LoadLibrary();
    std::vector<std::string> seeds = {kFragment, kGraph};
    for (const wchar_t* kind : {L"ShadeFragment", L"FragmentGraph"}) {
        ListOfPUStrings names;
        ObjModel::Factory().ClassList(Objects::Intern(kind), names);
        for (UString* name : names) {
            const AutoPtr fragment = ObjModel::Factory().CreateAs<AFragment>(name);
            // A name for which the factory makes no fragment adds no seed.
            if (fragment) {
                StringBuilderA text;
                fragment->ToXML(text);
                seeds.emplace_back(text.View());
            }
        }
    }
    return seeds;
}

} // namespace Vyr::Fuzz

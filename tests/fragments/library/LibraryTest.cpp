/*
 * Compares the shader fragment prototypes registered in the factory of ObjModel with name lists
 * and with tables of expected forms, levels, keywords and defaults. The helpers at the top turn
 * plain text into interned names, read the factory's class list in its own order and hand out
 * copies of prototypes, which the tests then inspect. Expected lists come from the name functions,
 * with graphs taken out wherever the factory is asked for shade fragments alone. Two tests empty
 * the factory and call CreateBaseShaderFragments again; both end with the library built, since the
 * other tests read the same factory.
 */
#include "fragments/library/BaseNames.h"
#include "fragments/library/StageNames.h"
#include "fragments/library/SurfaceNames.h"
#include "support/SystemFixture.h"
#include "vyr/fragments/BuiltInFragments.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <thread>

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAreArray;
using EType = AParameter::EType;

// The tests compare names as pointers, so they rely on interning to give equal texts one address.
// A name made any other way could hold the same letters and still compare unequal.
UString* N(std::string_view name) {
    return Intern(ToWide(name));
}

// A null text reads as "null", so a comparison with an absent text fails with a readable message
// instead of dereferencing the pointer.
std::string TextOf(const UStringA* text) {
    return text ? std::string(text->View()) : "null";
}

// The names stay in the order ClassList gives them. Sorting here would hide a change in
// registration order, which the callers check with ElementsAreArray.
std::vector<std::string> RegisteredFragments() {
    ListOfPUStrings names;
    ObjModel::Factory().ClassList(N("ShadeFragment"), names);
    std::vector<std::string> texts;
    for (const UString* name : names) {
        texts.push_back(ToUtf8(name->View()));
    }
    return texts;
}

// SSAOMRTPixelOutput is left out because the factory makes it as a FragmentGraph, and callers pass
// these names to Copy, which asks for a ShadeFragment.
std::vector<std::string> BaseShadeFragmentNames() {
    std::vector<std::string> names = BaseFragmentNames();
    std::erase(names, "SSAOMRTPixelOutput");
    return names;
}

/// Every prototype of the library, the base's and then the extended builders', in the order of registration
/// of the shade fragments.
std::vector<std::string> LibraryNames() {
    std::vector<std::string> names = BaseFragmentNames();
    // The extended names must come before the stage names: the result is compared with the
    // factory's list position by position.
    for (const auto& family : {ExtendedFragmentNames(), StageFragmentNames()}) {
        names.insert(names.end(), family.begin(), family.end());
    }
    return names;
}

// Drops the graphs and keeps the rest in place, since erasing from a vector does not reorder what
// remains. That lets the result stand as the expected order of the shade fragments. A new graph in
// the library has to be covered by one of these removals, or it would be expected among the shade
// fragments.
std::vector<std::string> LibraryShadeFragmentNames() {
    std::vector<std::string> names = LibraryNames();
    std::erase(names, "SSAOMRTPixelOutput");
    std::erase_if(names, IsStageGraph);
    for (const auto& graphs : {LightGraphNames(), SurfaceGraphNames()}) {
        for (const std::string& graph : graphs) {
            std::erase(names, graph);
        }
    }
    return names;
}

// The returned AutoPtr holds the copy. Keep it in a variable when a pointer obtained from it is
// used in a later statement; a chained call such as Copy(name)->Output(0)->Type() is fine, because
// the temporary lives to the end of the full expression.
AutoPtr<ShadeFragment> Copy(std::string_view name) {
    return ObjModel::Factory().CreateAs<ShadeFragment>(N(name));
}

// Gives null when the lookup finds nothing or finds an implementation that holds no source, as
// dynamic_cast passes null through. Most callers dereference the result at once, so they must name
// a form that the fragment has.
SourceImplementation* Find(const ShadeFragment& fragment, const char* language, float version) {
    return dynamic_cast<SourceImplementation*>(
        fragment.Implementation(N("VyrRenderer"), N(language), version, 0.0f));
}

/// "HLSL 9.0", "GLSL 3.0", ... in the fragment's order.
std::vector<std::string> FormsOf(const ShadeFragment& fragment) {
    std::vector<std::string> forms;
    for (int i = 0; i < fragment.ImplementationCount(); ++i) {
        const ABaseImplementation* implementation = fragment.Implementation(i);
        // The cast drops the fraction of the version, so 9.0 and 9.5 would both read as "9.0".
        forms.push_back(ToUtf8(implementation->Language()->View()) + " " +
                        std::to_string(static_cast<int>(implementation->LanguageVersion())) + ".0");
    }
    return forms;
}

class BaseLibrary : public SystemTest {};

TEST_F(BaseLibrary, HoldsEveryPrototypeInTheOrderOfItsSites) {
    const std::vector<std::string> names = BaseFragmentNames();
    // Pins the length of the expected list itself. A name lost from both the list and the builders
    // would otherwise leave the two sides equal.
    ASSERT_EQ(names.size(), 243u);
    EXPECT_THAT(RegisteredFragments(), ElementsAreArray(LibraryShadeFragmentNames()));
    const AutoPtr<FragmentGraph> graph = ObjModel::Factory().CreateAs<FragmentGraph>(N("SSAOMRTPixelOutput"));
    ASSERT_TRUE(graph);
    EXPECT_EQ(graph->FragmentCount(), 4);
    const AFragment* targets = graph->Fragment(graph->IndexOf(N("SSAOPixelOutput")));
    ASSERT_TRUE(targets);
    // Of the four inputs checked on this member, only "final" stays open inside the graph; the
    // other three must be fed by a connection.
    EXPECT_EQ(targets->Input(N("final"))->Connection(), nullptr);
    for (const char* connected : {"oColor1", "DepthVal", "NormalVal"}) {
        EXPECT_NE(targets->Input(N(connected))->Connection(), nullptr) << connected;
    }
    // The members are copies: the prototypes stay unconnected.
    EXPECT_EQ(Copy("SSAOPixelOutput")->Input(N("DepthVal"))->Connection(), nullptr);
}

TEST_F(BaseLibrary, ASecondCallBuildsNothing) {
    // The count of live objects catches fragments that a repeated build leaves behind even when
    // the registered names stay the same.
    const int fragments = ShadeFragment::NetObjectCount();
    CreateBaseShaderFragments();
    EXPECT_EQ(ShadeFragment::NetObjectCount(), fragments);
    EXPECT_THAT(RegisteredFragments(), ElementsAreArray(LibraryShadeFragmentNames()));
}

TEST_F(BaseLibrary, IsBuiltAgainIntoAFactoryThatLostIt) {
    ClassFactory& factory = ObjModel::Factory();
    // Goes through the graphs as well as the shade fragments, so nothing of the library remains.
    // The assertion also shows that each listed name was registered, and a name listed twice would
    // fail on its second removal.
    for (const std::string& name : LibraryNames()) {
        ASSERT_TRUE(factory.RemoveObject(N(name))) << name;
    }
    // A prototype under the guard's name stands for the whole library.
    AutoPtr<ShadeFragment> standIn = new ShadeFragment;
    standIn->Name(N("irradiance"));
    factory.AddObject(standIn.Get());
    CreateBaseShaderFragments();
    EXPECT_THAT(RegisteredFragments(), ElementsAreArray({"irradiance"}));
    EXPECT_EQ(Copy("irradiance")->OutputCount(), 0);

    // With the guard's name gone, the next call builds the whole library again, which also leaves
    // the factory filled for whatever runs afterwards.
    factory.RemoveObject(N("irradiance"));
    CreateBaseShaderFragments();
    EXPECT_THAT(RegisteredFragments(), ElementsAreArray(LibraryShadeFragmentNames()));
    // The graph needs its own check because RegisteredFragments lists only the ShadeFragment
    // class.
    EXPECT_TRUE(factory.Contains(N("SSAOMRTPixelOutput")));
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

/// Every prototype of the library as its document says it: names, parameters, implementations and texts.
std::string WrittenLibrary() {
    StringBuilderA text;
    for (const std::string& name : LibraryNames()) {
        // Asking for AFragment covers shade fragments and graphs alike. One that cannot be made is
        // written as missing, so its loss shows up as a difference in the text.
        const AutoPtr<AFragment> prototype = ObjModel::Factory().CreateAs<AFragment>(N(name));
        text.Add(name, prototype ? "\r\n" : " missing\r\n");
        if (prototype) {
            prototype->ToXML(text);
        }
    }
    return text.Text();
}

/// The line of the written library at which it parts from the one expected; empty when the two are equal.
std::string PartingLine(const std::string& written, const std::string& expected) {
    // The walk stops at the end of the shorter text. Reaching the end of the written text does not
    // prove equality, as it may be just the beginning of the expected one, hence the full
    // comparison that follows.
    const auto parting = std::ranges::mismatch(written, expected).in1;
    if (written == expected) {
        return {};
    }
    const std::size_t at = static_cast<std::size_t>(parting - written.begin());
    // Searching back from the byte before the parting keeps a newline at the parting itself from
    // counting as the line's start. Position 0 is handled apart because at - 1 would wrap, and
    // when no newline is found npos + 1 gives 0. Example: "ab\ncd\n" against "ab\ncx\n" part at 4,
    // the line starts at 3, and the result is "at byte 4: cd".
    const std::size_t start = at == 0 ? 0 : written.rfind('\n', at - 1) + 1;
    // When no newline follows, the length becomes very large and substr cuts it to the end of the
    // text.
    return "at byte " + std::to_string(at) + ": " + written.substr(start, written.find('\n', at) - start);
}

// A build keeps what it has made for the thread, for the next build on it to find again; another thread
// starts with nothing kept, and what it kept ends with it. Every build makes the library that the first made.
TEST_F(BaseLibrary, IsBuiltAgainAsItWasOnThisThreadAndOnAnother) {
    const std::string first = WrittenLibrary();
    // Removes all names first, the guard's among them; with that one left in the factory the call
    // would build nothing and the comparison would prove nothing.
    const auto rebuild = [] {
        for (const std::string& name : LibraryNames()) {
            ObjModel::Factory().RemoveObject(N(name));
        }
        CreateBaseShaderFragments();
    };
    rebuild();
    EXPECT_EQ(PartingLine(WrittenLibrary(), first), "");
    // The join comes before the library is read, so the two threads do not use the factory at the
    // same time.
    std::thread(rebuild).join();
    EXPECT_EQ(PartingLine(WrittenLibrary(), first), "");
    // Builds once more on the first thread, which now reuses what it kept from its earlier build
    // after the library was made elsewhere in between.
    rebuild();
    EXPECT_EQ(PartingLine(WrittenLibrary(), first), "");
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

TEST_F(BaseLibrary, ImplementationsAreDistinctFormsOfTheRendererWithCRLFLines) {
    for (const std::string& name : BaseShadeFragmentNames()) {
        SCOPED_TRACE(name);
        const AutoPtr<ShadeFragment> fragment = Copy(name);
        const std::vector<std::string> forms = FormsOf(*fragment);
        // A set drops repeats, so two entries of the same language and version would make it
        // smaller than the list.
        EXPECT_EQ(std::set(forms.begin(), forms.end()).size(), forms.size());
        for (int i = 0; i < fragment->ImplementationCount(); ++i) {
            const auto* implementation = dynamic_cast<SourceImplementation*>(fragment->Implementation(i));
            ASSERT_TRUE(implementation);
            EXPECT_EQ(implementation->Renderer(), N("VyrRenderer"));
            EXPECT_EQ(implementation->Version(), 0.0f);
            // The HLSL 9.0 function name is the measure for the other forms. A fragment without
            // that form compares each name with itself, so the check then passes whatever the name
            // is.
            EXPECT_EQ(implementation->FunctionName(), Find(*fragment, "HLSL", 9.0f)
                                                          ? Find(*fragment, "HLSL", 9.0f)->FunctionName()
                                                          : implementation->FunctionName());
            for (const UStringA* text : {implementation->Source(0), implementation->AlternateSource(0)}) {
                const std::string body = TextOf(text);
                // Visits each newline and wants a carriage return right before it. In "a\r\nb\n"
                // the newline at 2 passes and the one at 4 fails, because 'b' precedes it. An
                // absent text reads as "null", has no newline and passes.
                for (std::size_t at = body.find('\n'); at != std::string::npos;
                     at = body.find('\n', at + 1)) {
                    ASSERT_TRUE(at > 0 && body[at - 1] == '\r') << body;
                }
            }
        }
    }
}

// One row gives the exact forms of a fragment, order included. An empty list states that the
// fragment has no implementation at all.
struct FormsCase {
    const char* fragment;
    std::vector<std::string> forms;
};

// The lists that differ from the usual order, and those that a mend changed.
const FormsCase kForms[] = {
    {"U0", {"HLSL 9.0", "HLSL 10.0", "GLSL 2.0", "GLSL 3.0", "HLSL 11.0"}},
    {"U5", {"HLSL 9.0", "HLSL 10.0", "HLSL 11.0", "GLSL 3.0", "GLSL 2.0"}},
    {"Pc", {"HLSL 9.0", "GLSL 3.0", "HLSL 10.0", "HLSL 11.0"}},
    {"alphaTest", {"HLSL 10.0", "HLSL 9.0", "HLSL 11.0", "GLSL 2.0", "GLSL 3.0"}},
    {"saturateFloat3", {"HLSL 9.0", "HLSL 10.0", "GLSL 2.0", "GLSL 3.0"}},
    {"multiOut2", {"HLSL 9.0", "HLSL 10.0", "HLSL 11.0", "GLSL 3.0"}},
    {"Coverage", {"HLSL 10.0"}},
    {"multiDrawID", {"GLSL 3.0"}},
    {"PcPriorityClipGLSL", {"GLSL 3.0", "GLSL 2.0"}},
    {"facingFactorVirtualDeviceDx11", {"HLSL 10.0", "HLSL 11.0"}},
    // Direct3D 11 compiles at 10.0, so quad patches need an HLSL 10.0 form to compile at all.
    {"U0q", {"HLSL 10.0", "HLSL 11.0"}},
    {"U7q", {"HLSL 10.0", "HLSL 11.0"}},
    {"floatSelector4", {}},
    {"distributeFloat3", {}},
};

TEST_F(BaseLibrary, ListsItsImplementationsInTheirOrder) {
    for (const FormsCase& row : kForms) {
        EXPECT_THAT(FormsOf(*Copy(row.fragment)), ElementsAreArray(row.forms)) << row.fragment;
    }
}

// One row gives the expected traits of a fragment. The keyword must be an empty string and not
// null when there is none, because the test reads its first character.
struct KindCase {
    const char* fragment;
    int level;
    const char* keyword; ///< Empty for none.
    EFragmentType type;
};

// One or two of each family, as the list of sites describes them.
const KindCase kKinds[] = {
    {"irradiance", 20, "light", EFragmentType::Structure},
    {"LightDesc", 30, "photoLight", EFragmentType::Structure},
    {"multiOut6", 20, "plumbing", EFragmentType::Structure},
    {"Pm", 20, "input", EFragmentType::Interpolant},
    {"Pb", 50, "input", EFragmentType::Plumbing},
    {"U0bCompute", 50, "input", EFragmentType::Plumbing},
    {"VbLocal", 50, "input", EFragmentType::Plumbing},
    {"Pq", 50, "input", EFragmentType::Plumbing},
    {"Vq", 50, "input", EFragmentType::Plumbing},
    {"Pv", 20, "input", EFragmentType::Interpolant},
    {"PosS", 30, "input", EFragmentType::Interpolant},
    {"PcClip", 30, "input", EFragmentType::Interpolant},
    {"facingFactor", 30, "input", EFragmentType::Interpolant},
    {"isFrontFace", 40, "input", EFragmentType::Interpolant},
    {"facingFactorVirtualDeviceDx11", 40, "input", EFragmentType::Plumbing},
    {"faceForward", 30, "plumbing", EFragmentType::Plumbing},
    {"ReflectionVw", 20, "plumbing", EFragmentType::Plumbing},
    {"Coverage", 50, "", EFragmentType::Interpolant},
    {"gl_InstanceID", 40, "input", EFragmentType::Interpolant},
    {"U3", 20, "input", EFragmentType::Interpolant},
    {"namedUsage9_F3", 20, "input", EFragmentType::Interpolant},
    {"ColorFromGS1", 40, "input", EFragmentType::Interpolant},
    {"C_DW", 20, "input", EFragmentType::Interpolant},
    {"C_4Fb", 50, "input", EFragmentType::Plumbing},
    {"InstancedVector", 20, "input", EFragmentType::Plumbing},
    {"TBN", 20, "input", EFragmentType::Plumbing},
    {"Vt", 20, "input", EFragmentType::Interpolant},
    {"shaderGeom", 20, "specular", EFragmentType::Surface},
    {"NtToW", 20, "specular", EFragmentType::Plumbing},
    {"distributeFloat2", 20, "", EFragmentType::Plumbing},
    {"float3Selector4", 20, "plumbing", EFragmentType::Selector},
    {"textureSelectorF3", 20, "textureSelector", EFragmentType::Plumbing},
    {"CutoutClip", 0, "plumbing", EFragmentType::Plumbing},
    {"alphaTest", 20, "", EFragmentType::Plumbing},
    {"tangentBitangent", 40, "tangentBitangent", EFragmentType::Plumbing},
    {"SSAOPixelOutput", 0, "SSAOPixelOutput", EFragmentType::Structure},
    {"Float4Constant", 0, "Float4Constant", EFragmentType::Plumbing},
    {"MRTNormal", 20, "", EFragmentType::Plumbing},
    {"ViewNormalDepth", 20, "", EFragmentType::Interpolant},
    {"WorldViewITMD", 0, "plumbing", EFragmentType::Plumbing},
    {"multiDrawID", 50, "input", EFragmentType::Interpolant},
};

TEST_F(BaseLibrary, EachFamilyHasItsLevelKeywordAndKind) {
    for (const KindCase& row : kKinds) {
        SCOPED_TRACE(row.fragment);
        const AutoPtr<ShadeFragment> fragment = Copy(row.fragment);
        EXPECT_EQ(static_cast<int>(fragment->RequiredFeatureLevel()), row.level);
        EXPECT_EQ(fragment->FragmentType(), row.type);
        if (*row.keyword) {
            // Asserts the count before Keyword(0) is read. A failure here ends the test, so the
            // rows after it go unchecked.
            ASSERT_EQ(fragment->KeywordCount(), 1);
            EXPECT_EQ(fragment->Keyword(0), N(row.keyword));
        } else {
            EXPECT_EQ(fragment->KeywordCount(), 0);
        }
    }
}

TEST_F(BaseLibrary, AlphaTestTestsUnderHLSL11AsUnderHLSL10) {
    const AutoPtr<ShadeFragment> alphaTest = Copy("alphaTest");
    // Compares the text objects by address, not letter by letter: the 11.0 form must hold the very
    // same text as the 10.0 form, and a different one from the 9.0 form.
    EXPECT_EQ(Find(*alphaTest, "HLSL", 11.0f)->Source(0), Find(*alphaTest, "HLSL", 10.0f)->Source(0));
    EXPECT_NE(Find(*alphaTest, "HLSL", 11.0f)->Source(0), Find(*alphaTest, "HLSL", 9.0f)->Source(0));
}

TEST_F(BaseLibrary, NtToWHasAnInputForEachArgument) {
    const AutoPtr<ShadeFragment> fragment = Copy("NtToW");
    std::vector<std::string> inputs;
    for (int i = 0; i < fragment->InputCount(); ++i) {
        const InParameter* input = fragment->Input(i);
        inputs.push_back(ToUtf8(input->Name()->View()));
        EXPECT_EQ(input->Type(), EType::Float3);
        // Only the first input, Nt, is not varying; Tw, Bw and Nw at 1 to 3 are.
        EXPECT_EQ(input->IsVaryingInput(), i > 0);
    }
    EXPECT_THAT(inputs, ElementsAreArray({"Nt", "Tw", "Bw", "Nw"}));
}

TEST_F(BaseLibrary, TheDirect3D11FacingIsACopyThatKeepsItsOutputName) {
    const AutoPtr<ShadeFragment> dx10 = Copy("facingFactorVirtualDeviceDx10");
    const AutoPtr<ShadeFragment> dx11 = Copy("facingFactorVirtualDeviceDx11");
    // The copy is registered under its own name, while its internal name and its output keep the
    // Dx10 name. Renaming those along with the prototype would break this.
    EXPECT_EQ(dx11->Name(), N("facingFactorVirtualDeviceDx11"));
    EXPECT_EQ(dx11->InternalName(), N("facingFactorVirtualDeviceDx10"));
    EXPECT_EQ(dx11->Output(0)->Name(), N("facingFactorVirtualDeviceDx10"));
    // The loop uses one index for both fragments, so the counts must agree before it starts.
    ASSERT_EQ(dx11->ImplementationCount(), dx10->ImplementationCount());
    for (int i = 0; i < dx10->ImplementationCount(); ++i) {
        const auto* a = dynamic_cast<SourceImplementation*>(dx10->Implementation(i));
        const auto* b = dynamic_cast<SourceImplementation*>(dx11->Implementation(i));
        EXPECT_EQ(a->Source(0), b->Source(0));
        EXPECT_EQ(a->FunctionName(), b->FunctionName());
    }
}

TEST_F(BaseLibrary, NamedUsagesPassTheirValueThroughUnderTheirChannel) {
    const AutoPtr<ShadeFragment> f4 = Copy("namedUsage2_F4");
    // In HLSL the pass-through body sits in the alternate source, under a function name with a
    // leading "i"; in GLSL it is the main source and has no such prefix.
    EXPECT_EQ(TextOf(Find(*f4, "HLSL", 9.0f)->AlternateSource(0)),
              "float4 iNamedUsage2_F4(float4 val ){ return val; } \r\n");
    EXPECT_EQ(TextOf(Find(*f4, "GLSL", 2.0f)->Source(0)),
              "vec4 NamedUsage2_F4(vec4 val ){ return val; } \r\n");

    const AutoPtr<ShadeFragment> i2 = Copy("namedUsage7_I2");
    EXPECT_EQ(i2->Description(), N("named usage channel 7, int2"));
    EXPECT_EQ(i2->Output(0)->Type(), EType::Int2);
    const InParameter* input = i2->Input(0);
    EXPECT_EQ(input->Type(), EType::Int2);
    EXPECT_EQ(input->Semantic(), N("uvset"));
    // The number in the prototype's name is also the index of its semantic: namedUsage7_I2 reads
    // uvset 7.
    EXPECT_EQ(input->Index(), 7);
    EXPECT_TRUE(input->IsVaryingInput());
    EXPECT_EQ(TextOf(Find(*i2, "GLSL", 3.0f)->Source(0)),
              "ivec2 NamedUsage7_I2(ivec2 val ){ return val; } \r\n");
    EXPECT_EQ(TextOf(Find(*i2, "HLSL", 10.0f)->FunctionName()), "NamedUsage7_I2");

    EXPECT_FALSE(ObjModel::Factory().Contains(N("namedUsage16_F1")));
    // Prototype names begin with a small letter. The capitalised spelling is that of the shader
    // function and must not be found in the factory.
    EXPECT_FALSE(ObjModel::Factory().Contains(N("NamedUsage0_F1")));
}

TEST_F(BaseLibrary, DefaultsAreSetWhereGivenAndOnlyThere) {
    const AutoPtr<ShadeFragment> tw = Copy("Tw");
    const InParameter* tangent = tw->Input(N("Tm"));
    EXPECT_TRUE(tangent->IsSet());
    EXPECT_EQ(tangent->AsFloat3(), vec3<float>(1, 0, 0));
    // An input of the same name in another fragment has no default, so defaults belong to the
    // single prototype and not to the parameter's name.
    EXPECT_FALSE(Copy("computeBw")->Input(N("Tm"))->IsSet());
    const AutoPtr<ShadeFragment> pcPriority = Copy("PcPriority");
    const InParameter* priority = pcPriority->Input(N("DepthPriority"));
    // IsSet is what tells a default of zero from no default; the value alone could not show the
    // difference.
    EXPECT_TRUE(priority->IsSet());
    EXPECT_EQ(priority->AsFloat(), 0.0f);
    const AutoPtr<ShadeFragment> selector = Copy("float2Selector4");
    const InParameter* selection = selector->Input(0);
    EXPECT_TRUE(selection->TestFlag(AParameter::FlagSelector));
    EXPECT_EQ(selection->AsInt(), 0);
    // An unsigned default is set as one.
    const AutoPtr<ShadeFragment> linkedList = Copy("OITLinkedList");
    const InParameter* coverage = linkedList->Input(N("Coverage"));
    EXPECT_EQ(coverage->Type(), EType::Uint);
    EXPECT_TRUE(coverage->IsSet());
    EXPECT_EQ(coverage->AsUint(), 0u);
    EXPECT_TRUE(coverage->IsVaryingInput());
}

} // namespace
} // namespace Vyr::Test

/*
 * Checks that fragments and fragment graphs survive the trip to XML text and back, and that
 * damaged text gets the expected result and warnings. The round trips build a fragment with an
 * input of each named type, fill it with seeded random bits, write it with XmlOf, read it into an
 * empty object with Read and compare the two input by input. The malformed cases are tables of
 * text, expected result and expected messages, with a new object for each row. The tests share a
 * fixture that registers the fragment "mix", which the graph documents refer to by name.
 */
#include "fragments/Builders.h"
#include "vyr/fragments/FragmentXml.h"

#include <random>
#include <set>
#include <span>

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAre;

// Holds what a writer of XML has to escape or split: both kinds of quote, angle brackets, an
// ampersand that already looks like an entity, and the "]]>" that would end a CDATA section early.
// The "&amp;" must come back as those five characters, so its ampersand has to be escaped again on
// writing. The UTF-8 sequences at the end, of two and three bytes, catch a conversion that handles
// ASCII alone.
constexpr std::string_view kAwkward = "a \"b\" <c> &amp; 'd' ]]> \xC3\xA9\xE2\x82\xAC";

// An object with nothing set gives an empty string here, not an empty element.
std::string XmlOf(const AFragment& fragment) {
    StringBuilderA text;
    fragment.ToXML(text);
    return text.Text();
}

// Passes on the result of FromXML. False does not mean an untouched object: a graph keeps the
// members it read before the failure, as the callback test shows with "a" and "b".
bool Read(AFragment& fragment, std::string_view xml) {
    StringBuilderA text;
    text.Add(xml);
    return fragment.FromXML(text);
}

// Pipes the text to the external program xmllint, which must be on the path. pclose waits for it
// and gives its exit status, where 0 means well-formed XML. This is an outside judgement, which a
// round trip through the project's own writer and reader can't give, since the two could share one
// mistake.
bool XmllintAccepts(const std::string& xml) {
    std::FILE* lint = popen("xmllint --noout -", "w");
    return lint && std::fputs(xml.c_str(), lint) >= 0 && pclose(lint) == 0;
}

/// How a type with a numeric text form is stored.
struct Storage {
    // The size of one element, not of the whole array; ValueBytes does the multiplying.
    std::size_t bytes;
    // Takes untyped values, which must be of the entry's element type and as many as the parameter
    // holds.
    void (*set)(AParameter& parameter, const void* values);
};

// The lambda captures nothing, so it converts to the plain function pointer in Storage, and the
// element type lives on in its cast.
template <class T>
constexpr Storage kStoredAs = {sizeof(T), [](AParameter& parameter, const void* values) {
                                   parameter.SetPointer(static_cast<const T*>(values), parameter.ArraySize());
                               }};

// A type that is missing here counts as having no numeric value: ValueBytes gives 0 for it,
// Scramble leaves it alone and BytesOf gives an empty span. A new numeric type therefore needs an
// entry, or the round trips pass without comparing its values. Some types share a storage type, as
// Enum does with Int and Color with Float3.
const std::map<EType, Storage> kNumericTypes = {
    {EType::Bool, kStoredAs<bool>},
    {EType::Uint, kStoredAs<unsigned>},
    {EType::Enum, kStoredAs<int>},
    {EType::Int, kStoredAs<int>},
    {EType::Int2, kStoredAs<vec2<int>>},
    {EType::Int3, kStoredAs<vec3<int>>},
    {EType::Int4, kStoredAs<vec4<int>>},
    {EType::Float, kStoredAs<float>},
    {EType::Float2, kStoredAs<vec2<float>>},
    {EType::Float3, kStoredAs<vec3<float>>},
    {EType::Float4, kStoredAs<vec4<float>>},
    {EType::Color, kStoredAs<vec3<float>>},
    {EType::ColorAlpha, kStoredAs<vec4<float>>},
    {EType::Double, kStoredAs<double>},
    {EType::Double2, kStoredAs<vec2<double>>},
    {EType::Double3, kStoredAs<vec3<double>>},
    {EType::Double4, kStoredAs<vec4<double>>},
    {EType::Float4x4, kStoredAs<mat4<float>>},
};

std::size_t ValueBytes(const AParameter& parameter) {
    const auto entry = kNumericTypes.find(parameter.Type());
    // A single parameter may report an array size of 0, so at least one element is counted: with
    // 4-byte ints, a single int gives 4 * max(0, 1) = 4 bytes and an array of five gives 20.
    return entry == kNumericTypes.end() ? 0 : entry->second.bytes * std::max(parameter.ArraySize(), 1);
}

// A view into the parameter's own storage, not a copy, so it is good for no longer than that
// storage.
std::span<const unsigned char> BytesOf(const AParameter& parameter) {
    return {static_cast<const unsigned char*>(parameter.Storage()), ValueBytes(parameter)};
}

/// Gives a numeric parameter random bits, short of infinities and NaNs.
void Scramble(AParameter& parameter, std::mt19937& random) {
    std::vector<unsigned char> bytes(ValueBytes(parameter));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Each fourth byte is the top one of a 32-bit word on a little-endian machine, and 0xBF
        // clears the highest exponent bit of a float there. The exponent can then not be all ones,
        // which would make an infinity or a NaN: a top byte of 0x7F becomes 0x3F. In a double the
        // mask does the same in byte 7 and clears a harmless mantissa bit in byte 3. A bool keeps
        // its lowest bit alone, since other patterns are not valid bools.
        bytes[i] = random() & (parameter.Type() == EType::Bool ? 0x01 : i % 4 == 3 ? 0xBF : 0xFF);
    }
    // Types without an entry have no bytes, and at() would throw for them.
    if (!bytes.empty()) {
        kNumericTypes.at(parameter.Type()).set(parameter, bytes.data());
    }
}

/// Has a single and, where there are such, an array input of every named type, all with values.
AutoPtr<ShadeFragment> MakeFragmentOfAllTypes(std::mt19937& random) {
    // The awkward text serves as the name of the fragment and of its one output.
    const auto fragment = MakeFragment(kAwkward, {}, {kAwkward});
    // Walks the numeric values of the enumeration, so a named type added below StructuredBuffer is
    // covered without a change here.
    for (int value = 1; value <= ToBits(EType::StructuredBuffer); ++value) {
        const auto type = static_cast<EType>(value);
        const char* name = ParameterTypeName(type);
        if (!name) {
            continue;
        }
        // The range test counts on the stream types lying next to each other in EType.
        const bool isStream = type >= EType::PointStream && type <= EType::TriStream;
        Scramble(*AddInput(*fragment, name, type, isStream ? 3 : 0), random);
        if (kNumericTypes.contains(type) && type != EType::Enum && type != EType::Color) {
            // The added "s" keeps the names apart, as in "float" and "floats", because inputs are
            // looked up by name.
            Scramble(*AddInput(*fragment, std::string(name) + "s", type, 5), random);
        }
    }
    // Scramble does nothing for a string, so it gets its value here.
    fragment->Input(N("string"))->AsString(N(kAwkward)->Text());
    return fragment;
}

// Both fragments need an input named "string", as MakeFragmentOfAllTypes provides. The ASSERT ends
// this function and not the calling test, so after a mismatch of names the caller still goes on.
void ExpectSameInputs(const AFragment& read, const AFragment& written) {
    // Equal lists of names also mean equal counts, which makes it valid to index both fragments in
    // the loop below.
    ASSERT_EQ(NamesOf(read.Inputs()), NamesOf(written.Inputs()));
    for (int i = 0; i < written.InputCount(); ++i) {
        const InParameter &a = *read.Input(i), &b = *written.Input(i);
        SCOPED_TRACE(TextOf(b.Name()));
        // FlagDirty is masked out, so a difference in that one flag is no failure.
        const auto traits = [](const InParameter& p) {
            return std::tuple(p.Type(), p.ArraySize(), p.Semantic(), p.StructName(), p.EvaluatedByOwner(),
                              p.Flags() & ~AParameter::FlagDirty);
        };
        EXPECT_EQ(traits(a), traits(b));
        // Compares bits, not numbers: a float that lost its last digit in the text fails, and so
        // does -0 read back as 0. Types without numeric storage give two empty spans, which are
        // equal.
        EXPECT_TRUE(std::ranges::equal(BytesOf(a), BytesOf(b)));
    }
    // Strings have no entry in kNumericTypes, so the loop has not compared this value.
    EXPECT_EQ(read.Input(N("string"))->AsString()->View(), N(kAwkward)->View());
}

class Documents : public SystemTest {
protected:
    // Gives "mix" the inputs a, b and rgb and the outputs out and rgba, in that order, so
    // Output(1) is rgba. It has to be in the factory before a test reads a graph, because a member
    // with the reference "mix" is made from there.
    Documents() {
        const auto mix = MakeFragment("mix", {"a", "b"});
        AddInput(*mix, "rgb", EType::Float3);
        AddOutput(*mix, "rgba", EType::Float4);
        ObjModel::Factory().AddObject(mix);
    }

    // The fixed seed gives the same bits on each run, so a failed round trip can be repeated.
    // GoogleTest makes a new fixture for each test, so the order of the tests does not change the
    // bits.
    std::mt19937 mRandom{102};
};

// Pins the exact layout of the text, down to double blanks and line ends, so a change to the
// writer's format shows here even where the reader would accept it.
TEST_F(Documents, AFragmentIsWrittenByteForByte) {
    const auto f = MakeFragment("tint", {});
    f->Name(N("Tint"));
    f->Description(L"Tints.");
    f->AddKeyword(N("color"));
    f->RequiredFeatureLevel(EFeatureLevel::Level3_0);
    InParameter* color = AddInput(*f, "color", EType::Float3);
    // With six decimals the middle value would print as 0.000000 and be lost. The expected text
    // has it as 1.00000001e-07, enough digits to read back the same float, while 0.5 and 2 keep
    // the short form.
    color->AsFloat3(0.5f, 1e-7f, 2.0f);
    color->Semantic(N("COLOR"));
    color->SetFlags(AParameter::FlagSelector | AParameter::FlagConstant, true);
    color->EvaluatedByOwner(true);
    const bool mask[] = {true, false};
    AddInput(*f, "mask", EType::Bool, 2)->AsBoolArray(mask, 2);
    // This output stands for the input itself, and is written as an alias element that carries the
    // input's name.
    f->Outputs().Add(new AliasParameter(color));
    auto* code = new SourceImplementation(N("VyrRenderer"), N("GLSL"), 3.5f, 0.0f);
    code->FunctionName("tint");
    // The declaration and the source end in a bare \n, which must stay as it is among the writer's
    // own \r\n line ends.
    code->AddDeclaration("k", "float k;\n");
    code->Source("a < b\n", 0);
    f->AddImplementation(code);

    // Each '|' stands for a carriage return, which could not be seen in a raw string, so a line
    // that ends in one is a \r\n line. The document must therefore hold no '|' of its own.
    std::string expected =
        R"(<fragment  uiName="Tint" name="tint" type="plumbing" class="ShadeFragment" version="1.0" feature_level="30" >|
    <description>|
<![CDATA[|
Tints.]]>|
</description>|
    <keyword value="color" />|
    <properties>|
        <float3  name="color" semantic="COLOR" flags="isSelector,constantParam" evaluatedByOwner="true"  />|
        <bool  name="mask" size="2" />|
    </properties>|
    <values>|
<float3 name="color" value="0.500000,1.00000001e-07,2.000000"  />|
<bool name="mask" size="2" value="[true],[false]"  />|
    </values>|
    <outputs>|
        <float  name="out" />|
        <alias name="color" />|
    </outputs>|
    <implementation  >|
    <implementation  render="VyrRenderer" language="GLSL" lang_version="3.5" >|
        <function_name val="tint" />|
        <declaration name="k" >|
            <![CDATA[|
float k;
            ]]>|
        </declaration>|
        <source>|
            <![CDATA[|
a < b
            ]]>|
        </source>|
    </implementation>|
    </implementation>|
</fragment>|
|
)";
    std::ranges::replace(expected, '|', '\r');
    EXPECT_EQ(XmlOf(*f), expected);
    EXPECT_EQ(XmlOf(ShadeFragment()), "");
}

// The inputs changed below carry one trait each, so that a trait which is lost or lands on the
// wrong input shows in ExpectSameInputs.
TEST_F(Documents, AFragmentComesBackWithAllThatTheFormatCarries) {
    const auto written = MakeFragmentOfAllTypes(mRandom);
    written->Description(N(kAwkward));
    written->AddKeyword(N(kAwkward));
    written->Input(0)->StructName(kAwkward.data());
    written->Input(1)->Semantic(N(kAwkward));
    // Sets five separate bits in one call, and the comparison of the inputs checks them together.
    written->Input(2)->SetFlags(0x80 | 0x2000 | 0x200000 | 0x800000 | 0x40000000, true);
    written->Input(3)->EvaluatedByOwner(true);
    written->Output(0)->IsInOutParam(true);
    written->Outputs().Add(new AliasParameter(written->Input(N("color"))));
    auto* code = new SourceImplementation(N(kAwkward), N("HLSL"), 9.3f, 0.0f);
    code->FunctionName(kAwkward.data());
    // Holds "]]>" twice and ends in "]]". A CDATA section can't contain its own end mark, so the
    // writer has to break the body up and the reader has to join it again.
    code->AddDeclaration(kAwkward.data(), "a[b[0]]>1 && c[d[1]]]>]]");
    code->AlternateSource(kAwkward.data(), 0);
    written->AddImplementation(code);

    const std::string xml = XmlOf(*written);
    EXPECT_TRUE(XmllintAccepts(xml));
    EXPECT_EQ(FragmentHelper::GetFragmentClassName(xml.c_str()), N("ShadeFragment"));
    ShadeFragment read;
    ASSERT_TRUE(Read(read, xml));

    ExpectSameInputs(read, *written);
    EXPECT_THAT((std::array{read.Name(), read.InternalName(), read.Keyword(0), read.Output(0)->Name()}),
                testing::Each(N(kAwkward)));
    // The writer starts a new line after the opening of the CDATA section, and the reader keeps
    // that line break as part of the description.
    EXPECT_EQ(TextOf(read.Description()), "\r\n" + std::string(kAwkward));
    EXPECT_TRUE(read.Output(0)->IsInOutParam());
    // Output 1 is the alias, and it must resolve to the input of the fragment that was read, not
    // to one of the original.
    EXPECT_EQ(read.EffectiveOutput(1), read.Input(N("color")));

    const auto* readCode = InterfaceCast<SourceImplementation>(read.Implementation(0));
    // Code bodies come back with the layout around them: the \r\n after the CDATA opening and the
    // twelve blanks that indent the closing mark. A body "x" returns as \r\n, "x" and twelve
    // blanks.
    const auto padded = [](const UStringA* text) {
        return "\r\n" + std::string(text->View()) + std::string(12, ' ');
    };
    EXPECT_TRUE(readCode->Matches(*code));
    EXPECT_EQ(readCode->FunctionName(), code->FunctionName());
    EXPECT_EQ(readCode->DeclarationName(0), code->DeclarationName(0));
    EXPECT_EQ(readCode->DeclarationBody(0)->View(), padded(code->DeclarationBody(0)));
    EXPECT_EQ(readCode->AlternateSource(0)->View(), padded(code->AlternateSource(0)));
    // The code had an alternate source and no main one, and the reader must not take the first for
    // the second.
    EXPECT_EQ(readCode->SourceCount(), 0);
}

TEST_F(Documents, AGraphComesBackWiredAndWithItsValues) {
    // Members are made from the factory by their reference, so the fragment has to be registered
    // under its awkward name before it is added or read.
    ObjModel::Factory().AddObject(MakeFragmentOfAllTypes(mRandom));
    const auto written = MakeGraph(kAwkward);
    written->Description(N(kAwkward));
    const AFragment& all = *written->Fragment(written->AddFragment(N(kAwkward)));
    // Members get the indexes 0, 1 and 2 in the order they are added, and the checks on the graph
    // that was read count on the same order. The name "<second>" goes into references as well,
    // which then need escaping.
    for (const char* name : {"first", "<second>"}) {
        written->Fragment(written->AddFragment(N("mix")))->Name(N(name));
    }
    const AFragment &first = *written->Fragment(1), &second = *written->Fragment(2);
    Feed(all, second, "a");
    FragmentGraph::Connect(first.Output(N("rgba")), second.Input(N("rgb")));
    // The renames come after the wiring, and a connection must survive one: in the graph that was
    // read, the fed input is looked up as "renamed".
    second.Input(N("a"))->Name(N("renamed"));
    first.Input(N("b"))->Name(N("exposed"));
    // AddGraph exposes the unconnected inputs as inputs of the graph, so it comes before the loop
    // that fills them.
    written->AddGraph(second.Output(1), false);
    for (AParameter* input : written->Inputs()) {
        Scramble(*input, mRandom);
    }

    const std::string xml = XmlOf(*written);
    EXPECT_TRUE(XmllintAccepts(xml));
    FragmentGraph read;
    ASSERT_TRUE(Read(read, xml));
    ExpectSameInputs(read, *written);
    EXPECT_EQ(read.Description(), N(kAwkward));
    EXPECT_EQ(SourceOf(read[2], "rgb"), "first.rgba");
    EXPECT_EQ(read[2]->Input(N("renamed"))->Connection(), read[0]->Output(0));
    EXPECT_EQ(read.PrimaryOutput(), read[2]->Output(1));
    // Writing what was read must give the same text again, which covers what the checks above do
    // not name.
    EXPECT_EQ(XmlOf(read), xml);
}

// A graph's parameters are written with the semantics they carry, for other readers: this reader takes a
// property's name, reference and flags, and an output's reference only.
TEST_F(Documents, AGraphWritesTheSemanticsOfItsParameters) {
    const auto graph = MakeGraph("g");
    const AFragment& member = *graph->Fragment(graph->AddFragment(N("mix")));
    // The next line finds the input by its new name, so the rename must come first.
    member.Input(N("b"))->Name(N("exposed"));
    member.Input(N("exposed"))->Semantic(N("TEXCOORD4"));
    member.Output(N("rgba"))->Semantic(N("COLOR0"));
    graph->AddGraph(member.Output(N("rgba")), false);
    const std::string xml = XmlOf(*graph);
    // The reference keeps the input's first name, mix.b, by which a member newly made from the
    // factory knows it, and the new name goes into the name attribute. Without a semantic the
    // attribute is left out, as the line for "a" shows.
    for (const char* line : {"<float  name=\"exposed\" ref=\"mix.b\" semantic=\"TEXCOORD4\" />\r\n",
                             "<float  name=\"a\" ref=\"mix.a\" />\r\n",
                             "<float4  name=\"rgba\" ref=\"mix.rgba\" semantic=\"COLOR0\" />\r\n"}) {
        EXPECT_NE(xml.find(line), std::string::npos) << line << xml;
    }
}

TEST_F(Documents, ACallbackSuppliesMembersEvenToAGraphThatNobodyHolds) {
    struct Supplier : FromXmlCallback {
        AFragment* OnAcquireSubFragment(FromXmlContext& context) override {
            asked.push_back(ToUtf8(context.SubFragmentName()) + " of " +
                            TextOf(context.CurrentFragment()->Name()));
            // Null for "mix" leaves the member to the factory, which makes "a" all the same. For
            // another reference the answer is a fragment named "custom".
            supplied = context.SubFragmentRefName().View() == L"mix" ? nullptr : MakeFragment("custom", {});
            return supplied;
        }
        // Holds the last fragment given out, because the method returns a bare pointer: without
        // this reference the new fragment would be gone on return.
        AutoPtr<AFragment> supplied;
        std::vector<std::string> asked;
    };
    const AutoPtr supplier = new Supplier;
    // A plain local that no AutoPtr holds, although the reader passes it to the callback as the
    // current fragment.
    FragmentGraph graph;
    graph.SetFromXmlCallback(supplier);

    // Member c asks for "other" and is given "custom", so the names clash and the read fails with
    // a and b already in the graph. Member b gets the name it asked for.
    EXPECT_FALSE(Read(graph, R"(<fragment_graph name="g" ref="g"><fragments><m name="a" ref="mix"/>
        <m ref="custom" name="b"/><m name="c" ref="other"/></fragments></fragment_graph>)"));
    EXPECT_THAT(supplier->asked, ElementsAre("a of g", "b of g", "c of g"));
    EXPECT_THAT(NamesOf(graph.Fragments()), ElementsAre("a", "b"));
    EXPECT_THAT(Messages(),
                ElementsAre("Sub-fragment internal name, 'custom' is different from the name defined "
                            "in XML source, 'other'."));
}

// The three attributes are those a fragment must have to be read, so a failure in a case comes
// from the body.
std::string InFragment(const std::string& body) {
    return R"(<fragment uiName="f" name="f" type="surface">)" + body + "</fragment>";
}

TEST_F(Documents, ValueTextsAreReadLeniently) {
    ShadeFragment f;
    // The byte order mark, the declaration and the comment with a tag in it must be skipped. Flags
    // may be a decimal number or a list of names, where an unknown name is passed over. Values
    // find their input by name, whatever the order of the attributes.
    ASSERT_TRUE(Read(f, "\xEF\xBB\xBF<?xml version='1.0'?><!-- <a> -->" + InFragment(R"(
        <properties><float3 name="short" flags="129"/><int2 name="long" flags="unknown, isSelector"/>
            <bool name="flags" size="3"/><int name="bare" size="2"/><uint name="mask"/></properties>
        <values><float3 value="1.5, x" name="short"/><int2 name="long" value=" 1 ,2 3"/>
            <bool name="flags" value="] [false[ true ] [True]"/><int name="bare" value="4,5"/>
            <uint name="mask" value="-1"/></values>)")));
    // The "x" is no number, so the components from there on are 0.
    EXPECT_EQ(f.Input(0)->AsFloat3(), vec3<float>(1.5f, 0, 0));
    // Compares the bits of 0xBF alone; 129 is 0x81 and lies within them.
    EXPECT_EQ(f.Input(0)->Flags() & 0xBF, 129u);
    EXPECT_EQ(f.Input(1)->AsInt2(), vec2<int>(1, 2));
    EXPECT_TRUE(f.Input(1)->TestFlag(AParameter::FlagSelector));
    EXPECT_THAT(std::span(f.Input(2)->AsBoolArray(), 3), ElementsAre(true, false, false));
    // Array items without brackets give zeros, yet the parameter counts as set.
    EXPECT_THAT(std::span(f.Input(3)->AsIntArray(), 2), ElementsAre(0, 0));
    EXPECT_TRUE(f.Input(3)->IsSet());
    // The -1 wraps round to the largest 32-bit unsigned value and is not refused.
    EXPECT_EQ(f.Input(4)->AsUint(), 0xFFFFFFFFu);
}

// The warnings are compared as a whole and in order. Their empty default means that no message may
// appear, so a row can also demand a silent refusal.
struct Malformed {
    std::string xml;
    bool accepted;
    std::vector<std::string> warnings = {};
};

// A count of zero or less gives an empty string.
std::string Repeated(std::string_view text, int count) {
    std::string result;
    while (count-- > 0) {
        result += text;
    }
    return result;
}

// XML forbids a bare "<" in an attribute value, so the reader takes more here than the standard
// allows.
TEST_F(Documents, UnescapedAngleBracketsInAnAttributeAreRead) {
    ShadeFragment fragment;
    ASSERT_TRUE(Read(fragment,
                     InFragment(R"(<properties><struct name="s" struct_name="List<Light>"/></properties>)")));
    EXPECT_EQ(ViewOf(fragment.Input(0)->StructName()), "List<Light>");
}

TEST_F(Documents, TextThatIsNoDocumentIsRefusedInSilence) {
    // Deep enough to run the stack out in a reader that goes down one call per open element.
    constexpr int kDeep = 100'000;
    // Some of the long texts hide what looks like a closing tag or an empty element in attribute
    // values and CDATA sections, where it must not count as one.
    for (const std::string& text :
         {std::string(), std::string("plain"), std::string("<!-- only -->"),
          std::string("<fragment class='x'><open></fragment>"), std::string("<fragment class='\xF0"),
          Repeated("<a>", kDeep), Repeated("<a b='/>'>", kDeep), Repeated("<a>&#x</a>x41;", kDeep),
          Repeated("<a><![CDATA[</a>]]>", kDeep), Repeated("<a b='</a>'>", kDeep),
          "<a><! '>" + Repeated("<a>", kDeep) + "'/>", Repeated("<a b='&#x'/><c d='x41;'>", kDeep)}) {
        // The longest text runs to 24 * 100,000 = 2,400,000 characters, so the trace shows just
        // its start.
        SCOPED_TRACE(text.substr(0, 40));
        ShadeFragment fragment;
        FragmentGraph graph;
        EXPECT_FALSE(Read(fragment, text));
        EXPECT_FALSE(Read(graph, text));
        EXPECT_EQ(FragmentHelper::GetFragmentClassName(text.c_str()), nullptr);
    }
}

TEST_F(Documents, AMalformedFragmentGivesItsResultAndWarnings) {
    const std::string x = R"(<properties><int name="x"/></properties>)";
    // The inner tag is "i" where the writer puts "implementation"; the last row shows that it is
    // accepted.
    const auto code = [](const std::string& body) {
        return InFragment("<implementation><i>" + body + "</i></implementation>");
    };
    // An unknown element in the fragment or attribute on a property costs a warning, while a
    // missing name or a value of the wrong type fails the read. The two bad sizes and the
    // incomplete implementations are refused without a message. In the larger one, 2,000,000,000
    // matrices of 64 bytes would need 128,000,000,000 bytes, far more than a 32-bit count can
    // hold.
    const Malformed cases[] = {
        {R"(<fragment name="f" type="surface"/>)",
         false,
         {"The shade fragment's name is not set in the XML source."}},
        {R"(<fragment uiName="f" type="surface"/>)",
         false,
         {"The shade fragment's internal name is not set in the XML source."}},
        {R"(<fragment uiName="f" name="f" type=""/>)",
         false,
         {"The shade fragment's type is not set in the XML source."}},
        {InFragment("<extra/><keyword/>"), true, {"Unknown value extra found in fragment f"}},
        {InFragment(R"(<properties><int name="x" default="1"/></properties>)"),
         true,
         {"Unknown property type default found in fragment f"}},
        {InFragment("<properties><int/></properties>"),
         false,
         {"The name of an input parameter in the shade fragment is not set in the XML source."}},
        {InFragment("<outputs><int/></outputs>"),
         false,
         {"The name of an output parameter in the shade fragment is not set in the XML source."}},
        {InFragment(R"(<outputs><alias name="y" default="1"/></outputs>)"), true},
        {InFragment(R"(<properties><int name="x" size="-1"/></properties>)"), false},
        {InFragment(R"(<outputs><float4x4 name="x" size="2000000000"/></outputs>)"), false},
        {InFragment(x + R"(<values><int value="1"/><int name="x"/></values>)"), true},
        {InFragment(x + R"(<values><int name="y" value="1"/></values>)"),
         false,
         {"Value setter references unknown fragment parameter 'y'."}},
        {InFragment(x + R"(<values><bool name="x" value="1"/></values>)"),
         false,
         {"Value setter type 'bool' is different from the type of the fragment parameter 'x'."}},
        {code(""), false},
        {code("<function_name/>"), false},
        {code(R"(<function_name val="f"/><declaration>text</declaration>)"), false},
        {code(R"(<function_name val="f"/><source/><other/>)"), true},
    };
    for (const Malformed& malformed : cases) {
        SCOPED_TRACE(malformed.xml);
        ShadeFragment fragment;
        EXPECT_EQ(Read(fragment, malformed.xml), malformed.accepted);
        // Messages() also empties the log, so each row sees its own messages alone.
        EXPECT_EQ(Messages(), malformed.warnings);
    }
}

TEST_F(Documents, AMalformedGraphGivesItsResultAndWarnings) {
    // The last literal ends in an open "<", which the section's name completes. The graph already
    // has members and exposes p.a, so the given section can be a second one of its kind and meet
    // what the first has set.
    const auto in = [](const std::string& section, const std::string& body) {
        return R"(<fragment_graph name="g" ref="g"><fragments><m name="p" ref="mix"/><m name="q" ref="mix"/></fragments>)"
               R"(<properties><float name="a" ref="p.a"/></properties><)" +
               section + '>' + body + "</" + section + "></fragment_graph>";
    };
    // The uneven spacing belongs to the message and must match it exactly.
    const auto unset = [](const std::string& ref) {
        return "A property could not be set.  The input named   n could not be found.Source : " + ref;
    };
    // Mistakes in properties, values, outputs and connections cost warnings but leave the result
    // true, whereas in a fragment a bad value fails the read. A bad value ends its section:
    // "skipped" names no input either, yet gets no warning. An output without a reference and a
    // connection without a target are passed over in silence.
    const Malformed cases[] = {
        {R"(<fragment_graph ref="g"/>)", false, {"The fragment graph's name is not set in the XML source."}},
        {R"(<fragment_graph name="g"/>)",
         false,
         {"The fragment graph's internal name is not set in the XML source."}},
        {in("extra", "<x/>"), true},
        {in("fragments", R"(<m ref="mix"/>)"),
         false,
         {"The name of a fragment in the graph is not set in the XML source. Fragment type is: mix"}},
        {in("fragments", R"(<m name="n"/>)"),
         false,
         {"A fragment in the graph is not available. Fragment type is: UNKNOWN. Fragment name is: n"}},
        {in("fragments", R"(<m name="n" ref="DevMatrix"/>)"),
         false,
         {"A fragment in the graph is not available. Fragment type is: DevMatrix. Fragment name is: n"}},
        {in("properties", "<float/>"),
         true,
         {"A property could not be set.  The input named   UNKNOWN could not be found."}},
        {in("properties", R"(<float name="n" ref="z.a"/>)"),
         true,
         {"The input parameter 'n' of the graph references a fragment, 'z' which is not part of the graph.",
          unset("z.a")}},
        {in("properties", R"(<float name="n" ref="q"/>)"),
         true,
         {"The input parameter 'n' of the graph doesn't exist in the fragment 'q'.", unset("q")}},
        {in("properties", R"(<int name="n" ref="q.a"/>)"),
         true,
         {"The type of the parameter 'n' on the graph (int) is different from the parameter type on the "
          "fragment 'q'.",
          unset("q.a")}},
        {in("properties", R"(<float name="z" ref="p.a"/>)"), true},
        {in("values", R"(<float name="n"/><float name="skipped"/>)"),
         true,
         {"Value setter referenced unknown graph parameter 'n'."}},
        {in("values", R"(<int name="a"/><float name="skipped"/>)"),
         true,
         {"Value setter type 'int' is different from the type of the graph parameter 'a'."}},
        {in("outputs", R"(<float name="n"/><float name="n" ref="p.out.more"/>)"), true},
        {in("outputs", R"(<float name="n" ref="z.out"/>)"),
         true,
         {"The output parameter 'out' of the graph references a fragment, 'z' which is not part of the "
          "graph."}},
        {in("outputs", R"(<float name="n" ref="p.y"/>)"),
         true,
         {"The output parameter of the graph 'y' does not exist in the fragment 'p'."}},
        {in("outputs", R"(<int name="n" ref="p.out"/>)"),
         true,
         {"The type 'int' of the output parameter 'out' of the graph is inconsistent with the parameter type "
          "in the fragment 'p'."}},
        {in("connections", R"(<c from="p.out"/><c from="p.out.more" to="q.y"/>)"),
         true,
         {"The output parameter of a connection 'out.more' from fragment 'p' was not found.",
          "The input parameter of a connection 'y' from fragment 'q' was not found."}},
        {in("connections", R"(<c from="p.out" to="p.a"/>)"),
         true,
         {"The input parameter of a connection 'a' from fragment 'p' was not found."}},
        {in("connections", R"(<c from="p.out" to="q.rgb"/>)"),
         true,
         {"The type of the output parameter of a connection 'out' from fragment 'p' is different from the "
          "type of the input parameter 'rgb' from fragment 'q' of the connection."}},
    };
    for (const Malformed& malformed : cases) {
        SCOPED_TRACE(malformed.xml);
        FragmentGraph graph;
        EXPECT_EQ(Read(graph, malformed.xml), malformed.accepted);
        EXPECT_EQ(Messages(), malformed.warnings);
        // An input exposed again, even under a new name, is still one input of the graph.
        const std::set<const AParameter*> distinct(graph.Inputs().begin(), graph.Inputs().end());
        EXPECT_EQ(distinct.size(), static_cast<std::size_t>(graph.InputCount()));
    }
}

} // namespace
} // namespace Vyr::Test

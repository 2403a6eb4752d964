// Stored documents are compared as text, so the uneven blanks and indentation below are part of the format.

#include "fragments/xml/Markup.h"
#include "fragments/xml/ValueText.h"
#include "fragments/xml/Vocabulary.h"
#include "vyr/fragments/FragmentGraph.h"

namespace Vyr::Devices {
namespace {

using Markup::Attribute;

// Writes fragments and fragment graphs as XML text, appended piece by piece to the caller's string
// builder. The root tag comes first, then description and keywords, then the parameters with their
// values. AFragment::ToXML leaves its root element open, and ShadeFragment::ToXML adds the
// implementations and closes it; a graph writes its whole document itself, including its members
// and their connections. An object without a name writes nothing.
constexpr const char* kParameterIndent = "        ";

/// The attributes with which the start tag of either root element ends.
void CloseRootTag(const AFragment& fragment, StringBuilderA& out) {
    // Comes after the attributes that differ between fragment and graph, and supplies the bracket
    // that ends the start tag.
    out.Add(Attribute("class", fragment.ClassName()), Attribute("version", "1.0"),
            Attribute("feature_level", ToBits(fragment.RequiredFeatureLevel())), " >\r\n");
}

/// Writes an element that holds one line, made by `write`, for each parameter of the set.
template <class Parameter, class Write>
void WriteParameters(const char* element, const AParameterSet& parameters, StringBuilderA& out, Write write) {
    out.Add("    <", element, ">\r\n");
    for (const AParameter* entry : parameters) {
        // Entries of another parameter type are passed over without a line. The surrounding
        // element is written even when nothing remains.
        if (const auto* parameter = InterfaceCast<Parameter>(entry)) {
            out.Add(kParameterIndent);
            write(parameter, out);
        }
    }
    out.Add("    </", element, ">\r\n");
}

void WriteCode(const char* element, const std::string& attributes, const UStringA* code,
               StringBuilderA& out) {
    out.Add("        <", element, attributes, ">\r\n");
    // Code containing the end mark of a CDATA section would cut the section short, so it goes
    // through CDataSafe first. The line break after the opening mark and the blanks before the
    // closing one lie inside the section, so a reader receives them as part of the text.
    out.Add("            <![CDATA[\r\n", Markup::CDataSafe(ViewOf(code)), "            ]]>\r\n");
    out.Add("        </", element, ">\r\n");
}

void WriteImplementation(const SourceImplementation& implementation, StringBuilderA& out) {
    out.Add("    <implementation ", Attribute("render", implementation.Renderer()),
            Attribute("language", implementation.Language()),
            Attribute("lang_version", implementation.LanguageVersion()), " >\r\n");
    out.Add("        <function_name", Attribute("val", implementation.FunctionName()), " />\r\n");
    for (int i = 0; i < implementation.DeclarationCount(); ++i) {
        WriteCode("declaration", Attribute("name", implementation.DeclarationName(i)) + ' ',
                  implementation.DeclarationBody(i), out);
    }
    // Only the source at index 0 is written, and an empty one gets no element at all. The same
    // holds for the vertex source below.
    if (!ViewOf(implementation.Source(0)).empty()) {
        WriteCode("source", "", implementation.Source(0), out);
    }
    if (!ViewOf(implementation.AlternateSource(0)).empty()) {
        WriteCode("vertex_source", "", implementation.AlternateSource(0), out);
    }
    out.Add("    </implementation>\r\n");
}

} // namespace

void AFragment::KeywordsToXml(StringBuilderA& out) const {
    for (int i = 0; i < KeywordCount(); ++i) {
        out.Add("    <keyword", Attribute("value", Keyword(i)), " />\r\n");
    }
}

// Writes the set flags as one comma-separated attribute, then the two markers that belong to
// inputs or outputs alone. Names follow the order of kFlagNames, so reordering that table changes
// the text of stored documents.
void AFragment::ParamFlagsToXml(const AFragmentParameter* parameter, StringBuilderA& out) {
    KStringA names;
    for (const FlagName& flag : kFlagNames) {
        if (parameter->TestFlag(flag.bit)) {
            names.Add(names.IsEmpty() ? "" : ",", flag.name);
        }
    }
    // A parameter without any named flag gets no attribute, rather than an empty one.
    if (!names.IsEmpty()) {
        out.Add(Attribute("flags", names.View()));
    }
    if (const auto* input = InterfaceCast<InParameter>(parameter); input && input->EvaluatedByOwner()) {
        out.Add(Attribute("evaluatedByOwner", "true"), ' ');
    }
    if (const auto* output = InterfaceCast<OutParameter>(parameter); output && output->IsInOutParam()) {
        out.Add(Attribute("isInOutParam", "true"), ' ');
    }
}

// Writes one parameter of a fragment as a single element. The tag is the type's element name,
// except that an alias is tagged as such and its type is not recorded. Optional attributes appear
// only when they carry something; an array size of 0 leaves out the size.
void AFragment::ParamToXml(const AFragmentParameter* parameter, StringBuilderA& out) {
    if (InterfaceCast<AliasParameter>(parameter)) {
        out.Add("<alias");
    } else {
        out.Add('<', ElementName(parameter->Type()), ' ');
    }
    out.Add(Attribute("name", parameter->InternalName()));
    if (parameter->Semantic()) {
        out.Add(Attribute("semantic", parameter->Semantic()));
    }
    if (parameter->ArraySize() != 0) {
        out.Add(Attribute("size", parameter->ArraySize()));
    }
    if (!ViewOf(parameter->StructName()).empty()) {
        out.Add(Attribute("struct_name", parameter->StructName()));
    }
    ParamFlagsToXml(parameter, out);
    out.Add(" />\r\n");
}

// Writes the values of those parameters that are set and have a textual form; the others are
// skipped silently. The result is true in every case, so it does not tell whether anything was
// written.
bool AFragment::FragmentParamValuesToXml(const AParameterSet& parameters, StringBuilderA& out,
                                         bool byInternalName) {
    out.Add("    <values>\r\n");
    for (const AParameter* entry : parameters) {
        const auto* parameter = InterfaceCast<AFragmentParameter>(entry);
        const auto value = parameter && parameter->IsSet() ? ValueText(*parameter) : std::nullopt;
        if (!value) {
            continue;
        }
        // The name must be the one under which the same document lists the parameter: the internal
        // name in a fragment, the outward name in a graph.
        out.Add('<', ElementName(parameter->Type()),
                Attribute("name", byInternalName ? parameter->InternalName() : parameter->Name()));
        if (const int size = WrittenArraySize(*parameter); size > 0) {
            out.Add(Attribute("size", size));
        }
        out.Add(Attribute("value", *value), "  />\r\n");
    }
    out.Add("    </values>\r\n");
    return true;
}

// Writes the part common to fragments and stops after the outputs, with the root element still
// open. An override has to append the closing tag, as ShadeFragment does.
void AFragment::ToXML(StringBuilderA& out) const {
    if (!Name()) {
        return;
    }
    out.Add("<fragment ", Attribute("uiName", Name()), Attribute("name", InternalName()),
            Attribute("type", FragmentTypeName(FragmentType())));
    CloseRootTag(*this, out);
    if (Description()) {
        out.Add("    <description>\r\n<![CDATA[\r\n", Markup::CDataSafe(ToUtf8(Description()->View())),
                "]]>\r\n</description>\r\n");
    }
    KeywordsToXml(out);
    WriteParameters<AFragmentParameter>("properties", mInputs, out, ParamToXml);
    FragmentParamValuesToXml(mInputs, out, true);
    WriteParameters<AFragmentParameter>("outputs", mOutputs, out, ParamToXml);
}

// Repeats the name test of the base method, which would return without writing; otherwise the
// closing tags would appear with no start tag before them.
void ShadeFragment::ToXML(StringBuilderA& out) const {
    if (!Name()) {
        return;
    }
    AFragment::ToXML(out);
    out.Add("    <implementation  >\r\n");
    for (const ABaseImplementation* implementation : mImplementations) {
        // Implementations that hold no source are left out. Those written are nested inside one
        // outer element of the same tag.
        if (const auto* source = InterfaceCast<SourceImplementation>(implementation)) {
            WriteImplementation(*source, out);
        }
    }
    out.Add("    </implementation>\r\n</fragment>\r\n\r\n");
}

// Writes a graph parameter with its outward name and a reference to the member behind it. Input
// weight of member A, shown outside as w, gets the name w and the ref A.weight. The member is
// returned so that InputParamToXml can tell it from the owners of duplicates.
AFragment* FragmentGraph::FragmentParamToXml(const AFragmentParameter* parameter, StringBuilderA& out) const {
    AFragment* member = MemberFor(*parameter);
    out.Add('<', ElementName(parameter->Type()), ' ', Attribute("name", parameter->Name()),
            Attribute("ref", member ? member->Name() : nullptr, '.', parameter->InternalName()));
    if (parameter->Semantic()) {
        out.Add(Attribute("semantic", parameter->Semantic()));
    }
    ParamFlagsToXml(parameter, out);
    out.Add(" />\r\n");
    return member;
}

// One graph input can stand for inputs of several members. The first line covers the input itself,
// and each qualifying duplicate adds a line with its own ref.
void FragmentGraph::InputParamToXml(const InParameter* input, StringBuilderA& out) const {
    const AFragment* member = FragmentParamToXml(input, out);
    if (!input->DuplicateList()) {
        return;
    }
    for (const InParameter* duplicate : *input->DuplicateList()) {
        const AFragment* owner = duplicate->Parent();
        // A duplicate counts only if its owner is another fragment, sits directly in this graph
        // and is not itself a graph.
        if (owner && owner != member && owner->Parent() == this &&
            owner->FragmentType() != EFragmentType::Graph) {
            FragmentParamToXml(duplicate, out);
        }
    }
}

// Connections are found from the receiving side, since an input knows its source. Output x of A
// feeding input y of B is written as from A.x to B.y.
void FragmentGraph::ConnectionsToXml(StringBuilderA& out) const {
    out.Add("    <connections>\r\n");
    for (const AFragment* consumer : mFragments) {
        for (int i = 0; i < consumer->InputCount(); ++i) {
            const InParameter* input = consumer->Input(i);
            const OutParameter* source = input ? input->Connection() : nullptr;
            const AFragment* producer = source ? MemberFor(*source) : nullptr;
            // Sources that do not belong directly to this graph are omitted, as their names would
            // not be among its listed members.
            if (producer && producer->Parent() == this) {
                out.Add("        <connect", Attribute("from", producer->Name(), '.', source->InternalName()),
                        Attribute("to", consumer->Name(), '.', input->InternalName()),
                        Attribute("name", input->Name()), " />\r\n");
            }
        }
    }
    out.Add("    </connections>\r\n");
}

// Here the attribute name holds the outward name and ref the internal one, whereas a fragment
// writes them as uiName and name.
void FragmentGraph::ToXML(StringBuilderA& out) const {
    if (!Name()) {
        return;
    }
    out.Add("<fragment_graph ", Attribute("name", Name()), Attribute("ref", InternalName()));
    CloseRootTag(*this, out);
    if (Description()) {
        out.Add("    <description>", Markup::Text(Description()), "</description>\r\n");
    }
    KeywordsToXml(out);
    out.Add("    <fragments>\r\n");
    // Lists the members by the names that the connections and parameter refs below use.
    for (const AFragment* member : mFragments) {
        out.Add("            <fragment_ref", Attribute("name", member->Name()),
                Attribute("ref", member->InternalName()), " />\r\n");
    }
    out.Add("    </fragments>\r\n");
    ConnectionsToXml(out);
    WriteParameters<InParameter>(
        "properties", Inputs(), out,
        [this](const InParameter* input, StringBuilderA& to) { InputParamToXml(input, to); });
    // Passes false because members may share internal names, such as two inputs called weight; the
    // graph's own names match its properties section.
    FragmentParamValuesToXml(Inputs(), out, false);
    WriteParameters<OutParameter>(
        "outputs", Outputs(), out,
        [this](const OutParameter* output, StringBuilderA& to) { FragmentParamToXml(output, to); });
    out.Add("</fragment_graph>");
}

} // namespace Vyr::Devices

/*
 * Fills a shade fragment from one XML document: identity first, then the sections in document
 * order, with a reader for the elements of each. A false answer from an element travels up through
 * `ReadChildren` and ends the whole reading, though what was added before stays in the fragment.
 * Values and aliases look up inputs by name, so "properties" must come before them. Inputs and
 * outputs draw their array sizes from one shared budget.
 */
#include "fragments/xml/Document.h"
#include "vyr/fragments/FragmentXml.h"

#include <algorithm>

namespace Vyr::Devices {
namespace {

// An array costs memory however short its element is, so a document has a budget: at most 16 MiB of matrices.
constexpr std::int64_t kMaxArrayElements = 1 << 18;

// Serves the warning in `ReadInput` alone: an attribute that is not listed is reported and
// otherwise ignored.
constexpr std::string_view kInputAttributes[] = {"name", "struct_name", "semantic",
                                                 "size", "flags",       "evaluatedByOwner"};

// Exact match: a missing attribute, "1" and "True" all count as false.
bool IsTrue(const char* text) {
    return text && std::string_view(text) == "true";
}

} // namespace

/// Reads one document into a shade fragment. Each operation answers false to stop the reading.
class ShadeFragment::XmlReader {
public:
    explicit XmlReader(ShadeFragment& fragment) : mFragment(fragment) {}

    bool Read(const TiXmlElement& root) {
        return ReadIdentity(root) && ReadChildren(root, &XmlReader::ReadSection);
    }

private:
    // Applies one reader to the children in order and stops at the first that answers false.
    bool ReadChildren(const TiXmlElement& parent, bool (XmlReader::*read)(const TiXmlElement&)) {
        return std::ranges::all_of(ChildrenOf(parent),
                                   [&](const TiXmlElement* child) { return (this->*read)(*child); });
    }

    // Here "name" is the internal name and "uiName" the plain one, unlike in a graph's document. A
    // missing attribute keeps what the fragment has, and the checks look at the fragment, not at
    // the document.
    bool ReadIdentity(const TiXmlElement& root) {
        if (UString* internalName = NameFrom(root.Attribute("name"))) {
            mFragment.InternalName(internalName);
        }
        // Past the overriding setters: a document may name any kind, and must give the internal name itself.
        if (UString* name = NameFrom(root.Attribute("uiName"))) {
            mFragment.IPlugInObject::Name(name);
        }
        if (const char* type = root.Attribute("type")) {
            mFragment.AFragment::FragmentType(StringToFragType(type));
        }
        if (const char* level = root.Attribute("feature_level")) {
            mFragment.RequiredFeatureLevel(static_cast<EFeatureLevel>(IntegerFrom(level)));
        }
        if (!mFragment.Name()) {
            return Warn("The shade fragment's name is not set in the XML source.");
        }
        if (!mFragment.HasInternalName()) {
            return Warn("The shade fragment's internal name is not set in the XML source.");
        }
        // Also catches a type that is present but not recognised, because `StringToFragType`
        // answers the zero enumerator for it.
        if (mFragment.FragmentType() == EFragmentType::Unknown) {
            return Warn("The shade fragment's type is not set in the XML source.");
        }
        return true;
    }

    bool ReadSection(const TiXmlElement& section) {
        const std::string_view name = section.Value();
        if (name == "properties") {
            return ReadChildren(section, &XmlReader::ReadInput);
        }
        if (name == "values") {
            return ReadChildren(section, &XmlReader::ReadValue);
        }
        if (name == "outputs") {
            return ReadChildren(section, &XmlReader::ReadOutput);
        }
        if (name == "implementation") {
            return ReadChildren(section, &XmlReader::ReadImplementation);
        }
        // Unlike a faulty element, an unknown section gets a warning and the reading goes on.
        if (!ReadDescriptiveElement(section, mFragment)) {
            Warn("Unknown value ", name, " found in fragment ", mFragment.Name());
        }
        return true;
    }

    /// Nothing for a size that is negative or beyond the document's budget.
    std::optional<int> TakeArraySize(const TiXmlElement& element) {
        const std::int64_t size = IntegerFrom(element.Attribute("size"));
        // Checked against what is left, before the subtraction, so the budget can't fall below
        // zero and the size fits an int. After an array of 200000 elements 62144 are left, and a
        // further one of 100000 is refused.
        if (size < 0 || size > mArrayElementsLeft) {
            return std::nullopt;
        }
        mArrayElementsLeft -= size;
        return static_cast<int>(size);
    }

    // Shared by inputs and outputs. A missing attribute leaves the parameter as its constructor
    // made it.
    static void ReadTraits(const TiXmlElement& element, AFragmentParameter& parameter) {
        if (UString* semantic = NameFrom(element.Attribute("semantic"))) {
            parameter.Semantic(semantic);
        }
        if (const char* structName = element.Attribute("struct_name")) {
            parameter.StructName(structName);
        }
        if (const char* text = element.Attribute("flags")) {
            auto flags = static_cast<std::uint32_t>(IntegerFrom(text));
            // Digits are taken as the bits themselves; other text is read as a list of flag names.
            if (!IsAllDigits(text)) {
                StringToParamFlags(flags, text);
            }
            parameter.SetFlags(flags, true);
        }
    }

    bool ReadInput(const TiXmlElement& element) {
        for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute;
             attribute = attribute->Next()) {
            if (std::ranges::count(kInputAttributes, attribute->Name()) == 0) {
                Warn("Unknown property type ", attribute->Name(), " found in fragment ", mFragment.Name());
            }
        }
        UString* name = NameFrom(element.Attribute("name"));
        if (!name) {
            return Warn("The name of an input parameter in the shade fragment is not set in the XML source.");
        }
        const std::optional<int> size = TakeArraySize(element);
        auto* input =
            size ? new InParameter(&mFragment, name, StringAToParamType(element.Value()), *size) : nullptr;
        // Null after a refused size; the reading then stops without a message from here.
        if (!input) {
            return false;
        }
        ReadTraits(element, *input);
        input->EvaluatedByOwner(IsTrue(element.Attribute("evaluatedByOwner")));
        mFragment.Inputs().Add(input);
        return true;
    }

    // Stops the whole reading on an unknown name or a wrong type, where the graph's reader ends
    // just its section. An element without a name or a value is passed over.
    bool ReadValue(const TiXmlElement& element) {
        UString* name = NameFrom(element.Attribute("name"));
        if (!name) {
            return true;
        }
        AParameter* input = mFragment.Inputs()[name];
        if (!input) {
            return Warn("Value setter references unknown fragment parameter '", name, "'.");
        }
        if (input->Type() != StringAToParamType(element.Value())) {
            return Warn("Value setter type '", element.Value(),
                        "' is different from the type of the fragment parameter '", name, "'.");
        }
        const char* value = element.Attribute("value");
        return !value || ConvertStringToParamValue(value, input);
    }

    bool ReadOutput(const TiXmlElement& element) {
        UString* name = NameFrom(element.Attribute("name"));
        if (!name) {
            return Warn(
                "The name of an output parameter in the shade fragment is not set in the XML source.");
        }
        OutParameter* output = nullptr;
        // An alias publishes an existing input as an output. It takes nothing from the array
        // budget, and one whose input is unknown is skipped without stopping the reading.
        if (std::string_view(element.Value()) == "alias") {
            InParameter* aliased = mFragment.Input(name);
            if (!aliased) {
                return true;
            }
            output = new AliasParameter(aliased);
        } else if (const std::optional<int> size = TakeArraySize(element)) {
            output = new OutParameter(&mFragment, name, StringAToParamType(element.Value()), *size);
        }
        if (!output) {
            return false;
        }
        ReadTraits(element, *output);
        output->IsInOutParam(IsTrue(element.Attribute("isInOutParam")));
        mFragment.Outputs().Add(output);
        return true;
    }

    // Hands one piece of code to the implementation. Elements of an unknown kind are passed over;
    // a declaration without its first attribute, the name, stops the reading.
    static bool ReadCode(const TiXmlElement& element, SourceImplementation& implementation) {
        const std::string_view kind = element.Value();
        if (kind == "declaration") {
            const char* name = AttributeAt(element, 0);
            if (!name) {
                return false;
            }
            implementation.AddDeclaration(name, TextOf(element).c_str());
        } else if (kind == "source") {
            implementation.Source(TextOf(element).c_str(), 0);
        } else if (kind == "vertex_source") {
            implementation.AlternateSource(TextOf(element).c_str(), 0);
        }
        return true;
    }

    bool ReadImplementation(const TiXmlElement& element) {
        const TiXmlElement* child = element.FirstChildElement();
        // The first child gives the function name in its first attribute, whatever the two are
        // called. An implementation without it is refused.
        const char* functionName = child ? AttributeAt(*child, 0) : nullptr;
        if (!functionName) {
            return false;
        }
        const char* languageVersion = element.Attribute("lang_version");
        const AutoPtr implementation = new SourceImplementation(
            NameFrom(element.Attribute("render")), NameFrom(element.Attribute("language")),
            ParseNumber<float>(languageVersion ? languageVersion : "").value_or(0.0f), 0.0f);
        if (!implementation) {
            return false;
        }
        implementation->FunctionName(functionName);
        // Starts after the child that gave the function name, which is known to exist here since
        // `functionName` came from it.
        while ((child = child->NextSiblingElement())) {
            if (!ReadCode(*child, *implementation)) {
                return false;
            }
        }
        // Added once all its code is read, so the fragment gets no half-read implementation. Until
        // then the `AutoPtr` holds it, also on the early returns.
        mFragment.AddImplementation(implementation);
        return true;
    }

    ShadeFragment& mFragment;
    // Counts down over all inputs and outputs of one document; each call of `FromXML` makes a new
    // reader and so a full budget.
    std::int64_t mArrayElementsLeft = kMaxArrayElements;
};

bool ShadeFragment::FromXML(StringBuilderA& in) {
    // Must outlive the reader, because `root` points into it.
    TiXmlDocument document;
    const TiXmlElement* root = ParseDocument(in, document);
    return root && XmlReader(*this).Read(*root);
}

} // namespace Vyr::Devices

/*
 * Builds a fragment graph from one XML document: first the identity attributes, then the sections
 * in document order, and last the connections. Sections find one another's results by name, so
 * members must stand before the properties, outputs and connections that refer to them, and a
 * property before the value that sets it. Names are compared as interned pointers, not as text.
 * Members and inputs go into the graph while the reading runs, and stay there if it stops. A false
 * result stops the reading only where it is passed up through `ReadSection`.
 */
#include "fragments/Connections.h"
#include "fragments/xml/Document.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/FragmentXml.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/Scope.h"

#include <algorithm>
#include <unordered_map>

namespace Vyr::Devices {
namespace {

/// "member.parameter", split at the first point.
struct Reference {
    // "tex.color" gives "tex" and "color", and "a.b.c" gives "a" and "b.c". Both halves are
    // interned because the maps and comparisons below work on the pointers.
    explicit Reference(std::string_view text) {
        // Without a point, `find` answers npos, which is clamped to the length, so the whole text
        // becomes the member.
        const std::size_t point = std::min(text.find('.'), text.size());
        member = Intern(ToWide(text.substr(0, point)));
        // The second clamp covers a missing point: for "tex" the start would be 4, past the length
        // of 3, and `substr` would throw. Clamped, it leaves an empty parameter name.
        parameter = Intern(ToWide(text.substr(std::min(point + 1, text.size()))));
    }

    UString* member;
    UString* parameter;
};

const wchar_t* TextOrUnknown(const UString* name) {
    return name ? name->Text() : L"UNKNOWN";
}

} // namespace

/// Reads one document into a graph. It indexes members and inputs by name, which keeps the reading linear.
class FragmentGraph::XmlReader {
public:
    explicit XmlReader(FragmentGraph& graph) : mGraph(graph) {
        // The graph may hold members before the reading. They are indexed first, so the document
        // can refer to them and they precede its own members among namesakes.
        for (AFragment* member : graph.mFragments) {
            IndexMember(*member);
        }
    }

    bool Read(const TiXmlElement& root) {
        const auto readSection = [this](const TiXmlElement* section) { return ReadSection(*section); };
        // `all_of` stops at the first section that answers false, so the sections after it are not
        // read.
        if (!ReadIdentity(root) || !std::ranges::all_of(ChildrenOf(root), readSection)) {
            return false;
        }
        // Connections wait until all sections are read, so a reading that stops halfway makes none
        // of them. The renaming of inputs in `TargetOf` does not wait.
        for (const auto& [output, input] : mPendingConnections) {
            Connect(output, input);
        }
        return true;
    }

private:
    /// Where members share a name, the graph's parameters mean the first and connections the last.
    struct Namesakes {
        AFragment* first = nullptr;
        AFragment* last = nullptr;
    };

    void IndexMember(AFragment& member) {
        // `try_emplace` leaves an existing entry alone, so `first` stays at the earliest member
        // while `last` moves on. For members A and B that are both called "tex", the entry ends as
        // A and B; for A alone, both are A.
        mMembers.try_emplace(member.Name(), Namesakes{&member}).first->second.last = &member;
    }

    // An unknown name gives two null pointers, so callers need to test just the one they use.
    Namesakes MembersCalled(UString* name) const {
        const auto found = mMembers.find(name);
        return found != mMembers.end() ? found->second : Namesakes();
    }

    /// Connections rename inputs, so each section that looks them up indexes them afresh.
    void IndexGraphInputs() {
        mInputs.clear();
        for (int i = 0; i < mGraph.InputCount(); ++i) {
            if (InParameter* input = mGraph.Input(i)) {
                // Of several inputs with one name, the first in the graph's order keeps the entry.
                mInputs.try_emplace(input->Name(), input);
            }
        }
    }

    // In a graph's document "ref" gives the internal name and "name" the plain one. A missing
    // attribute leaves the graph's present value, and the checks at the end look at the graph
    // itself, so a name set before the reading will do.
    bool ReadIdentity(const TiXmlElement& root) {
        if (UString* internalName = NameFrom(root.Attribute("ref"))) {
            mGraph.InternalName(internalName);
        }
        // Past the overriding setter: a document must give the internal name itself.
        if (UString* name = NameFrom(root.Attribute("name"))) {
            mGraph.IPlugInObject::Name(name);
        }
        if (const char* level = root.Attribute("feature_level")) {
            mGraph.RequiredFeatureLevel(static_cast<EFeatureLevel>(IntegerFrom(level)));
        }
        if (!mGraph.Name()) {
            return Warn("The fragment graph's name is not set in the XML source.");
        }
        return mGraph.HasInternalName() ||
               Warn("The fragment graph's internal name is not set in the XML source.");
    }

    /// Only a missing member stops the reading. A wrong value ends its section, and other faults their
    /// element.
    bool ReadSection(const TiXmlElement& section) {
        const std::string_view name = section.Value();
        const std::vector<const TiXmlElement*> elements = ChildrenOf(section);
        if (name == "fragments") {
            // The one section whose result is passed on: a member that can't be read ends the
            // whole reading.
            return std::ranges::all_of(elements,
                                       [this](const TiXmlElement* element) { return ReadMember(*element); });
        }
        if (name == "properties") {
            IndexGraphInputs();
            std::ranges::for_each(elements, [this](const TiXmlElement* element) { ReadProperty(*element); });
        } else if (name == "values") {
            IndexGraphInputs();
            // Used for its early stop, not its result: the first value that fails ends this
            // section, and the reading goes on with the next.
            std::ranges::find_if_not(elements,
                                     [this](const TiXmlElement* element) { return ReadValue(*element); });
        } else if (name == "outputs") {
            std::ranges::for_each(elements, [this](const TiXmlElement* element) { ReadOutput(*element); });
        } else if (name == "connections") {
            std::ranges::for_each(elements,
                                  [this](const TiXmlElement* element) { ReadConnection(*element); });
        } else {
            // The answer is dropped, so a section with an unknown name passes without a message
            // from here.
            ReadDescriptiveElement(section, mGraph);
        }
        return true;
    }

    // Asks the graph's callback, if it has one, for a member. Null sends `ReadMember` on to the
    // class factory. `ref` must not be null here, while `name` may be.
    AutoPtr<AFragment> AskCallback(const UString* name, const UString* ref) const {
        const AutoPtr<FromXmlCallback> callback = mGraph.GetFromXmlCallback();
        if (!callback) {
            return nullptr;
        }
        FromXmlContext context;
        context.SubFragmentName(name ? name->Text() : nullptr);
        context.SubFragmentRefName(ref->Text());
        context.CurrentFragment(&mGraph);
        return callback->OnAcquireSubFragment(context);
    }

    // Takes a member from the callback or else from the factory, adds it to the graph, then names
    // and indexes it. A false answer stops the whole reading.
    bool ReadMember(const TiXmlElement& element) {
        UString* name = NameFrom(element.Attribute("name"));
        UString* ref = NameFrom(element.Attribute("ref"));
        AutoPtr<AFragment> member = ref ? AskCallback(name, ref) : nullptr;
        // A callback may supply its own object, but one with the internal name that was asked for.
        // This compares pointers, so it relies on both names being interned.
        if (member && member->InternalName() != ref) {
            return Warn("Sub-fragment internal name, '", member->InternalName(),
                        "' is different from the name defined in XML source, '", ref, "'.");
        }
        if (!name) {
            return Warn(
                "The name of a fragment in the graph is not set in the XML source. Fragment type is: ",
                TextOrUnknown(ref));
        }
        if (!member) {
            member = ObjModel::Factory().CreateAs<AFragment>(ref);
        }
        if (!member) {
            return Warn("A fragment in the graph is not available. Fragment type is: ", TextOrUnknown(ref),
                        ". Fragment name is: ", name);
        }
        // Added before it is named, so that a member that the graph refuses is left as it was.
        if (mGraph.AddFragment(member.Get()) < 0) {
            return false;
        }
        member->Name(name);
        // Must follow the naming, since the index takes its key from `Name()`.
        IndexMember(*member);
        return true;
    }

    /// The graph input that stands for a member's input; null, with a warning, when there is none.
    InParameter* XmlToInputParam(const char* typeName, UString* name, const Reference& ref) {
        const AFragment* member = MembersCalled(ref.member).first;
        if (!member) {
            Warn("The input parameter '", name, "' of the graph references a fragment, '", ref.member,
                 "' which is not part of the graph.");
            return nullptr;
        }
        // The graph's name is tried first because `Expose` renames the member's own input. With
        // name "tint" and ref "tex.color", the first reading finds "color" and renames it; a
        // repeated property then finds it as "tint".
        InParameter* input = member->Input(name) ? member->Input(name) : member->Input(ref.parameter);
        if (!input) {
            Warn("The input parameter '", name, "' of the graph doesn't exist in the fragment '", ref.member,
                 "'.");
            return nullptr;
        }
        if (input->Type() != StringAToParamType(typeName)) {
            Warn("The type of the parameter '", name, "' on the graph (", typeName,
                 ") is different from the parameter type on the fragment '", ref.member, "'.");
            return nullptr;
        }
        return Expose(*input, name);
    }

    // Renames a member's input to the graph's name for it and keeps `mInputs` in step. The answer
    // is the input that holds this name in the graph. If another input had the name first, that
    // one is returned and this one is not added.
    InParameter* Expose(InParameter& input, UString* name) {
        const auto earlier = mInputs.find(input.Name());
        // The old name may belong to a different input of the graph, so finding the name is not
        // enough and the pointers are compared.
        const bool wasExposed = earlier != mInputs.end() && earlier->second == &input;
        if (wasExposed) {
            // The key is the old name and would go stale. Erasing before the insertion also lets
            // an input keep its name: the entry then counts as new, and `wasExposed` prevents a
            // second `Add`.
            mInputs.erase(earlier);
        }
        input.Name(name);
        const auto [entry, isNew] = mInputs.try_emplace(name, &input);
        if (isNew && !wasExposed) {
            mGraph.Inputs().Add(&input);
        }
        return entry->second;
    }

    void ReadProperty(const TiXmlElement& element) {
        UString* name = NameFrom(element.Attribute("name"));
        const char* ref = element.Attribute("ref");
        // `Reference` is built only when `ref` is present, since a string view can't be made from
        // a null pointer.
        InParameter* input = name && ref ? XmlToInputParam(element.Value(), name, Reference(ref)) : nullptr;
        if (!input) {
            Warn("A property could not be set.  The input named   ", TextOrUnknown(name),
                 " could not be found.", ref ? "Source : " : "", ref);
            return;
        }
        // A number adds its bits to those the input has: flags 1 with "4" give 5. Names replace
        // instead: `StringToParamFlags` first clears the bits that have names, and a missing
        // attribute, passed on as null, does just that.
        std::uint32_t flags = input->Flags();
        if (const char* text = element.Attribute("flags"); text && IsAllDigits(text)) {
            flags |= static_cast<std::uint32_t>(IntegerFrom(text));
        } else {
            StringToParamFlags(flags, text);
        }
        input->Flags(flags);
    }

    // False ends the "values" section. An element without a name is skipped, and one without a
    // value leaves the input as it is.
    bool ReadValue(const TiXmlElement& element) {
        UString* name = NameFrom(element.Attribute("name"));
        if (!name) {
            return true;
        }
        const auto found = mInputs.find(name);
        if (found == mInputs.end()) {
            return Warn("Value setter referenced unknown graph parameter '", name, "'.");
        }
        if (found->second->Type() != StringAToParamType(element.Value())) {
            return Warn("Value setter type '", element.Value(),
                        "' is different from the type of the graph parameter '", name, "'.");
        }
        const char* value = element.Attribute("value");
        return !value || ConvertStringToParamValue(value, found->second);
    }

    void ReadOutput(const TiXmlElement& element) {
        // Taken by position, not by name: whatever the second attribute is called, it holds the
        // reference.
        const char* text = AttributeAt(element, 1);
        if (!text) {
            return;
        }
        // Unlike in a connection, the name of an output ends at a second point.
        const std::string_view whole = text;
        // For "a.b.c" the second search starts at 2 and finds the point at 3, which leaves "a.b".
        // Without any point, npos + 1 wraps to 0, the second search fails too, and the whole text
        // is kept.
        const Reference ref(whole.substr(0, whole.find('.', whole.find('.') + 1)));
        const AFragment* member = MembersCalled(ref.member).first;
        OutParameter* output = member ? member->Output(ref.parameter) : nullptr;
        if (!member) {
            Warn("The output parameter '", ref.parameter, "' of the graph references a fragment, '",
                 ref.member, "' which is not part of the graph.");
        } else if (!output) {
            Warn("The output parameter of the graph '", ref.parameter, "' does not exist in the fragment '",
                 ref.member, "'.");
        } else if (output->Type() != StringAToParamType(element.Value())) {
            Warn("The type '", element.Value(), "' of the output parameter '", ref.parameter,
                 "' of the graph is inconsistent with the parameter type in the fragment '", ref.member,
                 "'.");
        } else {
            // Asked before the output is added, so that the first output of the graph, and no
            // later one, becomes the root.
            if (mGraph.OutputCount() == 0) {
                mGraph.HoldAsRoot(*output);
            }
            mGraph.Outputs().Add(output);
        }
    }

    /// The input that a connection leads to, which takes the connection's name if that has one.
    static InParameter* TargetOf(const AFragment& consumer, UString* inputName, UString* connectionName) {
        InParameter* input = consumer.Input(inputName);
        if (!connectionName) {
            return input;
        }
        // An earlier connection or property may have renamed the input already. If one connection
        // turned "color" into "tint", a second to "color" with the name "tint" finds it here.
        if (!input) {
            return consumer.Input(connectionName);
        }
        input->Name(connectionName);
        return input;
    }

    void ReadConnection(const TiXmlElement& element) {
        // If there is a second attribute there is also a first, so this one test covers both
        // references below.
        if (!AttributeAt(element, 1)) {
            return;
        }
        const Reference from(AttributeAt(element, 0));
        const Reference to(AttributeAt(element, 1));
        const AFragment* producer = MembersCalled(from.member).last;
        // A member can't feed itself: equal names leave the consumer null, and the connection is
        // dropped with the warning about its input.
        const AFragment* consumer = to.member != from.member ? MembersCalled(to.member).last : nullptr;
        OutParameter* source = producer ? producer->Output(from.parameter) : nullptr;
        InParameter* target =
            consumer ? TargetOf(*consumer, to.parameter, NameFrom(AttributeAt(element, 2))) : nullptr;
        // Both ends are checked before giving up, so one reading reports both faults.
        if (!source) {
            Warn("The output parameter of a connection '", from.parameter, "' from fragment '", from.member,
                 "' was not found.");
        }
        if (!target) {
            Warn("The input parameter of a connection '", to.parameter, "' from fragment '", to.member,
                 "' was not found.");
        }
        if (!source || !target) {
            return;
        }
        // `CanFeed` decides here, whereas properties, values and outputs need equal types.
        if (CanFeed(source->Type(), target->Type())) {
            mPendingConnections.emplace_back(source, target);
        } else {
            Warn("The type of the output parameter of a connection '", from.parameter, "' from fragment '",
                 from.member, "' is different from the type of the input parameter '", to.parameter,
                 "' from fragment '", to.member, "' of the connection.");
        }
    }

    FragmentGraph& mGraph;
    // Keyed by the address of the interned name, so a lookup with a name that isn't interned finds
    // nothing.
    std::unordered_map<const UString*, Namesakes> mMembers;
    // Valid from a call of `IndexGraphInputs` to the next renaming outside `Expose`.
    std::unordered_map<const UString*, InParameter*> mInputs;
    std::vector<std::pair<OutParameter*, InParameter*>> mPendingConnections;
};

bool FragmentGraph::FromXML(StringBuilderA& in) {
    // A callback's context holds the graph for a while, which must not destroy one that nobody holds yet.
    ++mRefCount;
    // Lowers the count directly instead of releasing, so a graph that nobody holds yet survives
    // the return to zero.
    const ScopeExit unpin([this] { --mRefCount; });

    // Owns the elements that `root` points into, so it must live until the reading is done.
    TiXmlDocument document;
    const TiXmlElement* root = ParseDocument(in, document);
    return root && XmlReader(*this).Read(*root);
}

} // namespace Vyr::Devices

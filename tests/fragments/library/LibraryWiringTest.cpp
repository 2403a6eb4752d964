// Every connection of every graph that the library registers at start-up, and every parameter of every
// prototype, against the lists kept beside this file. A wire dropped or moved, or a default, semantic, flag,
// type, description, keyword or implementation changed by a change to the builders shows here even where the
// graph still compiles and its members and open inputs stay as they were.
//
// After a change that means to rewire a graph or change a parameter, write the lists anew and read their
// diffs:
//
//     VYR_KEEP_WIRING=1 build/release/bin/fragment_library_tests --gtest_filter='LibraryWiring.*'

#include "support/SystemFixture.h"
#include "vyr/fragments/Fragment.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace Vyr::Test {
namespace {

using namespace Devices;

std::string Utf8(const UString* name) {
    return name ? ToUtf8(name->View()) : std::string("(unnamed)");
}

void Leaves(const FragmentGraph& graph, std::vector<const AFragment*>& leaves) {
    for (const AFragment* member : graph.Fragments()) {
        if (const auto* inner = InterfaceCast<FragmentGraph>(member)) {
            Leaves(*inner, leaves);
        } else {
            leaves.push_back(member);
        }
    }
}

/// The graph's connections between its shade fragments, those inside member graphs included: for each
/// fragment in member order, the inputs that are fed, each with the output that feeds it.
std::string WiringOf(const FragmentGraph& graph) {
    std::vector<const AFragment*> leaves;
    Leaves(graph, leaves);
    const std::set<const AFragment*> within(leaves.begin(), leaves.end());
    std::string text;
    for (const AFragment* leaf : leaves) {
        for (int i = 0; i < leaf->InputCount(); ++i) {
            const OutParameter* source = leaf->Input(i)->Connection();
            if (source && within.contains(source->Parent())) {
                text += "  " + Utf8(source->Parent()->Name()) + "." + Utf8(source->Name()) + " -> " +
                        Utf8(leaf->Name()) + "." + Utf8(leaf->Input(i)->Name()) + "\n";
            }
        }
    }
    return text;
}

/// The kept list: each graph's name on a line of its own, then its connections indented.
std::string WiringOfTheLibrary() {
    ListOfPUStrings names;
    ObjModel::Factory().ClassList(Intern(L"FragmentGraph"), names);
    std::vector<std::string> sorted;
    for (const UString* name : names) {
        sorted.push_back(Utf8(name));
    }
    std::ranges::sort(sorted);
    std::string text;
    for (const std::string& name : sorted) {
        const AutoPtr<FragmentGraph> graph =
            ObjModel::Factory().CreateAs<FragmentGraph>(Intern(ToWide(name)));
        text += name + "\n" + (graph ? WiringOf(*graph) : std::string("  (not made)\n"));
    }
    return text;
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

/// The numbers of a parameter's value, when it is set and of a numeric type.
std::string ValueOf(const AParameter& p) {
    if (!p.IsSet() || !p.Storage()) {
        return "";
    }
    using EType = AParameter::EType;
    const auto floats = [](const float* v, int n) {
        std::string text;
        for (int i = 0; i < n; ++i) {
            text += (i ? " " : "") + Number(v[i]);
        }
        return text;
    };
    switch (p.Type()) {
        case EType::Bool: return p.AsBool() ? "true" : "false";
        case EType::Int:
        case EType::Enum: return std::to_string(p.AsInt());
        case EType::Uint: return std::to_string(p.AsUint());
        case EType::Float: return Number(p.AsFloat());
        case EType::Float2: return floats(&p.AsFloat2().x, 2);
        case EType::Float3:
        case EType::Color: return floats(&p.AsFloat3().x, 3);
        case EType::Float4:
        case EType::ColorAlpha: return floats(&p.AsFloat4().x, 4);
        case EType::Float4x4:
        case EType::Matrix: return floats(p.AsMatrix().m, 16);
        case EType::String: return p.AsString() ? "\"" + ToUtf8(p.AsString()->View()) + "\"" : "";
        default: return "";
    }
}

/// One parameter: its name, type, array size, semantic, structure, flags, precision, scope, value and
/// description.
std::string ParameterLine(const char* kind, const AParameter& p) {
    const auto* fp = InterfaceCast<const AFragmentParameter>(&p);
    std::string line = std::string("  ") + kind + " " + Utf8(p.Name()) + " type " +
                       std::to_string(static_cast<int>(p.Type())) + " size " + std::to_string(p.ArraySize());
    if (p.Semantic()) {
        line += " semantic " + Utf8(p.Semantic());
    }
    if (fp && fp->StructName()) {
        line += " struct " + std::string(fp->StructName()->View());
    }
    char flags[16];
    std::snprintf(flags, sizeof flags, "%08x", static_cast<unsigned>(p.Flags()));
    line += std::string(" flags ") + flags;
    if (fp) {
        line += " precision " + std::to_string(static_cast<int>(fp->Precision())) + " scope " +
                std::to_string(static_cast<int>(fp->Scope()));
    }
    const std::string value = ValueOf(p);
    line += value.empty() ? "" : " = " + value;
    if (fp && fp->Description()) {
        line += " : \"" + Utf8(fp->Description()) + "\"";
    }
    return line + "\n";
}

/// What a prototype says of itself: its kind, the level it needs, its keywords and description, and for a
/// shade fragment each implementation's renderer, language, versions, function and counts of texts that hold
/// something.
std::string DetailsOf(const AFragment& fragment) {
    std::string text = "  kind " + std::to_string(static_cast<int>(fragment.FragmentType())) + " level " +
                       std::to_string(static_cast<int>(fragment.RequiredFeatureLevel()));
    for (int k = 0; k < fragment.KeywordCount(); ++k) {
        text += (k ? ", " : " keywords ") + Utf8(fragment.Keyword(k));
    }
    if (fragment.Description()) {
        text += " : \"" + Utf8(fragment.Description()) + "\"";
    }
    text += "\n";
    const auto* shade = InterfaceCast<const ShadeFragment>(&fragment);
    for (int k = 0; shade && k < shade->ImplementationCount(); ++k) {
        const ABaseImplementation* form = shade->Implementation(k);
        text += "  form " + Utf8(form->Renderer()) + " " + Utf8(form->Language()) + " " +
                Number(form->LanguageVersion()) + " version " + Number(form->Version());
        if (const auto* source = InterfaceCast<const SourceImplementation>(form)) {
            // A text counts only when it holds something: an empty one leaves the function undefined.
            const auto filled = [](UStringA* body) { return body && !body->View().empty(); };
            int texts = 0, alternates = 0;
            for (int i = 0; i < source->SourceCount(); ++i) {
                texts += filled(source->Source(i)) ? 1 : 0;
            }
            for (int i = 0; i < source->AlternateSourceCount(); ++i) {
                alternates += filled(source->AlternateSource(i)) ? 1 : 0;
            }
            text += " function " +
                    (source->FunctionName() ? std::string(source->FunctionName()->View()) : "") + " texts " +
                    std::to_string(texts) + " " + std::to_string(alternates) + " declarations " +
                    std::to_string(source->DeclarationCount());
        }
        text += "\n";
    }
    return text;
}

/// The kept list: each prototype's name on a line of its own, then its details, inputs and outputs indented.
std::string ParametersOfTheLibrary() {
    std::vector<std::string> sorted;
    for (const wchar_t* kind : {L"ShadeFragment", L"FragmentGraph"}) {
        ListOfPUStrings names;
        ObjModel::Factory().ClassList(Intern(kind), names);
        for (const UString* name : names) {
            sorted.push_back(Utf8(name));
        }
    }
    std::ranges::sort(sorted);
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::string text;
    for (const std::string& name : sorted) {
        const AutoPtr<AFragment> fragment = ObjModel::Factory().CreateAs<AFragment>(Intern(ToWide(name)));
        text += name + "\n";
        if (!fragment) {
            text += "  (not made)\n";
            continue;
        }
        text += DetailsOf(*fragment);
        for (const AParameter* input : fragment->Inputs()) {
            text += ParameterLine("in", *input);
        }
        for (const AParameter* output : fragment->Outputs()) {
            text += ParameterLine("out", *output);
        }
    }
    return text;
}

/// Compares what the library makes with the list kept at `path`, or writes the list when VYR_KEEP_WIRING
/// asks for it.
void ExpectKept(const std::string& made, const char* path) {
    if (const char* keep = std::getenv("VYR_KEEP_WIRING"); keep && *keep) {
        std::ofstream(path, std::ios::binary) << made;
        GTEST_SKIP() << "wrote " << path;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << "no list at " << path;
    std::stringstream kept;
    kept << file.rdbuf();
    // Line by line, so that a failure names the fragment and the line rather than printing both lists whole.
    std::istringstream keptLines(kept.str()), madeLines(made);
    std::string keptLine, madeLine, fragment;
    int line = 0;
    while (true) {
        const bool moreKept = static_cast<bool>(std::getline(keptLines, keptLine));
        const bool moreMade = static_cast<bool>(std::getline(madeLines, madeLine));
        if (!moreKept && !moreMade) {
            break;
        }
        ++line;
        if (moreMade && !madeLine.starts_with(' ')) {
            fragment = madeLine;
        }
        ASSERT_EQ(moreKept ? keptLine : "(end)", moreMade ? madeLine : "(end)")
            << "line " << line << ", in " << fragment;
    }
}

class LibraryWiring : public SystemTest {};

TEST_F(LibraryWiring, EveryGraphKeepsItsConnections) {
    ExpectKept(WiringOfTheLibrary(), VYR_KEPT_WIRING);
}

TEST_F(LibraryWiring, EveryPrototypeKeepsItsParameters) {
    ExpectKept(ParametersOfTheLibrary(), VYR_KEPT_PARAMETERS);
}

} // namespace
} // namespace Vyr::Test

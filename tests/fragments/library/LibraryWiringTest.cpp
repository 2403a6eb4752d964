// Every connection of every graph that the library registers at start-up, against the list kept beside this
// file. A wire dropped or moved by a change to the builders shows here even where the graph still compiles
// and its members and open inputs stay as they were.
//
// After a change that means to rewire a graph, write the list anew and read its diff:
//
//     VYR_KEEP_WIRING=1 build/release/bin/fragment_library_tests --gtest_filter='LibraryWiring.*'

#include "support/SystemFixture.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <algorithm>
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

class LibraryWiring : public SystemTest {};

TEST_F(LibraryWiring, EveryGraphKeepsItsConnections) {
    const std::string wiring = WiringOfTheLibrary();
    if (const char* keep = std::getenv("VYR_KEEP_WIRING"); keep && *keep) {
        std::ofstream(VYR_KEPT_WIRING, std::ios::binary) << wiring;
        GTEST_SKIP() << "wrote " << VYR_KEPT_WIRING;
    }
    std::ifstream file(VYR_KEPT_WIRING, std::ios::binary);
    ASSERT_TRUE(file) << "no list at " << VYR_KEPT_WIRING;
    std::stringstream kept;
    kept << file.rdbuf();
    // Line by line, so that a failure names the graph and the wire rather than printing both lists whole.
    std::istringstream keptLines(kept.str()), madeLines(wiring);
    std::string keptLine, madeLine, graph;
    int line = 0;
    while (true) {
        const bool moreKept = static_cast<bool>(std::getline(keptLines, keptLine));
        const bool moreMade = static_cast<bool>(std::getline(madeLines, madeLine));
        if (!moreKept && !moreMade) {
            break;
        }
        ++line;
        if (moreMade && !madeLine.starts_with(' ')) {
            graph = madeLine;
        }
        ASSERT_EQ(moreKept ? keptLine : "(end)", moreMade ? madeLine : "(end)")
            << "line " << line << ", in graph " << graph;
    }
}

} // namespace
} // namespace Vyr::Test

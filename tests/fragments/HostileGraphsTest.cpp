// Graphs that a careless or hostile host can build, and the answer each gets: no hang, no crash, and a
// failure that says what is wrong.

#include "fragments/Builders.h"
#include "fragments/compiler/Compilers.h"
#include "vyr/fragments/FragmentXml.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAre;
using testing::HasSubstr;

using HostileGraphs = DeviceTest;

/// The size of graph that a host could read from a document of a few megabytes.
constexpr int kHuge = 200'000;

/// Members and the graphs around them, for the rows of one table.
struct Nest {
    AutoPtr<FragmentGraph> outer = MakeGraph("outer");
    AutoPtr<FragmentGraph> middle = MakeGraph("middle");
    AutoPtr<FragmentGraph> inner = MakeGraph("inner");
    AutoPtr<FragmentGraph> other = MakeGraph("other");

    // The outer graph holds middle, middle holds inner, and inner holds a leaf. The graph "other"
    // stays empty and outside, for rows that need one with no tie to the rest.
    Nest() {
        outer->AddFragment(middle);
        middle->AddFragment(inner);
        inner->AddFragment(MakeFragment("leaf", {"x"}));
    }
    ~Nest() {
        // The AutoPtr members are released after this body, so each graph is emptied while all
        // four are still held, whatever a row has done to the nesting.
        for (FragmentGraph* graph : {other.Get(), inner.Get(), middle.Get(), outer.Get()}) {
            graph->Clear();
        }
    }
};

/// Every walk that climbs or descends the nesting must end.
void WalkTheNesting(FragmentGraph& graph) {
    // What matters is that this call, the rescan and the writing return at all. A loop in the
    // nesting would show as a hang or a stack overflow, not as a failed expectation.
    const AutoPtr copy = graph.Clone();
    EXPECT_EQ(copy->FragmentCount(), graph.FragmentCount());
    graph.RescanInputs(false, true);
    StringBuilderA text;
    graph.ToXML(text);
}

TEST_F(HostileGraphs, AGraphNeverContainsItself) {
    // The graphs are given by functions because each row works on a Nest of its own, and may
    // rearrange it before it answers.
    struct Row {
        const char* what;
        std::function<FragmentGraph&(Nest&)> host;
        std::function<AFragment&(Nest&)> added;
        bool refused;
    };
    // The refused rows would close loops of one, two and three graphs, and one through a lent
    // member. The accepted rows show that sharing is no loop: inner may be a member of both middle
    // and outer.
    const Row rows[] = {
        {"itself", [](Nest& n) -> FragmentGraph& { return *n.inner; },
         [](Nest& n) -> AFragment& { return *n.inner; }, true},
        {"the graph around it", [](Nest& n) -> FragmentGraph& { return *n.inner; },
         [](Nest& n) -> AFragment& { return *n.middle; }, true},
        {"a graph two levels out", [](Nest& n) -> FragmentGraph& { return *n.inner; },
         [](Nest& n) -> AFragment& { return *n.outer; }, true},
        // The middle graph's parent is now "other", but the outer graph still holds it.
        {"a graph that holds it through a lent member",
         [](Nest& n) -> FragmentGraph& {
             // This moves the parent link of middle to "other", so following parents outwards from
             // the host no longer reaches outer. A check that went by parents alone would miss the
             // loop, which shows in the members of outer.
             n.other->AddFragment(n.middle);
             return *n.middle;
         },
         [](Nest& n) -> AFragment& { return *n.outer; }, true},
        {"a graph beside it", [](Nest& n) -> FragmentGraph& { return *n.inner; },
         [](Nest& n) -> AFragment& { return *n.other; }, false},
        {"a graph it holds already", [](Nest& n) -> FragmentGraph& { return *n.outer; },
         [](Nest& n) -> AFragment& { return *n.inner; }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Nest nest;
        FragmentGraph& host = row.host(nest);
        AFragment& added = row.added(nest);
        // The count and the parent are taken after both functions have run, because the row with
        // the lent member changes the nest first.
        const int count = host.FragmentCount();
        FragmentGraph* parent = added.Parent();
        const int index = host.AddFragment(&added);
        if (row.refused) {
            // A refusal leaves no trace: the index is -1, and the count and the parent are as they
            // were.
            EXPECT_EQ(index, -1);
            EXPECT_EQ(host.FragmentCount(), count);
            EXPECT_EQ(added.Parent(), parent);
            EXPECT_THAT(Messages(), ElementsAre(HasSubstr("a fragment graph cannot contain itself: ")));
        } else {
            // A new member goes to the end, so its index is the old count. Its parent becomes the
            // host even where another graph still holds it, as middle holds inner in the last row.
            EXPECT_EQ(index, count);
            EXPECT_EQ(added.Parent(), &host);
        }
        WalkTheNesting(*nest.outer);
        WalkTheNesting(host);
    }
}

TEST_F(HostileGraphs, AGraphIsNeverItsOwnParent) {
    struct Row {
        const char* what;
        std::function<FragmentGraph&(Nest&)> child;
        std::function<FragmentGraph*(Nest&)> parent;
    };
    // In the last row the loop of parents would run from inner to middle to outer and back to
    // inner.
    const Row rows[] = {
        {"itself", [](Nest& n) -> FragmentGraph& { return *n.other; }, [](Nest& n) { return n.other.Get(); }},
        {"a graph whose parent it is",
         [](Nest& n) -> FragmentGraph& {
             // Sets the parent link without making inner a member: "other" stays empty, which is
             // why adding to it later gives the index 0. Taking inner as its parent would then
             // close a loop of two.
             n.inner->Parent(n.other);
             return *n.other;
         },
         [](Nest& n) { return n.inner.Get(); }},
        {"a graph that it holds two levels in", [](Nest& n) -> FragmentGraph& { return *n.outer; },
         [](Nest& n) { return n.inner.Get(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Nest nest;
        FragmentGraph& child = row.child(nest);
        FragmentGraph* const before = child.Parent();
        child.Parent(row.parent(nest));
        // An ASSERT, because the walks below might not end if a loop had been accepted.
        ASSERT_EQ(child.Parent(), before);
        EXPECT_THAT(Messages(),
                    ElementsAre(HasSubstr("a fragment graph cannot be its own parent, directly or through "
                                          "others: ")));
        // Every walk that climbs out of the nesting ends: adding, building, copying and both compilers.
        const AutoPtr<AFragment> leaf = Prototype("F3ToF4");
        // The leaf goes into the innermost graph and outer goes into "other", so that a climb from
        // the leaf passes the parent links the row has set up.
        nest.inner->AddFragment(leaf);
        EXPECT_EQ(nest.other->AddFragment(nest.outer), 0);
        EXPECT_TRUE(SinglePass(*mDevice, leaf->Output(0)).compiled);
        EXPECT_TRUE(CompileFor(*mDevice, leaf->Output(0)).compiled);
        WalkTheNesting(*nest.other);
    }
}

// An assignment takes in the other graph's members and parent: it is refused, and nothing changes, where
// adding those members or taking that parent would be.
TEST_F(HostileGraphs, AnAssignmentNeverPutsAGraphInsideItself) {
    // The warning is the whole message that is expected, or null where the assignment must go
    // through.
    struct Row {
        const char* what;
        std::function<FragmentGraph&(Nest&)> assigned;
        std::function<FragmentGraph&(Nest&)> from;
        const char* warning;
    };
    // In the first row inner would receive the member list of middle, which holds inner itself. In
    // the third the parent closes the loop: the parent of middle is outer, so outer would become
    // its own.
    const Row rows[] = {
        {"the graph that holds it", [](Nest& n) -> FragmentGraph& { return *n.inner; },
         [](Nest& n) -> FragmentGraph& { return *n.middle; },
         "a fragment graph cannot contain itself: inner"},
        {"a graph that holds it two levels in", [](Nest& n) -> FragmentGraph& { return *n.middle; },
         [](Nest& n) -> FragmentGraph& { return *n.outer; },
         "a fragment graph cannot contain itself: middle"},
        {"a graph that it holds, whose parent it would become",
         [](Nest& n) -> FragmentGraph& { return *n.outer; },
         [](Nest& n) -> FragmentGraph& { return *n.middle; },
         "a fragment graph cannot be its own parent, directly or through others: outer"},
        {"a graph beside it", [](Nest& n) -> FragmentGraph& { return *n.other; },
         [](Nest& n) -> FragmentGraph& { return *n.inner; }, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Nest nest;
        FragmentGraph& assigned = row.assigned(nest);
        const FragmentGraph& from = row.from(nest);
        // Copied out beforehand, so that a change to the graph's own list can't alter what it is
        // compared with. The pointers are compared, so a member replaced by a copy would show.
        std::vector<AFragment*> members(assigned.Fragments().begin(), assigned.Fragments().end());
        FragmentGraph* const parent = assigned.Parent();
        const UString* name = assigned.Name();
        assigned = from;
        if (row.warning) {
            EXPECT_THAT(Messages(), ElementsAre(row.warning));
            EXPECT_EQ(std::vector<AFragment*>(assigned.Fragments().begin(), assigned.Fragments().end()),
                      members);
            EXPECT_EQ(assigned.Parent(), parent);
            // The name is checked too, so a refused assignment must not leave the graph half
            // copied.
            EXPECT_EQ(assigned.Name(), name);
        } else {
            EXPECT_EQ(assigned.FragmentCount(), from.FragmentCount());
            // The parent comes along with the members: "other" now names middle as its parent,
            // just as inner does.
            EXPECT_EQ(assigned.Parent(), from.Parent());
        }
        WalkTheNesting(*nest.outer);
        WalkTheNesting(assigned);
    }
}

// A graph that goes leaves no fragment naming it, member or not: a stranger that was told it is the parent
// and a copy of a member, which names its source's graph, forget it, and every walk outwards from them ends
// at the fragment. The stranger is walked by both compilers too.
TEST_F(HostileGraphs, AFragmentForgetsAParentGraphThatGoes) {
    const AutoPtr<AFragment> stranger = Prototype("F3ToF4");
    AutoPtr<AFragment> copy;
    {
        // This block holds the graph, which goes at the closing brace. The parent links of the
        // stranger and the copy do not keep it alive.
        AutoPtr<FragmentGraph> graph = MakeGraph("gone");
        const AutoPtr<AFragment> member = MakeFragment("member", {"x"});
        graph->AddFragment(member);
        graph->SetRoot(member->Output(0), true, false);
        stranger->Parent(graph);
        // The copy takes over the parent link of its source without being added to the graph, so
        // going through the graph's members would not find it.
        copy = member->Clone();
        ASSERT_EQ(stranger->Parent(), graph.Get());
        ASSERT_EQ(copy->Parent(), graph.Get());
    }
    for (AFragment* fragment : {stranger.Get(), copy.Get()}) {
        SCOPED_TRACE(TextOf(fragment->Name()));
        EXPECT_EQ(fragment->Parent(), nullptr);
        // Without a parent there is no graph to look in, so both calls answer with the fragment's
        // own input.
        EXPECT_EQ(fragment->EffectiveInput(0), fragment->Input(0));
        EXPECT_EQ(fragment->FindSharedInput(fragment->Input(0)), fragment->Input(0));
    }
    EXPECT_TRUE(SinglePass(*mDevice, stranger->Output(0)).compiled);
    EXPECT_TRUE(CompileFor(*mDevice, stranger->Output(0)).compiled);
}

/// Offers the graph that is being read as its own member.
class OffersItself : public FromXmlCallback {
public:
    AFragment* OnAcquireSubFragment(FromXmlContext& context) override { return context.CurrentFragment(); }
};

TEST_F(HostileGraphs, ADocumentCannotMakeAGraphItsOwnMember) {
    AutoPtr<FragmentGraph> graph = new FragmentGraph;
    graph->SetFromXmlCallback(new OffersItself);
    StringBuilderA text;
    text.Add(R"(<fragment_graph name="g" ref="g" class="FragmentGraph">
        <fragments><fragment_ref name="self" ref="g"/></fragments>
    </fragment_graph>)");
    EXPECT_FALSE(graph->FromXML(text));
    EXPECT_EQ(graph->FragmentCount(), 0);
    // The name was read before the member was refused, and stays although the read failed.
    EXPECT_EQ(TextOf(graph->Name()), "g");
    EXPECT_EQ(graph->Parent(), nullptr);
    EXPECT_THAT(Messages(), ElementsAre(HasSubstr("a fragment graph cannot contain itself: ")));
    graph->SetFromXmlCallback(nullptr);
}

// A host that nests graphs for ever, inwards or around the nesting, is stopped at 1,024 levels:
// rescanning a graph goes down one call per level, and 100,000 ran the stack out.
TEST_F(HostileGraphs, GraphsNestNoDeeperThanTheWalksGo) {
    constexpr int kLimit = 1024;
    AutoPtr<FragmentGraph> outer = MakeGraph("level");
    FragmentGraph* inner = outer;
    // Counts the outermost graph too, so it equals the number of graphs in the nesting. The break
    // comes before the increment: with 1,024 graphs nested, the next one is turned away and the
    // count stays at 1,024.
    int levels = 1;
    // The bound ends the loop if no limit steps in, and the check on the count then fails.
    for (; levels < 100'000; ++levels) {
        const AutoPtr<FragmentGraph> next = MakeGraph("level");
        if (inner->AddFragment(next) < 0) {
            break;
        }
        // The AutoPtr is released at the end of each round, but the graph around it holds the new
        // one by then, so this bare pointer stays good.
        inner = next;
    }
    EXPECT_EQ(levels, kLimit);
    EXPECT_THAT(Messages(), ElementsAre("fragment graphs cannot be nested more than 1024 deep: level"));
    // A plain fragment adds no level, so it may go into the deepest graph, where it gives the
    // walks something to find.
    inner->AddFragment(MakeFragment("leaf", {"x"}));
    // Around the nesting, as well.
    const AutoPtr<FragmentGraph> around = MakeGraph("around");
    // The new graph is one level and outer brings 1,024, so the nesting would come to 1,025. The
    // depth of what is added counts, not just the depth of the place it goes to.
    EXPECT_EQ(around->AddFragment(outer), -1);
    EXPECT_THAT(Messages(), ElementsAre("fragment graphs cannot be nested more than 1024 deep: level"));
    // At the full depth that is allowed, each walk must still return.
    WalkTheNesting(*outer);
}

/// A graph of library fragments for the compilers, and its root.
struct Material {
    Material() { graph->Name(N("hostile")); }
    // A copy would share the graph through its AutoPtr and take it apart a second time when
    // destroyed.
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;
    ~Material() {
        Dismantle(*graph);
        // The outsider is no member of the graph, so its connection into the graph is cut
        // separately.
        if (outsider) {
            FragmentGraph::Disconnect(outsider->Output(0));
        }
    }

    // The graph holds the fragment once the local AutoPtr is gone, so the reference is good for as
    // long as the fragment stays a member.
    AFragment& Add(std::string_view prototype) {
        const AutoPtr<AFragment> fragment = Prototype(prototype);
        return *graph->Fragment(graph->AddFragment(fragment));
    }
    /// `length` converters, each fed by the one before; answers the last.
    AFragment& Chain(int length) {
        // In a graph that was empty, link n counted from 0 is Fragment(n), which the row with the
        // distant cycle relies on. A length of 1 or less gives a single converter.
        AFragment* link = &Add("F3ToF4");
        for (int i = 1; i < length; ++i) {
            AFragment& next = Add("F3ToF4");
            FragmentGraph::Connect(link->Output(0), next.Input(0));
            link = &next;
        }
        return *link;
    }

    AutoPtr<FragmentGraph> graph = new FragmentGraph;
    AutoPtr<AFragment> outsider;
    // Each row's build function has to set this, as the compilers start from it. It owns nothing
    // and points into a fragment that something else must keep.
    OutParameter* root = nullptr;
};

struct CompileRow {
    const char* what;
    std::function<void(Material&)> build;
    /// Empty when both compilers must succeed.
    const char* error;
};

const CompileRow kCompileRows[] = {
    {"two fragments that feed each other",
     [](Material& m) {
         // The root hangs on the cycle and is not part of it, so the walk has to notice a loop
         // that does not lead back to its start.
         AFragment& a = m.Add("F3ToF4");
         AFragment& b = m.Add("F3ToF4");
         AFragment& top = m.Add("F3ToF4");
         FragmentGraph::Connect(a.Output(0), b.Input(0));
         FragmentGraph::Connect(b.Output(0), a.Input(0));
         FragmentGraph::Connect(b.Output(0), top.Input(0));
         m.root = top.Output(0);
     },
     "the fragment graph's connections form a cycle through "},
    {"a fragment that feeds itself",
     [](Material& m) {
         AFragment& a = m.Add("F3ToF4");
         // The shortest loop there is: the fragment of the root is its own source.
         FragmentGraph::Connect(a.Output(0), a.Input(0));
         m.root = a.Output(0);
     },
     "the fragment graph's connections form a cycle through "},
    // Links 51 to 100 go round: the 50th is fed by the 100th.
    {"a cycle far upstream in a long chain",
     [](Material& m) {
         m.root = m.Chain(500).Output(0);
         // Indexes count from 0 and the graph was empty, so fragments 50 to 100 form the loop. A
         // walk from the root at 499 first passes 399 fragments outside it, from 499 down to 101,
         // and 0 to 49 are cut off.
         FragmentGraph::Disconnect(m.graph->Fragment(50)->Input(0));
         FragmentGraph::Connect(m.graph->Fragment(100)->Output(0), m.graph->Fragment(50)->Input(0));
     },
     "the fragment graph's connections form a cycle through "},
    // The connection holds the output, but not the fragment that owned it.
    {"a member fed by a fragment that is gone",
     [](Material& m) {
         AFragment& top = m.Add("F3ToF4");
         // The temporary fragment is destroyed at the end of this statement, while the input of
         // top stays connected to its output.
         FragmentGraph::Connect(Prototype("F3ToF4")->Output(0), top.Input(0));
         m.root = top.Output(0);
     },
     "an output without a fragment was reached"},
    {"a member fed by one removed without its connections",
     [](Material& m) {
         AFragment& removed = m.Add("F3ToF4");
         AFragment& top = m.Add("F3ToF4");
         FragmentGraph::Connect(removed.Output(0), top.Input(0));
         // The false leaves the connection in place. The graph held the last reference, so
         // "removed" must not be used from here on, while top is still a member.
         m.graph->RemoveFragmentAt(0, false);
         m.root = top.Output(0);
     },
     "an output without a fragment was reached"},
    {"a member fed by a fragment outside the graph",
     [](Material& m) {
         AFragment& top = m.Add("F3ToF4");
         // Kept in the material, so this output still has its fragment, unlike in the two rows
         // above. Lying outside the graph is no error in itself.
         m.outsider = Prototype("F3ToF4");
         FragmentGraph::Connect(m.outsider->Output(0), top.Input(0));
         m.root = top.Output(0);
     },
     ""},
    {"a chain of diamonds, each fragment reached twice",
     [](Material& m) {
         AFragment* tip = &m.Add("F3ToF4");
         // Each join is reached through left and through right, which doubles the number of paths,
         // so 64 diamonds give 2^64 of them. A walk that did not remember where it has been would
         // not finish. The depth stays small: two fragments per diamond and one at either end make
         // 130, well below the limit of 2048.
         for (int i = 0; i < 64; ++i) {
             AFragment& left = m.Add("lerpFloat3");
             AFragment& right = m.Add("lerpFloat3");
             AFragment& join = m.Add("lerpFloat3");
             FragmentGraph::Connect(tip->Output(0), left.Input(0));
             FragmentGraph::Connect(tip->Output(0), right.Input(1));
             FragmentGraph::Connect(left.Output(0), join.Input(0));
             FragmentGraph::Connect(right.Output(0), join.Input(1));
             tip = &join;
         }
         AFragment& top = m.Add("F3ToF4");
         FragmentGraph::Connect(tip->Output(0), top.Input(0));
         m.root = top.Output(0);
     },
     ""},
    {"a chain as long as the walks follow", [](Material& m) { m.root = m.Chain(1500).Output(0); }, ""},
    {"a chain of 200,000", [](Material& m) { m.root = m.Chain(kHuge).Output(0); },
     "the fragment graph is too deep to compile: a chain of more than 2048 fragments reaches "},
};

TEST_F(HostileGraphs, BothCompilersAnswerEveryGraph) {
    for (const CompileRow& row : kCompileRows) {
        SCOPED_TRACE(row.what);
        Material material;
        row.build(material);
        material.graph->SetRoot(material.root, false, false);
        // Any text contains the empty string, so for a sound row the HasSubstr checks below prove
        // nothing, and the checks that the errors are empty do the work.
        const bool sound = std::string_view(row.error).empty();

        const Compiled single = SinglePass(*mDevice, material.root);
        EXPECT_EQ(single.compiled, sound) << single.errors;
        EXPECT_THAT(single.errors, HasSubstr(row.error));
        EXPECT_EQ(single.errors.empty(), sound) << single.errors;

        const Compiled staged = CompileFor(*mDevice, material.root);
        EXPECT_EQ(staged.compiled, sound) << staged.errors;
        EXPECT_THAT(staged.errors, HasSubstr(row.error));
        EXPECT_EQ(staged.errors.empty(), sound) << staged.errors;
        // Both compilers fail on such a row, but just one message is left in the log.
        if (!sound) {
            EXPECT_THAT(Messages(), ElementsAre("Compile shader stage No.3 failed."));
        }
    }
}

/// Adds one to the sum of its inputs.
class Count : public AProcFragment {
public:
    // Returns a Count, so a copied link still runs the Run below and a copied chain adds up as the
    // first one does.
    Count* Clone() const override { return new Count(*this); }
    bool Run(void*) override {
        // An input without a source adds 0, so the first link of a chain gives 1, the second 1 + 1
        // = 2, and the last one the length of the chain.
        Output(0)->AsFloat(1.0f + (Input(0)->Connection() ? Input(0)->Connection()->AsFloat() : 0.0f));
        return true;
    }
};

// The walks other than the compilers' take a chain of any length: reading and writing it, building it from
// its root, copying, rescanning, interpreting and taking it apart.
TEST_F(HostileGraphs, EveryOtherWalkTakesAChainOf200000) {
    std::vector<AutoPtr<Count>> links;
    for (int i = 0; i < kHuge; ++i) {
        links.push_back(MakeFragment<Count>("link", {"in"}));
        if (i > 0) {
            FragmentGraph::Connect(links[i - 1]->Output(0), links[i]->Input(0));
        }
    }
    AFragment* tip = links.back();
    AutoPtr<FragmentGraph> chain = MakeGraph("chain");
    ASSERT_TRUE(chain->AddGraph(tip->Output(0), false));
    // Comes after AddGraph, which has taken the links as members. A connection holds the source's
    // output but not its fragment, so until that call the vector is what keeps the chain alive.
    links.clear();
    EXPECT_EQ(chain->FragmentCount(), kHuge);
    // Of the 200,000 inputs, that of the first link is the one without a source.
    EXPECT_EQ(chain->InputCount(), 1);

    chain->RescanInputs(false, true);
    EXPECT_EQ(chain->InputCount(), 1);
    ASSERT_TRUE(chain->Interpret(nullptr));
    // The sum comes out right if each link ran after the one that feeds it. A float holds whole
    // numbers exactly up to 16,777,216, so 200,000 can be compared for equality.
    EXPECT_EQ(tip->Output(0)->AsFloat(), static_cast<float>(kHuge));

    const AutoPtr copy = chain->Clone();
    EXPECT_EQ(copy->FragmentCount(), kHuge);
    ASSERT_TRUE(copy->Interpret(nullptr));
    EXPECT_EQ(copy->PrimaryOutput()->AsFloat(), static_cast<float>(kHuge));

    _ArrayList<InParameter*> cut;
    // Cutting at the input of the last link leaves the 199,999 links before it with no way to the
    // output, so they go and one fragment remains.
    cut.Add(copy->PrimaryOutput()->Parent()->Input(0));
    copy->RemoveDisconnectedFragments(cut);
    EXPECT_EQ(copy->FragmentCount(), 1);
    Dismantle(*copy);
    Dismantle(*chain);
}

// A document of 200,000 members in a chain, read through the class factory, and its own text.
TEST_F(HostileGraphs, TheReaderTakesADocumentOf200000Members) {
    std::string members, connections;
    // Each member after the first is fed by the one before, so m1 takes its f3 from m0.f4. The
    // graph's output refers to m199999, the end of the chain.
    for (int i = 0; i < kHuge; ++i) {
        members += "<fragment_ref name=\"m" + std::to_string(i) + "\" ref=\"F3ToF4\"/>";
        if (i > 0) {
            connections +=
                "<connect from=\"m" + std::to_string(i - 1) + ".f4\" to=\"m" + std::to_string(i) + ".f3\"/>";
        }
    }
    StringBuilderA text;
    text.Add("<fragment_graph name=\"long\" ref=\"long\" class=\"FragmentGraph\"><fragments>", members,
             "</fragments><connections>", connections, "</connections><outputs><float4 name=\"f4\" ref=\"m",
             std::to_string(kHuge - 1), ".f4\"/></outputs></fragment_graph>");
    AutoPtr<FragmentGraph> graph = new FragmentGraph;
    ASSERT_TRUE(graph->FromXML(text));
    ASSERT_EQ(graph->FragmentCount(), kHuge);
    // Ends the test on a null output, which the next line would otherwise dereference.
    ASSERT_TRUE(graph->PrimaryOutput());
    EXPECT_EQ(TextOf(graph->PrimaryOutput()->Parent()->Name()), "m" + std::to_string(kHuge - 1));
    EXPECT_EQ(graph->Fragment(kHuge - 1)->Input(0)->Connection(), graph->Fragment(kHuge - 2)->Output(0));

    StringBuilderA written;
    graph->ToXML(written);
    // The name of the last member shows that the writer got as far as the end of the chain.
    EXPECT_NE(std::string_view(written.View()).find("m199999"), std::string_view::npos);
    const Compiled single = SinglePass(*mDevice, graph->PrimaryOutput());
    // Reading and writing take the full length, but a chain of more than 2048 fragments is too
    // deep to compile. The answer must be an error text and not a stack overflow.
    EXPECT_FALSE(single.compiled);
    EXPECT_THAT(single.errors, HasSubstr("too deep"));
    Dismantle(*graph);
}

} // namespace
} // namespace Vyr::Test

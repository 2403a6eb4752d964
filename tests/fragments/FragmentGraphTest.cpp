/*
 * Builds small fragment graphs and checks how they are wired, walked, copied, rescanned and
 * interpreted. A test connects outputs to inputs and hands an output to AddGraph or SetRoot, so
 * that the graph gathers what feeds it; then it compares members, graph inputs and connections. A
 * randomised test holds the graph against a plain map after every step. The procedural tests pass
 * a log as the interpretation's context, and each fragment that runs writes its name there, so the
 * order of running can be read back. Diagnostics are read through Messages().
 */
#include "fragments/Builders.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/draw/TileIterator.h"
#include "vyr/fragments/FragmentConnectData.h"

#include <pthread.h>

#include <algorithm>
#include <functional>
#include <random>
#include <span>
#include <vector>

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAre;
using Graphs = SystemTest;

/// Members with two inputs and two outputs each, and which port feeds which.
struct GraphModel {
    using Port = std::pair<int, int>; // A member's number, and the index of a parameter.

    // Kept in the graph's own order, so an index here is also the index that the graph's
    // Fragment() takes.
    std::vector<int> members;
    // The key is the fed input and the value its source. An input has at most one source while an
    // output may feed many inputs, so only this direction fits a map.
    std::map<Port, Port> sourceOf;

    // Takes a position, while the edges hold member numbers, so the number must be read before the
    // erase shifts the list. With members {4, 9, 12}, Remove(1) takes out 9 and every edge that 9
    // feeds or is fed by.
    void Remove(int index) {
        const int member = members[index];
        members.erase(members.begin() + index);
        std::erase_if(sourceOf, [=](const auto& edge) {
            return edge.first.first == member || edge.second.first == member;
        });
    }
};

// Reads the wiring twice, once from each input's source and once from each output's list of
// consumers, and holds both against the model, since the graph stores a connection at both ends.
// Member names must be numbers. A failed ASSERT leaves only this function, so the caller has to
// check for fatal failures itself.
void ExpectAgreement(const FragmentGraph& graph, const GraphModel& model) {
    // Turns a parameter into the model's pair. Input "b" of the fragment named "12" becomes (12,
    // 1).
    const auto port = [](const AFragmentParameter* parameter, const AParameterSet& set) {
        return GraphModel::Port(std::stoi(TextOf(parameter->Parent()->Name())), set.IndexOf(parameter));
    };
    std::vector<int> members;
    std::map<GraphModel::Port, GraphModel::Port> seenFromInputs, seenFromOutputs;
    // Counts the entries themselves, because the map filled from the outputs is keyed by the input
    // and would hide one that is listed twice.
    std::size_t listed = 0;
    for (const AFragment* member : graph.Fragments()) {
        ASSERT_EQ(member->Parent(), &graph);
        members.push_back(std::stoi(TextOf(member->Name())));
        for (int i = 0; i < 2; ++i) {
            if (const OutParameter* source = member->Input(i)->Connection()) {
                // Names are equal in a graph and its clone, so the maps alone could not tell a
                // wire that still leads into the graph that was copied. Comparing the parent does.
                ASSERT_EQ(source->Parent()->Parent(), &graph);
                seenFromInputs[{members.back(), i}] = port(source, source->Parent()->Outputs());
            }
            for (const InParameter* fed : member->Output(i)->Connections()) {
                seenFromOutputs[port(fed, fed->Parent()->Inputs())] = {members.back(), i};
                ++listed;
            }
        }
    }
    ASSERT_EQ(members, model.members);
    ASSERT_EQ(seenFromInputs, model.sourceOf);
    ASSERT_EQ(seenFromOutputs, model.sourceOf);
    ASSERT_EQ(listed, model.sourceOf.size());
}

// The seed is fixed and numbers are drawn with a plain remainder rather than a library
// distribution, so the sequence of operations is the same on every run and a failing step can be
// repeated.
TEST_F(Graphs, RandomOperationsAgreeWithAnAdjacencyModel) {
    std::mt19937 random(15);
    const auto below = [&](std::size_t bound) { return static_cast<int>(random() % bound); };
    AutoPtr<FragmentGraph> graph = MakeGraph("g");
    GraphModel model;

    for (int step = 0; step < 1500; ++step) {
        // Adds at most one member a step, up to seven, and step 0 adds the first. Since a step
        // removes at most one, there is a member to draw from below, where a bound of zero would
        // divide by zero. The step number serves as the name and so is not used twice.
        if (model.members.size() < 7) {
            graph->AddFragment(MakeFragment(std::to_string(step), {"a", "b"}, {"x", "y"}));
            model.members.push_back(step);
        }
        // The two may be the same member, so fragments that feed themselves are covered too.
        const int from = below(model.members.size()), to = below(model.members.size());
        const GraphModel::Port source(model.members[from], below(2)), target(model.members[to], below(2));
        OutParameter* output = graph->Fragment(from)->Output(source.second);
        InParameter* input = graph->Fragment(to)->Input(target.second);
        // Cases 0 to 3 come up about once in ten draws each and the other six values connect, so
        // the graph stays well wired while it is being cut.
        switch (below(10)) {
            case 0:
                FragmentGraph::Disconnect(input);
                model.sourceOf.erase(target);
                break;
            case 1:
                // Given an output, Disconnect cuts every input it feeds, so the model drops all
                // edges with that source rather than a single key.
                FragmentGraph::Disconnect(output);
                std::erase_if(model.sourceOf, [&](const auto& edge) { return edge.second == source; });
                break;
            case 2:
                graph->RemoveFragmentAt(from, true);
                model.Remove(from);
                break;
            // Later steps work on the clone. The pointers output and input belong to the graph
            // just replaced and must not be used after this.
            case 3: graph = graph->Clone(); break;
            default:
                FragmentGraph::Connect(output, input);
                // Connecting an input that already has a source leaves one message, even if the
                // source is the same. The count must be taken before the model is updated, or it
                // would be one each time. Reading the messages also empties them, otherwise they
                // would add up over the steps.
                ASSERT_EQ(Messages().size(), model.sourceOf.count(target));
                model.sourceOf[target] = source;
        }
        ASSERT_NO_FATAL_FAILURE(ExpectAgreement(*graph, model)) << "at step " << step;
    }
}

TEST_F(Graphs, ConnectChecksTypesAndScripts) {
    struct Script : ShadeFragment {
        // Only the reported class name sets this apart from a ShadeFragment, so the refusal
        // further down rests on that name.
        UString* ClassName() const override { return N("LuaFragment"); }
    };
    const auto graph = MakeGraph("g");
    const auto f = MakeFragment("f", {"plain"});
    graph->AddFragment(f);
    graph->AddFragment(MakeFragment<Script>("script", {}));

    // A Float4 output may feed a Float3 input, but a Float3 output may not feed a Float4 input.
    // The refused connection leaves the input without a source and gives a message that names the
    // input.
    FragmentGraph::Connect(AddOutput(*f, "four", EType::Float4), AddInput(*f, "narrow", EType::Float3));
    FragmentGraph::Connect(AddOutput(*f, "three", EType::Float3), AddInput(*f, "wide", EType::Float4));
    graph->Connect(N("script"), N("out"), N("f"), N("plain"));
    // A fragment name that the graph does not know connects nothing and, as the two expected
    // messages show, is passed over silently.
    graph->Connect(N("absent"), N("out"), N("f"), N("plain"));
    EXPECT_EQ(SourceOf(f, "narrow"), "f.four");
    EXPECT_EQ(SourceOf(f, "wide"), "null");
    EXPECT_EQ(SourceOf(f, "plain"), "null");
    EXPECT_THAT(Messages(), ElementsAre(testing::MatchesRegex("param types don't match: +wide"),
                                        testing::MatchesRegex("Script type mismatch: +plain")));
}

// A graph may list one fragment twice; its copy holds a clone for each listing, and the later one stands for
// the fragment wherever the copy looks it up.
TEST_F(Graphs, ACopyTakesTheLaterCloneOfAMemberListedTwice) {
    const auto graph = MakeGraph("g");
    const auto twice = MakeFragment("twice", {"in"});
    const auto feeder = MakeFragment("feeder", {});
    graph->AddFragment(twice);
    graph->AddFragment(feeder);
    graph->AddFragment(twice);
    Feed(*feeder, *twice, "in");
    graph->SetRoot(twice->Output(0), false, false);

    const AutoPtr copy = graph->Clone();
    ASSERT_THAT(NamesOf(copy->Fragments()), ElementsAre("twice", "feeder", "twice"));
    EXPECT_EQ(copy->RootFragment(), copy->Fragment(2));
    EXPECT_EQ(copy->PrimaryOutput(), copy->Fragment(2)->Output(0));
    EXPECT_EQ(copy->Fragment(2)->Input(0)->Connection(), copy->Fragment(1)->Output(0));
    // The feeder's wire leads to the later clone, so the earlier one is left without a source.
    EXPECT_EQ(copy->Fragment(0)->Input(0)->Connection(), nullptr);
}

TEST_F(Graphs, AWalkFindsTheGraphInputThatARenameReachedThroughDuplicates) {
    // Renaming "p.own" renames its duplicate "q.z", a graph input already, which must then take "p.own" in.
    const auto q = MakeFragment("q", {"z"});
    const auto p = MakeFragment("p", {"own"});
    p->Input(0)->IsNotSharableParam(true);
    // Makes "q.z" follow "p.own", so a new name given to "p.own" reaches "q.z" as well.
    p->Input(0)->DuplicateList(q->Input(0));
    const AutoPtr graph = MakeGraph("g");
    // The first walk takes in "z" under its own name. The second renames "p.own" to "p_own", which
    // renames "q.z" in place. The walk then has to find an input of that name in the graph
    // already, and the input listed stays q's.
    graph->AddGraph(q->Output(0), false);
    graph->AddGraph(p->Output(0), false);
    EXPECT_THAT(NamesOf(graph->Inputs()), ElementsAre("p_own"));
    EXPECT_EQ(graph->Input(0), q->Input(0));
}

TEST_F(Graphs, AWalkThatRenamesAGraphInputInPlaceKeepsItOnceAndFreesItsOldName) {
    // Taken in under its own name first, "p.own" becomes "p_own" in a walk that does not keep names: it stays
    // the graph's one input of that name, and "t.own", met after it, is an input of its own, while "t.w0"
    // joins the namesake that "p" brought. The graph has few inputs, or more than the walk's table of names
    // holds in place.
    for (const int others : {1, 40}) {
        const auto t = MakeFragment("t", {"a", "own", "w0"});
        const auto p = MakeFragment("p", {"own"});
        p->Input(0)->IsNotSharableParam(true);
        std::vector<std::string> expected = {"p_own"};
        for (int i = 0; i < others; ++i) {
            expected.push_back("w" + std::to_string(i));
            AddInput(*p, expected.back());
        }
        // With one other input the list is p_own, w0, own, and with forty it is p_own, w0 to w39,
        // own. The new "own" therefore sits at index others + 1.
        expected.push_back("own");
        Feed(*p, *t, "a");
        const AutoPtr graph = MakeGraph("g");
        // Keeping names, this walk lists "own" as it stands. The next one starts at "t", reaches
        // "p" through "a" before it looks at t's other inputs, and renames the entry there.
        graph->AddGraph(p->Output(0), true);
        graph->AddGraph(t->Output(0), false);
        EXPECT_EQ(NamesOf(graph->Inputs()), expected) << others;
        EXPECT_EQ(graph->Input(others + 1), t->Input(1)) << others;
        ASSERT_NE(graph->Input(1)->DuplicateList(), nullptr) << others;
        const InParameterList& joined = *graph->Input(1)->DuplicateList();
        EXPECT_EQ(std::vector<const InParameter*>(joined.begin(), joined.end()),
                  std::vector<const InParameter*>{t->Input(2)})
            << others;
        // If "own" still led to the renamed input, "t.own" would be hung on it here as a
        // duplicate.
        EXPECT_EQ(p->Input(0)->DuplicateList(), nullptr) << others;
    }
}

TEST_F(Graphs, AnInputTakenInKeepsTheNameItHadAsItsSubName) {
    // Renamed by its host before the walk, and again by the walk since it is not sharable.
    const auto p = MakeFragment("p", {"own", "plain"});
    p->Input(0)->IsNotSharableParam(true);
    // Three names are in play: the one the input was made with stays as InternalName, the host's
    // name becomes the SubName, and the graph puts the fragment's name and an underscore before it
    // when the input is not sharable.
    p->Input(0)->Name(N("gain"));
    p->Input(1)->Name(N("bias"));
    const AutoPtr graph = MakeGraph("g");
    graph->AddGraph(p->Output(0), false);
    EXPECT_THAT(NamesOf(graph->Inputs()), ElementsAre("p_gain", "bias"));
    EXPECT_EQ(p->Input(0)->SubName(), N("gain"));
    EXPECT_EQ(p->Input(1)->SubName(), N("bias"));
    EXPECT_EQ(p->Input(1)->InternalName(), N("plain"));

    // A nameless input of a nameless fragment is named for the two all the same.
    const auto nameless = MakeFragment("", {"own"});
    // A null name counts as empty text on either side of the underscore, which leaves "_" alone.
    nameless->Name(nullptr);
    nameless->Input(0)->Name(nullptr);
    nameless->Input(0)->IsNotSharableParam(true);
    // The graph is a temporary, let go at the end of this statement. The name it gave stays on the
    // input.
    MakeGraph("h")->AddGraph(nameless->Output(0), false);
    EXPECT_EQ(nameless->Input(0)->Name(), N("_"));
}

TEST_F(Graphs, AMemberReachedTwiceThroughAnOutputItDoesNotShowIsTakenInOnce) {
    // Both inputs of "c" are fed by the second output of "f", inside the nested graph "n", which shows only
    // the first. The walk meets "n" twice; its input "own", kept by name in "n" and renamed on the first
    // meeting, keeps the name it had before.
    const auto f = MakeFragment("f", {"own"}, {"first", "second"});
    f->Input(0)->IsNotSharableParam(true);
    const AutoPtr nested = MakeGraph("n");
    nested->AddGraph(f->Output(0), true);
    const auto c = MakeFragment("c", {"a", "b"});
    // Wired straight to f's output, not to an output of "n". The walk has to climb from "f" to the
    // graph that encloses it to find the member to take in.
    FragmentGraph::Connect(f->Output(1), c->Input(0));
    FragmentGraph::Connect(f->Output(1), c->Input(1));
    const AutoPtr graph = MakeGraph("g");
    ASSERT_TRUE(graph->AddGraph(c->Output(0), false));
    EXPECT_THAT(NamesOf(graph->Fragments()), ElementsAre("c", "n"));
    // The prefix is the name of the member taken in, the nested graph, and not that of the
    // fragment inside it.
    EXPECT_THAT(NamesOf(graph->Inputs()), ElementsAre("n_own"));
    // The SubName is the name an input had when it was taken in, so a second renaming would leave
    // "n_own" here.
    EXPECT_EQ(f->Input(0)->SubName(), N("own"));
}

/// root(a <- left(scale, own), b <- right(scale, own)), where "own" is not sharable.
class TreeGraph : public SystemTest {
protected:
    // The inputs must be marked as not sharable before AddGraph, because the walk picks the names
    // as it meets them.
    TreeGraph() {
        for (const AFragment* branch : {mLeft.Get(), mRight.Get()}) {
            branch->Input(N("own"))->IsNotSharableParam(true);
        }
        Feed(*mLeft, *mRoot, "a");
        Feed(*mRight, *mRoot, "b");
        // Rooted at the second output, so that tests can tell the chosen output from merely the
        // first.
        mGraph->AddGraph(mRoot->Output(1), false);
    }

    // "bias" lies between the two fed inputs, so the order of the graph's inputs shows whether the
    // walk finishes "left" before it goes on to "bias".
    AutoPtr<ShadeFragment> mRoot = MakeFragment("root", {"a", "bias", "b"}, {"first", "second"});
    AutoPtr<ShadeFragment> mLeft = MakeFragment("left", {"scale", "own"});
    AutoPtr<ShadeFragment> mRight = MakeFragment("right", {"scale", "own"});
    AutoPtr<FragmentGraph> mGraph = MakeGraph("tree");
};

TEST_F(TreeGraph, CollectsMembersAndInputsDepthFirst) {
    EXPECT_THAT(NamesOf(mGraph->Fragments()), ElementsAre("root", "left", "right"));
    // The walk goes through "a" into "left", which gives scale and left_own, then takes bias, then
    // goes through "b" into "right". The sharable "scale" of "right" meets its namesake and joins
    // that input's duplicates instead of becoming a new entry.
    EXPECT_THAT(NamesOf(mGraph->Inputs()), ElementsAre("scale", "left_own", "bias", "right_own"));
    EXPECT_THAT(std::span(*mGraph->Input(0)->DuplicateList()), ElementsAre(mRight->Input(0)));
    EXPECT_EQ(mRight->Input(1)->SubName(), N("own"));
    EXPECT_TRUE(mRight->Input(1)->TestFlag(0x8000000));

    const auto extra = MakeFragment("extra", {"bias"});
    // A second tree adds its members but leaves the root where the first one put it.
    mGraph->AddGraph(extra->Output(0), false);
    EXPECT_EQ(mGraph->FragmentCount(), 4);
    EXPECT_EQ(mGraph->PrimaryOutput(), mRoot->Output(1));

    // An output without a fragment gives the walk nowhere to start. SetRoot then reports the
    // failure and keeps the root it had.
    const AutoPtr orphan = new OutParameter(nullptr, N("orphan"), EType::Float);
    mGraph->SetRoot(orphan, true, false);
    EXPECT_THAT(Messages(), ElementsAre("traverse failed"));
    EXPECT_EQ(mGraph->RootFragment(), mRoot.Get());
}

TEST_F(TreeGraph, RescanKeepsWhatIsFedFromOutsideAndSkipsUnusedMembers) {
    mGraph->SetRoot(mRoot->Output(0), false, false);
    const auto outsider = MakeFragment("outsider", {});
    Feed(*outsider, *mRoot, "bias");
    FragmentGraph::Disconnect(mLeft->Output(0));

    mGraph->RescanInputs(false, true);
    // "bias" is fed by a fragment that is not a member, so it remains an input and comes first.
    // The others follow in walking order: "a", now without a source, then those of "right". "left"
    // is no longer reached, so its inputs go.
    EXPECT_THAT(NamesOf(mGraph->Inputs()), ElementsAre("bias", "a", "scale", "right_own"));
    // Until now "scale" was left's input with right's as its duplicate. Now right's stands for
    // itself.
    EXPECT_EQ(mGraph->Input(N("scale")), mRight->Input(0));
}

TEST_F(TreeGraph, ACopyOfNestedGraphsIsWiredWithinItself) {
    const auto feeder = MakeFragment("feeder", {});
    const auto top = MakeFragment("top", {"in"});
    // Feeding a graph's input by name wires the member's input behind it, so this leads to root's
    // "bias". Likewise the graph's output below is root's second one, hence "root.second" further
    // down.
    Feed(*feeder, *mGraph, "bias");
    Feed(*mGraph, *top, "in");
    AutoPtr<FragmentGraph> outer = MakeGraph("tree"); // The same name must not confuse the copy.
    outer->AddGraph(top->Output(0), true);

    const AutoPtr copy = outer->Clone();
    // Let go before the checks, so the copy has to hold up without the graph it was made from.
    outer.Reset();
    EXPECT_THAT(NamesOf(copy->Fragments()), ElementsAre("top", "tree", "feeder"));
    const auto* inner = InterfaceCast<FragmentGraph>(copy->Fragment(1));
    EXPECT_EQ(SourceOf(copy->Fragment(0), "in"), "root.second");
    EXPECT_EQ(inner->Input(N("bias"))->Connection(), copy->Fragment(2)->Output(0));
    EXPECT_EQ(inner->RootFragment()->Input(0)->Connection(), inner->Fragment(1)->Output(0));
    EXPECT_EQ(copy->Input(N("right_own")), inner->Fragment(2)->Input(1));
    // The nested copy has its root's first output as primary output although mGraph was rooted at
    // the second. The wire into "top" still starts at the second.
    EXPECT_EQ(inner->PrimaryOutput()->Name(), N("first"));
    // Each copy is made as the copy reaches it, a nested graph's members before the member after it: the
    // compilers number their locals by the order in which fragments were made.
    const std::vector<unsigned> made = {copy->FragmentUID(),
                                        copy->Fragment(0)->FragmentUID(),
                                        inner->FragmentUID(),
                                        inner->Fragment(0)->FragmentUID(),
                                        inner->Fragment(1)->FragmentUID(),
                                        inner->Fragment(2)->FragmentUID(),
                                        copy->Fragment(2)->FragmentUID()};
    // UIDs rise as fragments are made, so sorted UIDs show the order: the outer graph, "top", the
    // nested graph, its three members, and "feeder" last.
    EXPECT_TRUE(std::is_sorted(made.begin(), made.end())) << testing::PrintToString(made);
}

TEST_F(TreeGraph, AnAssignmentSharesTheMembersAndDropsItsOwn) {
    // Starts as a clone with members of its own, which the first assignment drops. The second
    // assignment meets a target that already shares the source's members.
    AutoPtr<FragmentGraph> target = mGraph->Clone();
    *target = *mGraph;
    *target = *mGraph;
    EXPECT_EQ(target->PrimaryOutput(), mGraph->PrimaryOutput());
    EXPECT_THAT(std::span(target->Fragments()), ElementsAre(mRoot.Get(), mLeft.Get(), mRight.Get()));

    // The members still belong to mGraph, so ending a graph that merely shares them must neither
    // cut their wires nor clear their parent.
    target.Reset();
    EXPECT_EQ(SourceOf(mRoot, "a"), "left.out");
    EXPECT_EQ(mLeft->Parent(), mGraph.Get());
    // A class name that cannot be made gives -1 in place of an index.
    EXPECT_EQ(mGraph->AddFragment(N("no such class")), -1);
}

TEST_F(TreeGraph, RecordedWiringIsUndone) {
    const auto light = MakeFragment("light", {"color"});
    AutoPtr<ShadeFragment> color = MakeFragment("color", {});
    const auto ambient = MakeFragment("ambient", {});
    FragmentConnectData wiring;
    // The fields are old source, new source, old target and new target. With one input as both
    // targets, Apply moves "a" from "left" to "ambient", and Recover moves it back.
    wiring.AddConnectionOperation({mLeft->Output(0), ambient->Output(0), mRoot->Input(0), mRoot->Input(0)});
    wiring.mConnectedInputs.Add(mRoot->Input(1));
    Feed(*color, *light, "color");
    Feed(*light, *mRoot, "bias");
    wiring.Apply();
    // Walks again after Apply, so that "ambient", "light" and "color" become members.
    mGraph->SetRoot(mRoot->Output(0), true, true);
    EXPECT_EQ(SourceOf(mRoot, "a"), "ambient.out");
    EXPECT_EQ(mLeft->Output(0)->ConnectionCount(), 0);

    // Drops the test's own hold on "color", so from here only the graph keeps it. "light" stays
    // held by the test, and the two checks at the end depend on that difference.
    color.Reset();
    wiring.Recover();
    // Takes out what lies behind the listed inputs, here "light" and "color" behind "bias".
    // "ambient" is not behind a listed input and stays a member, although Recover has left it
    // without a consumer.
    mGraph->RemoveDisconnectedFragments(wiring.mConnectedInputs);
    EXPECT_THAT(NamesOf(mGraph->Fragments()), ElementsAre("root", "left", "right", "ambient"));
    EXPECT_EQ(SourceOf(mRoot, "a"), "left.out");
    EXPECT_EQ(SourceOf(light, "color"), "null") << "nobody held that fragment";
    EXPECT_EQ(SourceOf(mRoot, "bias"), "light.out")
        << "that one is held, and the input is the caller's to cut";
}

TEST_F(TreeGraph, AWiringWithoutAnOldTargetIsCutAndNothingIsRestored) {
    const auto ambient = MakeFragment("ambient", {});
    FragmentConnectData wiring;
    // With no old target, Apply only connects the new source to "bias", and the old source goes on
    // feeding "a". Recover then cuts "bias" and has nowhere to lead the old source back to.
    wiring.AddConnectionOperation({mLeft->Output(0), ambient->Output(0), nullptr, mRoot->Input(N("bias"))});
    wiring.Apply();
    EXPECT_EQ(SourceOf(mRoot, "bias"), "ambient.out");
    EXPECT_EQ(SourceOf(mRoot, "a"), "left.out");

    wiring.Recover();
    EXPECT_EQ(SourceOf(mRoot, "bias"), "null");
    EXPECT_EQ(ambient->Output(0)->ConnectionCount(), 0);
    EXPECT_EQ(mLeft->Output(0)->ConnectionCount(), 1) << "the old source had no target to get back";
}

/// Adds one to the sum of its inputs, and logs its run in the context.
class Sum : public AProcFragment {
public:
    // A clone of a graph must hold fragments that still sum, because one test interprets the clone
    // and not the graph it built.
    Sum* Clone() const override { return new Sum(*this); }
    // The fragment's name chooses how it misbehaves. Names are compared as pointers, which works
    // because N gives one pointer for equal text.
    bool Initialize() override { return Name() != N("broken"); }

    // The context is untyped, so every Interpret that reaches a Sum must be given a pointer to
    // exactly this vector type. The name is logged before the inputs are read, so an owner appears
    // ahead of a producer it evaluates itself.
    bool Run(void* log) override {
        static_cast<std::vector<std::string>*>(log)->push_back(TextOf(Name()));
        // Starting at one makes a fragment without inputs yield 1, and in a plain chain the value
        // counts the links.
        float sum = 1.0f;
        for (int i = 0; i < InputCount(); ++i) {
            // The interpreter does not run the producer of an input marked as evaluated by its
            // owner. The owner has to ask for it here, and the producer runs at that moment.
            const AParameter* input = Input(i)->EvaluatedByOwner()
                                          ? FragmentGraph::EvaluateParameter(Input(i), log, true)
                                          : EffectiveInput(i);
            sum += input->Type() == EType::Float ? input->AsFloat() : 0.0f;
        }
        if (Output(0)->Type() == EType::Float) {
            Output(0)->AsFloat(sum);
        }
        // Fails only after it has logged and written its sum, whereas a "broken" fragment never
        // gets as far as running.
        return Name() != N("failing");
    }
};

/// Writes the margin that the context holds into its output, of whatever vector type.
class Margin : public AProcFragment {
public:
    Margin* Clone() const override { return new Margin(*this); }
    bool Run(void* margin) override {
        const auto* m = static_cast<const vec4<float>*>(margin);
        switch (Output(0)->Type()) {
            case EType::Float2: Output(0)->AsFloat2(m->x, m->y); break;
            case EType::Float3: Output(0)->AsFloat3(m->x, m->y, m->z); break;
            case EType::Float4: Output(0)->AsFloat4(m->x, m->y, m->z, m->w); break;
            default: Output(0)->AsFloat(m->x); break;
        }
        // The output is already written when the failure is reported, so an iterator that read it
        // regardless would show (3, 2) instead of no margin.
        return Name() != N("failing");
    }
};

using TileMargins = DeviceTest;

// A tile iterator's margin is what the graph's output "TileMargin" computes from the caller's context,
// truncated to whole pixels, when that output is a vector of two to four floats; otherwise there is none.
TEST_F(TileMargins, AreWhatTheGraphComputes) {
    // 3.7 and 2.2 must come out as 3 and 2. The nines in z and w must not show up, even when the
    // output has three or four components.
    const vec4<float> margin(3.7f, 2.2f, 9.0f, 9.0f);
    const auto graphOf = [](std::string_view name, EType type) {
        AutoPtr<FragmentGraph> graph = MakeGraph("effect");
        const auto fragment = MakeFragment<Margin>(name, {}, {});
        AddOutput(*fragment, "TileMargin", type);
        graph->AddGraph(fragment->Output(0), false);
        return graph;
    };
    const AutoPtr<ARenderCamera> camera = new ARenderCamera(nullptr, nullptr);
    NonUniformTileIterator tiles(*mDevice);
    const auto marginOf = [&](AFragment* effect) {
        tiles.Initialize(*camera, {100, 60}, Objects::EFORMAT_R8G8B8A8_UNORM, EMultiSampleType::SampleNone, 0,
                         effect, const_cast<vec4<float>*>(&margin));
        return tiles.TileMargin();
    };
    for (const EType type : {EType::Float2, EType::Float3, EType::Float4}) {
        EXPECT_EQ(marginOf(graphOf("margin", type)), vec2<int>(3, 2));
    }
    // The iterator is reused and held (3, 2) just before, so a failure has to reset the margin
    // rather than leave the old one. The next line shows that it recovers afterwards.
    EXPECT_EQ(marginOf(graphOf("failing", EType::Float2)), vec2<int>(0, 0));
    EXPECT_EQ(marginOf(graphOf("margin", EType::Float2)), vec2<int>(3, 2));
    EXPECT_EQ(marginOf(graphOf("margin", EType::Float)), vec2<int>(0, 0));
    EXPECT_EQ(marginOf(graphOf("margin", EType::Float4x4)), vec2<int>(0, 0));
    // A lone fragment with an output of the right name gives no margin, as the margin is read from
    // a graph.
    EXPECT_EQ(marginOf(MakeFragment<Margin>("margin", {}, {"TileMargin"})), vec2<int>(0, 0));
    EXPECT_EQ(marginOf(nullptr), vec2<int>(0, 0));
}

class Procedures : public SystemTest {
protected:
    // Adds a Sum with one input per producer, named in0, in1 and so on from the count before each
    // is added. The graph keeps the fragment alive, so the reference holds as long as it is a
    // member. No root is set, so a test must still call AddGraph or name an output to interpret.
    const AFragment& Add(std::string_view name, std::initializer_list<const AFragment*> producers = {}) {
        const auto sum = MakeFragment<Sum>(name, {});
        for (const AFragment* producer : producers) {
            FragmentGraph::Connect(producer->Output(0),
                                   AddInput(*sum, "in" + std::to_string(sum->InputCount())));
        }
        return *mGraph->Fragment(mGraph->AddFragment(sum));
    }

    AutoPtr<FragmentGraph> mGraph = MakeGraph("procedures");
    std::vector<std::string> mLog;
};

TEST_F(Procedures, RunOnceEachAfterWhatFeedsThem) {
    const auto seed = MakeFragment<Sum>("seed", {"k"});
    const auto scaled = MakeFragment<Sum>("scaled", {"x", "k"});
    Feed(*seed, *scaled, "x");
    const AFragment& top = Add("top", {scaled, &Add("plain", {seed})});
    Add("unused");
    // Members alone are not enough: without a root there is nothing to interpret.
    EXPECT_FALSE(mGraph->Interpret(&mLog));

    mGraph->AddGraph(top.Output(0), false);
    // The graph's one "k" stands for the inputs of both "seed" and "scaled", so setting it reaches
    // both.
    mGraph->Input(N("k"))->AsFloat(10.0f);
    ASSERT_TRUE(mGraph->Interpret(&mLog));
    EXPECT_THAT(mLog, ElementsAre("seed", "scaled", "plain", "top"));
    // "seed" gives 1 + 10 = 11, "scaled" 1 + 11 + 10 = 22 and "plain" 1 + 11 = 12, so "top" is 1 +
    // 22 + 12 = 35. "seed" feeds two fragments yet is logged once.
    EXPECT_EQ(top.Output(0)->AsFloat(), 1 + (1 + 11 + 10) + (1 + 11));
}

TEST_F(Procedures, ASelectorRunsOnlyItsChoiceAndAnOwnerItsOwnInputs) {
    const auto selector = MakeFragment("selector", {});
    selector->FragmentType(EFragmentType::Selector);
    // The selector's first input holds the choice and the candidates follow it, so a choice of 1
    // means the input named "1".
    InParameter* choice = AddInput(*selector, "choice", EType::Int);
    FragmentGraph::Connect(Add("zero").Output(0), AddInput(*selector, "0"));
    FragmentGraph::Connect(Add("one").Output(0), AddInput(*selector, "1"));
    const AFragment& top = Add("top", {&Add("lazy"), selector, mGraph->Fragment(N("one"))});
    top.Input(0)->EvaluatedByOwner(true);
    mGraph->AddGraph(top.Output(0), false);

    choice->AsInt(1);
    EXPECT_TRUE(mGraph->Interpret(&mLog));
    // "zero" is not chosen and never runs. "one" is reached through the selector and directly but
    // runs once, and "lazy" runs only when "top" asks for it.
    EXPECT_THAT(mLog, ElementsAre("one", "top", "lazy"));
    // A choice beyond the candidates fails the interpretation. At the largest int, even adding one
    // to step past the choice input would overflow.
    choice->AsInt(std::numeric_limits<int>::max());
    EXPECT_FALSE(mGraph->Interpret(&mLog));
}

TEST_F(Procedures, AFailureEndsTheInterpretation) {
    const AFragment& top = Add("top", {&Add("failing"), &Add("later")});
    // Nothing connects this to "top", yet it stops the interpretation with an empty log: members
    // are initialised before the first one runs.
    const AFragment& broken = Add("broken");
    EXPECT_FALSE(mGraph->Interpret(top.Output(0), &mLog));
    EXPECT_THAT(mLog, testing::IsEmpty());

    // The graph alone kept this fragment, so the reference must not be used after the removal.
    mGraph->RemoveFragment(mGraph->Fragment(broken.Name()), true);
    EXPECT_FALSE(mGraph->Interpret(top.Output(0), &mLog));
    // "failing" logs itself and then fails, so neither "later" nor "top" gets its turn.
    EXPECT_THAT(mLog, ElementsAre("failing"));
}

TEST_F(Procedures, TheConsumersOfTargetsAreCountedWhenTheyAreFreedEarly) {
    const auto scene = MakeFragment<Sum>("scene", {}, {});
    const auto blend = MakeFragment<Sum>("blend", {}, {});
    OutParameter* image = AddOutput(*scene, "image", EType::Target);
    FragmentGraph::Connect(image, AddInput(*blend, "a", EType::Target));
    FragmentGraph::Connect(image, AddInput(*blend, "b", EType::Target));
    mGraph->AddGraph(AddOutput(*blend, "image", EType::Target), false);
    // A leftover count that must be replaced, not added to. The result is 2 because the two inputs
    // of "blend" count separately.
    image->SetRefCount(7);

    ObjModel::mAggressivelyFreeTargets = true;
    // The flag outlives the test, and EXPECT, unlike ASSERT, goes on to the line that clears it
    // even when this fails.
    EXPECT_TRUE(mGraph->Interpret(&mLog));
    ObjModel::mAggressivelyFreeTargets = false;
    EXPECT_EQ(image->GetRefCount(), 2);
}

// Each diamond doubles the number of paths, so a walk that visits a fragment twice never ends.
TEST_F(Procedures, AChainOfDiamondsIsWalkedOnce) {
    constexpr int kDiamonds = 64;
    const AFragment* tip = &Add("start");
    for (int i = 0; i < kDiamonds; ++i) {
        // From a tip of value v, left and right each give v + 1 and the join gives 1 + 2(v + 1) =
        // 2v + 3.
        tip = &Add("join", {&Add("left", {tip}), &Add("right", {tip})});
    }
    const AFragment& end = Add("end", {tip});
    mGraph->AddGraph(end.Output(0), false);

    const AutoPtr copy = mGraph->Clone();
    ASSERT_TRUE(copy->Interpret(&mLog));
    // Three fragments for each of the 64 diamonds, plus "start" and "end", make 194 runs.
    EXPECT_EQ(mLog.size(), 3u * kDiamonds + 2);
    // v + 3 doubles with each diamond and starts at 4, so "end" is 4 * 2^64 - 2. The 2 is far
    // below what a float can resolve at that size.
    EXPECT_FLOAT_EQ(copy->PrimaryOutput()->AsFloat(), std::ldexp(4.0f, kDiamonds)); // v' = 2v + 3, from 1

    _ArrayList<InParameter*> cut;
    cut.Add(end.Input(0));
    // Everything except "end" lies behind the cut input, so the removal has to walk all the
    // diamonds again.
    mGraph->RemoveDisconnectedFragments(cut);
    EXPECT_THAT(NamesOf(mGraph->Fragments()), ElementsAre("end"));
}

TEST_F(Procedures, ALongChainNeedsNoDeepStack) {
    constexpr int kLength = 4000;
    const AFragment* tip = &Add("link");
    for (int i = 1; i < kLength; ++i) {
        tip = &Add("link", {tip});
    }
    // A thread whose stack could not hold a frame for each link.
    pthread_attr_t small;
    pthread_attr_init(&small);
    // 128 KiB over 4000 links leaves about 32 bytes for each, too little for a call per link.
    pthread_attr_setstacksize(&small, 128 * 1024);
    // Walking, interpreting and clearing all happen on the small stack. Clearing belongs here
    // because each link holds on to the one before it, and releasing them one from within another
    // would go just as deep.
    std::function work = [&] {
        mGraph->AddGraph(tip->Output(0), false);
        EXPECT_TRUE(mGraph->Interpret(&mLog));
        EXPECT_EQ(tip->Output(0)->AsFloat(), kLength);
        mGraph->Clear();
    };
    // Captures nothing, so it converts to the plain function pointer that pthread_create takes.
    // The work itself arrives through the untyped argument.
    const auto run = [](void* function) -> void* {
        return (*static_cast<decltype(work)*>(function))(), nullptr;
    };
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &small, run, &work), 0);
    // The thread uses objects on this function's stack, so it must end before the function
    // returns.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&small);
}

} // namespace
} // namespace Vyr::Test

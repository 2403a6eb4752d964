/*
 * Checks the record that one shader stage is gathered in, without running a compiler. The tests
 * fill it by hand and look at three things: how locals are counted and removed, what a reset
 * leaves standing, and what a later stage loses to an earlier one. Locals are compared as text,
 * which shows names, counts and order at once.
 */
#include "fragments/Builders.h"
#include "vyr/fragments/compiler/ShaderDesc.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using Locals = SystemTest;

std::vector<std::string> LocalsOf(const SShaderDesc& desc) {
    std::vector<std::string> locals;
    for (const SLocalDesc& local : desc.locals) {
        locals.push_back(TextOf(local.name) + "#" + std::to_string(local.refCount));
    }
    return locals;
}

// A local is known by its name together with its fragment's id, so the "P" of two fragments makes
// two entries. The count starts at the output's number of connections, not at the number of adds:
// "N" is added twice and stays at 0, while the first "P" feeds two inputs and has 2.
TEST_F(Locals, HoldOneEntryPerOutputOfAFragment) {
    const auto first = MakeFragment("first", {}, {"P", "N"});
    const auto second = MakeFragment("second", {}, {"P"});
    const auto consumer = MakeFragment("consumer", {"a", "b"});
    FragmentGraph::Connect(first->Output(0), consumer->Input(0));
    FragmentGraph::Connect(first->Output(0), consumer->Input(1));

    SShaderDesc desc(EShaderType::Vertex);
    EXPECT_TRUE(desc.addLocal(first->Output(0)));
    EXPECT_FALSE(desc.addLocal(first->Output(0)));
    EXPECT_TRUE(desc.addLocal(second->Output(0)));
    EXPECT_TRUE(desc.addLocal(first->Output(1)));
    // The same entry as the line before, reached by name and fragment id instead of by the output,
    // so nothing is added.
    EXPECT_FALSE(desc.addLocal(N("N"), static_cast<int>(first->FragmentUID())));
    // Nothing names a local without an output of a fragment.
    const AutoPtr<OutParameter> loose = new OutParameter(nullptr, N("loose"), EType::Float);
    EXPECT_FALSE(desc.addLocal(loose.Get()));
    EXPECT_FALSE(desc.addLocal(static_cast<OutParameter*>(nullptr)));
    EXPECT_FALSE(desc.addLocal(static_cast<UString*>(nullptr), 0));
    EXPECT_THAT(LocalsOf(desc), testing::ElementsAre("P#2", "P#0", "N#0"));

    // A release takes one off and keeps the entry, with no stop at zero: "P" goes from 2 to 1 and
    // "N" from 0 to -1. The consumer's output was never added, so releasing or freeing it changes
    // nothing.
    desc.releaseLocal(first->Output(0));
    desc.releaseLocal(first->Output(1));
    desc.releaseLocal(consumer->Output(0));
    desc.freeLocal(consumer->Output(0));
    EXPECT_THAT(LocalsOf(desc), testing::ElementsAre("P#1", "P#0", "N#-1"));
    // Freeing removes the entry whatever its count, and only that of this fragment: the other "P"
    // stays.
    desc.freeLocal(second->Output(0));
    EXPECT_THAT(LocalsOf(desc), testing::ElementsAre("P#1", "N#-1"));
    EXPECT_EQ(desc.FindLocal(N("N"), static_cast<int>(first->FragmentUID()))->refCount, -1);

    FragmentGraph::Disconnect(first->Output(0));
}

TEST_F(Locals, ResetKeepsWhatOutlivesOneCompilation) {
    const auto fragment = MakeFragment("f", {"in"});
    SShaderDesc desc(EShaderType::Pixel);
    EXPECT_EQ(desc.Root(), nullptr);
    desc.SetRoot(fragment->Output(0));
    desc.addLocal(fragment->Output(0));
    // One parameter goes into all four sets, so after the reset the constants still hold one while
    // the other three are empty.
    for (AParameterSet* set : {&desc.inputs, &desc.generatedInputs, &desc.globals, &desc.constants}) {
        set->Add(fragment->Input(0));
    }
    desc.declarations.Add(InternA("struct S { float x; };"));
    desc.subroutines.Add(InternA("float f(float x) { return x; }"));
    desc.bodySource += "body";
    desc.headerSource += "header";
    desc.textureCount = 2;
    desc.namedChannelCount = 3;

    desc.Reset();
    EXPECT_EQ(desc.Root(), nullptr);
    EXPECT_EQ(desc.locals.Count(), 0);
    // Counts are not negative, so a sum of zero means that each set is empty.
    EXPECT_EQ(desc.inputs.Count() + desc.generatedInputs.Count() + desc.globals.Count(), 0);
    EXPECT_EQ(desc.declarations.Count() + desc.subroutines.Count(), 0);
    EXPECT_TRUE(desc.bodySource.IsEmpty());
    EXPECT_EQ(desc.textureCount, 0);
    EXPECT_EQ(desc.constants.Count(), 1);
    EXPECT_EQ(desc.headerSource.View(), "header");
    EXPECT_EQ(desc.namedChannelCount, 3);
}

TEST_F(Locals, PruningDropsWhatAnEarlierStageHas) {
    const auto fragment = MakeFragment("f", {"shared", "own"});
    SShaderDesc earlier(EShaderType::Vertex);
    SShaderDesc later(EShaderType::Pixel);
    UStringA* declaration = InternA("struct S { float x; };");
    UStringA* function = InternA("float f(float x) { return x; }");
    for (SShaderDesc* desc : {&earlier, &later}) {
        desc->declarations.Add(declaration);
        desc->subroutines.Add(function);
        desc->globals.Add(fragment->Input(0));
    }
    later.globals.Add(fragment->Input(1));

    // Declarations and globals that the earlier stage has are dropped in either mode; the flag
    // decides only about subroutines. The second call finds just the function left to drop.
    pruneDuplicates(earlier, later, /*keepSubroutines=*/true);
    EXPECT_EQ(later.declarations.Count(), 0);
    EXPECT_EQ(later.subroutines.Count(), 1);
    EXPECT_THAT(NamesOf(later.globals), testing::ElementsAre("own"));
    pruneDuplicates(earlier, later, /*keepSubroutines=*/false);
    EXPECT_EQ(later.subroutines.Count(), 0);
}

} // namespace
} // namespace Vyr::Test

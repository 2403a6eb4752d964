/*
 * Pins down the behaviour of single fragments and their parts: names and kinds, implementations
 * and their sources, parameters, aliases, duplicate lists, the text dump and the resource file
 * iterator. Most tests make a fragment, change it through one call after another and check the
 * state left behind, including what calls with absent names or indices outside a list leave
 * untouched. Several hold a parameter in an AutoPtr while its fragment goes away, to see who owns
 * what. Names and source texts are interned and are therefore compared as pointers.
 */
#include "fragments/Builders.h"
#include "vyr/fragments/FragmentXml.h"
#include "vyr/fragments/ResourceFile.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAre;
using Fragments = SystemTest;

TEST_F(Fragments, KeepTheirFirstNameAndOnlyTheirOwnKinds) {
    const auto fragment = MakeFragment("first", {});
    // Renaming changes only the current name. The one the fragment was made with stays as its
    // internal name.
    fragment->Name(N("second"));
    EXPECT_EQ(fragment->InternalName(), N("first"));

    // A shade fragment accepts neither of these kinds and keeps the one it had. The later
    // assignment from text shows that a kind which suits it does take effect.
    fragment->FragmentType(EFragmentType::ComputeShader);
    fragment->FragmentType(EFragmentType::Graph);
    EXPECT_EQ(fragment->FragmentType(), EFragmentType::Plumbing);
    fragment->FragmentType(StringToFragType("geomInterpolant"));
    EXPECT_EQ(fragment->FragmentType(), EFragmentType{15});
    EXPECT_EQ(MakeGraph("graph")->FragmentType(), EFragmentType::Graph);
    EXPECT_EQ(StringToFragType(""), EFragmentType::Unknown);
}

TEST_F(Fragments, ChooseTheRequestedOrTheHighestImplementation) {
    const auto fragment = MakeFragment("f", {});
    // Version 3 is there twice, at indices 1 and 3, so the choice between equals can be seen: the
    // earlier one wins. The GLSL entry has a higher version still but must not be picked for HLSL.
    for (const float version : {1.0f, 3.0f, 2.0f, 3.0f}) {
        fragment->AddImplementation(new SourceImplementation(N("VyrRenderer"), N("HLSL"), 11.0f, version));
    }
    fragment->AddImplementation(new SourceImplementation(N("VyrRenderer"), N("GLSL"), 11.0f, 9.0f));
    const auto choose = [&](float languageVersion, float version) {
        return fragment->Implementation(N("VyrRenderer"), N("HLSL"), languageVersion, version);
    };
    EXPECT_EQ(choose(11.0f, fragment->ActiveVersion()), fragment->Implementation(1));
    // Language versions match within a small tolerance: 0.00005 off still matches, and 0.001 off
    // no longer does.
    EXPECT_EQ(choose(11.00005f, 2.0f), fragment->Implementation(2));
    // A version that is not there gives null, not the nearest or the highest one.
    EXPECT_EQ(choose(11.0f, 5.0f), nullptr);
    EXPECT_EQ(choose(11.001f, -1.0f), nullptr);
}

TEST_F(Fragments, SourceListsGrowAndDeclarationsMayRepeat) {
    SourceImplementation code;
    // Writing at index 2 of an empty list grows it to three entries and leaves null at 0 and 1. A
    // negative index is ignored, and reading past the end gives null.
    code.Source("third", 2);
    code.Source("ignored", -1);
    EXPECT_EQ(code.SourceCount(), 3);
    EXPECT_EQ(code.Source(0), nullptr);
    EXPECT_EQ(code.Source(3), nullptr);
    code.Source("first", 0);
    // Alternate sources form a list of their own, which grows by the same rule without touching
    // the main one.
    code.AlternateSource("second", 1);
    EXPECT_EQ(code.AlternateSourceCount(), 2);
    EXPECT_EQ(code.AlternateSource(0), nullptr);

    code.AddDeclaration("twice", "a");
    code.AddDeclaration("twice", "b");
    const AutoPtr clone = code.Clone();
    // Removes only the first declaration of that name, so the one with body "b" moves to index 0.
    // A name that is absent changes nothing.
    code.RemoveDeclaration(InternA("twice"));
    code.RemoveDeclaration(InternA("absent"));
    EXPECT_EQ(code.DeclarationBody(0), InternA("b"));
    EXPECT_EQ(code.DeclarationName(1), nullptr);
    code.DeclarationName(0, InternA("renamed"));
    code.DeclarationBody(0, InternA("c"));
    // One declaration is left, so index 1 is already outside, as is -1 below. Such writes are
    // dropped and do not grow the list, unlike those to the sources.
    code.DeclarationName(1, InternA("outside"));
    code.DeclarationBody(-1, InternA("outside"));
    EXPECT_EQ(code.DeclarationName(0), InternA("renamed"));
    EXPECT_EQ(code.DeclarationBody(0), InternA("c"));
    EXPECT_EQ(code.DeclarationCount(), 1);
    // The clone was made before the removals and still has both declarations. The changes that
    // follow show that sources are separate in the other direction too.
    EXPECT_EQ(clone->DeclarationCount(), 2);
    clone->Source("changed", 0);
    EXPECT_EQ(code.Source(0), InternA("first"));
    EXPECT_EQ(clone->Source(2), InternA("third"));
    EXPECT_EQ(clone->AlternateSource(1), InternA("second"));
}

TEST_F(Fragments, ACopyStandsOnItsOwn) {
    AutoPtr<ShadeFragment> source = MakeFragment("f", {"a"});
    // Puts an alias of the first input at output index 1, after the default output. The copy has
    // to aim its own alias at its own input, which is checked once the source is gone.
    source->Outputs().Add(new AliasParameter(source->Input(0)));
    source->Inputs().Add(new DistributionParameter(source, N("shared"), EType::Float));
    source->AddImplementation(new SourceImplementation);
    source->SetFromXmlCallback(new FromXmlCallback);

    const AutoPtr copy = source->Clone();
    EXPECT_NE(copy->FragmentUID(), source->FragmentUID());
    EXPECT_NE(copy->Implementation(0), source->Implementation(0));
    EXPECT_EQ(copy->GetFromXmlCallback(), nullptr);

    // Holds the input beyond its fragment's life. Its parent must then read as null and not point
    // at the fragment that has ended.
    const AutoPtr survivor = source->Input(0);
    source.Reset();
    EXPECT_EQ(survivor->Parent(), nullptr);
    EXPECT_EQ(copy->EffectiveOutput(1), copy->Input(0));
    EXPECT_EQ(copy->Output(1)->Parent(), copy.Get());
    // A distributor has an output side as well, and its parent must also be the copy.
    EXPECT_EQ(InterfaceCast<DistributionParameter>(copy->Input(1))->AsOutput()->Parent(), copy.Get());
}

// The parameters that an assigned fragment takes stay the other's; those it had are let go.
TEST_F(Fragments, AnAssignedFragmentLetsGoOfTheParametersItHad) {
    const AutoPtr<ShadeFragment> target = MakeFragment("t", {"old"});
    const AutoPtr<ShadeFragment> source = MakeFragment("s", {"new"});
    // Kept alive here, so that its parent can still be read after the target has let go of it.
    const AutoPtr old = target->Input(0);
    *target = *source;
    EXPECT_EQ(old->Parent(), nullptr);
    EXPECT_EQ(target->Input(0), source->Input(0));
    EXPECT_EQ(target->Input(0)->Parent(), source.Get());
}

// An alias aimed at another input stands for it as a whole: its owner, name, type and record.
TEST_F(Fragments, AnAliasTakesAllOfTheInputItIsAimedAt) {
    const auto first = MakeFragment("first", {"a"});
    const auto second = MakeFragment("second", {});
    InParameter* lit = AddInput(*second, "lit", EType::Struct);
    lit->StructName("irradiance");
    const AutoPtr alias = new AliasParameter(first->Input(0));
    // The alias was made on an input of "first", so every property checked below has to change
    // with the new aim, the parent included.
    alias->TheAliasedParameter(lit);
    EXPECT_EQ(alias->TheAliasedParameter(), lit);
    EXPECT_EQ(alias->Parent(), second.Get());
    EXPECT_EQ(alias->Name(), N("lit"));
    EXPECT_EQ(alias->Type(), EType::Struct);
    EXPECT_EQ(alias->StructName(), InternA("irradiance"));
}

TEST_F(Fragments, ADistributorAndItsAliasEndTogether) {
    const int before = AParameter::NetObjectCount();
    AutoPtr distributor = new DistributionParameter(nullptr, N("d"), EType::Float);
    AutoPtr alias = distributor->AsOutput();
    distributor.Reset();
    // The distributor and its output side are two counted objects. Holding either one keeps both
    // alive, so the count falls back only when the alias goes as well.
    EXPECT_EQ(AParameter::NetObjectCount(), before + 2);
    alias.Reset();
    EXPECT_EQ(AParameter::NetObjectCount(), before);

    // Lives on the stack without an AutoPtr, so leaving the scope has to end it and its alias
    // without any reference count reaching zero.
    const DistributionParameter uncounted(nullptr, N("d"), EType::Float);
}

TEST_F(Fragments, DuplicateListsStayFlatAndFollowARenaming) {
    const auto f = MakeFragment("f", {"a", "b", "c"});
    InParameter *a = f->Input(0), *b = f->Input(1), *c = f->Input(2);
    b->DuplicateList(c);
    b->DuplicateList(a);
    // "b" already lists "c" and "a". Joining "a", it hands over "c", leaves out "a" itself and is
    // then added, which gives c, b and empties its own list. Doing it again adds nothing.
    a->DuplicateList(b);
    a->DuplicateList(b);
    EXPECT_THAT(NamesOf(*a->DuplicateList()), ElementsAre("c", "b"));
    EXPECT_EQ(b->DuplicateList(), nullptr);

    // The name passes on to all duplicates, yet the lookup below still finds "c" by the name it
    // was made with.
    a->Name(N("all"));
    EXPECT_THAT(NamesOf(f->Inputs()), testing::Each("all"));
    EXPECT_EQ(f->FindInputFromName(N("c")), c);
}

// An output's list changes at the place asked and only there; an entry outside the list is left alone, and
// the inputs keep their own sources. A fragment's keywords and implementations are removed likewise.
TEST_F(Fragments, ListsChangeOnlyAtThePlacesAskedFor) {
    const auto producer = MakeFragment("producer", {});
    const auto one = MakeFragment("one", {"a", "b"}), two = MakeFragment("two", {"c"});
    OutParameter* out = producer->Output(0);
    InParameter *a = one->Input(0), *b = one->Input(1), *c = two->Input(0);
    Feed(*producer, *one, "a");
    // A null entry is ignored, while the same input may be listed more than once. These calls
    // change the output's list alone, so "c" still has no source at the end.
    out->AddConnection(nullptr);
    out->AddConnection(c);
    out->AddConnection(b);
    out->AddConnection(c);
    EXPECT_THAT(NamesOf(out->Connections()), ElementsAre("a", "c", "b", "c"));
    EXPECT_EQ(out->Connection(4), nullptr);
    EXPECT_EQ(out->Connection(-1), nullptr);

    out->SetConnectionAt(1, a);
    // The list has four entries, so index 4 is just outside and the call has no effect. Neither
    // does storing null at a valid index.
    out->SetConnectionAt(4, b);
    out->SetConnectionAt(0, nullptr);
    EXPECT_THAT(NamesOf(out->Connections()), ElementsAre("a", "a", "b", "c"));
    out->RemoveConnectionAt(2);
    // The removal before left three entries, so index 3 no longer exists and "c" stays.
    out->RemoveConnectionAt(3);
    out->RemoveConnectionAt(-1);
    EXPECT_THAT(NamesOf(out->Connections()), ElementsAre("a", "a", "c"));
    out->ClearConnectionsTo(N("absent"));
    EXPECT_EQ(out->ConnectionCount(), 3);
    // Takes the name of a fragment, not of an input, and drops every entry that belongs to it,
    // here both listings of "a". The input itself keeps its source.
    out->ClearConnectionsTo(N("one"));
    EXPECT_THAT(NamesOf(out->Connections()), ElementsAre("c"));
    EXPECT_EQ(a->Connection(), out);
    EXPECT_EQ(c->Connection(), nullptr);

    // An assigned input takes the other's source; a copied output feeds nothing.
    *c = *a;
    EXPECT_EQ(c->Connection(), out);
    EXPECT_EQ(c->Name(), N("a"));
    const AutoPtr copy = static_cast<OutParameter*>(out->Clone());
    EXPECT_EQ(copy->ConnectionCount(), 0);
    EXPECT_EQ(copy->Parent(), producer.Get());
    out->ClearConnections();
    c->Connection(nullptr);

    for (const char* keyword : {"k0", "k1", "k2"}) {
        one->AddKeyword(N(keyword));
    }
    one->RemoveKeyword(1);
    // "k2" has moved to index 1, so index 2 is now outside the list and "k2" is kept.
    one->RemoveKeyword(2);
    one->RemoveKeyword(-1);
    EXPECT_EQ(one->KeywordCount(), 2);
    EXPECT_EQ(one->Keyword(0), N("k0"));
    EXPECT_EQ(one->Keyword(1), N("k2"));

    const auto coded = MakeFragment("coded", {});
    for (const float version : {1.0f, 2.0f, 3.0f}) {
        coded->AddImplementation(new SourceImplementation(N("VyrRenderer"), N("HLSL"), 11.0f, version));
    }
    coded->RemoveImplementation(0);
    // Two implementations remain, at 0 and 1, so this removes nothing.
    coded->RemoveImplementation(2);
    ASSERT_EQ(coded->ImplementationCount(), 2);
    EXPECT_EQ(coded->Implementation(0)->Version(), 2.0f);
    EXPECT_EQ(coded->Implementation(1)->Version(), 3.0f);

    // Outputs are found by the name they were made with.
    producer->Output(0)->Name(N("renamed"));
    EXPECT_EQ(producer->FindOutputFromName(N("out")), out);
    EXPECT_EQ(producer->FindOutputFromName(N("renamed")), nullptr);
}

TEST_F(Fragments, AnInputResolvesThroughAliasesAndEnclosingGraphs) {
    const auto relay = MakeFragment("relay", {"gain"}, {});
    relay->Outputs().Add(new AliasParameter(relay->Input(0)));
    const auto user = MakeFragment("user", {"x"});
    Feed(*relay, *user, "x");
    const auto inner = MakeGraph("inner");
    inner->AddGraph(user->Output(0), true);
    // The relay's output is an alias of its own input. Resolving "x" therefore goes on past that
    // output to "gain", which has no source and so ends the search.
    EXPECT_EQ(user->EffectiveInput(0), relay->Input(0));

    // "gain" comes before "y", so top's input is taken into the outer graph first and the relay's
    // "gain" becomes its duplicate. From then on "x" resolves to top's input, two graphs further
    // out.
    const auto top = MakeFragment("top", {"gain", "y"});
    Feed(*inner, *top, "y");
    const auto outer = MakeGraph("outer");
    outer->AddGraph(top->Output(0), true);
    EXPECT_EQ(user->EffectiveInput(0), top->Input(0));
    EXPECT_EQ(relay->FindSharedInput(relay->Input(0)), top->Input(0));
    // The input is fed by the inner graph's output, which resolves to the output of the fragment
    // inside.
    EXPECT_EQ(top->EffectiveInput(N("y")), user->Output(0));
}

TEST_F(Fragments, ACircleOfAliasesResolvesToNothing) {
    const auto graph = MakeGraph("g");
    for (int i = 0; i < 3; ++i) {
        const auto relay = MakeFragment("relay", {"x"}, {});
        relay->Outputs().Add(new AliasParameter(relay->Input(0)));
        graph->AddFragment(relay);
    }
    for (int i = 0; i < 3; ++i) {
        // Each relay feeds the next and the third feeds the first. Every output is an alias of its
        // own input, so following the ring never meets a value, and the search has to notice this
        // and give null.
        Feed(*graph->Fragment(i), *graph->Fragment((i + 1) % 3), "x");
    }
    EXPECT_EQ(graph->Fragment(0)->EffectiveInput(0), nullptr);
    EXPECT_EQ(graph->Fragment(0)->EffectiveOutput(0), nullptr);
}

TEST_F(Fragments, DumpListsTheSharableInputs) {
    const auto f = MakeFragment("f", {"hidden"});
    // The dump lists sharable inputs only, so this one must be missing from the expected text.
    f->Input(0)->IsNotSharableParam(true);
    AddInput(*f, "on", EType::Bool)->AsBool(true);
    AddInput(*f, "tint", EType::Color)->AsFloat3(1.0f, 0.5f, 0.0f);
    AddInput(*f, "far", EType::Double)->AsDouble(0.1);
    // A string that was never set and a type the dump has no wording for each get a line of their
    // own instead of being left out.
    AddInput(*f, "file", EType::String);
    AddInput(*f, "world", EType::Float4x4);
    AddInput(*f, "count", EType::Int)->AsInt(-3);
    AddInput(*f, "mode", EType::Enum)->AsEnum(2);
    // Larger than a signed 32-bit integer can hold, so printing it as an int would show a negative
    // number.
    AddInput(*f, "mask", EType::Uint)->AsUint(4000000000u);
    AddInput(*f, "cell", EType::Int3)->AsInt3(1, -2, 3);
    AddInput(*f, "gain", EType::Float)->AsFloat(0.25f);
    AddInput(*f, "uv", EType::Float2)->AsFloat2(0.5f, -1.0f);
    AddInput(*f, "plane", EType::Float4)->AsFloat4(1, 2, 3, 4);
    // Doubles are printed with enough digits to avoid an exponent: 1e10 comes out as 10000000000.
    // Floats are shown with six decimals instead.
    AddInput(*f, "origin", EType::Double3)->AsDouble3(1e10, 0.5, -2);
    AddInput(*f, "name", EType::String)->AsString(L"wood");
    AddInput(*f, "map", EType::Texture2);
    AddInput(*f, "depth", EType::Target);

    testing::internal::CaptureStderr();
    f->Dump();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "========\nFragment name f.\n"
              "         class ShadeFragment.\n"
              "  Param on with boolean value TRUE\n"
              "  Param tint with color values (1.000000, 0.500000, 0.000000)\n"
              "  Param far with double value 0.1\n"
              "  Param file with empty string value\n"
              "  Param world with unlisted type\n"
              "  Param count with integer value -3\n"
              "  Param mode is an enum with integer value 2\n"
              "  Param mask with unsigned integer value 4000000000\n"
              "  Param cell with integer3 value (1, -2, 3)\n"
              "  Param gain with float value 0.250000\n"
              "  Param uv with float2 values (0.500000, -1.000000)\n"
              "  Param plane with float4 values (1.000000, 2.000000, 3.000000, 4.000000)\n"
              "  Param origin with double3 values (10000000000, 0.5, -2)\n"
              "  Param name with string value wood\n"
              "  Param map is a 2d texture\n"
              "  Param depth is a target\n");

    testing::internal::CaptureStderr();
    // A bare fragment has neither name nor inputs, and the dump must put a placeholder where the
    // name would be.
    AFragment().Dump();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "========\nFragment (unknown name)\n         class AFragment.\n");
}

TEST_F(Fragments, AResourceIteratorOwnsItsFilesAndHandsThemToACopy) {
    struct File : AResourceFile {
        explicit File(const char* path)
            : AResourceFile(
                  {}, new UString* [1] { N(path) }, new UString* [1] {}, 1, nullptr) {}
        // Ends with its file, so a weak pointer to it tells whether the file has been deleted.
        std::shared_ptr<int> alive = std::make_shared<int>();
    };
    // An iterator past its end or without files gives null, which is passed on so that it can be
    // compared like a path.
    const auto path = [](void* file) {
        return file ? static_cast<AResourceFile*>(file)->GetResourcePath(0) : nullptr;
    };
    const AutoPtr files = new ResourceFileIterator::FileList;
    files->Add(new File("a"));
    files->Add(new File("b"));

    ResourceFileIterator first(files);
    EXPECT_EQ(path(first.Current()), N("a"));
    // Copying moves the files over and leaves the source with none, so that two iterators never
    // own the same file. The new one stands at "a" and its Next goes on to "b".
    ResourceFileIterator second(first);
    EXPECT_EQ(first.Current(), nullptr);
    EXPECT_EQ(path(second.Next()), N("b"));
    EXPECT_FALSE(second.MoveNext());

    // An assignment deletes the files that the target held and takes the source's, where it stood.
    const AutoPtr others = new ResourceFileIterator::FileList;
    auto* const c = new File("c");
    others->Add(c);
    // Taken before the assignment, since "c" must not be touched once its owner has deleted it.
    const std::weak_ptr<int> watch = c->alive;
    ResourceFileIterator third(others);
    second.Reset();
    // Steps to "b" so that the assignment has a position to carry over besides the files.
    EXPECT_TRUE(second.MoveNext());
    third = second;
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(second.Current(), nullptr);
    EXPECT_EQ(path(third.Current()), N("b"));
    const ResourceFileIterator& itself = third;
    // Assigning to itself must not delete the files it is about to take. After the reset, "a" can
    // still be read.
    third = itself;
    third.Reset();
    EXPECT_EQ(path(third.Current()), N("a"));
}

} // namespace
} // namespace Vyr::Test

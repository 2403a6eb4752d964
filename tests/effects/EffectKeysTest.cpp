/*
 * Checks the keys by which effects and shader sources are told apart. Macro sets and lists of
 * definitions by bit are compared on their own first, then the hash keys made from bytes, names,
 * macros and a number. The key tests start from one reference key and change one ingredient at a
 * time, so a comparison that overlooks an ingredient fails. Ownership is tested too, by comparing
 * a copy after the texts behind it are gone.
 */
#include "support/Messages.h"
#include "vyr/effects/EffectKeys.h"
#include "vyr/effects/ShaderSource.h"

#include <gmock/gmock.h>

#include <set>
#include <string>

namespace Vyr::Devices {
namespace {

// Macros point at these texts instead of holding them, so the texts must outlive each macro built
// here.
const KStringA kA("A"), kB("B"), kOne("1"), kTwo("2"), kEmpty;

// Compares in both directions, so a comparison that merely asks whether one set contains the other
// is caught even when the returned answer happens to be right.
bool SameSet(std::vector<ShaderMacro> a, std::vector<ShaderMacro> b) {
    const ShaderMacros first(a.data(), static_cast<int>(a.size()));
    const ShaderMacros second(b.data(), static_cast<int>(b.size()));
    EXPECT_EQ(first.ValueEquals(&second), second.ValueEquals(&first));
    return first.ValueEquals(&second);
}

TEST(ShaderMacros, CompareAsSets) {
    EXPECT_TRUE(SameSet({{&kA, &kOne}, {&kB}}, {{&kB}, {&kA, &kOne}}));
    // A name defined twice counts once, with its last definition: A=1 followed by A=2 equals A=2
    // alone.
    EXPECT_TRUE(SameSet({{&kA, &kOne}, {&kA, &kTwo}}, {{&kA, &kTwo}}));
    EXPECT_FALSE(SameSet({{&kA, &kOne}}, {{&kA, &kTwo}}));
    // A macro without a definition pointer differs from one whose definition points to a text,
    // even an empty one.
    EXPECT_FALSE(SameSet({{&kA}}, {{&kA, &kEmpty}}));
    EXPECT_FALSE(SameSet({{&kA}}, {{&kA}, {&kB}}));
}

// A copy holds copies of the same macros; the buckets, walked one by one, hold each macro once.
TEST(ShaderMacros, ACopyAndTheBucketsHoldEveryMacroOnce) {
    const std::vector<ShaderMacro> array = {{&kA, &kOne}, {&kB}};
    const ShaderMacros set(array.data(), 2);
    const ShaderMacros copy(set);
    const AutoPtr<ShaderMacros> clone(static_cast<ShaderMacros*>(set.Clone()));
    EXPECT_TRUE(copy.ValueEquals(&set));
    EXPECT_TRUE(clone->ValueEquals(&set));
    EXPECT_NE(copy.Find(InternA("A"))->Name, set.Find(InternA("A"))->Name) << "the copy owns its texts";

    // A multiset, unlike a set, would show a macro that turns up in two buckets or twice in one.
    std::multiset<std::string> seen;
    for (int bucket = 0; bucket < set.Capacity(); ++bucket) {
        for (int i = 0; i < set.Count(bucket); ++i) {
            const ShaderMacro* macro = set.ValueAt(bucket, i);
            seen.insert(std::string(macro->Name->Text()) + (macro->Definition ? "=" : "") +
                        (macro->Definition ? macro->Definition->Text() : ""));
        }
        // Indices just outside a bucket give null, and so do bucket numbers outside the capacity
        // below.
        EXPECT_EQ(set.ValueAt(bucket, set.Count(bucket)), nullptr);
        EXPECT_EQ(set.ValueAt(bucket, -1), nullptr);
    }
    EXPECT_EQ(seen, (std::multiset<std::string>{"A=1", "B"}));
    EXPECT_EQ(set.ValueAt(-1, 0), nullptr);
    EXPECT_EQ(set.ValueAt(set.Capacity(), 0), nullptr);
}

// Macros are texts, not counted objects: a count of objects is refused.
TEST(ShaderMacros, CountingObjectsIsRefused) {
    // Each refused call answers 0 and logs one message, so two calls leave two equal messages.
    Vyr::Test::MessageLog log;
    EXPECT_EQ(ShaderMacros(nullptr, 0).CurObjectCount(), 0);
    EXPECT_EQ(MacroDefinitionList().CurObjectCount(), 0);
    EXPECT_THAT(log.Take(), testing::ElementsAre("This is not supported.", "This is not supported."));
}

TEST(MacroDefinitionList, ListsAreEqualWithTheSameDefinitionsOfTheSameBits) {
    const auto list = [](std::vector<std::pair<std::int64_t, const char*>> definitions) {
        MacroDefinitionList made;
        for (const auto& [bit, text] : definitions) {
            made.AddDefinition(bit, text);
        }
        return made;
    };
    EXPECT_TRUE(list({{1, "a"}, {4, "b"}}) == list({{4, "b"}, {1, "a"}}));
    EXPECT_FALSE(list({{1, "a"}, {4, "b"}}) == list({{1, "a"}, {4, "c"}}));
    // The texts agree here and only the bit of the second differs, 4 against 2.
    EXPECT_FALSE(list({{1, "a"}, {4, "b"}}) == list({{1, "a"}, {2, "b"}}));
    EXPECT_FALSE(list({{1, "a"}}) == list({{1, "a"}, {2, "b"}}));
}

TEST(MacroDefinitionList, KeepsDefinitionsInTheOrderOfTheirBits) {
    // As a signed number the top bit is the smallest value there is. Expecting it last, after 4,
    // requires the order to treat the bits as unsigned.
    constexpr std::int64_t kTopBit = INT64_MIN;
    MacroDefinitionList list;
    list.AddDefinition(kTopBit, "top");
    // The later definition of bit 4 takes the place of this one, so the list reads one, two, four,
    // top.
    list.AddDefinition(4, "replaced");
    list.AddDefinition(1, "one");
    list.AddDefinition(2, "two");
    list.AddDefinition(4, "four");

    const char* const expected[] = {"one", "two", "four", "top"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(list.GetDefinition(i).Text(), expected[i]);
    }
    EXPECT_STREQ(list.FindDefinition(kTopBit)->Text(), "top");
    EXPECT_EQ(list.FindDefinition(8), nullptr);
}

TEST(EffectKeys, ACopyOfABufferKeyOutlivesTheBytesAndMacros) {
    const std::string text(100, 'x');
    const ShaderMacro macro{&kA};
    // Declared outside the block so that it survives the buffer, the name and the macro it was
    // made from. If the key kept pointers to them, the comparisons below would read dead memory.
    EffectBufferHashKey copy;
    {
        const std::string doomedText = text;
        const KStringA doomedName = kA;
        const ShaderMacro doomedMacro{&doomedName};
        copy = EffectBufferHashKey(doomedText.data(), 100, nullptr, &doomedMacro, 1);
    }
    const EffectBufferHashKey same(text.data(), 100, nullptr, &macro, 1);
    EXPECT_EQ(copy, same);
    // Equal keys must hash alike, or a hash table would miss an entry it holds. Unequal keys may
    // collide, so unequal hashes are not demanded.
    EXPECT_EQ(copy.Hash(), same.Hash());
    EXPECT_NE(copy, EffectBufferHashKey(text.data(), 99, nullptr, &macro, 1));
    EXPECT_NE(copy, EffectBufferHashKey(text.data(), 100, Intern(L"Main"), &macro, 1));
    EXPECT_NE(copy, EffectBufferHashKey(text.data(), 100, nullptr, nullptr, 0));

    // Without a buffer the stated size of 100 is dropped and the key reports 0. The assignment
    // also replaces a key that already held bytes and a macro.
    copy = EffectBufferHashKey(nullptr, 100, nullptr, nullptr, 0);
    EXPECT_EQ(copy.Buffer(), nullptr);
    EXPECT_EQ(copy.Size(), 0);
}

TEST(EffectKeys, NamedKeysDifferByEitherNameTheValueAndTheMacros) {
    const ShaderMacro macro{&kA};
    UString* const solid = Intern(L"Solid");
    UString* const line = Intern(L"Line");
    const EffectHashKey key(solid, line, &macro, 1, 7);
    EXPECT_EQ(key, EffectHashKey(solid, line, &macro, 1, 7));
    EXPECT_EQ(key.Hash(), EffectHashKey(solid, line, &macro, 1, 7).Hash());
    EXPECT_NE(key, EffectHashKey(line, line, &macro, 1, 7));
    EXPECT_NE(key, EffectHashKey(solid, solid, &macro, 1, 7));
    // A missing second name is a value of its own, distinct from a present one.
    EXPECT_NE(key, EffectHashKey(solid, nullptr, &macro, 1, 7));
    EXPECT_NE(key, EffectHashKey(solid, line, &macro, 1, 8));
    EXPECT_NE(key, EffectHashKey(solid, line, nullptr, 0, 7));
}

TEST(EffectKeys, SourceKeysDifferByNameEntryAndStamp) {
    // The record dies when the lambda returns, so the key has to carry what it compares and cannot
    // lean on the record.
    const auto key = [](const char* name, const char* entry, std::int64_t stamp) {
        ShaderSource record;
        record.Name = InternA(name);
        if (entry) {
            record.EntryNames.Add(InternA(entry));
        }
        return EffectSourceHashKey(&record, 1, nullptr, 0, stamp);
    };
    EXPECT_EQ(key("Solid", "VS", 1), key("Solid", "VS", 1));
    EXPECT_NE(key("Solid", "VS", 1), key("Solid", "PS", 1));
    EXPECT_NE(key("Solid", "VS", 1), key("Solid", "VS", 2));
    // With no entry names in either record, the name alone has to separate the keys.
    EXPECT_NE(key("Solid", nullptr, 1), key("Line", nullptr, 1));
}

} // namespace
} // namespace Vyr::Devices

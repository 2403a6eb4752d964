/*
 * Exercises the small values that say where a material channel comes from: a literal, vertex data,
 * a map or a fragment. Setters choose the kind and may leave older data stored, readers answer for
 * the current kind, and equality looks at stored data that the readers hide, so the tests set a
 * value up in several steps and then compare reader against equality. Maps are reference counted,
 * which the last tests follow through copies, reassignment and scope exit. Each test that needs
 * maps declares its Pointees first, so they outlive the sources that refer to them.
 */
#include "vyr/materials/ChannelSources.h"
#include "vyr/textures/TextureInstance.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Objects::InternOnce;

// NaN is unequal to itself, which tells a float comparison from a comparison of bytes, and it
// fails each ordered test, which shows how a range check treats it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The values store and compare these. The maps are real, as the values hold a reference on them; of the
// fragments only the addresses count.
struct Pointees {
    AutoPtr<TextureInstance> maps[2] = {new TextureInstance, new TextureInstance};
    int fragments[2] = {};
    TextureInstance* Map(int i) { return maps[i].Get(); }
    // No AFragment lives at this address, so a source may store, return and compare the pointer
    // but must not call through it or count references on it. The two array elements give two
    // distinct addresses; i must be 0 or 1.
    AFragment* Fragment(int i) { return reinterpret_cast<AFragment*>(&fragments[i]); }
};

TEST(ChannelSourcesTest, OnlyTheDataLessKindsAreTakenFromTheKindAlone) {
    using C = ColorSource;
    // Naming std::pair in the first element fixes the element type; the braced lists after it
    // convert to that type.
    for (auto [kind, expected] : {std::pair{C::SourceLiteral, C::SourceLiteral},
                                  {C::SourceExtra, C::SourceExtra},
                                  {C::SourceVertex, C::SourceVertex},
                                  {C::SourceMap, C::SourceLiteral},
                                  {C::SourceFragment, C::SourceLiteral}}) {
        const C color(kind);
        EXPECT_EQ(color.Source(), expected) << kind;
        EXPECT_EQ(color.Literal(), vec3<float>(1, 1, 1)) << kind;
        // Full equality shows that a refused kind leaves no trace: C(SourceMap) is the same value
        // as C(SourceLiteral), white literal included.
        EXPECT_EQ(color, C(expected)) << kind;
    }
    using F = FloatSource;
    for (auto [kind, expected] : {std::pair{F::SourceLiteral, F::SourceLiteral},
                                  {F::SourceVertex, F::SourceVertex},
                                  {F::SourceMap, F::SourceLiteral},
                                  {F::SourceFragment, F::SourceLiteral}}) {
        const F value(kind);
        EXPECT_EQ(value.Source(), expected) << kind;
        // A scalar starts from 0, where a colour starts from white.
        EXPECT_EQ(value.Literal(), 0.0f) << kind;
    }
}

TEST(ChannelSourcesTest, NullMapsAndFragmentsLeaveTheValueAsItWas) {
    Pointees p;
    // The cast gives the null a pointer type, so that the one-argument map constructor is the one
    // tested.
    EXPECT_EQ(ColorSource(static_cast<TextureInstance*>(nullptr)), ColorSource());
    // A key without a fragment does not make a fragment source. The kind is read directly because
    // equality ignores keys and would not show one.
    EXPECT_EQ(ColorSource(nullptr, InternOnce<L"key">()).Source(), ColorSource::SourceLiteral);
    EXPECT_EQ(FloatSource(static_cast<TextureInstance*>(nullptr)), FloatSource());
    EXPECT_EQ(FloatSource(nullptr, InternOnce<L"key">()).Source(), FloatSource::SourceLiteral);

    ColorSource color(p.Map(0));
    // Null is ignored rather than taken as a request to clear, so the map set at construction
    // stays the source. Leaving a map takes another kind, as by setting a literal.
    color.Map(nullptr);
    color.Fragment(nullptr, InternOnce<L"key">());
    EXPECT_EQ(color.Source(), ColorSource::SourceMap);
    EXPECT_EQ(color.Map(), p.Map(0));

    FloatSource value(p.Fragment(0), InternOnce<L"key">());
    value.Map(nullptr);
    // A null fragment rejects the whole call: the null key that comes with it must not replace the
    // stored key either.
    value.Fragment(nullptr, nullptr);
    EXPECT_EQ(value.Fragment(), p.Fragment(0));
    EXPECT_EQ(value.FragmentKey(), InternOnce<L"key">());
}

TEST(ChannelSourcesTest, ReadersShowOnlyWhatTheKindUsesWhileTheRestStaysStored) {
    Pointees p;
    UString* const key = InternOnce<L"Checker:2">();

    // A literal set over a map hides the map, which still takes part in equality.
    ColorSource color(p.Map(0));
    color.Literal({0.25f, 0.5f, 0.75f});
    EXPECT_EQ(color.Source(), ColorSource::SourceLiteral);
    // Map() answers for the current kind, so it gives null here although the pointer is still
    // stored.
    EXPECT_EQ(color.Map(), nullptr);
    EXPECT_EQ(color.Literal(), vec3<float>(0.25f, 0.5f, 0.75f));
    // Both sides are literals with the same numbers and differ in the hidden map alone. Code that
    // compares sources to detect a change will see one here.
    EXPECT_NE(color, ColorSource(vec3<float>(0.25f, 0.5f, 0.75f)));

    // The vertex colour over a fragment whitens the literal and drops the map, yet keeps the fragment hidden.
    ColorSource fragment(p.Fragment(0), key);
    EXPECT_EQ(fragment.Fragment(), p.Fragment(0));
    EXPECT_EQ(fragment.FragmentKey(), key);
    EXPECT_EQ(fragment.Map(), nullptr);
    // A black literal and a second map go in first, so that the switch to the vertex kind has
    // something to reset.
    fragment.Literal({0, 0, 0});
    fragment.Map(p.Map(1));
    fragment.Source(ColorSource::SourceVertex);
    EXPECT_EQ(fragment.Source(), ColorSource::SourceVertex);
    EXPECT_EQ(fragment.Fragment(), nullptr);
    EXPECT_EQ(fragment.FragmentKey(), nullptr);
    // This holds only if the literal is back to (1, 1, 1) and the stored map is gone. It says
    // nothing about the fragment, which equality skips.
    EXPECT_EQ(fragment, ColorSource(ColorSource::SourceVertex));
    fragment.Source(ColorSource::SourceMap); // not taken by itself
    EXPECT_EQ(fragment.Source(), ColorSource::SourceVertex);

    // The scalar's vertex kind changes the kind alone.
    FloatSource value(p.Map(0));
    // Each setter also switches the kind, so the value goes from map to literal to map before it
    // becomes a vertex source, gathering a literal of 0.5 and map 1 on the way.
    value.Literal(0.5f);
    value.Map(p.Map(1));
    value.Source(FloatSource::SourceVertex);
    EXPECT_EQ(value.Source(), FloatSource::SourceVertex);
    EXPECT_EQ(value.Map(), nullptr);
    EXPECT_EQ(value.Literal(), 0.5f);
    value.Map(p.Map(1));
    EXPECT_NE(value, FloatSource(p.Map(1))); // the literal 0.5 is still stored
}

TEST(ChannelSourcesTest, EqualityComparesKindLiteralAndStoredMapOnly) {
    Pointees p;
    // Fragments and keys take no part.
    EXPECT_EQ(ColorSource(p.Fragment(0), InternOnce<L"a">()), ColorSource(p.Fragment(1), InternOnce<L"b">()));
    // Even a null key against a set one leaves the two equal, so a caller that cares about the
    // fragment must compare Fragment() and FragmentKey() itself.
    EXPECT_EQ(FloatSource(p.Fragment(0), InternOnce<L"a">()), FloatSource(p.Fragment(1), nullptr));
    EXPECT_NE(ColorSource(p.Map(0)), ColorSource(p.Map(1)));
    EXPECT_NE(FloatSource(p.Map(0)), FloatSource(p.Map(1)));
    EXPECT_NE(ColorSource(ColorSource::SourceExtra), ColorSource(ColorSource::SourceVertex));
    EXPECT_NE(FloatSource(FloatSource::SourceVertex), FloatSource());

    for (int i = 0; i < 3; ++i) {
        // The two colours start equal and differ in one component per pass, x, y and z in turn, so
        // a comparison that skipped a component would fail at its index.
        vec3<float> a(0.5f, 0.5f, 0.5f), b = a;
        (&b.x)[i] = 0.25f;
        EXPECT_NE(ColorSource(a), ColorSource(b)) << i;
        (&b.x)[i] = kNaN;
        EXPECT_NE(ColorSource(b), ColorSource(b)) << i;
        // EXPECT_NE goes through != and this line through ==, so both operators are held to the
        // same answer for NaN.
        EXPECT_FALSE(ColorSource(b) == ColorSource(b)) << i;
    }
    EXPECT_NE(FloatSource(kNaN), FloatSource(kNaN));
    // Zero and minus zero have different bits but compare equal as floats, so equality cannot be a
    // comparison of bytes.
    EXPECT_EQ(FloatSource(0.0f), FloatSource(-0.0f));

    // Copies of fragment sources are checked through the readers, as an equality test would pass
    // even if the copy had lost its fragment or key.
    ColorSource copy = ColorSource(p.Fragment(0), InternOnce<L"a">());
    EXPECT_EQ(copy.FragmentKey(), InternOnce<L"a">());
    FloatSource assigned;
    assigned = FloatSource(p.Fragment(1), InternOnce<L"b">());
    EXPECT_EQ(assigned.Fragment(), p.Fragment(1));
    EXPECT_EQ(assigned.FragmentKey(), InternOnce<L"b">());
}

TEST(ChannelSourcesTest, RangeChecksApplyToLiteralsOnly) {
    Pointees p;
    struct ColorCase {
        vec3<float> literal;
        bool normalized;
    };
    // Both ends of the range count as normalized, and one bad component is enough to fail. NaN
    // must fail too: it is neither below 0 nor above 1, so a check that looked only for values
    // outside the range would let it through.
    for (const ColorCase& c :
         {ColorCase{{1, 0, 0.5f}, true}, ColorCase{{0, 0, 0}, true}, ColorCase{{1.01f, 0, 0}, false},
          ColorCase{{0, -0.01f, 0}, false}, ColorCase{{0, 0, kNaN}, false}}) {
        EXPECT_EQ(ColorSource(c.literal).HasNormalizedColor(), c.normalized)
            << c.literal.x << ' ' << c.literal.y << ' ' << c.literal.z;
    }
    ColorSource extra(ColorSource::SourceExtra);
    EXPECT_TRUE(extra.HasNormalizedColor());
    EXPECT_TRUE(ColorSource(ColorSource::SourceVertex).HasNormalizedColor());
    EXPECT_TRUE(ColorSource(p.Map(0)).HasNormalizedColor());
    EXPECT_TRUE(ColorSource(p.Fragment(0), nullptr).HasNormalizedColor());

    const vec2<float> unit(0, 1);
    struct FloatCase {
        float literal;
        bool normalized, nonZero, aboveHalf;
    };
    // The limits are inclusive for the range and strict for the comparison: 1 lies within (0, 1),
    // but 0.5 is not greater than 0.5. NaN counts as non-zero, because it differs from 0, yet is
    // neither in range nor greater than anything.
    for (const FloatCase& c : {FloatCase{0.0f, true, false, false}, FloatCase{1.0f, true, true, true},
                               FloatCase{0.5f, true, true, false}, FloatCase{-0.5f, false, true, false},
                               FloatCase{1.5f, false, true, true}, FloatCase{kNaN, false, true, false}}) {
        const FloatSource value(c.literal);
        EXPECT_EQ(value.HasNormalizedValue(unit), c.normalized) << c.literal;
        EXPECT_EQ(value.HasNonZeroValue(), c.nonZero) << c.literal;
        EXPECT_EQ(value.IsGreaterThanValue(0.5f), c.aboveHalf) << c.literal;
    }
    for (const FloatSource& value : {FloatSource(FloatSource::SourceVertex), FloatSource(p.Map(0)),
                                     FloatSource(p.Fragment(0), nullptr)}) {
        // The vertex source stores a literal of 0, which is outside 2 to 3, is zero and is below
        // 1e30. Three true answers therefore show that the literal is not consulted unless it is
        // the source.
        EXPECT_TRUE(value.HasNormalizedValue({2, 3})) << value.Source();
        EXPECT_TRUE(value.HasNonZeroValue()) << value.Source();
        EXPECT_TRUE(value.IsGreaterThanValue(1e30f)) << value.Source();
    }
}

// Each value that keeps a map keeps it alive, so that the host may let go of it first.
TEST(ChannelSourcesTest, SourcesAndBumpMapsHoldAReferenceOnTheirMap) {
    Pointees p;
    // A raw pointer adds no reference of its own, so the counts below change through the sources
    // alone.
    TextureInstance* const map = p.Map(0);
    const int held = map->RefCount();
    {
        const ColorSource color(map);
        FloatSource value(map);
        const BumpMap bump(map);
        const ColorSource copy = color;
        // The four holders are color, value, bump and copy; a copy takes its own reference instead
        // of sharing one.
        EXPECT_EQ(map->RefCount(), held + 4);
        // Replacing the map must release the old one at once, which brings the count from held + 4
        // to held + 3.
        value.Map(p.Map(1));
        EXPECT_EQ(map->RefCount(), held + 3);
    }
    EXPECT_EQ(map->RefCount(), held);
}

TEST(ChannelSourcesTest, BumpMapsCountTheirCopiesAndCopyTheirFields) {
    Pointees p;
    // The count is shared by all BumpMap objects, so the test measures differences from this start
    // and not absolute numbers.
    const int before = BumpMap::NetObjectCount();
    {
        BumpMap bump(p.Map(0));
        EXPECT_EQ(bump.Texture(), p.Map(0));
        EXPECT_FALSE(bump.IsNormalMap());
        EXPECT_EQ(bump.Scale(), vec2<float>(1, 1));
        bump.IsNormalMap(true);
        bump.Scale({2, 0.5f});
        EXPECT_EQ(BumpMap::NetObjectCount(), before + 1);

        BumpMap copy(bump);
        EXPECT_EQ(BumpMap::NetObjectCount(), before + 2);
        // A move also constructs an object, and the moved-from copy lives until the block ends, so
        // the count rises to before + 3.
        BumpMap moved(std::move(copy));
        EXPECT_EQ(BumpMap::NetObjectCount(), before + 3);
        EXPECT_EQ(moved.Texture(), p.Map(0));
        EXPECT_TRUE(moved.IsNormalMap());
        EXPECT_EQ(moved.Scale(), vec2<float>(2, 0.5f));

        BumpMap other(p.Map(1));
        // Assignment replaces the fields of an object already counted, so only the construction of
        // other raises the count, to before + 4.
        other = bump;
        EXPECT_EQ(BumpMap::NetObjectCount(), before + 4);
        EXPECT_EQ(other.Texture(), p.Map(0));
        EXPECT_TRUE(other.IsNormalMap());
        // The temporary is counted and then uncounted within this statement, so the total is
        // unchanged. The flag and scale must return to their defaults along with the new texture.
        other = BumpMap(p.Map(1));
        EXPECT_EQ(BumpMap::NetObjectCount(), before + 4);
        EXPECT_EQ(other.Texture(), p.Map(1));
        EXPECT_FALSE(other.IsNormalMap());
        EXPECT_EQ(other.Scale(), vec2<float>(1, 1));
    }
    EXPECT_EQ(BumpMap::NetObjectCount(), before);
}

} // namespace
} // namespace Vyr::Test

/*
 * Checks how a setter, an extended setter and an override change the bound render states and put
 * them back, and how keywords turn into state values. The fixture binds a chosen set of states and
 * dumps it, and can compare the device with that dump at any point; it does so once more when it
 * is destroyed. It also copies the shared states that it watches, so a change made in place shows
 * up at the end. A test must therefore leave the starting states bound, by a restore, a pop or a
 * fresh activation. The converter tests at the end need no device.
 */
#include "support/SystemFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/states/OverrideDeviceState.h"
#include "vyr/states/StateBlock.h"
#include "vyr/states/StateCaches.h"
#include "vyr/states/StateChangeConverter.h"
#include "vyr/states/StateSetter.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"

#include <utility>

namespace Vyr::Test {
namespace {

using namespace Devices;

/// Starts under states other than the defaults, and checks at the end that those are bound again and that no
/// shared state was changed in place.
class StateChanges : public DeviceTest {
protected:
    // The activation has to come before the dump, since mAtStart is what later comparisons measure
    // against.
    StateChanges() {
        AcquireRenderState(mDevice, VYR_NAME(L"WireNoZBlendOverCullFront"))->Activate(*mContext, false);
        mDevice->DumpVyrState(mAtStart);
        const RenderStateCache& cache = mDevice->Caches().RenderStates();
        // An entry may be of any of the three kinds, so all three casts are tried; a cast that
        // does not fit gives null, which Watch skips. A state that enters the cache later is not
        // covered unless a test hands it to Watch itself.
        for (int i = 0; i < cache.Count(); ++i) {
            Watch(dynamic_cast<ARasterizerState*>(cache[i]));
            Watch(dynamic_cast<ADepthStencilState*>(cache[i]));
            Watch(dynamic_cast<ABlendState*>(cache[i]));
        }
    }

    // Runs before the members and the base fixture are destroyed, so the device and the dump can
    // still be read. The checks are EXPECTs because a fatal ASSERT cannot be used in a destructor.
    ~StateChanges() override {
        EXPECT_TRUE(AsAtStart());
        for (const auto& unchanged : mWatches) {
            EXPECT_TRUE(unchanged());
        }
    }

    template <class State>
    void Watch(const State* shared) {
        if (shared) {
            // The lambda holds a copy of the state as it is now, but just a raw pointer to the
            // shared one. That state must still be alive when the fixture's destructor compares
            // the two.
            mWatches.push_back([shared, before = *shared] { return before.ValueEquals(shared); });
        }
    }

    // Takes a fresh dump on each call, so a test can ask before and after a restore. True means
    // that nothing differs from the dump made in the constructor.
    bool AsAtStart() {
        AStateBlock now;
        mDevice->DumpVyrState(now);
        return now.Diff(mAtStart, true, nullptr);
    }

    // The cast gives null if the named state is of another kind, so State has to fit the name.
    template <class State>
    State* Named(const wchar_t* name) {
        return dynamic_cast<State*>(AcquireRenderState(mDevice, Intern(name)));
    }

    // Created by its initializer, thus before the constructor body, which already needs it to
    // activate the starting states.
    AutoPtr<ADrawContext> mContext = new ADrawContext(mDevice);

private:
    AStateBlock mAtStart;
    std::vector<std::function<bool()>> mWatches;
};

// Whether or not it was asked first if its states are still valid, a setter starts from the bound state. One
// that was not asked has saved only the kind that it changed, and puts the defaults back for the others.
TEST_F(StateChanges, ASetterChangesOnlyWhatItIsTold) {
    ARasterizerState* const bound = mDevice->RasterizerState();
    // The order of the passes matters. The pass that asks first leaves the device as at the start,
    // while the other leaves defaults bound for two kinds, from which the first could not get back
    // to the starting states.
    for (const bool checkedFirst : {true, false}) {
        SCOPED_TRACE(checkedFirst);
        StateSetter setter(mDevice);
        if (checkedFirst) {
            ASSERT_FALSE(setter.CommitIfValid(false));
        }
        setter.CullMode(ECull::None);
        // Drops the calls recorded so far, so that the list checked below holds those of the
        // commit alone.
        TakeCalls(mDevice);
        setter.CommitNewStates();

        // A single call shows that the depth-stencil and blend states, which were not touched, are
        // not bound again.
        EXPECT_THAT(TakeCalls(mDevice), testing::ElementsAre("SetRasterizerState(ptr, 0)"));
        EXPECT_EQ(mDevice->RasterizerState()->CullMode(), ECull::None);
        // The setter was never told a fill mode, so wireframe can only come from the state that
        // was bound before.
        EXPECT_EQ(mDevice->RasterizerState()->FillMode(), EFillMode::WireFrame);
        EXPECT_FALSE(AsAtStart());
        setter.RestorePreviousState();
        EXPECT_EQ(mDevice->RasterizerState(), bound);
        // The rasterizer is back in both passes, so in the second one the difference lies in the
        // other kinds.
        EXPECT_EQ(AsAtStart(), checkedFirst);
    }
    EXPECT_EQ(mDevice->BlendState(), mDevice->DefaultBlendState());
    // The last pass left defaults bound, so the starting states are activated by hand; otherwise
    // the check in the fixture's destructor would fail.
    AcquireRenderState(mDevice, VYR_NAME(L"WireNoZBlendOverCullFront"))->Activate(*mContext, false);
}

TEST_F(StateChanges, ASetterRedoesOnlyTheKindsWhoseBoundStateChanged) {
    StateSetter setter(mDevice);
    // Follows the setter's usual protocol: ask whether the earlier commit still holds, and tell it
    // the changes and commit them only if not. When it holds, the point size passed in is never
    // used.
    const auto apply = [&](float pointSize) {
        const bool reused = setter.CommitIfValid(false);
        if (!reused) {
            setter.PointSize(pointSize);
            setter.StencilEnable(true);
            setter.CommitNewStates();
        }
        return reused;
    };
    EXPECT_FALSE(apply(2.0f));
    const ARasterizerState* first = mDevice->RasterizerState();
    setter.RestorePreviousState();

    // The setter is still valid, so 3.0f is not applied and the very state built with 2.0f is
    // bound again.
    EXPECT_TRUE(apply(3.0f));
    EXPECT_EQ(mDevice->RasterizerState(), first);
    setter.RestorePreviousState();
    // Asked with true, the same setter refuses and leaves the device untouched, so a false answer
    // means that nothing was committed.
    EXPECT_FALSE(setter.CommitIfValid(true));
    EXPECT_TRUE(AsAtStart());

    // Pushed first, so that the pop at the end brings back the depth-stencil state of the start.
    mDevice->PushDepthStencilState();
    mDevice->SetDepthStencilState(Named<ADepthStencilState>(L"ZGreater"));
    EXPECT_FALSE(apply(4.0f));
    // Although the setter was told 4.0f this time, the rasterizer is still the one built with
    // 2.0f: the rasterizer state bound beneath it has not changed, so that kind is not redone.
    EXPECT_EQ(mDevice->RasterizerState(), first);
    // The comparison comes from the newly bound "ZGreater" and the stencil flag from the setter,
    // so this kind was rebuilt on top of the new state.
    EXPECT_EQ(mDevice->DepthStencilState()->DepthFunction(), ECompare::Greater);
    EXPECT_TRUE(mDevice->DepthStencilState()->StencilEnable());
    // Undone in the reverse order: first what the setter put on top, then the state pushed beneath
    // it.
    setter.RestorePreviousState();
    mDevice->PopDepthStencilState();
}

TEST_F(StateChanges, ACommittedStateIsClonedBeforeItIsChangedAgain) {
    StateSetter setter(mDevice);
    setter.CommitIfValid(false);
    setter.PointSize(2.0f);
    setter.CommitNewStates();
    // This state may have been made by the commit above, after the constructor collected its
    // watches, so it is watched from here on. Writing the scissor flag into it would then fail at
    // the end of the test.
    Watch(mDevice->RasterizerState());

    setter.ScissorEnable(true);
    setter.CommitNewStates();
    // The second commit adds to the first: the point size stays although it is not set again.
    EXPECT_EQ(mDevice->RasterizerState()->PointSize(), 2.0f);
    EXPECT_TRUE(mDevice->RasterizerState()->ScissorEnable());
    setter.RestorePreviousState();
}

TEST_F(StateChanges, AStateHandedInAsSharedIsBoundAsItIsOrCloned) {
    ABlendState* colorOn = Named<ABlendState>(L"ColorOn"); // A look-up would answer its twin "BlendOff".
    StateSetter setter(mDevice);
    setter.CommitIfValid(false);
    setter.SetBlendState(colorOn, true);
    setter.CommitNewStates();
    EXPECT_EQ(mDevice->BlendState(), colorOn);

    // The shared state is already bound here. The change has to land in a clone, which is why it
    // is read back through the device and not through colorOn.
    setter.SetBlendEnable(0, true);
    setter.CommitNewStates();
    EXPECT_TRUE(mDevice->BlendState()->BlendEnable(0));
    setter.RestorePreviousState();

    // So are the other two kinds, also when they are changed before they are first bound.
    ARasterizerState* const cullFront = Named<ARasterizerState>(L"FillCullFront");
    ADepthStencilState* const greater = Named<ADepthStencilState>(L"ZGreater");
    StateSetter other(mDevice);
    other.CommitIfValid(false);
    other.SetRasterizeState(cullFront, true);
    other.SetDepthStencilState(greater, true);
    other.CommitNewStates();
    EXPECT_EQ(mDevice->RasterizerState(), cullFront);
    EXPECT_EQ(mDevice->DepthStencilState(), greater);
    other.RestorePreviousState();

    // The setter is used again after its restore, now with changes made while the shared states
    // are still waiting for their first commit.
    other.SetRasterizeState(cullFront, true);
    other.SetDepthStencilState(greater, true);
    other.ScissorEnable(true);
    other.DepthWriteEnable(false);
    other.CommitNewStates();
    EXPECT_TRUE(mDevice->RasterizerState()->ScissorEnable());
    // Culling and comparison come from the two states handed in, so the changes were laid over
    // these and not over what the device had bound.
    EXPECT_EQ(mDevice->RasterizerState()->CullMode(), ECull::Front);
    EXPECT_FALSE(mDevice->DepthStencilState()->DepthWriteEnable());
    EXPECT_EQ(mDevice->DepthStencilState()->DepthFunction(), ECompare::Greater);
    other.RestorePreviousState();
}

TEST_F(StateChanges, AnExtendedSetterAlsoChangesAndRestoresTheAlphaTest) {
    // Reads the three values from the context on each call, so that one comparison covers the
    // whole alpha test.
    const auto alphaTest = [&] {
        return std::tuple(mContext->AlphaTestEnabled(), mContext->AlphaTestFunction(),
                          mContext->AlphaTestReference());
    };
    // Set on the context directly, so that a restore has to bring back a value chosen here.
    mContext->AlphaTestReference(0.25f);
    const auto before = alphaTest();
    const std::tuple changed(true, ECompare::Greater, 0.5f);

    ExtendedStateSetter setter(mContext);
    ASSERT_FALSE(setter.CommitIfValid(false));
    setter.AlphaTestEnabled(true);
    setter.AlphaTestFunction(ECompare::Greater);
    setter.AlphaTestReference(0.5f);
    // A device state is changed in the same commit, to show that one commit and one restore serve
    // both the context and the device.
    setter.CullMode(ECull::None);
    setter.CommitNewStates();
    EXPECT_EQ(alphaTest(), changed);
    EXPECT_EQ(mDevice->RasterizerState()->CullMode(), ECull::None);
    setter.RestorePreviousState();
    EXPECT_EQ(alphaTest(), before);
    EXPECT_TRUE(AsAtStart()) << "the device's states are put back too";

    // Copied after the restore, the setter still carries its committed changes: the copy can bind
    // them at once without being told them again. The assignment below has to carry them over in
    // the same way.
    ExtendedStateSetter copy = setter;
    EXPECT_TRUE(copy.CommitIfValid(true));
    EXPECT_EQ(alphaTest(), changed);
    copy.RestorePreviousState();
    EXPECT_EQ(alphaTest(), before);
    ExtendedStateSetter assigned(mContext);
    assigned = setter;
    EXPECT_TRUE(assigned.CommitIfValid(true));
    EXPECT_EQ(alphaTest(), changed);
    assigned.RestorePreviousState();
    EXPECT_EQ(alphaTest(), before);

    // Each part is also changed alone.
    for (int part = 0; part < 3; ++part) {
        // A new setter for each part, so that no change from an earlier pass can take effect in
        // this one.
        ExtendedStateSetter one(mContext);
        ASSERT_FALSE(one.CommitIfValid(false));
        // Starts from the untouched values and then differs in one place. For part 2 that is the
        // reference, 0.5 instead of 0.25, while the flag and the function must stay as they were.
        auto expected = before;
        if (part == 0) {
            // The inner assignment writes the expected value and passes the same value on to the
            // setter.
            one.AlphaTestEnabled(std::get<0>(expected) = true);
        } else if (part == 1) {
            one.AlphaTestFunction(std::get<1>(expected) = ECompare::Greater);
        } else {
            one.AlphaTestReference(std::get<2>(expected) = 0.5f);
        }
        one.CommitNewStates();
        EXPECT_EQ(alphaTest(), expected) << "part " << part;
        one.RestorePreviousState();
    }
    // A reference outside 0..1 is refused, and the one set before it stands; the ends are taken.
    for (const auto& [reference, committed] :
         {std::pair(-0.5f, 0.3f), std::pair(2.0f, 0.3f), std::pair(0.0f, 0.0f), std::pair(1.0f, 1.0f)}) {
        ExtendedStateSetter one(mContext);
        ASSERT_FALSE(one.CommitIfValid(false));
        // Differs from the 0.25 in the context, so reading 0.3 after a refused value proves that
        // the earlier change was kept and not dropped along with the refused one.
        one.AlphaTestReference(0.3f);
        one.AlphaTestReference(reference);
        one.CommitNewStates();
        EXPECT_EQ(mContext->AlphaTestReference(), committed) << reference;
        one.RestorePreviousState();
    }
    // Changed behind the setter's back: the value that its earlier commit started from is no
    // longer the current one, so it may not be reused.
    mContext->AlphaTestReference(0.75f);
    EXPECT_FALSE(setter.CommitIfValid(false));

    // Once the context has moved on, what the setter changed before is forgotten, and not put back by the
    // next commit.
    mContext->AlphaTestReference(0.3f);
    // Nothing has been told to the setter since it was refused. The commit must leave the 0.3
    // alone and not write the 0.5 of its first commit.
    setter.CommitNewStates();
    EXPECT_EQ(mContext->AlphaTestReference(), 0.3f);
    setter.RestorePreviousState();
}

TEST_F(StateChanges, AnOverrideFollowsTheBoundStateAndIsTakenOffAgain) {
    const AutoPtr noCull = new ARasterizerState;
    const AutoPtr additive = new ABlendState;
    const AutoPtr greater = new ADepthStencilState;
    // The last argument marks the field as an override. Unmarked fields of these states are
    // ignored when they are merged with the bound ones.
    noCull->CullMode(ECull::None, true);
    additive->DestinationBlend(0, EBlend::One, true);
    greater->DepthFunction(ECompare::Greater, true);
    OverrideDeviceState overrides;
    overrides.RasterizerState(noCull);
    overrides.BlendState(additive);
    overrides.DepthStencilState(greater);

    TakeCalls(mDevice);
    overrides.Resolve(*mDevice);
    // Comparing pointers shows that the merged result, wireframe from the bound state and no
    // culling from the override, is answered with the shared state of that content.
    EXPECT_EQ(mDevice->RasterizerState(), Named<ARasterizerState>(L"WireNoCull"));
    EXPECT_EQ(mDevice->DepthStencilState()->DepthFunction(), ECompare::Greater);
    // Depth testing was not marked in the override, so the value of the bound state shows through.
    EXPECT_FALSE(mDevice->DepthStencilState()->DepthEnable());
    EXPECT_EQ(mDevice->BlendState()->DestinationBlend(0), EBlend::One);
    // Just the color factor was marked; the alpha factor of the same target stays that of the
    // bound state.
    EXPECT_EQ(mDevice->BlendState()->AlphaDestinationBlend(0), EBlend::InvSourceAlpha);
    overrides.Restore(*mDevice);
    EXPECT_TRUE(AsAtStart());
    // Put on and taken off as any change of state is, without forcing the device.
    EXPECT_THAT(TakeCalls(mDevice, "Set"), testing::Each(testing::EndsWith(", 0)")));

    // Another rasterizer state is bound beneath the same override. The result remembered for the
    // first one no longer fits, so "MSAAFillCullBack" has to be merged anew into "MSAAFillNoCull".
    mDevice->PushRasterizerState();
    mDevice->SetRasterizerState(Named<ARasterizerState>(L"MSAAFillCullBack"));
    overrides.Resolve(*mDevice);
    EXPECT_EQ(mDevice->RasterizerState(), Named<ARasterizerState>(L"MSAAFillNoCull"));
    overrides.Restore(*mDevice);
    mDevice->PopRasterizerState();
}

TEST_F(StateChanges, AnOverrideIsReplacedOnlyByADifferentMarkedState) {
    const AutoPtr noWrites = new ADepthStencilState;
    noWrites->DepthWriteEnable(false, true);
    OverrideDeviceState overrides;
    overrides.DepthStencilState(noWrites);
    // Copied before the first Resolve, so it has the same marked state but has not resolved
    // anything yet.
    const OverrideDeviceState unresolved = overrides;
    overrides.Resolve(*mDevice);
    overrides.Restore(*mDevice);

    // Neither call may replace the state: the first one marks nothing, and the second is a copy
    // equal to the one already set. The pointer checked next is therefore still the original.
    overrides.DepthStencilState(AutoPtr(new ADepthStencilState));
    overrides.DepthStencilState(AutoPtr(new ADepthStencilState(*noWrites)));
    EXPECT_EQ(overrides.DepthStencilState(), noWrites.Get());
    // One side has been resolved and the other has not, yet they are equal: what was resolved does
    // not count in the comparison.
    EXPECT_TRUE(overrides.ValueEquals(&unresolved));

    // Null is what takes an override away. With none left, Resolve and Restore make no call to the
    // device at all.
    overrides.DepthStencilState(nullptr);
    EXPECT_FALSE(overrides.ValueEquals(&unresolved));
    TakeCalls(mDevice);
    overrides.Resolve(*mDevice);
    overrides.Restore(*mDevice);
    EXPECT_THAT(TakeCalls(mDevice), testing::IsEmpty());

    // Marked again under the same bound state, it is resolved again.
    const AutoPtr greater = new ADepthStencilState;
    greater->DepthFunction(ECompare::Greater, true);
    overrides.DepthStencilState(greater);
    overrides.Resolve(*mDevice);
    EXPECT_EQ(mDevice->DepthStencilState()->DepthFunction(), ECompare::Greater);
    overrides.Restore(*mDevice);
}

// Under the same bound state the override binds what it resolved before, without merging and looking it up
// again: a state that the cache has since let go is still the one bound.
TEST_F(StateChanges, AnOverrideKeepsWhatItResolvedWhileTheBoundStateStays) {
    const AutoPtr greater = new ADepthStencilState;
    greater->DepthFunction(ECompare::Greater, true);
    OverrideDeviceState overrides;
    overrides.DepthStencilState(greater);
    overrides.Resolve(*mDevice);
    // Holds a reference of its own, so the state outlives its removal from the cache and its
    // address cannot be given to a new state, which would make the pointer check meaningless.
    const AutoPtr<ADepthStencilState> resolved = mDevice->DepthStencilState();
    overrides.Restore(*mDevice);
    // Has to succeed, or the check below would prove nothing: a look-up could still find the same
    // state.
    ASSERT_TRUE(mDevice->Caches().RenderStates().Remove(resolved));

    overrides.Resolve(*mDevice);
    EXPECT_EQ(mDevice->DepthStencilState(), resolved.Get());
    overrides.Restore(*mDevice);
}

// Only states that sit in a cache count with an override, each as much as it says itself.
TEST_F(StateChanges, AnOverrideCountsItselfAndTheCachedStatesThatItHolds) {
    const AutoPtr rasterizer = new ARasterizerState(mDevice);
    rasterizer->PointSize(7.0f, true);
    const AutoPtr depth = new ADepthStencilState(mDevice);
    depth->StencilReadMask(7, true);
    const AutoPtr blend = new ABlendState(mDevice);
    blend->SourceBlend(0, EBlend::One, true);
    RenderStateCache& cache = mDevice->Caches().RenderStates();
    // The states handed in and those handed back must be different objects, since the first set
    // stands for uncached states below and the second for cached ones. The casts rely on getting
    // back the kind that was handed in.
    auto* const cachedRasterizer = static_cast<ARasterizerState*>(cache.Acquire(rasterizer));
    auto* const cachedDepth = static_cast<ADepthStencilState*>(cache.Acquire(depth));
    auto* const cachedBlend = static_cast<ABlendState*>(cache.Acquire(blend));
    ASSERT_TRUE(cachedRasterizer && cachedDepth && cachedBlend);
    for (const EMemoryScope scope : {EMemoryScope::All, EMemoryScope::Device}) {
        OverrideDeviceState uncached, cached;
        // The size with no states set is the base that both cases are measured against; in device
        // scope it is 0.
        const std::uint64_t alone = uncached.SizeInMemory(scope);
        EXPECT_EQ(alone == 0, scope == EMemoryScope::Device) << "the override itself lives on the host";
        uncached.RasterizerState(rasterizer), uncached.DepthStencilState(depth), uncached.BlendState(blend);
        EXPECT_EQ(uncached.SizeInMemory(scope), alone);
        cached.RasterizerState(cachedRasterizer), cached.DepthStencilState(cachedDepth);
        cached.BlendState(cachedBlend);
        EXPECT_EQ(cached.SizeInMemory(scope), alone + cachedRasterizer->SizeInMemory(scope) +
                                                  cachedDepth->SizeInMemory(scope) +
                                                  cachedBlend->SizeInMemory(scope));
    }
}

// Two sets of overrides are alike only when each of their three kinds of state is.
TEST_F(StateChanges, OverridesDifferInAnyOneOfTheirStates) {
    const AutoPtr culled = new ARasterizerState;
    culled->CullMode(ECull::Front, true);
    const AutoPtr noWrites = new ADepthStencilState;
    noWrites->DepthWriteEnable(false, true);
    const AutoPtr additive = new ABlendState;
    additive->SourceBlend(0, EBlend::One, true);
    OverrideDeviceState all;
    all.RasterizerState(culled), all.DepthStencilState(noWrites), all.BlendState(additive);
    // The index names the state that is left out; with 1, for example, the rasterizer and blend
    // states are set and the depth-stencil state is missing.
    for (int left = 0; left < 3; ++left) {
        OverrideDeviceState fewer;
        if (left != 0) {
            fewer.RasterizerState(culled);
        }
        if (left != 1) {
            fewer.DepthStencilState(noWrites);
        }
        if (left != 2) {
            fewer.BlendState(additive);
        }
        // Compared from both sides, since a missing state must count whether it is this object or
        // the other one that lacks it.
        EXPECT_FALSE(fewer.ValueEquals(&all)) << "without state " << left;
        EXPECT_FALSE(all.ValueEquals(&fewer)) << "without state " << left;
    }
    EXPECT_TRUE(OverrideDeviceState(all).ValueEquals(&all));
    // Clone returns a raw pointer that the caller owns, so it goes into a unique_ptr at once.
    const std::unique_ptr<OverrideDeviceState> clone(static_cast<OverrideDeviceState*>(all.Clone()));
    EXPECT_TRUE(clone->ValueEquals(&all));
}

TEST(StateChangeConverter, ReadsKeywordsExactlyAndFallsBackPerEnumeration) {
    using Converter = Devices::StateChangeConverter;
    EXPECT_EQ(Converter::StringToFillMode(Intern(L"EFillWireFrame")), EFillMode::WireFrame);
    // Built from the bare number, so the check does not depend on the name of the enumerator.
    EXPECT_EQ(Converter::StringToBlend(Intern(L"InvBlendFactor")), EBlend{15});
    EXPECT_EQ(Converter::StringToStencilOperation(Intern(L"Decrement")), EStencilOperation{8});
    EXPECT_EQ(Converter::StringToMultiSampleType(Intern(L"TwelveSamples")), EMultiSampleType{12});
    EXPECT_EQ(Converter::StringToStateChangeOp(Intern(L"MultiSampleMask")), StateChangeType{24});
    EXPECT_EQ(Converter::StringToStateChangeOp(Intern(L"AlphaTestReference")), StateChangeType{36});
    EXPECT_EQ(Converter::StringToCullMode(Intern(L"CULL_FORCE_DWORD")), ECull{0x7FFFFFFF});

    // The enumeration has a Point value, but no keyword reads as one, so the fallback Solid is
    // answered.
    EXPECT_EQ(Converter::StringToFillMode(Intern(L"EFillPoint")), EFillMode::Solid);
    // Case counts: "always" is not "Always" and gives the fallback Never. A keyword of another
    // enumeration, as in the next check, is not accepted either.
    EXPECT_EQ(Converter::StringToCompare(Intern(L"always")), ECompare::Never);
    EXPECT_EQ(Converter::StringToCompare(Intern(L"STENCILOP_FORCE_DWORD")), ECompare::Never);
    EXPECT_EQ(Converter::StringToColorWriteEnable(nullptr), EColorWriteEnable::None);
}

/// Every keyword of one conversion with the value that it names.
template <class Enum>
void ExpectKeywords(Enum (*convert)(const UString*),
                    std::initializer_list<std::pair<const wchar_t*, unsigned>> keywords) {
    // Values are compared as unsigned numbers, so that one table type serves all the enumerations;
    // the keyword is added to a failure to tell the entries apart.
    for (const auto& [keyword, value] : keywords) {
        EXPECT_EQ(static_cast<unsigned>(convert(Intern(keyword))), value) << ToUtf8(keyword);
    }
}

TEST(StateChangeConverter, EachKeywordNamesItsOwnValue) {
    using C = Devices::StateChangeConverter;
    ExpectKeywords(&C::StringToFillMode, {{L"EFillSolid", 3}, {L"EFillWireFrame", 2}});
    ExpectKeywords(&C::StringToCullMode, {{L"ECullFront", 2}, {L"ECullBack", 3}, {L"ECullNone", 1}});
    ExpectKeywords(&C::StringToMultiSampleType, {{L"SampleNone", 1},
                                                 {L"TwoSamples", 2},
                                                 {L"FourSamples", 4},
                                                 {L"EightSamples", 8},
                                                 {L"TwelveSamples", 12},
                                                 {L"SixteenSamples", 16},
                                                 {L"MULTISAMPLE_FORCE_DWORD", 0x7FFFFFFF}});
    // The values are bits that add up: Red 1, Green 2 and Blue 4 give 7 for RedGreenBlue, and with
    // Alpha 8 it is 15.
    ExpectKeywords(&C::StringToColorWriteEnable, {{L"None", 0},
                                                  {L"Alpha", 8},
                                                  {L"Blue", 4},
                                                  {L"Green", 2},
                                                  {L"Red", 1},
                                                  {L"RedGreenBlue", 7},
                                                  {L"RedGreenBlueAlpha", 15},
                                                  {L"WRITEENABLE_FORCE_DWORD", 0x7FFFFFFF}});
    ExpectKeywords(&C::StringToBlend, {{L"BlendFactor", 14},
                                       {L"BothInvSourceAlpha", 13},
                                       {L"BothSourceAlpha", 12},
                                       {L"DestinationAlpha", 7},
                                       {L"DestinationColor", 9},
                                       {L"InvBlendFactor", 15},
                                       {L"InvDestinationAlpha", 8},
                                       {L"InvDestinationColor", 10},
                                       {L"InvSourceAlpha", 6},
                                       {L"InvSourceColor", 4},
                                       {L"SourceAlpha", 5},
                                       {L"SourceAlphaSat", 11},
                                       {L"SourceColor", 3},
                                       {L"Zero", 1},
                                       {L"One", 2},
                                       {L"BLEND_FORCE_DWORD", 0x7FFFFFFF}});
    ExpectKeywords(&C::StringToBlendOperation, {{L"Add", 1},
                                                {L"Max", 5},
                                                {L"Min", 4},
                                                {L"Subtract", 2},
                                                {L"ReverseSubtract", 3},
                                                {L"BLENDOP_FORCE_DWORD", 0x7FFFFFFF}});
    ExpectKeywords(&C::StringToCompare, {{L"Always", 8},
                                         {L"Equal", 3},
                                         {L"Greater", 5},
                                         {L"GreaterEqual", 7},
                                         {L"Less", 2},
                                         {L"LessEqual", 4},
                                         {L"Never", 1},
                                         {L"NotEqual", 6},
                                         {L"COMPARE_FORCE_DWORD", 0x7FFFFFFF}});
    ExpectKeywords(&C::StringToStencilOperation, {{L"Decrement", 8},
                                                  {L"DecrementSaturation", 5},
                                                  {L"Increment", 7},
                                                  {L"IncrementSaturation", 4},
                                                  {L"Invert", 6},
                                                  {L"Keep", 1},
                                                  {L"Replace", 3},
                                                  {L"ZeroStencil", 2}});
    // The state changes are numbered from 1 in this order; 0 is unknown.
    const wchar_t* const changes[] = {L"FillMode",
                                      L"CullMode",
                                      L"ColorInterpolationEnable",
                                      L"DepthBias",
                                      L"DepthBiasBits",
                                      L"DepthBiasClamp",
                                      L"SlopeScaledDepthBias",
                                      L"DepthClipEnable",
                                      L"ScissorEnable",
                                      L"MultisampleEnable",
                                      L"AntialiasedLineEnable",
                                      L"PointSize",
                                      L"BlendFactor",
                                      L"AlphaToCoverageEnable",
                                      L"IndependentBlendEnable",
                                      L"SetBlendEnable",
                                      L"SetWriteMask",
                                      L"SourceBlend",
                                      L"DestinationBlend",
                                      L"BlendOperation",
                                      L"AlphaSourceBlend",
                                      L"AlphaDestinationBlend",
                                      L"AlphaBlendOperation",
                                      L"MultiSampleMask",
                                      L"DepthEnable",
                                      L"DepthWriteEnable",
                                      L"DepthFunction",
                                      L"StencilEnable",
                                      L"StencilReadMask",
                                      L"StencilWriteMask",
                                      L"ReferenceStencil",
                                      L"StencilFrontFace",
                                      L"StencilBackFace",
                                      L"AlphaTestEnabled",
                                      L"AlphaTestFunction",
                                      L"AlphaTestReference"};
    // The expected number is the index plus one: "MultiSampleMask" at index 23 is 24, and the last
    // entry at index 35 is 36. A name added in the middle shifts the numbers after it.
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        EXPECT_EQ(static_cast<unsigned>(C::StringToStateChangeOp(Intern(changes[i]))), i + 1)
            << ToUtf8(changes[i]);
    }
    // The name of a setter method that takes a whole state is not a keyword, so it reads as
    // unknown.
    EXPECT_EQ(C::StringToStateChangeOp(Intern(L"SetRasterizeState")), StateChangeType{0});
}

} // namespace
} // namespace Vyr::Test

#include "fragments/Connections.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/FragmentXml.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace Vyr::Devices {

/// Fills an empty graph with clones of another's members, wired as they are.
class FragmentGraph::Copier {
public:
    Copier(const FragmentGraph& source, FragmentGraph& copy) : mSource(source), mCopy(copy) {}

    void Run() {
        CloneMembers();
        if (!CopyRoot()) {
            return;
        }
        CopyExposedParameters();
        for (const AFragment* member : mSource.mFragments) {
            CopyConnectionsFrom(*member);
        }
    }

private:
    void CloneMembers() {
        mClones.reserve(static_cast<std::size_t>(mSource.mFragments.Count()));
        for (const AFragment* member : mSource.mFragments) {
            // A new copy holds nothing and nothing holds it, so a clone needs no test for containing it.
            const AutoPtr<AFragment> clone = member->Clone();
            if (clone && mCopy.Enlist(*clone)) {
                clone->Parent(&mCopy);
                mClones.emplace_back(member, clone.Get());
            }
        }
        // By address, to be looked up. A graph may hold one fragment twice; the sort keeps such a member's
        // clones in list order, so that the last one answers for it.
        std::ranges::stable_sort(mClones, {}, &MemberClone::first);
    }

    /// The clone of a member of the source, its last clone for a member listed twice; null for any other
    /// fragment.
    AFragment* CloneOf(const AFragment* fragment) const {
        const auto after = std::ranges::upper_bound(mClones, fragment, {}, &MemberClone::first);
        return after != mClones.begin() && std::prev(after)->first == fragment ? std::prev(after)->second
                                                                               : nullptr;
    }

    /// The source's member that is or contains the fragment, and its clone; nulls for an outsider. The
    /// parameters come mostly a member's at a time, so the last answer is kept: the members, their clones and
    /// the source's nesting stay as they are while the copy is wired.
    std::pair<const AFragment*, AFragment*> MemberAround(const AFragment* fragment) const {
        if (mAround.asked && mAround.fragment == fragment) {
            return mAround.answer;
        }
        const AFragment* member = fragment;
        AFragment* clone = nullptr;
        while (member && !(clone = CloneOf(member))) {
            member = member->Parent();
        }
        mAround = {true, fragment, {member, clone}};
        return mAround.answer;
    }

    AFragment* CounterpartOf(const AFragment* fragment) const {
        if (const auto [member, clone] = MemberAround(fragment); member) {
            return clone;
        }
        return fragment ? mCopy.Fragment(fragment->Name()) : nullptr;
    }

    /// False when the source has a root that is none of its members.
    bool CopyRoot() {
        if (!mSource.mRootFragment) {
            return true;
        }
        mCopy.mRootFragment = CounterpartOf(mSource.mRootFragment);
        if (!mCopy.mRootFragment) {
            return false;
        }
        // The first output on purpose: `RescanInputs` knows the root by it.
        mCopy.mPrimaryOutput = mCopy.mRootFragment->Output(0);
        return true;
    }

    void CopyExposedParameters() {
        for (int i = 0; i < mSource.InputCount(); ++i) {
            const InParameter* input = mSource.Input(i);
            const AFragment* member = input ? CounterpartOf(input->Parent()) : nullptr;
            if (InParameter* counterpart = member ? member->Input(input->Name()) : nullptr) {
                mCopy.Inputs().Add(counterpart);
            }
        }
        for (int i = 0; i < mSource.OutputCount(); ++i) {
            const OutParameter* output = mSource.Output(i);
            const AFragment* member = output ? CounterpartOf(output->Parent()) : nullptr;
            if (OutParameter* counterpart = member ? member->Output(output->Name()) : nullptr) {
                mCopy.Outputs().Add(counterpart);
            }
        }
    }

    void CopyConnectionsFrom(const AFragment& producer) {
        const AFragment* producerClone = CounterpartOf(&producer);
        for (int i = 0; producerClone && i < producer.OutputCount(); ++i) {
            const OutParameter* output = producer.Output(i);
            for (int k = 0; output && k < output->ConnectionCount(); ++k) {
                CopyConnection(producer, producerClone->Output(i), *output->Connection(k));
            }
        }
    }

    void CopyConnection(const AFragment& producer, OutParameter* outputClone, const InParameter& input) {
        const auto [consumer, consumerClone] = MemberAround(input.Parent());
        // The clone of a nested graph has come with its inner connections.
        const bool withinNestedGraph = consumer == &producer && input.Parent() != consumer;
        if (consumer && !withinNestedGraph) {
            Connect(outputClone, consumerClone->Input(consumer->Inputs().IndexOfName(input.Name())));
        }
    }

    const FragmentGraph& mSource;
    FragmentGraph& mCopy;
    /// Each member of the source beside its clone, in the order of the members' addresses, then of the list.
    using MemberClone = std::pair<const AFragment*, AFragment*>;
    std::vector<MemberClone> mClones;
    /// The last answer of `MemberAround`.
    mutable struct {
        bool asked = false;
        const AFragment* fragment = nullptr;
        std::pair<const AFragment*, AFragment*> answer;
    } mAround;
};

FragmentGraph::FragmentGraph(const FragmentGraph& other) : FragmentGraph() {
    AFragment::Name(other.Name());
    InternalName(other.InternalName());
    AFragment::Description(other.Description());
    RequiredFeatureLevel(other.RequiredFeatureLevel());
    for (int i = 0; i < other.KeywordCount(); ++i) {
        AFragment::AddKeyword(other.Keyword(i));
    }
    SetFromXmlCallback(other.GetFromXmlCallback());
    mInitialized = other.mInitialized;
    mRecountTargets = other.mRecountTargets;
    Copier(other, *this).Run();
}

FragmentGraph& FragmentGraph::operator=(const FragmentGraph& other) {
    if (this == &other) {
        return *this;
    }
    // The other's members and parent become this graph's: refused, and nothing changed, where that would
    // put this graph inside itself.
    if (!CanHaveParent(other.Parent())) {
        return *this;
    }
    for (const AFragment* member : other.mFragments) {
        if (!Admits(*member, other.Parent())) {
            return *this;
        }
    }
    // Kept to the end, because `other` may be one of them.
    const FragmentList previousMembers = mFragments;
    mFragments.Clear();
    AFragment::operator=(other);
    for (AFragment* member : other.mFragments) {
        Enlist(*member);
    }
    mRootFragment = other.mRootFragment;
    mPrimaryOutput = other.mPrimaryOutput;
    mInitialized = other.mInitialized;
    mRecountTargets = other.mRecountTargets;

    for (AFragment* member : previousMembers) {
        if (Contains(member)) {
            member->ReleaseRef(); // It has just been enlisted again.
            continue;
        }
        if (!IsLent(*member)) {
            CutConnections(*member);
        }
        Dismiss(*member);
    }
    return *this;
}

} // namespace Vyr::Devices

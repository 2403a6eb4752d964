#include "fragments/Connections.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/FragmentXml.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Vyr::Devices {

/// Fills an empty graph with clones of another's members, wired as they are.
class FragmentGraph::Copier {
public:
    Copier(const FragmentGraph& source, FragmentGraph& copy) : mSource(source), mCopy(copy) {}

    /// Fills `copy` with clones of the members of `source`. The clone of a nested graph is filled from the
    /// loop of the outermost copy, before the next member is cloned, so that everything is made in the order
    /// in which copying each nested graph within its clone would make it; but a nesting of any depth takes
    /// no more of the thread's stack than one level.
    static void Fill(const FragmentGraph& source, FragmentGraph& copy) {
        if (tUnderWay && tUnderWay->deferred == &source) {
            tUnderWay->deferred = nullptr;
            tUnderWay->copiers.push_back(std::make_unique<Copier>(source, copy));
            return;
        }
        UnderWay underWay;
        UnderWay* const outer = std::exchange(tUnderWay, &underWay);
        underWay.copiers.push_back(std::make_unique<Copier>(source, copy));
        while (!underWay.copiers.empty()) {
            Copier& copier = *underWay.copiers.back();
            if (copier.CloneMembers(underWay)) {
                copier.Wire();
                underWay.copiers.pop_back();
            }
        }
        tUnderWay = outer;
    }

private:
    /// The copies of a thread's outermost copy that are under way, the innermost last.
    struct UnderWay {
        std::vector<std::unique_ptr<Copier>> copiers;
        /// The member being cloned, when it is a graph whose clone leaves its filling to the loop.
        const AFragment* deferred = nullptr;
    };
    static thread_local UnderWay* tUnderWay;

    void Wire() {
        if (!CopyRoot()) {
            return;
        }
        CopyExposedParameters();
        for (const AFragment* member : mSource.mFragments) {
            CopyConnectionsFrom(*member);
        }
    }

    /// Goes on cloning the members; false when it stops at one whose clone is a nested graph still to be
    /// filled, which lies above this copy in `underWay`.
    bool CloneMembers(UnderWay& underWay) {
        mClones.reserve(static_cast<std::size_t>(mSource.mFragments.Count()));
        while (mNext < mSource.mFragments.Count()) {
            const AFragment* member = mSource.mFragments[mNext++];
            // Only a graph of this very class is known to do nothing once it is filled; a graph of a derived
            // class, or anything else, is cloned whole here.
            underWay.deferred = typeid(*member) == typeid(FragmentGraph) ? member : nullptr;
            const std::size_t copies = underWay.copiers.size();
            // A new copy holds nothing and nothing holds it, so a clone needs no test for containing it.
            const AutoPtr<AFragment> clone = member->Clone();
            underWay.deferred = nullptr;
            const bool nested = underWay.copiers.size() > copies;
            if (clone && mCopy.Enlist(*clone)) {
                clone->Parent(&mCopy);
                mClones.emplace_back(member, clone.Get());
                if (nested) {
                    return false;
                }
            } else if (nested) {
                underWay.copiers.pop_back(); // the clone goes now, unfilled
            }
        }
        // By address, to be looked up. A graph may hold one fragment twice; the sort keeps such a member's
        // clones in list order, so that the last one answers for it.
        std::ranges::stable_sort(mClones, {}, &MemberClone::first);
        return true;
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
    /// The index of the next member to clone.
    int mNext = 0;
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

thread_local FragmentGraph::Copier::UnderWay* FragmentGraph::Copier::tUnderWay = nullptr;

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
    Copier::Fill(other, *this);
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

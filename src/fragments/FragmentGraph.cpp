#include "vyr/fragments/FragmentGraph.h"

#include "fragments/Connections.h"
#include "fragments/ListAccess.h"
#include "fragments/PointerSet.h"
#include "fragments/UniformName.h"
#include "fragments/UpstreamWalk.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vyr::Devices {
namespace {

using FragmentSet = std::unordered_set<const AFragment*>;

bool FeedsAnything(const AFragment& fragment) {
    for (int i = 0; i < fragment.OutputCount(); ++i) {
        if (const OutParameter* output = fragment.Output(i); output && output->ConnectionCount() > 0) {
            return true;
        }
    }
    return false;
}

/// The deepest nesting of graphs that a graph takes: rescanning a graph goes down into its nested graphs one
/// call per level, and a nesting far deeper than any material has would run the thread's stack out.
constexpr int kMaxNesting = 1024;

enum class EAdmission { Fits, ContainsItself, TooDeep };

/// Whether `graph` can take `fragment` in, `outside` being the graph around `graph`. It cannot when
/// `fragment` is `graph`, one of the graphs around it, or a graph that holds it among its members at any
/// depth: the graph would contain itself, and every walk outwards or inwards would go round for ever. Nor
/// when the graphs around `graph` and those nested in `fragment` would together be nested deeper than
/// `kMaxNesting`.
EAdmission Admission(const AFragment& fragment, const FragmentGraph& graph, const FragmentGraph* outside) {
    // Only a graph can be around another or hold it.
    const auto* outer = InterfaceCast<FragmentGraph>(&fragment);
    if (!outer) {
        return EAdmission::Fits;
    }
    int around = 0;
    for (const AFragment* level = &graph; level; level = level == &graph ? outside : level->Parent()) {
        if (level == &fragment) {
            return EAdmission::ContainsItself;
        }
        ++around;
    }
    // The deepest level at which each nested graph was met; one met deeper is looked into again.
    std::vector<std::pair<const FragmentGraph*, int>> pending{{outer, 1}};
    std::unordered_map<const FragmentGraph*, int> depthOf{{outer, 1}};
    bool tooDeep = false;
    while (!pending.empty()) {
        const auto [holder, depth] = pending.back();
        pending.pop_back();
        tooDeep = tooDeep || around + depth > kMaxNesting;
        for (const AFragment* member : holder->Fragments()) {
            if (member == &graph) {
                return EAdmission::ContainsItself;
            }
            const auto* nested = InterfaceCast<FragmentGraph>(member);
            if (!nested) {
                continue;
            }
            // Past the limit the depth only tells that it is too deep: each graph is then looked into once.
            const int below = std::min(depth + 1, kMaxNesting + 1);
            if (const auto [known, isNew] = depthOf.try_emplace(nested, below);
                isNew || known->second < below) {
                known->second = below;
                pending.emplace_back(nested, below);
            }
        }
    }
    return tooDeep ? EAdmission::TooDeep : EAdmission::Fits;
}

} // namespace

bool FragmentGraph::Admits(const AFragment& fragment, const FragmentGraph* outside) const {
    switch (Admission(fragment, *this, outside)) {
        case EAdmission::Fits: return true;
        case EAdmission::ContainsItself:
            ObjModel::Warning(L"a fragment graph cannot contain itself: ",
                              fragment.Name() ? fragment.Name()->Text() : nullptr);
            return false;
        case EAdmission::TooDeep:
            static_assert(kMaxNesting == 1024, "the warning names the limit");
            ObjModel::Warning(L"fragment graphs cannot be nested more than 1024 deep: ",
                              fragment.Name() ? fragment.Name()->Text() : nullptr);
            return false;
    }
    return false;
}

namespace {

constexpr int kFirstTraversalID = 3001;

} // namespace

std::atomic<int> FragmentGraph::mTraversalID = kFirstTraversalID;

FragmentGraph::FragmentGraph() {
    AFragment::FragmentType(EFragmentType::Graph);
}

FragmentGraph::~FragmentGraph() {
    Clear();
}

void FragmentGraph::FragmentType(EFragmentType type) {
    if (type == EFragmentType::Graph) {
        AFragment::FragmentType(type);
    }
}

// A member is held twice: by the list, and for its membership.
bool FragmentGraph::Enlist(AFragment& fragment) {
    if (!mFragments.Add(&fragment)) {
        return false;
    }
    fragment.AddRef();
    return true;
}

void FragmentGraph::Dismiss(AFragment& member) {
    if (member.Parent() == this) {
        member.Parent(nullptr);
    }
    member.ReleaseRef();
}

int FragmentGraph::AddFragment(AFragment* fragment) {
    if (!fragment) {
        return -1;
    }
    if (!Admits(*fragment, Parent()) || !Enlist(*fragment)) {
        return -1;
    }
    fragment->Parent(this);
    return FragmentCount() - 1;
}

int FragmentGraph::AddFragment(UString* className) {
    return AddFragment(AutoPtr(ObjModel::Factory().CreateAs<AFragment>(className)).Get());
}

void FragmentGraph::RemoveFragmentAt(int index, bool disconnect) {
    AFragment* member = Fragment(index);
    if (!member) {
        return;
    }
    if (disconnect) {
        CutConnections(*member);
    }
    mFragments.RemoveAt(index);
    Dismiss(*member);
}

bool FragmentGraph::IsLent(const AFragment& member) const {
    return member.Parent() && member.Parent() != this;
}

namespace {

/// The nested graphs that the outermost `Clear` of the thread lets go of, the next last.
thread_local std::vector<AFragment*>* tLetGo = nullptr;

} // namespace

void FragmentGraph::Clear() {
    // A nested graph that goes with this one would clear its own members within this call, one call deeper
    // per level of the nesting: each is held a moment longer, and let go from the loop of the outermost
    // `Clear`, in member order.
    std::vector<AFragment*> letGo;
    std::vector<AFragment*>& held = tLetGo ? *tLetGo : letGo;
    const std::size_t before = held.size();
    for (AFragment* member : mFragments) {
        if (InterfaceCast<FragmentGraph>(member)) {
            member->AddRef();
            held.push_back(member);
        }
    }
    std::reverse(held.begin() + static_cast<std::ptrdiff_t>(before), held.end());
    for (const AFragment* member : mFragments) {
        if (!IsLent(*member)) {
            CutConnections(*member);
        }
    }
    Inputs().Clear();
    Outputs().Clear();
    for (AFragment* member : mFragments) {
        Dismiss(*member);
    }
    mFragments.Clear();
    mRootFragment.Reset();
    mPrimaryOutput.Reset();
    if (&held == &letGo && !letGo.empty()) {
        tLetGo = &letGo;
        while (!letGo.empty()) {
            AFragment* const graph = letGo.back();
            letGo.pop_back();
            graph->ReleaseRef();
        }
        tLetGo = nullptr;
    }
}

int FragmentGraph::IndexOf(UString* name) const {
    for (int i = 0; i < FragmentCount(); ++i) {
        if (mFragments[i]->Name() == name) {
            return i;
        }
    }
    return -1;
}

AFragment* FragmentGraph::Fragment(int index) const {
    return ElementOrNull(mFragments, index);
}

AFragment* FragmentGraph::MemberFor(const AFragmentParameter& parameter) const {
    AFragment* fragment = parameter.Parent();
    while (fragment && fragment->Parent() && fragment->Parent() != this) {
        fragment = fragment->Parent();
    }
    return fragment;
}

/// The position of the first graph input of each name, so that a walk finds a collected input's namesake
/// without reading the whole list for each. It holds as long as the inputs are only appended to and keep
/// their names; `CollectInput` fills it again when a rename may have reached inputs that it knows. The table
/// lies in place while it is small, as for most graphs, so that it costs no allocation.
class FragmentGraph::InputsByName {
public:
    explicit InputsByName(const AParameterSet& inputs) { Refill(inputs); }
    InputsByName(const InputsByName&) = delete;
    InputsByName& operator=(const InputsByName&) = delete;

    void Refill(const AParameterSet& inputs) {
        const std::size_t size = std::bit_ceil(2 * static_cast<std::size_t>(inputs.Count()) + 2);
        if (size <= mInPlace.size()) {
            mInPlace.fill({});
            mSlots = mInPlace;
            mMore.clear();
        } else {
            mMore.assign(size, {});
            mSlots = mMore;
        }
        mCount = 0;
        for (int i = 0; i < inputs.Count(); ++i) {
            Note(inputs[i] ? inputs[i]->Name() : nullptr, i);
        }
    }

    /// -1 when no input has the name, as for `AParameterSet::IndexOfName`.
    int IndexOf(const UString* name) const {
        for (std::size_t at = SlotOf(name); name && mSlots[at].name; at = (at + 1) & (mSlots.size() - 1)) {
            if (mSlots[at].name == name) {
                return mSlots[at].index;
            }
        }
        return -1;
    }

    /// Keeps the position of an input just appended, unless an earlier one has its name.
    void Note(const UString* name, int index) {
        if (!name) {
            return;
        }
        std::size_t at = SlotOf(name);
        for (; mSlots[at].name; at = (at + 1) & (mSlots.size() - 1)) {
            if (mSlots[at].name == name) {
                return;
            }
        }
        mSlots[at] = {name, index};
        if (2 * ++mCount > mSlots.size()) {
            Grow();
        }
    }

private:
    struct Slot {
        const UString* name = nullptr;
        int index = -1;
    };

    std::size_t SlotOf(const UString* name) const {
        constexpr std::uint64_t kMix = 0x9e3779b97f4a7c15u;
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(name) * kMix) >> 32) &
               (mSlots.size() - 1);
    }

    void Grow() {
        std::vector<Slot> grown(2 * mSlots.size());
        const std::vector<Slot> old(mSlots.begin(), mSlots.end());
        mMore.swap(grown);
        mSlots = mMore;
        mCount = 0;
        for (const Slot& slot : old) {
            if (slot.name) {
                Note(slot.name, slot.index);
            }
        }
    }

    std::array<Slot, 64> mInPlace;
    std::vector<Slot> mMore;
    std::span<Slot> mSlots; ///< A power of two long; a null name marks a free slot.
    std::size_t mCount = 0;
};

namespace {

/// `FragmentInputUniformName` of two names. A library's graphs rename the same inputs of the same fragments
/// every time they are built, and names are interned for good, so the pair always gives the same name.
UString* UniformNameOf(UString* fragment, UString* input) {
    struct Slot {
        const UString* fragment = nullptr;
        const UString* input = nullptr;
        UString* name = nullptr;
    };
    constexpr int kSlotBits = 10;
    constexpr std::uint64_t kMix = 0x9e3779b97f4a7c15u;
    thread_local std::vector<Slot> slots(std::size_t{1} << kSlotBits);
    const std::uint64_t key =
        reinterpret_cast<std::uintptr_t>(fragment) * kMix ^ reinterpret_cast<std::uintptr_t>(input);
    Slot& slot = slots[(key * kMix) >> (64 - kSlotBits)];
    if (!slot.name || slot.fragment != fragment || slot.input != input) {
        slot = {fragment, input, FragmentInputUniformName(fragment, input)};
    }
    return slot.name;
}

} // namespace

void FragmentGraph::CollectInput(const AFragment& member, InParameter& input, bool keepNames,
                                 InputsByName* byName) {
    input.SubName(input.Name());
    if (!keepNames && input.IsNotSharableParam()) {
        input.Name(UniformNameOf(member.Name(), input.Name()));
        input.IsNotSharableParam(false);
        input.SetFlags(AFragmentParameter::FlagRenamedByGraph, true);
        // Renaming an input renames its duplicates, which may stand among the graph's inputs, and the input
        // itself may be one already: taken in by an earlier walk that kept the names.
        if (byName && (input.DuplicateList() || Inputs().IndexOf(&input) >= 0)) {
            byName->Refill(Inputs());
        }
    }
    InParameter* namesake = byName ? Input(byName->IndexOf(input.Name())) : Input(input.Name());
    if (namesake) {
        namesake->DuplicateList(&input);
    } else {
        Inputs().Add(&input);
        if (byName) {
            byName->Note(input.Name(), Inputs().Count() - 1);
        }
    }
}

bool FragmentGraph::TraverseAndBuild(OutParameter* output, int stamp, bool keepNames) {
    // A graph built from an output has no members yet, and takes in a dozen or so.
    constexpr std::size_t kTypicalMembers = 16;
    PointerSet<AFragment> members(static_cast<std::size_t>(mFragments.Count()) + kTypicalMembers);
    for (const AFragment* member : mFragments) {
        members.Insert(member);
    }
    InputsByName byName(Inputs());

    const auto enter = [&](OutParameter& reached) -> Step<AFragment> {
        if (reached.TraversalTag() == stamp) {
            return kSkip;
        }
        reached.TraversalTag(stamp);
        AFragment* member = MemberFor(reached);
        if (!member) {
            return kFail;
        }
        // A graph cannot take in itself, one that it is part of, or a nesting too deep. A member is judged
        // once, when it joins.
        if (members.Insert(member) &&
            (Admission(*member, *this, Parent()) != EAdmission::Fits || !Enlist(*member))) {
            return kFail;
        }
        member->Parent(this);
        TagOutputs(*member, stamp);
        return member;
    };
    const auto follow = [&](const AFragment& member, InParameter* input) -> Step<OutParameter> {
        if (input && !input->Connection()) {
            CollectInput(member, *input, keepNames, &byName);
        }
        return input ? input->Connection() : kSkip;
    };
    return output && WalkUpstream(output, enter, follow, [](AFragment&) { return true; });
}

void FragmentGraph::HoldAsRoot(OutParameter& output) {
    mPrimaryOutput = &output;
    mRootFragment = MemberFor(output);
}

void FragmentGraph::SetRoot(OutParameter* root, bool rebuild, bool keepNames) {
    if (rebuild) {
        Inputs().Clear();
        Outputs().Clear();
        if (!TraverseAndBuild(root, NextTraversalID(), keepNames)) {
            ObjModel::Warning(L"traverse failed");
            return;
        }
    }
    if (root) {
        HoldAsRoot(*root);
        Outputs().Add(root);
    }
}

bool FragmentGraph::AddGraph(OutParameter* output, bool keepNames) {
    if (output) {
        Outputs().Add(output);
    }
    if (!TraverseAndBuild(output, NextTraversalID(), keepNames)) {
        ObjModel::Warning(L"traverse failed");
        return false;
    }
    if (!mPrimaryOutput) {
        HoldAsRoot(*output);
    }
    return true;
}

void FragmentGraph::DropUnfedInputs() {
    for (int i = InputCount() - 1; i >= 0; --i) {
        InParameter* input = Input(i);
        if (!input) {
            continue;
        }
        input->DuplicateList(nullptr);
        if (!input->Connection()) {
            Inputs().RemoveAt(i);
        }
    }
}

void FragmentGraph::RescanInputs(bool keepNames, bool recurse) {
    DropUnfedInputs();
    for (AFragment* member : mFragments) {
        if (member->Output(0) != mPrimaryOutput && !FeedsAnything(*member)) {
            continue;
        }
        if (auto* nested = InterfaceCast<FragmentGraph>(member); nested && recurse) {
            nested->RescanInputs(keepNames, true);
        }
        for (int i = 0; i < member->InputCount(); ++i) {
            if (InParameter* input = member->Input(i); input && !input->Connection()) {
                CollectInput(*member, *input, keepNames);
            }
        }
    }
    mRecountTargets = true;
}

void FragmentGraph::CollectDisconnectedFragments(OutParameter* output) {
    FragmentSet candidates(mFragments.begin(), mFragments.end());
    for (const AFragment* collected : mCollected) {
        candidates.erase(collected);
    }
    FragmentSet visited;

    const auto enter = [&](const OutParameter& reached) -> Step<AFragment> {
        return visited.insert(reached.Parent()).second ? reached.Parent() : kSkip;
    };
    const auto follow = [](AFragment&, const InParameter* input) -> Step<OutParameter> {
        return input ? input->Connection() : kSkip;
    };
    const auto leave = [&](AFragment& fragment) {
        return !candidates.contains(&fragment) || mCollected.Add(&fragment);
    };
    WalkUpstream(output, enter, follow, leave);
}

void FragmentGraph::RemoveDisconnectedFragments(const _ArrayList<InParameter*>& inputs) {
    for (int i = inputs.Count() - 1; i >= 0; --i) {
        CollectDisconnectedFragments(inputs[i] ? inputs[i]->Connection() : nullptr);
    }
    // The first place of each in one pass: one by one, a long chain would cost the square of its length.
    FragmentSet leaving(mCollected.begin(), mCollected.end());
    FragmentList kept;
    for (AFragment* member : mFragments) {
        if (!leaving.erase(member)) {
            kept.Add(member);
        }
    }
    mFragments = kept;
    for (AFragment* fragment : mCollected) {
        Dismiss(*fragment);
        const bool aboutToDie = fragment->RefCount() == 1;
        if (aboutToDie) {
            CutConnections(*fragment);
        }
    }
    mCollected.Clear();
}

} // namespace Vyr::Devices

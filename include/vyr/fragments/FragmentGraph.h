#pragma once

#include "vyr/fragments/Fragment.h"

#include <atomic>
#include <new>

namespace Vyr::Devices {

class VYR_DEVICES_API FragmentList : public _ArrayList<AFragment*, RefCountedLifetime> {};

/// Walks a list of `AFragment`s, starting on the first. The list must outlive it.
class VYR_DEVICES_API FragmentIterator : public IIterator {
public:
    explicit FragmentIterator(const FragmentList& fragments) : mFragments(&fragments) {}

    void Reset() override { mIndex = 0; }
    bool MoveNext() override { return ++mIndex < mFragments->Count(); }
    void* Next() override { return MoveNext() ? Current() : nullptr; }
    void* Current() override { return mIndex < mFragments->Count() ? (*mFragments)[mIndex] : nullptr; }

private:
    const FragmentList* mFragments;
    int mIndex = 0;
};

/// A fragment made of connected fragments.
///
/// The graph's inputs and outputs are parameters of its members, the very objects. Members keep the order in
/// which they joined, which fixes the text that is generated from the graph. Connections are reference
/// cycles: a graph cuts those of its members when it is cleared or destroyed, and whoever connects fragments
/// outside any graph must cut them.
class VYR_DEVICES_API FragmentGraph : public AFragment {
public:
    VYR_INTERFACE(FragmentGraph, AFragment, L"FragmentGraph")

    FragmentGraph();
    /// Copies the members and the connections among them. The copy's primary output is the first output of
    /// its root fragment, whichever the source's is.
    FragmentGraph(const FragmentGraph& other);
    /// Shares the other's members, which stay the other's: clearing that graph cuts their connections.
    FragmentGraph& operator=(const FragmentGraph& other);
    ~FragmentGraph() override;
    FragmentGraph* Clone() const override { return new FragmentGraph(*this); }
    UString* SuperClass() const override { return InterfaceID(); }

    using AFragment::FragmentType;
    void FragmentType(EFragmentType type) override;

    /// @name Connections
    /// Null parameters are ignored.
    /// @{
    /// Warns and connects nothing unless the types agree or a float4 feeds a float3. Warns, and connects,
    /// when the input had another source.
    static void Connect(OutParameter* output, InParameter* input);
    /// Connects two members by their names and those of their parameters.
    void Connect(UString* fromFragment, UString* fromOutput, UString* toFragment, UString* toInput);
    static void Disconnect(OutParameter* output);
    /// Also drops the input's duplicates.
    static void Disconnect(InParameter* input);
    /// @}

    /// @name Members
    /// @{
    /// Appends, even a fragment that is a member already, and answers its index; -1 for null, and -1 with a
    /// warning for this graph itself, a graph around it or a graph that holds it, and for a graph whose
    /// nesting would reach more than 1,024 graphs deep.
    int AddFragment(AFragment* fragment);
    /// Adds a copy of the class factory's prototype; -1 when it has no fragment of that name.
    int AddFragment(UString* className);
    /// The graph's inputs and outputs stay as they are.
    void RemoveFragmentAt(int index, bool disconnect);
    void RemoveFragment(AFragment* fragment, bool disconnect) {
        RemoveFragmentAt(IndexOf(fragment), disconnect);
    }
    /// Removes the members upstream of the inputs, and cuts loose those that nobody else holds. The inputs
    /// are the caller's to cut.
    void RemoveDisconnectedFragments(const _ArrayList<InParameter*>& inputs);
    /// Cuts the members' connections and drops members, inputs, outputs and root.
    void Clear();

    const FragmentList& Fragments() const { return mFragments; }
    FragmentIterator* GetFragments() override { return new (std::nothrow) FragmentIterator(mFragments); }
    int FragmentCount() const { return mFragments.Count(); }
    int IndexOf(AFragment* fragment) const { return mFragments.IndexOf(fragment); }
    int IndexOf(UString* name) const;
    bool Contains(AFragment* fragment) const { return IndexOf(fragment) >= 0; }
    bool Contains(UString* name) const { return IndexOf(name) >= 0; }
    AFragment* Fragment(int index) const;
    AFragment* Fragment(UString* name) const { return Fragment(IndexOf(name)); }
    AFragment* operator[](int index) const { return Fragment(index); }
    AFragment* operator[](UString* name) const { return Fragment(name); }
    /// @}

    /// @name Building from an output
    /// Everything upstream of an output joins the graph, and each unconnected input on the way becomes a
    /// graph input, or a duplicate of the graph input of its name. Unless `keepNames`, an input that is not
    /// sharable is first renamed "<fragment>_<input>".
    /// @{
    /// Makes `root` the primary output. Only with `rebuild` are inputs and outputs gathered, from scratch.
    void SetRoot(OutParameter* root, bool rebuild, bool keepNames);
    /// Adds a graph output; the first becomes the primary one.
    bool AddGraph(OutParameter* output, bool keepNames);
    /// Gathers the graph inputs again from the members in use, keeping those that are fed from outside.
    void RescanInputs(bool keepNames, bool recurse);
    AFragment* RootFragment() const { return mRootFragment; }
    OutParameter* PrimaryOutput() const { return mPrimaryOutput; }
    /// @}

    /// @name Interpretation of procedures
    /// @{
    /// Initialises the procedural members, unless that has succeeded before.
    virtual bool Initialize();
    bool IsInitialized() const { return mInitialized; }
    virtual void PreRun() {}
    virtual void PostRun() {}
    /// Runs each procedure that the output depends on once, after those that feed it. False as soon as one
    /// fails or a fragment on the way is no procedure.
    bool Interpret(OutParameter* output, void* data);
    bool Interpret(void* data) { return Interpret(mPrimaryOutput, data); }
    /// For a procedure that evaluates an input itself: runs what feeds it and answers its effective
    /// parameter, or null. Without `newPass` the input's own `TraversalTag` names the pass.
    static AFragmentParameter* EvaluateParameter(InParameter* input, void* data, bool newPass);
    /// @}

    /// A stamp that no parameter's `TraversalTag` holds yet.
    static int NextTraversalID() { return ++mTraversalID; }

    /// Members are written by reference, and are read from the XML callback or else from the class factory.
    void ToXML(StringBuilderA& out) const override;
    bool FromXML(StringBuilderA& in) override;

protected:
    bool TraverseAndBuild(OutParameter* output, int stamp, bool keepNames);
    void CollectDisconnectedFragments(OutParameter* output);

    static bool InterpretInternal(OutParameter* output, int stamp, void* data);
    /// Zeroes, or counts, the consumers of each target upstream of the output.
    static bool SetTargetInputCount(OutParameter* output, int stamp, bool reset);

    void InputParamToXml(const InParameter* input, StringBuilderA& out) const;
    /// Answers the member to which it attributed the parameter.
    AFragment* FragmentParamToXml(const AFragmentParameter* parameter, StringBuilderA& out) const;

private:
    class Copier;
    class InputsByName;
    class XmlReader;

    /// The member that is or contains the parameter's fragment; else the outermost graph around that one.
    AFragment* MemberFor(const AFragmentParameter& parameter) const;
    /// Whether the graph, with `outside` around it, can take `fragment` in without containing itself or
    /// nesting too deep; warns when not.
    bool Admits(const AFragment& fragment, const FragmentGraph* outside) const;
    bool Enlist(AFragment& fragment);
    void Dismiss(AFragment& member);
    /// Whether a member belongs to another graph, as those do that an assignment shares.
    bool IsLent(const AFragment& member) const;
    void DropUnfedInputs();
    /// With `byName`, finds the input's namesake there and keeps it up to date.
    void CollectInput(const AFragment& member, InParameter& input, bool keepNames,
                      InputsByName* byName = nullptr);
    void HoldAsRoot(OutParameter& output);
    void ConnectionsToXml(StringBuilderA& out) const;

    static std::atomic<int> mTraversalID;

    FragmentList mFragments;
    AutoPtr<AFragment> mRootFragment;
    AutoPtr<OutParameter> mPrimaryOutput;
    bool mInitialized = false;
    bool mRecountTargets = true;
    FragmentList mCollected;
};

} // namespace Vyr::Devices

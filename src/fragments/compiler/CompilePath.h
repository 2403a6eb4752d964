#pragma once

// What the two compile paths of generated effects share: the wiring of a material into a scheme, the
// temporary graph that a compiler works on, and the undoing of every change to the shared fragments.

#include "vyr/fragments/FragmentConnectData.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/compiler/SourceGenerator.h"

#include <memory>
#include <vector>

namespace Vyr::Devices {

class AVirtualDevice;
class GraphicScheme;
class MaterialInstance;

/// Whether a compile for `device` clips planes in the shader: when the device can and has planes set.
bool ClipsPlanes(const AVirtualDevice& device);

/// The names that the not-sharable inputs upstream of a fragment had before a compile.
class FragmentNameProcessor {
public:
    struct OriginalName {
        AParameter* input = nullptr; ///< Not held.
        UString* name = nullptr;
    };
    using NameList = _ArrayList<OriginalName>;

    /// Walks upstream from `root` under a new traversal id. A null root records nothing.
    explicit FragmentNameProcessor(AFragment* root);

    /// Records, from the last input to the first and depth first, the not-sharable inputs of `fragment` and
    /// of the fragments upstream that are not stamped with `id` yet, stamping their outputs. The walk keeps
    /// its own stack.
    static void CollectOriginalNames(NameList& names, AFragment* fragment, int id);

    /// Marks the recorded inputs not sharable again and gives them back their names, last first.
    void Restore() const;

    const NameList& OriginalNames() const { return mOriginalNames; }

private:
    NameList mOriginalNames;
    AFragment* mRoot;
    int mTraversalID;
};

/// The state of shared fragments that a compile can change: the names, flags and values of their
/// parameters, accumulator marks, duplicate lists, parents and, for the fragments recorded with them, the
/// connections. Holds the fragments recorded with connections until it goes.
class SharedFragmentState {
public:
    SharedFragmentState();
    SharedFragmentState(const SharedFragmentState&) = delete;
    SharedFragmentState& operator=(const SharedFragmentState&) = delete;
    ~SharedFragmentState();

    /// Records the fragments and all that feeds them or is nested in them, unless they are recorded.
    void Record(std::initializer_list<AFragment*> fragments, bool withConnections);
    void Record(const std::vector<AFragment*>& fragments, bool withConnections);
    /// Puts back what was recorded without connections. Those fragments must still live.
    void RestoreUnheld();
    /// Puts back what was recorded with connections.
    void RestoreHeld();

private:
    struct Records;
    void PutBackValuesOf(bool withConnections);

    std::unique_ptr<Records> mRecords;
};

/// The frame of one compile of a material in a scheme. Made, it has recorded the shared fragments, wired the
/// material and noted the names of the not-sharable inputs; gone, it has put all of them back and released
/// the temporary graph, whatever the compile did to them.
class WiredCompile {
public:
    /// `target` is the generator that the compile writes with.
    WiredCompile(MaterialInstance& material, GraphicScheme& scheme, const ASourceGenerator& target);
    WiredCompile(const WiredCompile&) = delete;
    WiredCompile& operator=(const WiredCompile&) = delete;
    ~WiredCompile();

    /// The fragment that joins the material to the scheme's fragments; null when there is nothing to compile.
    AFragment* Joined() const { return mJoined; }
    /// Builds the temporary graph on the joined fragment's first output, which gives the unconnected
    /// not-sharable inputs their compile-time names, and answers that output; null without a joined fragment.
    OutParameter* BuildGraph();

private:
    GraphicScheme& mScheme;
    SharedFragmentState mState;
    FragmentConnectData mRecord;
    AFragment* mJoined = nullptr;
    std::unique_ptr<FragmentNameProcessor> mNames;
    AutoPtr<FragmentGraph> mGraph;
};

} // namespace Vyr::Devices

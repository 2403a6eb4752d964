#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/Attachable.h"
#include "vyr/objects/List.h"

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace Vyr::Devices {

class ADrawContext;
class AFragment;
class AParameterSet;
class EffectEx;
class GraphicScheme;
class InParameter;
class IParameterActivationTarget;
class MaterialInstance;

/// One constant block of a compiled effect that holds an instance's values. Tags are scene stamps; -1 is
/// never.
struct CBInstance {
    std::int64_t modifiedTag = -1;
    std::int64_t realizedTag = -1;
    IParameterActivationTarget* constantBlock = nullptr;

    bool operator==(const CBInstance&) const = default;
};

class VYR_DEVICES_API CBInstanceList : public _ArrayList<CBInstance> {};

/// Contributes one fragment to a generated effect, and owns the values of that fragment's inputs.
class VYR_DEVICES_API AFragmentInstanceBase : public ARefCounted,
                                              public IPlugInObject,
                                              public AAttachable,
                                              public NetObjectCountImpl<AFragmentInstanceBase> {
public:
    VYR_OBJECT(AFragmentInstanceBase, ARefCounted, L"AFragmentInstanceBase")

    /// The index that means the instance as a whole rather than one of its constant blocks.
    static constexpr int WHOLE_INSTANCE = -1;

    AFragmentInstanceBase();
    /// The copy shares the fragment, and has neither name nor attachments.
    AFragmentInstanceBase(const AFragmentInstanceBase& other);
    AFragmentInstanceBase& operator=(const AFragmentInstanceBase& other);
    ~AFragmentInstanceBase() override;

    virtual AFragment* ShaderFragment() const { return mShaderFragment; }
    virtual void ShaderFragment(AFragment* fragment);

    /// One set, the fragment's inputs. Any other index gives a shared empty set, which must stay empty.
    virtual int ParameterSetCount() const { return mShaderFragment ? 1 : 0; }
    virtual AParameterSet& Parameters(int index);

    /// The locale in which the instance's positions and matrices are given; null for the world.
    virtual ALocale* Locale() const { return nullptr; }

    /// Announces that values changed in the scene of this stamp: the instance's, and those of block `index`.
    void StampModified(int index, std::int64_t stamp);
    /// Records when values were handed to the effect, in the same way.
    void SetRealizedTag(int index, std::int64_t tag);
    /// The instance's tag for a negative index, else the block's; -1 beyond the blocks.
    std::int64_t ModifiedTag(int index) const {
        return index < 0 ? mModifiedTag : BlockAt(index).modifiedTag;
    }
    std::int64_t RealizedTag(int index) const {
        return index < 0 ? mRealizedTag : BlockAt(index).realizedTag;
    }

    int ConstantBlockCount() const { return mCBInstances.Count(); }
    IParameterActivationTarget* ConstantBlock(int index) const { return BlockAt(index).constantBlock; }

    /// Counts, over all instances, what can change that an activation hands to an effect: stamps and tags, a
    /// fragment or a shadower replaced, an assignment. While it stands still, activating again sends nothing.
    static unsigned ChangeCount() { return sChanges.load(std::memory_order_relaxed); }

protected:
    static AParameterSet mEmptyParams;
    static void CountChange() { sChanges.fetch_add(1, std::memory_order_relaxed); }

    UString* mKey = nullptr;
    std::int64_t mKeyStamp = -1;
    CBInstanceList mCBInstances;

private:
    bool HasBlock(int index) const { return index >= 0 && index < mCBInstances.Count(); }
    CBInstance BlockAt(int index) const { return HasBlock(index) ? mCBInstances[index] : CBInstance(); }

    static std::atomic<unsigned> sChanges;

    AutoPtr<AFragment, Atomic> mShaderFragment;
    std::int64_t mModifiedTag = -1;
    std::int64_t mRealizedTag = -1;
};

/// An instance that a graphic scheme or a stage set wires into the graph of every material that it serves.
///
/// A scheme gives each instance one or more unique names, which prefix its parameters in the compiled effect.
/// The operations that take a name cursor read the instance's names there and leave it behind them.
class VYR_DEVICES_API AFragmentInstance : public AFragmentInstanceBase,
                                          public NetObjectCountImpl<AFragmentInstance> {
public:
    VYR_OBJECT(AFragmentInstance, AFragmentInstanceBase, L"Vyr::Devices::AFragmentInstance")

    /// How often each base name has been used. A sorting holds few distinct names, so they are kept in a flat
    /// list, which keeps its storage when cleared: naming the same instances again allocates nothing.
    class NameCounts {
    public:
        int& operator[](UString* name) {
            for (auto& [counted, count] : mCounts) {
                if (counted == name) {
                    return count;
                }
            }
            return mCounts.emplace_back(name, 0).second;
        }
        void Clear() { mCounts.clear(); }

    private:
        std::vector<std::pair<UString*, int>> mCounts;
    };

    /// A name, and the form "<name>_<n>_fiu" that sets it apart from the other uses of that name.
    class VYR_DEVICES_API BaseName {
    public:
        static UString* BlankName() { return VYR_NAME(L""); }

        UString* Name() const { return mName; }
        /// Strips the suffix from a name that was made unique. A new name is its own unique name at first.
        void Name(UString* text);
        UString* UniqueName() const { return mUniqueName; }
        /// The n of the unique name; -1 when it has none.
        int UniqueID() const { return mUniqueID; }

        /// Counts one more use of the name and answers the unique name for it.
        UString* MakeUnique(NameCounts& counts);

    private:
        UString* mName = nullptr;
        UString* mUniqueName = BlankName();
        int mUniqueID = -1;
    };

    /// Hands out the unique names of one sorting of a scheme.
    class UniqueIDGenerator {
    public:
        UString* MakeUnique(BaseName& name) { return name.MakeUnique(mCounts); }
        /// Starts a new sorting, as a fresh generator would.
        void Reset() { mCounts.Clear(); }

    private:
        NameCounts mCounts;
    };

    AFragmentInstance* Clone() const override = 0;

    using AFragmentInstanceBase::ShaderFragment;
    /// The fragment's name becomes the base name, and the instance's name if it has none.
    void ShaderFragment(AFragment* fragment) override;
    virtual UString* ShaderBasename() const { return mBaseName.Name(); }

    /// The input of the material that this instance feeds.
    UString* TargetParamName() const { return mTargetParamName; }
    void TargetParamName(UString* name) { mTargetParamName = name; }

    /// Appends the instance's unique names.
    virtual void UniqueID(UniqueIDGenerator& generator, ListOfPUStrings& names);

    /// Names the shader code that the instance contributes. The key is kept until `StampModified` announces a
    /// later change, and for as long as `stamp` stays the same.
    virtual UString* Key(std::int64_t stamp, const GraphicScheme& scheme);

    /// Wires the instance into the material's graph and appends the inputs that must be cut afterwards.
    /// `scratch` carries state from one instance to the next.
    virtual bool ConnectToGraph(AFragment*& root, MaterialInstance* material, AAttachable& scratch,
                                _ArrayList<InParameter*>& connectedInputs, UString** names,
                                const GraphicScheme& scheme) = 0;

    /// Tells a newly compiled effect which of its parameters this instance feeds.
    virtual void DefineCBs(EffectEx* effect, UString**& names);
    /// Hands the values that changed, or with `force` all of them, to the compiled effect.
    virtual void Activate(ADrawContext& context, EffectEx* effect, UString**& names, bool force);

protected:
    /// The base name, followed for a graph by the value of each of its selectors; null without a fragment.
    virtual UString* generateKey();

    BaseName mBaseName;

private:
    void MarkRealized(std::int64_t sceneStamp);

    UString* mTargetParamName = nullptr;
};

using FragmentInstanceList = _ArrayList<AFragmentInstance*, RefCountedLifetime>;

} // namespace Vyr::Devices

#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/HashTable.h"
#include "vyr/objects/List.h"
#include "vyr/states/StateSetter.h"

#include <new>
#include <vector>

namespace Vyr::Devices {

class EffectInstance;
class GraphicScheme;

/// The lights of one pass: positions in a scheme's sorted instances, and where its shadow-casting lights and
/// its other lights begin among them.
class VYR_DEVICES_API LightSet : public _ArrayList<int> {
public:
    LightSet() = default;
    LightSet(const LightSet&) = default;
    LightSet& operator=(const LightSet&) = default;
    virtual ~LightSet() = default;

    /// Puts the positions in ascending order and counts the lights among them; every position must lie in
    /// the scheme's sorted instances.
    void SortIndices(GraphicScheme& scheme);

    /// Whether the set has names of its own, given by `GraphicScheme::NameLightSet`.
    bool IsNamed() const { return !mNameStarts.empty() && std::ssize(mNameStarts) == Count(); }
    /// The first of the names of the instance at a position of the set; the set must be named.
    UString** NamesAt(int position) const { return mNames.Data() + mNameStarts[position]; }

    int mShadowedStart = 0;
    int mShadowedCount = 0;
    int mNativeStart = 0;
    int mNativeCount = 0;
    /// The unique names of the set's instances as they would be named alone, the ambient shader's first.
    ListOfPUStrings mNames;
    /// Where in `mNames` the names of the instance at each position begin.
    std::vector<int> mNameStarts;
};

/// The sets of one effect under one scheme; it owns them, and a copy has copies of them.
class VYR_DEVICES_API LightSetList : public _ArrayList<LightSet*> {
public:
    LightSetList() = default;
    LightSetList(const LightSetList& other);
    LightSetList& operator=(const LightSetList&) = delete;
    virtual ~LightSetList() { ClearAllLightSets(); }

    void ClearAllLightSets();
};

/// The light sets by scheme key and effect key. It owns the lists.
class VYR_DEVICES_API LightSetCache
    : public _HashMap<LightSetList*, Objects::UStringPair, Objects::UStringPairHasher> {
public:
    static constexpr int BUCKET_COUNT = 41;

    LightSetCache() : _HashMap(BUCKET_COUNT) {}
    LightSetCache(const LightSetCache&) = delete;
    LightSetCache& operator=(const LightSetCache&) = delete;
    ~LightSetCache() override { RemoveAllLightSets(); }

    void RemoveAllLightSets();
};

/// Steps through the light sets of one draw: the first pass draws as the material does, each later one adds
/// its light on top with an equal depth test and without writing alpha. The states are restored after the
/// last pass.
class VYR_DEVICES_API LightSeparator : public IClone,
                                       public IBaseInterface,
                                       public NetObjectCountImpl<LightSeparator> {
public:
    VYR_INTERFACE(LightSeparator, IBaseInterface, L"LightSeparator")
    VYR_COUNTED(LightSeparator)

    LightSeparator() = default;
    /// The copy has a fresh state setter.
    LightSeparator(const LightSeparator& other);
    LightSeparator& operator=(const LightSeparator& other);
    ~LightSeparator() override = default;

    LightSeparator* Clone() const override { return new (std::nothrow) LightSeparator(*this); }
    int CurObjectCount() const { return NetObjectCount(); }

    /// Asks the instance's effect for its light sets; false when there are none to split into.
    virtual bool InitLightPasses(GraphicScheme* scheme, const EffectInstance* instance);
    virtual bool Terminated() const;
    virtual void NextPass();
    /// Activates the pass's lights, and from the second pass on the additive states; false when the pass is
    /// not to be drawn.
    virtual bool BeginPass(AVirtualDevice& device);
    virtual void EndPass();
    /// The share of unlit colour that the pass draws: all of it in the first, none in the others.
    virtual float UnlitScale() const;
    virtual bool IsFirstPass() const { return mPass == 0; }

    int Pass() const { return mPass; }

private:
    void SetAdditiveStates(AVirtualDevice& device);

    LightSetList* mLightSets = nullptr;
    int mPass = 0;
    GraphicScheme* mScheme = nullptr;
    const EffectInstance* mEffectInstance = nullptr;
    StateSetter mStateSetter;
};

} // namespace Vyr::Devices

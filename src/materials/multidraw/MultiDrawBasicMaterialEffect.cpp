/*
 * Collects the materials and textures of a batch into tables that a single program reads, so that
 * many objects can share one effect instance. The effect class supplies the program, the instances
 * and the light sets, while the instance holds the tables. AddSourceEffect and AddSourceTexture
 * each return the index of their entry, and a repeated pointer gets its old index back. The key
 * does not depend on the draw, so batches differ by their tables alone. Material records are
 * snapshots taken on adding, or are replaced as a whole through Materials.
 */
#include "effects/builtin/BuiltInProgram.h"
#include "materials/FiniteValues.h"
#include "materials/basic/BasicMaterialKeyLock.h"
#include "shaders/MultiDrawBasicMaterialTexts.h"
#include "vyr/materials/BasicMaterialEffect.h"
#include "vyr/materials/MultiDrawMaterialEffects.h"

#include <algorithm>

namespace Vyr::Devices {

namespace {

constexpr int kLightsPerPass = 8;

// The text is assembled at build time and only Direct3D 11 has one; the single macro holds the place of a
// key that never changes.
const BuiltInProgram& MultiDrawBasicMaterialProgram() {
    // A local static is built once, on the first call, even when several threads arrive together.
    static const BuiltInProgram program{
        .name = "MultiDrawBasicMaterial", .texts = kMultiDrawBasicMaterialTexts, .macros = {"DUMMY"}};
    return program;
}

/// The index of `item` in `list`, appended when it is new; -1 for null.
template <class T>
int IndexOrAppend(std::vector<T*>& list, T* item) {
    // Null is answered before the search, so it never enters the list.
    if (!item) {
        return -1;
    }
    const auto found = std::ranges::find(list, item);
    if (found != list.end()) {
        return static_cast<int>(found - list.begin());
    }
    list.push_back(item);
    // A new item lands at the end: with three entries already there the size becomes 4 and the
    // result is 3.
    return static_cast<int>(list.size()) - 1;
}

} // namespace

MultiDrawBasicMaterialEffect::MultiDrawBasicMaterialEffect(AVirtualDevice& device)
    : ABuiltInEffect(device, MultiDrawBasicMaterialProgram()) {
    InitializeTextureIndexMap();
}

IRenderEffect* MultiDrawBasicMaterialEffect::CloneEffect(AVirtualDevice& device) {
    return new MultiDrawBasicMaterialEffect(device);
}

ABuiltInEffectInstance* MultiDrawBasicMaterialEffect::MakeInstance(unsigned id) {
    return new MultiDrawBasicMaterialEffectInstance(*this, id);
}

LightSetList* MultiDrawBasicMaterialEffect::CreateLightSets(GraphicScheme* scheme) {
    // The 8 in the key repeats kLightsPerPass; change the two together.
    static UString* const key = Intern(L"MultiDrawBasicMaterial8");
    return CreateMaterialLightSets(scheme, kLightsPerPass, key);
}

// The copy gets lists of its own, but their plain pointers name the same materials and textures.
MultiDrawBasicMaterialEffectInstance::MultiDrawBasicMaterialEffectInstance(
    const MultiDrawBasicMaterialEffectInstance& other)
    : ABuiltInEffectInstance(other),
      NetObjectCountImpl<MultiDrawBasicMaterialEffectInstance>(other),
      mStoredKey(other.mStoredKey),
      mSourceEffects(other.mSourceEffects),
      mMaterials(other.mMaterials),
      mTextures(other.mTextures) {}

MultiDrawBasicMaterialEffectInstance& MultiDrawBasicMaterialEffectInstance::operator=(
    const MultiDrawBasicMaterialEffectInstance& other) {
    if (this != &other) {
        ABuiltInEffectInstance::operator=(other);
        mStoredKey = other.mStoredKey;
        mSourceEffects = other.mSourceEffects;
        mMaterials = other.mMaterials;
        mTextures = other.mTextures;
    }
    return *this;
}

MultiDrawBasicMaterialEffectInstance* MultiDrawBasicMaterialEffectInstance::Clone() const {
    return new MultiDrawBasicMaterialEffectInstance(*this);
}

SpecializationKey MultiDrawBasicMaterialEffectInstance::ComputeSpecializationKey(const ADrawContext*) const {
    const Threads::Lock lock(KeyMutexOf(*this));
    return mStoredKey;
}

int MultiDrawBasicMaterialEffectInstance::AddSourceEffect(BasicMaterialEffectInstance* material) {
    const std::size_t before = mSourceEffects.size();
    const int index = IndexOrAppend(mSourceEffects, material);
    // Growth of the list tells a new material from a known or null one, for which no record is
    // written. Adding a material again after changing it therefore returns the old index and keeps
    // the old values.
    if (mSourceEffects.size() > before) {
        const vec4<float>& tint = material->TintColor();
        mMaterials.push_back({.TintColor = tint,
                              .DiffuseColor = material->DiffuseColor(),
                              .Pad = 0,
                              .SpecularColor = material->SpecularColor(),
                              .Glossiness = material->Glossiness()});
    }
    return index;
}

void MultiDrawBasicMaterialEffectInstance::Materials(const std::vector<MultiDrawBasicMaterial>& materials) {
    // The pad is never read.
    const auto isFinite = [](const MultiDrawBasicMaterial& r) {
        return AreAllFinite(r.TintColor, r.DiffuseColor, r.SpecularColor, r.Glossiness);
    };
    // One non-finite record refuses the whole list and the old table stays. An empty list passes
    // and clears the table.
    if (!std::all_of(materials.begin(), materials.end(), isFinite)) {
        RefuseNotFinite(L"Materials");
        return;
    }
    mMaterials = materials;
}

int MultiDrawBasicMaterialEffectInstance::AddSourceTexture(TextureInstance* texture) {
    return IndexOrAppend(mTextures, texture);
}

} // namespace Vyr::Devices

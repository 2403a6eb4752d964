/*
 * Keeps the macros that a shader is compiled with, in two forms. ShaderMacros is a hash table
 * keyed by interned name whose entries point into texts that the table itself owns.
 * MacroDefinitionList pairs a bit mask with a dense list that holds one definition per set bit, in
 * ascending bit order.
 */
#include "vyr/effects/ShaderMacros.h"

#include "vyr/objects/ObjModel.h"

#include <algorithm>
#include <bit>

namespace Vyr::Devices {
namespace {

const UStringA* KeyOf(const ShaderMacro& macro) {
    return macro.Name ? InternA(macro.Name->View()) : nullptr;
}

bool SameDefinition(const ShaderMacro& a, const ShaderMacro& b) {
    return a.Definition && b.Definition ? *a.Definition == *b.Definition : a.Definition == b.Definition;
}

int RefuseObjectCount() {
    ObjModel::Error(L"This is not supported.");
    return 0;
}

} // namespace

int ShaderMacros::CurObjectCount() const {
    return RefuseObjectCount();
}

// Runs from back to front because AddCopy keeps the first entry of a name, so of two macros with
// the same name the later one in the array wins.
ShaderMacros::ShaderMacros(const ShaderMacro* macros, int count) {
    for (int i = count - 1; i >= 0; --i) {
        AddCopy(macros[i]);
    }
}

// Copies the texts again through AddCopy, since entries taken over as they are would point into
// the texts of `other`.
ShaderMacros::ShaderMacros(const ShaderMacros& other) : ShaderMacros(nullptr, 0) {
    for (const ShaderMacro& macro : other) {
        AddCopy(macro);
    }
}

IClone* ShaderMacros::Clone() const {
    return new ShaderMacros(*this);
}

void ShaderMacros::AddCopy(const ShaderMacro& macro) {
    const auto own = [this](const KStringA* text) { return text ? &mTexts.emplace_front(*text) : nullptr; };
    if (const UStringA* key = KeyOf(macro); key && !Find(key)) {
        Add(key, {own(macro.Name), own(macro.Definition)});
    }
}

// Turns a place within a bucket into a place in the whole table. With bucket counts 2, 0 and 3,
// bucket 2 and position 1 give 1 + 2 + 0 = 3.
const ShaderMacro* ShaderMacros::ValueAt(int bucket, int position) const {
    if (bucket < 0 || bucket >= Capacity() || position < 0 || position >= Count(bucket)) {
        return nullptr;
    }
    for (int earlier = 0; earlier < bucket; ++earlier) {
        position += Count(earlier);
    }
    return _HashTable::ValueAt(position);
}

bool ShaderMacros::ValueEquals(const ShaderMacros* other) const {
    // With equal counts and unique names, finding each of their macros here is enough; a search
    // the other way would add nothing.
    if (!other || other->Count() != Count()) {
        return false;
    }
    for (const ShaderMacro& theirs : *other) {
        const ShaderMacro* ours = Find(KeyOf(theirs));
        if (!ours || !SameDefinition(*ours, theirs)) {
            return false;
        }
    }
    return true;
}

int MacroDefinitionList::CurObjectCount() const {
    return RefuseObjectCount();
}

int MacroDefinitionList::PositionOf(std::int64_t bit) const {
    // Counts the set bits below `bit`, which must be a single bit. For mask 10110 and bit 10000
    // the lower part is 0110, so the position is 2. The subtraction is unsigned because it would
    // overflow for the top bit of a signed value.
    return std::popcount(static_cast<std::uint64_t>(mMask) & (static_cast<std::uint64_t>(bit) - 1));
}

void MacroDefinitionList::AddDefinition(std::int64_t bit, const KStringA& definition) {
    if (HasDefinition(bit)) {
        mDefinitions[PositionOf(bit)] = definition;
    } else if (mDefinitions.Insert(PositionOf(bit), definition)) {
        // Set after a successful insertion alone, so that the mask and the list stay in step.
        mMask |= bit;
    }
}

const KStringA* MacroDefinitionList::FindDefinition(std::int64_t bit) const {
    return HasDefinition(bit) ? &GetDefinition(PositionOf(bit)) : nullptr;
}

bool MacroDefinitionList::operator==(const MacroDefinitionList& other) const {
    return mMask == other.mMask && std::ranges::equal(mDefinitions, other.mDefinitions);
}

} // namespace Vyr::Devices

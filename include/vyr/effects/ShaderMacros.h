#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/HashTable.h"
#include "vyr/objects/KString.h"

#include <cstdint>
#include <forward_list>

namespace Vyr::Devices {

/// A preprocessor macro. The texts are not owned.
struct ShaderMacro {
    const KStringA* Name = nullptr;
    const KStringA* Definition = nullptr; ///< Null for a macro that is only defined.
};

struct ShaderMacrosHasher {
    std::uint64_t Hash(const UStringA* name) const { return HashCodeOf(name); }
    std::uint64_t Hash(const ShaderMacro& macro) const {
        return macro.Name ? UStringA::HashCodeOfString(macro.Name->View()) : 0;
    }
    bool Equals(const ShaderMacro& macro, const UStringA* name) const {
        return macro.Name && name && macro.Name->View() == name->View();
    }
};

/// The macros that an effect was compiled with, as a set that owns its texts. It does not change once made,
/// so threads and keys share it.
class VYR_DEVICES_API ShaderMacros : public ARefCounted,
                                     public IValueEquals<ShaderMacros>,
                                     public _HashTable<ShaderMacro, const UStringA*, ShaderMacrosHasher>,
                                     public NetObjectCountImpl<ShaderMacros> {
public:
    VYR_COUNTED(ShaderMacros)
    /// Not supported: reports an error and answers 0.
    int CurObjectCount() const override;

    /// Of two macros with one name the later holds.
    ShaderMacros(const ShaderMacro* macros, int count);
    ShaderMacros(const ShaderMacros& other);
    ShaderMacros& operator=(const ShaderMacros&) = delete;
    IClone* Clone() const override;

    const ShaderMacro* Find(const UStringA* name) const { return _Find(name); }
    /// Null outside the table.
    const ShaderMacro* ValueAt(int bucket, int position) const;

    /// The same names with the same definitions, in any order. No definition differs from an empty one.
    bool ValueEquals(const ShaderMacros* other) const override;

private:
    void AddCopy(const ShaderMacro& macro);

    std::forward_list<KStringA> mTexts;
};

/// What some of the macros of a specialisation key are defined as, in the order of their bits.
class VYR_DEVICES_API MacroDefinitionList : public ARefCounted,
                                            public NetObjectCountImpl<MacroDefinitionList> {
public:
    VYR_COUNTED(MacroDefinitionList)
    /// Not supported: reports an error and answers 0.
    int CurObjectCount() const override;

    /// `bit` has one bit set. Giving a bit a second definition replaces the first.
    void AddDefinition(std::int64_t bit, const KStringA& definition);
    /// Whether any of the bits has a definition.
    bool HasDefinition(std::int64_t bits) const { return (mMask & bits) != 0; }
    /// The definition of the `position`-th lowest bit that has one.
    const KStringA& GetDefinition(int position) const { return mDefinitions[position]; }
    /// The definition of one bit, or null.
    const KStringA* FindDefinition(std::int64_t bit) const;

    bool operator==(const MacroDefinitionList& other) const;

private:
    int PositionOf(std::int64_t bit) const;

    _ArrayList<KStringA> mDefinitions;
    std::int64_t mMask = 0;
};

} // namespace Vyr::Devices

#pragma once

#include "vyr/effects/parameters/ParameterTypes.h"
#include "vyr/objects/HashTable.h"
#include "vyr/objects/KString.h"

#include <array>
#include <variant>

namespace Vyr::Devices {

/// A named int, float or text that an effect source attaches to a parameter, technique or pass.
class VYR_DEVICES_API Annotation {
public:
    /// An annotation without name, type and value.
    Annotation() = default;
    explicit Annotation(int) {}
    /// `value` points to an int, a float or a wide text; null gives 0 or no text. Other types get no value.
    Annotation(UString* name, EParameterType type, const void* value);
    Annotation(const char* name, EParameterType type, const void* value);

    UString* Name() const { return mName; }
    EParameterType GetType() const { return mType; }

    /// @name The value
    /// For another type a getter answers -1 or null, and a setter does nothing.
    /// @{
    int AsInt() const;
    void AsInt(int value);
    float AsFloat() const;
    void AsFloat(float value);
    const wchar_t* AsString() const;
    void AsString(const wchar_t* text);
    /// @}

private:
    void SetValue(const void* value);

    UString* mName = nullptr;
    EParameterType mType = EParameterType::Undefined;
    std::variant<std::monostate, int, float, KString> mValue;
};

/// Annotations under their names, whose case does not matter. `Add`, `Find` and `Remove` share a scratch
/// area, so one object serves one thread at a time.
class VYR_DEVICES_API Annotations : public _HashMap<Annotation, UString*, _Hasher<UString*>> {
public:
    /// Each answers false for a null name, for one that is taken, and for a type other than int, float and
    /// string. The first takes its value as `Annotation` does.
    bool Add(const char* name, EParameterType type, const void* value);
    bool Add(const char* name, int value) { return Add(name, EParameterType::Int, &value); }
    bool Add(const char* name, float value) { return Add(name, EParameterType::Float, &value); }
    bool Add(const char* name, const char* text);
    /// Appends all of the other's entries; those that were here first hide any of the same name.
    void Add(const Annotations* other);

    Annotation* Find(const char* name) const;
    bool Remove(const char* name);

private:
    /// The interned lower-case name; null for null.
    UString* KeyOf(const char* name) const;

    /// Where a name is lower-cased and widened on its way to its key, so that a lookup allocates nothing.
    mutable std::array<wchar_t, 1024> mScratch{};
};

} // namespace Vyr::Devices

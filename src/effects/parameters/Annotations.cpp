#include "vyr/effects/parameters/Annotations.h"

#include "vyr/objects/Text.h"

namespace Vyr::Devices {
namespace {

using EType = EParameterType;

template <class T>
T ValueOrZero(const void* value) {
    return value ? *static_cast<const T*>(value) : T{};
}

} // namespace

Annotation::Annotation(UString* name, EType type, const void* value) : mName(name), mType(type) {
    SetValue(value);
}

Annotation::Annotation(const char* name, EType type, const void* value)
    : Annotation(name ? Intern(ToWide(name)) : nullptr, type, value) {}

void Annotation::SetValue(const void* value) {
    switch (mType) {
        case EType::Int: AsInt(ValueOrZero<int>(value)); break;
        case EType::Float: AsFloat(ValueOrZero<float>(value)); break;
        case EType::String: AsString(static_cast<const wchar_t*>(value)); break;
        default: break;
    }
}

int Annotation::AsInt() const {
    const int* value = std::get_if<int>(&mValue);
    return value ? *value : -1;
}

void Annotation::AsInt(int value) {
    if (mType == EType::Int) {
        mValue = value;
    }
}

float Annotation::AsFloat() const {
    const float* value = std::get_if<float>(&mValue);
    return value ? *value : -1.0f;
}

void Annotation::AsFloat(float value) {
    if (mType == EType::Float) {
        mValue = value;
    }
}

const wchar_t* Annotation::AsString() const {
    const KString* value = std::get_if<KString>(&mValue);
    return value ? value->Text() : nullptr;
}

void Annotation::AsString(const wchar_t* text) {
    if (mType != EType::String) {
        return;
    }
    if (text) {
        mValue = KString(text);
    } else {
        mValue = std::monostate();
    }
}

UString* Annotations::KeyOf(const char* name) const {
    if (!name) {
        return nullptr;
    }
    // Names are identifiers, so nearly always ASCII, where lower-casing and widening are a byte each. Any
    // other name, and one that does not fit with its terminating zero, takes the general conversion.
    const std::string_view text(name);
    std::size_t length = 0;
    for (; length < text.size() && length + 1 < mScratch.size(); ++length) {
        const auto byte = static_cast<unsigned char>(text[length]);
        if (byte >= 0x80) {
            break;
        }
        mScratch[length] = static_cast<wchar_t>(LowerCase(byte));
    }
    return length == text.size() ? Intern(std::wstring_view(mScratch.data(), length))
                                 : Intern(ToWide(ToLower(text)));
}

bool Annotations::Add(const char* name, EType type, const void* value) {
    UString* const key = KeyOf(name);
    const bool supported = type == EType::Int || type == EType::Float || type == EType::String;
    return key && supported && !Contains(key) && _HashMap::Add(key, Annotation(key, type, value));
}

bool Annotations::Add(const char* name, const char* text) {
    return text && Add(name, EType::String, ToWide(text).c_str());
}

void Annotations::Add(const Annotations* other) {
    if (!other) {
        return;
    }
    // From a copy, since the other map may be this one.
    for (const auto& [name, annotation] : Annotations(*other)) {
        _HashMap::Add(name, annotation);
    }
}

Annotation* Annotations::Find(const char* name) const {
    return _HashMap::Find(KeyOf(name));
}

bool Annotations::Remove(const char* name) {
    return name && _HashMap::Remove(KeyOf(name));
}

} // namespace Vyr::Devices

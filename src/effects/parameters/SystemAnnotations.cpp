/*
 * Recognizes the annotations that have a system meaning and stores their values in the parameter's
 * description or texture description. ProcessSystemAnnotation tries the range names first, then
 * the text names for strings, then the sizes for integers. Each table row pairs a name with a
 * function that writes the value, and the description is created when the first such value
 * arrives. A result of true means that the name was taken, false that the caller still has the
 * annotation to deal with.
 */
#include "vyr/effects/parameters/ParamDesc.h"
#include "vyr/effects/parameters/Parameter.h"
#include "vyr/effects/parameters/SystemShaderParameters.h"
#include "vyr/objects/Text.h"
#include "vyr/textures/TextureDesc.h"

namespace Vyr::Devices {
namespace {

using EType = EParameterType;

// Reached from the store functions alone, so an annotation that is not recognized creates no
// description.
AParamDesc& DescOf(AParameter& parameter) {
    if (!parameter.Desc()) {
        parameter.Desc(new (std::nothrow) AParamDesc);
    }
    return *parameter.Desc();
}

ATextureDesc& TextureDescOf(AParameter& parameter) {
    if (!parameter.TextureDesc()) {
        parameter.TextureDesc(new (std::nothrow) ATextureDesc);
    }
    return *parameter.TextureDesc();
}

/// An annotation's name, and where its value goes.
template <class Value>
struct Key {
    std::string_view name;
    // A plain function pointer, so the lambdas in the tables must not capture anything.
    void (*store)(AParameter& parameter, Value value);
};

// "uitype" and "uiwidget" write the same field, so whichever is processed later wins.
constexpr Key<const wchar_t*> kTextKeys[] = {
    {"uiname",
     [](AParameter& p, const wchar_t* text) {
         const KString name(text);
         DescOf(p).UIName(&name);
     }},
    {"uitype", [](AParameter& p, const wchar_t* text) { DescOf(p).UIObjectName(Intern(text)); }},
    {"uiwidget", [](AParameter& p, const wchar_t* text) { DescOf(p).UIObjectName(Intern(text)); }},
    {"uihelp", [](AParameter& p, const wchar_t* text) { DescOf(p).Usage(Intern(text)); }},
    {"resourcename", [](AParameter& p, const wchar_t* text) { TextureDescOf(p).TextureFileName(text); }},
    {"resourcetype", [](AParameter& p, const wchar_t* text) { TextureDescOf(p).TextureType(text); }},
    {"format", [](AParameter& p, const wchar_t* text) { TextureDescOf(p).FormatString(text); }},
    {"function", [](AParameter& p, const wchar_t* text) { TextureDescOf(p).TextureFunctionName(text); }},
};

constexpr Key<float> kRangeKeys[] = {
    {"uimin", [](AParameter& p, float value) { DescOf(p).MinValue(value); }},
    {"uimax", [](AParameter& p, float value) { DescOf(p).MaxValue(value); }},
    {"uistep", [](AParameter& p, float value) { DescOf(p).StepValue(value); }},
};

// In the order of the values of "dimensions".
constexpr Key<int> kSizeKeys[] = {
    {"width", [](AParameter& p, int value) { TextureDescOf(p).Width(value); }},
    {"height", [](AParameter& p, int value) { TextureDescOf(p).Height(value); }},
    {"depth", [](AParameter& p, int value) { TextureDescOf(p).Depth(value); }},
};

template <class Value, std::size_t N>
const Key<Value>* FindKey(const Key<Value> (&keys)[N], std::string_view name) {
    // Case is ignored, so "UIMin" finds "uimin". The result points into a static table and stays
    // valid.
    for (const Key<Value>& key : keys) {
        if (EqualsNoCase(key.name, name)) {
            return &key;
        }
    }
    return nullptr;
}

bool ProcessSize(AParameter& parameter, std::string_view name, const int* values, int count) {
    if (const auto* key = FindKey(kSizeKeys, name)) {
        key->store(parameter, *values);
        return true;
    }
    // The upper bound is the number of size keys, which keeps the loop below inside the table.
    if (!EqualsNoCase(name, "dimensions") || count < 1 || count > std::ssize(kSizeKeys)) {
        return false;
    }
    // With values 256 and 128 and a count of 2, width becomes 256 and height 128, and depth is not
    // touched. A count of 4 was already refused above.
    for (int i = 0; i < count; ++i) {
        kSizeKeys[i].store(parameter, values[i]);
    }
    return true;
}

} // namespace

bool ProcessSystemAnnotation(AParameter& parameter, const char* name, EType type, const void* value,
                             int count) {
    if (!name) {
        return false;
    }
    // Tested before the type is looked at, so a range name is taken whatever its type.
    if (const auto* key = FindKey(kRangeKeys, name)) {
        // A range of any other type is dropped, not kept as an ordinary annotation.
        if (value && type == EType::Int) {
            // Ranges are kept as floats: an integer "uimax" of 5 is stored as 5.0.
            key->store(parameter, static_cast<float>(*static_cast<const int*>(value)));
        } else if (value && type == EType::Float) {
            key->store(parameter, *static_cast<const float*>(value));
        }
        return true;
    }
    // A text name with another type does not match here: "format" given as an integer falls
    // through to the sizes, matches none and returns false.
    if (const auto* key = type == EType::String ? FindKey(kTextKeys, name) : nullptr) {
        key->store(parameter, static_cast<const wchar_t*>(value));
        return true;
    }
    // The null test has to come first, since ProcessSize reads through the pointer.
    return value && type == EType::Int && ProcessSize(parameter, name, static_cast<const int*>(value), count);
}

} // namespace Vyr::Devices

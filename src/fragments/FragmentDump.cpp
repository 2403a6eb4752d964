/*
 * Writes a fragment's name, class and inputs to the debug output as text. AFragment::Dump walks
 * the inputs and has DescribeValue put each one into words, which takes the phrase from a table
 * and the figures from NumbersText. Each finished piece leaves through Print, which limits its
 * length. Nothing here changes the fragment.
 */
#include "fragments/ValueTypes.h"
#include "vyr/fragments/Fragment.h"
#include "vyr/objects/OS.h"

#include <algorithm>
#include <bit>

namespace Vyr::Devices {
namespace {

constexpr std::size_t kMaxLineLength = 999;
constexpr int kDoubleDigits = 16;

struct ValueWording {
    EParameterType type;
    const char* text;
};

// Found by type, so the order of rows is free. A numeric type without a row is reported as
// unlisted.
constexpr ValueWording kValueWordings[] = {
    {EParameterType::Bool, "with boolean value"},
    {EParameterType::Enum, "is an enum with integer value"},
    {EParameterType::Int, "with integer value"},
    {EParameterType::Uint, "with unsigned integer value"},
    {EParameterType::Int2, "with integer2 value"},
    {EParameterType::Int3, "with integer3 value"},
    {EParameterType::Int4, "with integer4 value"},
    {EParameterType::Float, "with float value"},
    {EParameterType::Float2, "with float2 values"},
    {EParameterType::Float3, "with float3 values"},
    {EParameterType::Color, "with color values"},
    {EParameterType::Float4, "with float4 values"},
    {EParameterType::ColorAlpha, "with color and alpha values"},
    {EParameterType::Double, "with double value"},
    {EParameterType::Double2, "with double2 values"},
    {EParameterType::Double3, "with double3 values"},
    {EParameterType::Double4, "with double4 values"},
};

// The type picks the branch at compile time. Bool needs its own, as the last branch takes whatever
// is left.
template <class Component>
std::string ComponentText(Component value) {
    if constexpr (std::is_same_v<Component, bool>) {
        return value ? "TRUE" : "FALSE";
    } else if constexpr (std::is_same_v<Component, float>) {
        return FixedText(value);
    } else if constexpr (std::is_same_v<Component, double>) {
        return GeneralText(value, kDoubleDigits);
    } else {
        return NumberText(value);
    }
}

std::string NumbersText(const AParameter& parameter) {
    std::string text;
    VisitNumericType(parameter.Type(), [&]<class Type>(Type) {
        // bit_cast compiles only if Components has exactly the size of Value.
        const auto components =
            std::bit_cast<typename Type::Components>(parameter.Value<typename Type::Value>());
        for (const auto component : components) {
            text += (text.empty() ? "" : ", ") + ComponentText(component);
        }
        // Three components 1, 2, 3 give "(1, 2, 3)", while a single 5 stays "5".
        if (components.size() > 1) {
            text = '(' + text + ')';
        }
    });
    return text;
}

KString DescribeValue(const AParameter& parameter) {
    switch (parameter.Type()) {
        case EParameterType::Target: return L"is a target";
        case EParameterType::Texture2: return L"is a 2d texture";
        case EParameterType::String: {
            const KString* text = parameter.AsString();
            // A null string and an empty one get the same wording.
            return text && !text->IsEmpty() ? KString(L"with string value ") + text->View()
                                            : KString(L"with empty string value");
        }
        default: break;
    }
    const auto* wording = std::ranges::find(kValueWordings, parameter.Type(), &ValueWording::type);
    // Missing storage also ends here, before NumbersText would read the value.
    if (wording == std::end(kValueWordings) || !parameter.Storage()) {
        return L"with unlisted type";
    }
    return KString().Add(wording->text, ' ', NumbersText(parameter));
}

template <class... Items>
void Print(const Items&... items) {
    // A text of 1200 characters goes out as its first 999, a shorter one whole.
    OS::OutputDebugString(KString().Add(items...).View().substr(0, kMaxLineLength));
}

} // namespace

void AFragment::Dump() const {
    if (InternalName()) {
        Print("========\nFragment name ", InternalName(), ".\n");
    } else {
        Print("========\nFragment (unknown name)\n");
    }
    if (ClassName()) {
        Print("         class ", ClassName(), ".\n");
    }
    for (const AParameter* input : mInputs) {
        if (!input->IsNotSharableParam()) {
            // The string from DescribeValue lives until Print returns, so the view into it holds.
            Print("  Param ", input->Name(), ' ', DescribeValue(*input).View(), '\n');
        }
    }
}

} // namespace Vyr::Devices

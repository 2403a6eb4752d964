/*
 * Converts parameter values to text and back. `VisitNumericType` picks the numeric type, whose
 * `Value`, `Component` and `Components` steer the templates; strings are handled apart. Writer and
 * reader both ask `WrittenArraySize` whether a value stands in brackets, and must go on agreeing
 * for documents to read back.
 */
#include "fragments/xml/ValueText.h"

#include "foundation/NewOrNull.h"
#include "fragments/ValueTypes.h"
#include "vyr/fragments/Fragment.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <memory>

namespace Vyr::Devices {
namespace {

// Without the comma, unlike the separators, so trimming a group takes off blanks but no commas.
constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kSeparators = " \t,";
constexpr int kCustomaryDoubleDigits = 16;

/// Vectors keep their customary "%f" or "%.16g" wherever that loses nothing.
template <class Real>
std::string VectorComponentText(Real value) {
    const std::string customary =
        std::is_same_v<Real, float> ? FixedText(value) : GeneralText(value, kCustomaryDoubleDigits);
    // 0.5f stays "0.500000". 1e-10f would become "0.000000" and read back as 0, so it is written
    // with 9 significant digits, enough for any float. NaN equals nothing and takes this second
    // form too.
    return ParseNumber<Real>(customary) == value
               ? customary
               : GeneralText(value, std::numeric_limits<Real>::max_digits10);
}

template <class Type>
std::string ElementText(const typename Type::Value& value) {
    using Component = typename Type::Component;
    if constexpr (std::is_same_v<Component, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_same_v<Component, typename Type::Value>) {
        return NumberText(value);
    } else {
        std::string text;
        // The cast views the value as its components in memory order, so `Components` must have
        // exactly the size of `Value`.
        for (const Component component : std::bit_cast<typename Type::Components>(value)) {
            text += text.empty() ? "" : ",";
            if constexpr (std::is_floating_point_v<Component>) {
                text += VectorComponentText(component);
            } else {
                text += NumberText(component);
            }
        }
        return text;
    }
}

// Missing or unreadable components become 0 and surplus ones are ignored: "1,2" read as three
// floats gives 1, 2, 0. For a bool, anything but exactly "true" is false.
template <class Type>
typename Type::Value ParseElement(std::string_view text) {
    using Component = typename Type::Component;
    if constexpr (std::is_same_v<Component, bool>) {
        return text == "true";
    } else {
        // Integers are read wide and wrap, so that "-1" serves for a mask of all bits.
        using Parsed = std::conditional_t<std::is_integral_v<Component>, std::int64_t, Component>;
        typename Type::Components components;
        for (Component& component : components) {
            component = static_cast<Component>(ParseNumber<Parsed>(ConsumeWord(text)).value_or(0));
        }
        return std::bit_cast<typename Type::Value>(components);
    }
}

std::string_view Trimmed(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
    // For text of blanks alone, the line above leaves nothing and npos + 1 wraps to 0, so the
    // result is empty.
    return text.substr(0, text.find_last_not_of(kBlanks) + 1);
}

/// Removes the text up to the end of the next "[...]" and answers what stood in the brackets.
std::optional<std::string_view> ConsumeGroup(std::string_view& text) {
    // Without a "[" the inner search answers npos, the outer one then fails as well, and the group
    // is reported missing.
    const std::size_t close = text.find(']', text.find('['));
    if (close == text.npos) {
        return std::nullopt;
    }
    // Searches back from the "]" for the nearest "[", so "[[1,2]" gives "1,2". From "[1,2],[3,4]"
    // the first call answers "1,2" and leaves ",[3,4]".
    const std::size_t start = text.rfind('[', close) + 1;
    const std::string_view group = text.substr(start, close - start);
    text.remove_prefix(close + 1);
    return Trimmed(group);
}

template <class Type>
void ParseArray(std::string_view text, int count, AParameter& parameter) {
    using Value = typename Type::Value;
    const auto elements = MakeUnique<Value[]>(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The parameter sets the count, not the text: missing groups read as zeros or false, and
        // surplus ones are ignored.
        elements[i] = ParseElement<Type>(ConsumeGroup(text).value_or(""));
    }
    parameter.Array(elements.get(), count);
    // The setter marks only a change, but an array of zeros has been given a value too.
    parameter.IsSet(parameter.Storage() != nullptr);
}

} // namespace

std::string_view ConsumeWord(std::string_view& list) {
    // Skips a whole run of separators, so "1,,2" gives "1" and "2" with no empty word between. An
    // empty answer therefore means the end, which loops rely on.
    list.remove_prefix(std::min(list.find_first_not_of(kSeparators), list.size()));
    const std::string_view word = list.substr(0, list.find_first_of(kSeparators));
    list.remove_prefix(word.size());
    return word;
}

int WrittenArraySize(const AParameter& parameter) {
    // Enums and strings are written as one value whatever their array size.
    const bool alwaysSingle = parameter.Type() == EParameterType::Enum ||
                              AParameter::RealType(parameter.Type()) == EParameterType::String;
    return alwaysSingle ? 0 : parameter.CellArraySize();
}

std::optional<std::string> ValueText(const AParameter& parameter) {
    if (AParameter::RealType(parameter.Type()) == EParameterType::String) {
        // A string parameter without a string gives empty text, not a missing one.
        return parameter.AsString() ? ToUtf8(parameter.AsString()->View()) : std::string();
    }
    std::optional<std::string> text;
    VisitNumericType(parameter.Type(), [&]<class Type>(Type) {
        const auto* elements = static_cast<const typename Type::Value*>(parameter.Storage());
        // Without storage there is no value to write, and the result stays empty like that of a
        // type without a text form.
        if (!elements) {
            return;
        }
        const int count = WrittenArraySize(parameter);
        // Gives the optional a string even for an array, because the loop below appends through
        // it.
        text = count == 0 ? ElementText<Type>(*elements) : std::string();
        for (int i = 0; i < count; ++i) {
            *text += (i > 0 ? ",[" : "[") + ElementText<Type>(elements[i]) + ']';
        }
    });
    return text;
}

// Answers true whatever the text holds: unreadable numbers become 0 instead of failing. Empty text
// leaves a string parameter unchanged.
bool AFragment::ConvertStringToParamValue(const KStringA& text, AParameter* parameter) {
    if (parameter->Type() == EParameterType::String && !text.IsEmpty()) {
        parameter->AsString(ToWide(text).c_str());
    }
    VisitNumericType(parameter->Type(), [&]<class Type>(Type) {
        if (const int count = WrittenArraySize(*parameter); count > 0) {
            ParseArray<Type>(text, count, *parameter);
        } else {
            parameter->Value(ParseElement<Type>(text));
        }
    });
    return true;
}

} // namespace Vyr::Devices

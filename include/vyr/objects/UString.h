#pragma once

#include "vyr/objects/Fwd.h"

#include <string_view>

namespace Vyr::Objects {

/// An interned text: there is one object per text, so names compare by pointer. It never changes and is never
/// freed, so it may be kept in a static. `UString` is the wide form, `UStringA` the 8-bit (UTF-8) one.
template <class Char>
class VYR_OBJECTS_API BasicUString {
public:
    using ViewType = std::basic_string_view<Char>;

    BasicUString(const BasicUString&) = delete;
    BasicUString& operator=(const BasicUString&) = delete;

    /// Ends with a null character.
    const Char* Text() const { return mText.data(); }
    ViewType View() const { return mText; }
    int Length() const { return static_cast<int>(mText.size()); }

    /// The same in every process, and the same for the wide and the 8-bit form of one text.
    std::uint32_t HashCode() const { return mHashCode; }
    static std::uint32_t HashCodeOfString(ViewType text);

    /// Negative, 0 or positive as this text sorts before, with or after the other.
    int Compare(ViewType other) const { return mText.compare(other); }
    int CompareNoCase(ViewType other) const;

private:
    template <class>
    friend class InternTable;

    BasicUString(ViewType text, std::uint32_t hashCode) : mText(text), mHashCode(hashCode) {}

    ViewType mText;
    std::uint32_t mHashCode;
};

extern template class VYR_OBJECTS_API BasicUString<wchar_t>;
extern template class VYR_OBJECTS_API BasicUString<char>;

/// The one object of a text. Null gives null; the empty text is a text like any other. May be called from any
/// thread, also during static initialisation.
VYR_OBJECTS_API UString* Intern(const wchar_t* text);
VYR_OBJECTS_API UString* Intern(std::wstring_view text);
VYR_OBJECTS_API UStringA* InternA(const char* text);
VYR_OBJECTS_API UStringA* InternA(std::string_view text);

/// The text of a name that may be null, which reads as empty.
template <class Char>
std::basic_string_view<Char> ViewOf(const BasicUString<Char>* name) {
    return name ? name->View() : std::basic_string_view<Char>();
}

/// The hash code of a name that may be null, which gives 0.
template <class Char>
std::uint32_t HashCodeOf(const BasicUString<Char>* name) {
    return name ? name->HashCode() : 0;
}

/// A literal as a template argument, so that each one gets a static of its own.
template <class Char, std::size_t N>
struct NameLiteral {
    constexpr NameLiteral(const Char (&literal)[N]) {
        for (std::size_t i = 0; i < N; ++i) {
            text[i] = literal[i];
        }
    }

    Char text[N] = {};
};

template <NameLiteral Literal>
UString* InternOnce() {
    static UString* const name = Intern(Literal.text);
    return name;
}

template <NameLiteral Literal>
UStringA* InternOnceA() {
    static UStringA* const name = InternA(Literal.text);
    return name;
}

} // namespace Vyr::Objects

/// The interned form of a literal. Only the first use searches the table, so it may stand on a hot path.
#define VYR_NAME(literal) (::Vyr::Objects::InternOnce<literal>())
#define VYR_NAME_A(literal) (::Vyr::Objects::InternOnceA<literal>())

#pragma once

#include "vyr/objects/Object.h"
#include "vyr/objects/Text.h"

namespace Vyr::Objects {

/// An owned text: `KString` is wide, `KStringA` 8-bit (UTF-8). A null pointer reads as the empty text.
template <class Char>
class BasicKString {
public:
    using ViewType = std::basic_string_view<Char>;

    BasicKString() = default;
    BasicKString(const Char* text) { Add(text); }
    BasicKString(std::basic_string<Char> text) : mText(std::move(text)) {}
    explicit BasicKString(ViewType text) : mText(text) {}
    explicit BasicKString(const BasicUString<Char>* name) : mText(ViewOf(name)) {}

    /// Ends with a null character; never null itself.
    const Char* Text() const { return mText.c_str(); }
    ViewType View() const { return mText; }
    operator ViewType() const { return mText; }
    int Length() const { return static_cast<int>(mText.size()); }
    bool IsEmpty() const { return mText.empty(); }

    int Compare(ViewType other) const { return mText.compare(other); }
    int CompareNoCase(ViewType other) const { return Objects::CompareNoCase(View(), other); }
    bool operator==(const BasicKString&) const = default;

    /// Empties the text and keeps its storage.
    void Clear() { mText.clear(); }
    void Lower() { mText = ToLower(View()); }

    /// Appends text of either width, a name, a character, a number (as `NumberText` writes it), or a vector
    /// (as "{x, y, z}", which is also a shader's initialiser).
    template <class... Items>
    BasicKString& Add(const Items&... items) {
        (Append(items), ...);
        return *this;
    }

    template <class Item>
    BasicKString& operator+=(const Item& item) {
        return Add(item);
    }

    template <class Item>
    BasicKString operator+(const Item& item) const {
        return BasicKString(*this).Add(item);
    }

protected:
    void Reserve(int capacity) { mText.reserve(static_cast<std::size_t>(capacity)); }

private:
    static constexpr bool kWide = std::is_same_v<Char, wchar_t>;

    void Append(std::string_view text) {
        if constexpr (kWide) {
            mText += ToWide(text);
        } else {
            mText += text;
        }
    }

    void Append(std::wstring_view text) {
        if constexpr (kWide) {
            mText += text;
        } else {
            mText += ToUtf8(text);
        }
    }

    void Append(const char* text) { Append(std::string_view(text ? text : "")); }
    void Append(const wchar_t* text) { Append(std::wstring_view(text ? text : L"")); }
    void Append(const UString* name) { Append(ViewOf(name)); }
    void Append(const UStringA* name) { Append(ViewOf(name)); }

    template <class T>
        requires std::is_arithmetic_v<T>
    void Append(T value) {
        if constexpr (std::is_same_v<T, char> || std::is_same_v<T, wchar_t>) {
            Append(std::basic_string_view<T>(&value, 1));
        } else {
            Append(NumberText(+value));
        }
    }

    template <class T>
    void Append(const vec2<T>& v) {
        Add('{', v.x, ", ", v.y, '}');
    }

    template <class T>
    void Append(const vec3<T>& v) {
        Add('{', v.x, ", ", v.y, ", ", v.z, '}');
    }

    template <class T>
    void Append(const vec4<T>& v) {
        Add('{', v.x, ", ", v.y, ", ", v.z, ", ", v.w, '}');
    }

    std::basic_string<Char> mText;
};

/// A text that is put together piece by piece, in storage that is reserved ahead.
template <class Char>
class BasicStringBuilder : public BasicKString<Char> {
public:
    BasicStringBuilder() = default;
    explicit BasicStringBuilder(int capacity) { this->Reserve(capacity); }

    const Char* Buffer() const { return this->Text(); }
};

/// A shared 8-bit text that is joined from pieces, such as an effect's source.
class VYR_OBJECTS_API StringBuilderArrayToStr : public ARefCounted,
                                                public NetObjectCountImpl<StringBuilderArrayToStr> {
public:
    VYR_COUNTED_OBJECT(StringBuilderArrayToStr)

    /// Replaces the text by the pieces, in order. Null pieces add nothing.
    void AssembleStrings(const char* const* pieces, int count);

    const char* Text() const { return mText.Text(); }
    int Length() const { return mText.Length(); }

private:
    KStringA mText;
};

} // namespace Vyr::Objects

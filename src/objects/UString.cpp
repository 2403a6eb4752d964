/*
 * Interns texts, so that equal texts of one width share one string object and can be compared by
 * address. Intern hashes the text, picks a shard by the hash and searches it under a shared lock,
 * then takes the exclusive lock only to add a text it did not find. Entries are not removed and
 * the tables are never destroyed, so the pointers handed out stay valid.
 */
#include "vyr/objects/UString.h"

#include "objects/Immortal.h"
#include "objects/Utf8.h"
#include "vyr/objects/Text.h"

#include <array>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace Vyr::Objects {

/// All interned texts of one width. Split by hash, so that threads seldom meet on one lock.
template <class Char>
class InternTable {
public:
    using String = BasicUString<Char>;
    using View = std::basic_string_view<Char>;

    String* Intern(View text) {
        const std::uint32_t hashCode = String::HashCodeOfString(text);
        Shard& shard = mShards[hashCode % mShards.size()];
        {
            const std::shared_lock reading(shard.mutex);
            if (String* found = shard.Find(text, hashCode)) {
                return found;
            }
        }
        const std::lock_guard writing(shard.mutex);
        // Another thread may have added the text between the two locks. Without this second search
        // it would get two objects, and comparing addresses would fail.
        if (String* found = shard.Find(text, hashCode)) {
            return found;
        }
        // The entry is built inside its map node, which a rehash does not move, so the address of
        // its name can be handed out.
        return &shard.entries
                    .emplace(std::piecewise_construct, std::tuple(hashCode), std::tuple(text, hashCode))
                    ->second.name;
    }

private:
    struct Entry {
        Entry(View view, std::uint32_t hashCode) : text(view), name(text, hashCode) {}

        // Must stay above name, which is built from it: members are initialised in the order of
        // declaration.
        const std::basic_string<Char> text;
        String name;
    };

    struct Shard {
        // The caller holds the shard's mutex, shared or exclusive.
        String* Find(View text, std::uint32_t hashCode) {
            for (auto [entry, end] = entries.equal_range(hashCode); entry != end; ++entry) {
                // Different texts can have the same hash, so the text itself decides; the multimap
                // holds them side by side.
                if (entry->second.text == text) {
                    return &entry->second.name;
                }
            }
            return nullptr;
        }

        std::shared_mutex mutex;
        std::unordered_multimap<std::uint32_t, Entry> entries;
    };

    std::array<Shard, 16> mShards;
};

// FNV-1a over the UTF-8 form.
template <class Char>
std::uint32_t BasicUString<Char>::HashCodeOfString(ViewType text) {
    constexpr std::uint32_t kOffsetBasis = 2166136261u;
    constexpr std::uint32_t kPrime = 16777619u;
    // An empty text keeps this value, and "a" gives 0xE40C292C.
    std::uint32_t hash = kOffsetBasis;
    std::size_t ascii = 0;
    if constexpr (sizeof(Char) > 1) {
        // A leading stretch of ASCII, most names whole, is its own UTF-8.
        for (; ascii < text.size() && static_cast<std::uint32_t>(text[ascii]) < 0x80; ++ascii) {
            hash = (hash ^ static_cast<std::uint32_t>(text[ascii])) * kPrime;
        }
    }
    // Goes on from the first character that is not ASCII with the hash so far, so the shortcut
    // does not change the result.
    ForEachUtf8Byte(text.substr(ascii), [&](std::uint8_t byte) { hash = (hash ^ byte) * kPrime; });
    return hash;
}

template <class Char>
int BasicUString<Char>::CompareNoCase(ViewType other) const {
    // Qualified, because the member of the same name would hide the free function.
    return Objects::CompareNoCase(mText, other);
}

// The members are defined in this source file, so each width that other files use has to be
// instantiated here.
template class BasicUString<wchar_t>;
template class BasicUString<char>;

UString* Intern(const wchar_t* text) {
    // Null stays null, while an empty text is interned like the others.
    return text ? Intern(std::wstring_view(text)) : nullptr;
}

UString* Intern(std::wstring_view text) {
    return Immortal<InternTable<wchar_t>>().Intern(text);
}

UStringA* InternA(const char* text) {
    return text ? InternA(std::string_view(text)) : nullptr;
}

UStringA* InternA(std::string_view text) {
    return Immortal<InternTable<char>>().Intern(text);
}

} // namespace Vyr::Objects

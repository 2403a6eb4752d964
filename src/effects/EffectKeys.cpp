/*
 * Builds the keys by which the effect maps find an effect: from names, from raw bytes or from
 * lists of source records. Each constructor makes the key's own macro list, or none for a null or
 * empty array. The hash computations here leave the macros out, so keys that differ only in macros
 * can share a hash, and equality then tells them apart.
 */
#include "vyr/effects/EffectKeys.h"

#include "vyr/effects/ShaderSource.h"

#include <algorithm>

namespace Vyr::Devices {
namespace {

constexpr std::uint32_t kHashFactor = 31;

ShaderMacros* NewMacros(const ShaderMacro* macros, int count) {
    return macros && count > 0 ? new ShaderMacros(macros, count) : nullptr;
}

// The pointer test comes first, so two keys without macros match and a shared list is not walked.
bool SameMacros(const ShaderMacros* a, const ShaderMacros* b) {
    return a == b || (a && a->ValueEquals(b));
}

} // namespace

EffectHashKey::EffectHashKey(UString* name, UString* secondName, const ShaderMacro* macros, int macroCount,
                             std::int64_t value)
    : mName(name), mSecondName(secondName), mMacros(NewMacros(macros, macroCount)), mValue(value) {}

// With name hash 2, value 5 and second name hash 3 this gives 2 * 31 + 5 + 3 = 70; with the names
// swapped it gives 100.
std::size_t EffectHashKey::Hash() const {
    return std::size_t{HashCodeOf(mName)} * kHashFactor + static_cast<std::size_t>(mValue) +
           HashCodeOf(mSecondName);
}

bool EffectHashKey::operator==(const EffectHashKey& other) const {
    return mName == other.mName && mSecondName == other.mSecondName && mValue == other.mValue &&
           SameMacros(mMacros, other.mMacros);
}

// The key only views the caller's bytes, which must therefore outlive it; assignment takes a copy.
// A negative size counts as zero.
EffectBufferHashKey::EffectBufferHashKey(const void* buffer, int size, UString* name,
                                         const ShaderMacro* macros, int macroCount)
    : mBytes(static_cast<const char*>(buffer), buffer ? std::max(size, 0) : 0),
      mName(name),
      mMacros(NewMacros(macros, macroCount)) {
    for (const char byte : mBytes) {
        // The signed cast makes a byte of 0xFF count as -1 even where plain char is unsigned. From
        // a hash h, the bytes 1 and 2 lead to 961 * h + 33, modulo 2^32.
        mBytesHash = mBytesHash * kHashFactor + static_cast<std::uint32_t>(static_cast<signed char>(byte));
    }
}

EffectBufferHashKey& EffectBufferHashKey::operator=(const EffectBufferHashKey& other) {
    mOwnedBytes = std::string(other.mBytes);
    // The view must refer to this key's own string, as the other key's bytes may go away first.
    mBytes = other.Buffer() ? std::string_view(mOwnedBytes) : std::string_view();
    mBytesHash = other.mBytesHash;
    mName = other.mName;
    mMacros = other.mMacros;
    return *this;
}

std::size_t EffectBufferHashKey::Hash() const {
    return mBytes.empty() ? 0 : std::size_t{mBytesHash} * kHashFactor + HashCodeOf(mName);
}

bool EffectBufferHashKey::operator==(const EffectBufferHashKey& other) const {
    return mName == other.mName && SameMacros(mMacros, other.mMacros) && mBytes == other.mBytes;
}

EffectSourceHashKey::EffectSourceHashKey(const ShaderSource* records, int count, const ShaderMacro* macros,
                                         int macroCount, std::int64_t stamp)
    : mStamp(stamp), mMacros(NewMacros(macros, macroCount)) {
    for (int i = 0; i < count; ++i) {
        AddRecord(records[i]);
    }
}

EffectSourceHashKey::EffectSourceHashKey(const ShaderSourceFile* records, int count,
                                         const ShaderMacro* macros, int macroCount, std::int64_t stamp)
    : mStamp(stamp), mMacros(NewMacros(macros, macroCount)) {
    for (int i = 0; i < count; ++i) {
        AddRecord(records[i]);
    }
}

void EffectSourceHashKey::AddRecord(const ShaderSource& record) {
    mRecordNames.push_back(record.Name);
    for (const UStringA* entry : record.EntryNames) {
        mEntryNames.push_back(entry);
        // Works out to entry + 31 * old hash + 961 * record name, so the order of entries matters.
        // A record without entries leaves the hash alone.
        mHash = HashCodeOf(entry) + kHashFactor * (mHash + kHashFactor * HashCodeOf(record.Name));
    }
}

bool EffectSourceHashKey::operator==(const EffectSourceHashKey& other) const {
    return mStamp == other.mStamp && mRecordNames == other.mRecordNames && mEntryNames == other.mEntryNames &&
           SameMacros(mMacros, other.mMacros);
}

} // namespace Vyr::Devices

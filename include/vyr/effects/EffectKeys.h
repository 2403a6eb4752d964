#pragma once

#include "vyr/effects/ShaderMacros.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Vyr::Devices {

struct ShaderSource;
struct ShaderSourceFile;

/// Identifies an effect that is acquired by name: a stock effect, a file and its technique, or a compiled
/// material and its scheme.
class VYR_DEVICES_API EffectHashKey {
public:
    EffectHashKey() = default;
    explicit EffectHashKey(UString* name, UString* secondName = nullptr, const ShaderMacro* macros = nullptr,
                           int macroCount = 0, std::int64_t value = 0);

    UString* Name() const { return mName; }
    UString* SecondName() const { return mSecondName; }
    /// Null without macros.
    const ShaderMacros* Macros() const { return mMacros; }
    std::int64_t Value() const { return mValue; }

    std::size_t Hash() const;
    bool operator==(const EffectHashKey& other) const;

private:
    UString* mName = nullptr;
    UString* mSecondName = nullptr;
    AutoPtr<ShaderMacros> mMacros;
    std::int64_t mValue = 0;
};

/// Identifies an effect that was compiled from one buffer. A new key borrows the caller's bytes; a copy owns
/// its own.
class VYR_DEVICES_API EffectBufferHashKey {
public:
    EffectBufferHashKey() = default;
    EffectBufferHashKey(const void* buffer, int size, UString* name, const ShaderMacro* macros,
                        int macroCount);
    EffectBufferHashKey(const EffectBufferHashKey& other) { *this = other; }
    EffectBufferHashKey& operator=(const EffectBufferHashKey& other);

    /// Null for an empty key.
    const void* Buffer() const { return mBytes.data(); }
    int Size() const { return static_cast<int>(mBytes.size()); }
    /// The technique under which the effect was acquired.
    UString* Name() const { return mName; }
    /// Null without macros.
    const ShaderMacros* Macros() const { return mMacros; }

    std::size_t Hash() const;
    bool operator==(const EffectBufferHashKey& other) const;

private:
    std::string_view mBytes;
    std::string mOwnedBytes;
    std::uint32_t mBytesHash = 0;
    UString* mName = nullptr;
    AutoPtr<ShaderMacros> mMacros;
};

/// Identifies an effect that was compiled from source records.
class VYR_DEVICES_API EffectSourceHashKey {
public:
    /// `stamp` is a file's time stamp, or a specialisation key.
    EffectSourceHashKey(const ShaderSource* records, int count, const ShaderMacro* macros, int macroCount,
                        std::int64_t stamp);
    EffectSourceHashKey(const ShaderSourceFile* records, int count, const ShaderMacro* macros, int macroCount,
                        std::int64_t stamp);

    /// Covers the names of the records that have entry functions, and those functions' names.
    std::size_t Hash() const { return mHash; }
    bool operator==(const EffectSourceHashKey& other) const;

private:
    void AddRecord(const ShaderSource& record);

    std::vector<const UStringA*> mRecordNames;
    std::vector<const UStringA*> mEntryNames;
    std::int64_t mStamp;
    AutoPtr<ShaderMacros> mMacros;
    std::uint32_t mHash = 0;
};

} // namespace Vyr::Devices

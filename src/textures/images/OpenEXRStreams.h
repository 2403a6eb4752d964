#pragma once

#include "textures/images/FileAccess.h"

#include <IexBaseExc.h>
#include <IexThrowErrnoExc.h>
#include <ImfIO.h>

#include <cstdint>
#include <cstdio>

namespace Vyr::Devices {

/// Lets OpenEXR read from a C runtime file, which it does not own.
class IOpenEXRStream : public Imf::IStream {
public:
    explicit IOpenEXRStream(std::FILE* file) : IStream(""), mFile(file) {}

    /// Throws on a short read: OpenEXR does not look at the result.
    bool read(char* buffer, int count) override {
        if (count < 0 || !ReadBytes(mFile, buffer, count)) {
            throw Iex::InputExc("Unexpected end of file.");
        }
        return true;
    }
    std::uint64_t tellg() override { return std::ftell(mFile); }
    void seekg(std::uint64_t position) override {
        if (!SeekTo(mFile, position)) {
            Iex::throwErrnoExc();
        }
    }

private:
    std::FILE* mFile;
};

/// Lets OpenEXR write to a C runtime file, which it does not own.
class OOpenEXRStream : public Imf::OStream {
public:
    explicit OOpenEXRStream(std::FILE* file) : OStream(""), mFile(file) {}

    void write(const char* data, int count) override {
        if (!WriteBytes(mFile, data, count)) {
            Iex::throwErrnoExc();
        }
    }
    std::uint64_t tellp() override { return std::ftell(mFile); }
    void seekp(std::uint64_t position) override {
        if (!SeekTo(mFile, position)) {
            Iex::throwErrnoExc();
        }
    }

private:
    std::FILE* mFile;
};

} // namespace Vyr::Devices

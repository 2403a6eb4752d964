#pragma once

#include "vyr/system/FileHandler.h"

#include <sys/types.h>

namespace Vyr::Devices {

/// An open file. It keeps its own position, so a seek costs no system call.
class PosixFile final : public IBinaryIOHandler {
public:
    /// A new file is its owner's alone, and is refused when anything has its name already. Null on failure.
    static PosixFile* Open(const char* path, bool existing);

    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;
    ~PosixFile() override { Close(); }

    int Read(void* buffer, int size) override;
    int Write(const void* buffer, int size) override;
    void Seek(int offset) override { mPosition = offset; }
    void Close() override;
    int Size() const override;

private:
    explicit PosixFile(int descriptor) : mDescriptor(descriptor) {}

    template <class Byte, class SystemCall>
    int Transfer(Byte* bytes, int size, SystemCall call);

    int mDescriptor;
    off_t mPosition = 0;
};

} // namespace Vyr::Devices

/*
 * Reads and writes with `pread` and `pwrite` at the object's own position, which moves on by the
 * bytes transferred.
 */
#include "files/PosixFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

namespace Vyr::Devices {

PosixFile* PosixFile::Open(const char* path, bool existing) {
    // `O_EXCL` makes creation fail on an existing name, even a symbolic link.
    const int flags = O_RDWR | O_CLOEXEC | (existing ? 0 : O_CREAT | O_EXCL);
    const int descriptor = ::open(path, flags, S_IRUSR | S_IWUSR);
    return descriptor >= 0 ? new PosixFile(descriptor) : nullptr;
}

/// Repeats a call that was interrupted or moved only some of the bytes.
template <class Byte, class SystemCall>
int PosixFile::Transfer(Byte* bytes, int size, SystemCall call) {
    int done = 0;
    while (done < size) {
        const ssize_t moved = call(mDescriptor, bytes + done, std::size_t(size - done), mPosition);
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        // At the end of the file `pread` gives 0, so asking for 10 bytes with 4 left returns 4.
        if (moved <= 0) {
            break;
        }
        done += int(moved);
        mPosition += moved;
    }
    return done;
}

int PosixFile::Read(void* buffer, int size) {
    return Transfer(static_cast<char*>(buffer), size, ::pread);
}

int PosixFile::Write(const void* buffer, int size) {
    return Transfer(static_cast<const char*>(buffer), size, ::pwrite);
}

void PosixFile::Close() {
    // Closing twice is harmless: the first call leaves -1 behind, which the destructor then skips.
    if (mDescriptor >= 0) {
        ::close(std::exchange(mDescriptor, -1));
    }
}

int PosixFile::Size() const {
    struct stat status;
    // A closed file also gives -1, since `fstat` fails.
    return ::fstat(mDescriptor, &status) == 0 && status.st_size <= INT_MAX ? int(status.st_size) : -1;
}

} // namespace Vyr::Devices

#include "vyr/objects/Memory.h"

#include "vyr/objects/ObjModel.h"

namespace Vyr::Objects {
namespace {

/// Forwards to the process's own operators, so a block may be freed by a library, the host or the runtime.
class ProcessAllocator final : public IMemoryAllocator {
public:
    void* Allocate(std::size_t bytes) noexcept override { return ::operator new(bytes, std::nothrow); }
    void Free(void* block) noexcept override { ::operator delete(block); }
};

constinit ProcessAllocator sProcessAllocator;

} // namespace

// Constant-initialised, so that it serves other modules' static initialisers.
constinit IMemoryAllocator* ObjModel::mDefaultAllocator = &sProcessAllocator;

void* VyrAllocate(std::size_t bytes) noexcept {
    return ObjModel::mDefaultAllocator->Allocate(bytes);
}

void VyrDelete(void* block) noexcept {
    if (block) {
        ObjModel::mDefaultAllocator->Free(block);
    }
}

} // namespace Vyr::Objects

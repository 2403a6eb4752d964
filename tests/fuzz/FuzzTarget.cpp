/*
 * Takes bytes from the fuzzer's entry point to the target's `ReadInput` with messages silenced,
 * and lends a file name to readers that can't take bytes.
 */
#include "fuzz/FuzzTarget.h"

#include "vyr/objects/ObjModel.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace Vyr::Fuzz {
namespace {

class Silence : public Objects::IMessageHandler {
    void OnMessage(const Message&) override {}
};

} // namespace

std::wstring AsFile(std::string_view input) {
    static const int file = memfd_create("input", 0);
    // Emptied first, or 4 bytes written after an input of 10 would keep 6 old ones. A failed
    // `memfd_create` ends here too, since its -1 can't be truncated.
    if (ftruncate(file, 0) != 0 || pwrite(file, input.data(), input.size(), 0) != std::ssize(input)) {
        std::abort();
    }
    return L"/proc/self/fd/" + std::to_wstring(file);
}

void Run(std::string_view input) {
    // Never destroyed: a target may keep the system up until the process ends.
    static auto* const silence = new Silence;
    Objects::ObjModel::MessageHandler(silence);
    ReadInput(input);
}

} // namespace Vyr::Fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Vyr::Fuzz::Run({reinterpret_cast<const char*>(data), size});
    return 0;
}

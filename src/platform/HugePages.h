#pragma once

// Advice to the system about the pages of large private tables.

#include <cstddef>

namespace Vyr::Platform {

/// Asks the system to back the whole huge pages that lie inside a block with huge pages, so that a fresh
/// table of many megabytes is faulted in once every huge page rather than once every small one. Only advice:
/// where the system takes none, or the block holds no whole huge page, nothing changes. Any thread may call
/// it.
void AdviseHugePages(void* block, std::size_t bytes) noexcept;

} // namespace Vyr::Platform

#pragma once

// Hands memory the allocator keeps after a large burst of frees (per-thread pools, the top of
// the heap) back to the system, so a long-lived process does not stay at its peak size.
namespace HeapRelease {

void releaseFreeMemory();

} // namespace HeapRelease

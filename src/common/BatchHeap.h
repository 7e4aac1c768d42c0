// The heap setting of a process that writes PDF pages in a batch.
// Qt's PDF writer takes two 16 MiB buffers and a compressor's state for
// every page it writes, and frees them before the next. At glibc's default
// top pad the heap hands that memory back to the system at every page and
// asks for it again at the next: page-table changes and a dozen page faults
// a page, a third of a batch's CPU time on a virtual machine. A pad larger
// than the two buffers keeps the address space between pages; the PDF
// writer hands the kept memory back every thousand pages, so the peak
// memory of a long batch stays what it was. Setting the pad also stops
// glibc from raising its mmap threshold as large blocks are freed, so the
// threshold is raised here once, above the writer's buffers: at its
// default of 128 KiB, every large block the top of the heap could not hold
// at that moment (a large range of rows read just before) was mapped and
// unmapped on its own, with its page faults, and a batch's CPU time
// depended on what it had read before its pages.
// A setting of the whole process: the programs call it, never the library
// (a host that loads it owns its allocator).
#pragma once

#include <malloc.h>

namespace r20 {

inline constexpr int kBatchHeapPad = 64 * 1024 * 1024;
// glibc's largest mmap threshold on 64-bit systems.
inline constexpr int kBatchMmapThreshold = 32 * 1024 * 1024;

inline void keepHeapBetweenPages()
{
    mallopt(M_TOP_PAD, kBatchHeapPad);
    mallopt(M_MMAP_THRESHOLD, kBatchMmapThreshold);
}

} // namespace r20

// The tracked allocator: every library block carries a header (size, source tag, line, ID)
// and sits in one live list, so a check can find overwritten headers and the report at
// shut-down lists every block still held.
#pragma once

#include <cstddef>
#include <cstdint>

// The header in front of every block. The first half is checked against its copy in the
// second half. 80 bytes: room for 64-bit links while keeping blocks 16-byte aligned.
struct AllocHeader;
struct AllocHeaderFields {
    char tag[16];           // the last 15 characters of the caller's tag text
    std::uint16_t id;       // from a counter that wraps at 65536
    std::uint16_t line;     // caller's source line
    std::uint32_t size;     // block size without the header
    AllocHeader* previous;  // older header in the live list
    AllocHeader* next;      // newer header, null for the newest
};
struct alignas(16) AllocHeader {
    AllocHeaderFields fields;
    AllocHeaderFields check;
};
static_assert(sizeof(AllocHeader) % 16 == 0, "blocks must stay 16-byte aligned");

void* AllocTracked(std::size_t size, const char* tag, std::uint16_t line);
void* AllocTrackedZero(std::size_t size, const char* tag, std::uint16_t line);
void* ReallocTracked(void* block, std::size_t newSize, const char* tag, std::uint16_t line);
void FreeTracked(void* block);
int CheckAllocations();
void DumpAllocations();
void LogAllocTotals();
void LogAllocRecord(const AllocHeader* header);

// Running totals, for tests and the report: 64 bits, since the live blocks can add up to more
// than 2 GiB (each block's own size is 32 bits).
struct AllocTotals {
    std::int64_t bytes;
    std::int64_t blocks;
};
AllocTotals QueryAllocTotals();

// The trace switches; nothing in the system sets them.
struct AllocTraceSwitches {
    int traceAll = 0;
    int traceSize = 0;  // negative: every call; otherwise calls whose size equals it
    int totalsAfterEachCall = 0;
    int checkAfterEachCall = 0;
};
extern AllocTraceSwitches g_allocTrace;

// Allocation with the caller's file and line as tag.
#define QV_ALLOC(size) AllocTracked((size), __FILE__, static_cast<std::uint16_t>(__LINE__))
#define QV_ALLOC_ZERO(size) AllocTrackedZero((size), __FILE__, static_cast<std::uint16_t>(__LINE__))
#define QV_REALLOC(block, size) \
    ReallocTracked((block), (size), __FILE__, static_cast<std::uint16_t>(__LINE__))

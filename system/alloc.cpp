// Tracked allocator over the C heap. One re-entrant lock guards the list, totals and counter,
// so that trace logging, which may itself allocate, works inside it.
#include "system/alloc.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "system/base_util.h"
#include "system/log.h"

// With every switch at zero, ShouldTrace still matches size 0, because traceSize equals it, so
// only zero-byte calls are traced.
AllocTraceSwitches g_allocTrace;

namespace {

// The live list runs from the sentinel, the oldest element, along next links to the newest;
// CheckAllocations and DumpAllocations walk it back along previous links and stop at the sentinel
// or at null.
struct AllocState {
    // The first block's previous points here, so unlinking any real block always finds a neighbour
    // on its older side; the sentinel itself is never checked or logged.
    AllocHeader sentinel{};         // the oldest element of the live list
    AllocHeader* newest = nullptr;  // null until the first allocation
    std::int64_t totalBytes = 0;
    std::int64_t blockCount = 0;
    // Wraps from 65535 to 0, so IDs repeat in long runs.
    std::uint16_t nextId = 0;
    std::recursive_mutex lock;
};

// The object is never deleted, so frees made while other statics are being destroyed still find
// the list.
AllocState& State() {
    // Built on first use: the allocator may be called before any other static is ready.
    static AllocState* state = new AllocState;
    return *state;
}

constexpr std::size_t kHeaderSize = sizeof(AllocHeader);

// Every change to a header's fields, its links included, must be followed by this on that header,
// or the next CheckAllocations reports it as damaged; a null neighbour is skipped.
void RefreshCheck(AllocHeader* header) {
    if (header) std::memcpy(&header->check, &header->fields, sizeof header->fields);
}

// Keeps the tag's last 15 bytes: "sound/wav_riff.cpp" (18 bytes) starts 3 bytes in and keeps
// "nd/wav_riff.cpp"; the 16th byte stays zero from the memset, so the tag is terminated, and a
// null tag leaves it empty.
void WriteTag(AllocHeader* header, const char* tag, std::uint16_t line, AllocState& state) {
    std::memset(header->fields.tag, 0, sizeof header->fields.tag);
    if (tag) {
        std::size_t length = std::strlen(tag);
        const char* start = length > 15 ? tag + (length - 15) : tag;
        std::memcpy(header->fields.tag, start, std::strlen(start));
    }
    header->fields.line = line;
    header->fields.id = state.nextId++;
}

bool ShouldTrace(std::uint32_t size) {
    return g_allocTrace.traceAll == 1 || g_allocTrace.traceSize < 0 ||
           static_cast<std::uint32_t>(g_allocTrace.traceSize) == size;
}

// FreeTracked passes false because it has already run the check before unlinking.
void AfterCall(bool check) {
    if (g_allocTrace.totalsAfterEachCall) LogAllocTotals();
    if (check && g_allocTrace.checkAfterEachCall) CheckAllocations();
}

AllocHeader* HeaderOf(void* block) {
    return reinterpret_cast<AllocHeader*>(static_cast<char*>(block) - kHeaderSize);
}

}  // namespace

void* AllocTracked(std::size_t size, const char* tag, std::uint16_t line) {
    AllocState& state = State();
    std::lock_guard<std::recursive_mutex> hold(state.lock);
    // The size field is 32 bits, so a request whose size plus header does not fit in 32 bits is
    // refused as if malloc had failed.
    void* memory = size <= UINT32_MAX - kHeaderSize ? std::malloc(size + kHeaderSize) : nullptr;
    // On failure the log gets every live block and a header check, showing what holds the memory.
    if (!memory) {
        DumpAllocations();
        CheckAllocations();
        return nullptr;
    }
    auto* header = static_cast<AllocHeader*>(memory);
    header->fields.size = static_cast<std::uint32_t>(size);
    WriteTag(header, tag, line, state);
    // The first allocation hangs the list on the sentinel.
    if (!state.newest) state.newest = &state.sentinel;
    AllocHeader* older = state.newest;
    older->fields.next = header;
    header->fields.previous = older;
    header->fields.next = nullptr;
    state.newest = header;
    RefreshCheck(header);
    // The older header's next link changed, so its copy must be renewed too.
    RefreshCheck(older);

    state.totalBytes += static_cast<std::int64_t>(size);
    state.blockCount += 1;
    if (ShouldTrace(header->fields.size)) {
        WriteLog("mem alloc  ");
        LogAllocRecord(header);
    }
    AfterCall(true);
    return static_cast<char*>(memory) + kHeaderSize;
}

void* AllocTrackedZero(std::size_t size, const char* tag, std::uint16_t line) {
    void* block = AllocTracked(size, tag, line);
    if (block) std::memset(block, 0, size);
    return block;
}

void* ReallocTracked(void* block, std::size_t newSize, const char* tag, std::uint16_t line) {
    AllocState& state = State();
    std::lock_guard<std::recursive_mutex> hold(state.lock);
    // A null block is a fresh allocation and counts as a new block.
    if (!block) return AllocTracked(newSize, tag, line);

    AllocHeader* old = HeaderOf(block);
    const std::uint32_t oldSize = old->fields.size;
    // Taken before realloc, after which the old address may no longer be the block's.
    const bool wasNewest = state.newest == old;
    void* memory =
        newSize <= UINT32_MAX - kHeaderSize ? std::realloc(old, newSize + kHeaderSize) : nullptr;
    // realloc leaves the original block in place when it fails, so that block stays linked and
    // counted.
    if (!memory) {
        DumpAllocations();
        return nullptr;
    }
    auto* header = static_cast<AllocHeader*>(memory);
    if (newSize > oldSize) {
        // Bytes a growing block gains are zero.
        std::memset(static_cast<char*>(memory) + kHeaderSize + oldSize, 0, newSize - oldSize);
    }
    WriteTag(header, tag, line, state);
    // realloc copied the header, links included, so the neighbours are repointed to the new
    // address; the tag and ID now come from this call.
    AllocHeader* previous = header->fields.previous;
    AllocHeader* next = header->fields.next;
    if (previous) previous->fields.next = header;
    if (next) next->fields.previous = header;
    if (wasNewest) state.newest = header;
    // The block count stays the same; only the byte total moves, by the size difference.
    state.totalBytes -= oldSize;
    header->fields.size = static_cast<std::uint32_t>(newSize);
    state.totalBytes += static_cast<std::int64_t>(newSize);
    RefreshCheck(header);
    RefreshCheck(previous);
    RefreshCheck(next);

    if (ShouldTrace(header->fields.size)) {
        WriteLog("mem realloc  ");
        LogAllocRecord(header);
    }
    AfterCall(true);
    return static_cast<char*>(memory) + kHeaderSize;
}

void FreeTracked(void* block) {
    if (!block) return;
    AllocState& state = State();
    std::lock_guard<std::recursive_mutex> hold(state.lock);
    AllocHeader* header = HeaderOf(block);
    state.totalBytes -= header->fields.size;
    state.blockCount -= 1;
    // The check runs before unlinking, while this header is still in the list it walks.
    if (g_allocTrace.checkAfterEachCall) CheckAllocations();

    AllocHeader* previous = header->fields.previous;
    AllocHeader* next = header->fields.next;
    if (previous) previous->fields.next = next;
    if (next) next->fields.previous = previous;
    // Freeing the newest makes its older neighbour the newest, which may be the sentinel; the
    // walks stop there.
    if (state.newest == header) state.newest = previous;
    RefreshCheck(previous);
    RefreshCheck(next);

    // Logged before std::free, while LogAllocRecord can still read the header and the data.
    if (ShouldTrace(header->fields.size)) {
        WriteLog("mem free  ");
        LogAllocRecord(header);
    }
    AfterCall(false);
    std::free(header);
}

// Returns -1 at the first header whose fields differ from their copy, after logging it; returns 0
// when all match or nothing was ever allocated.
int CheckAllocations() {
    AllocState& state = State();
    std::lock_guard<std::recursive_mutex> hold(state.lock);
    for (AllocHeader* header = state.newest; header && header != &state.sentinel;
         header = header->fields.previous) {
        if (std::memcmp(&header->fields, &header->check, sizeof header->fields) != 0) {
            WriteLog("以下のメモリ確保情報が破損しました");
            LogAllocRecord(header);
            return -1;
        }
    }
    return 0;
}

void DumpAllocations() {
    AllocState& state = State();
    std::lock_guard<std::recursive_mutex> hold(state.lock);
    WriteLog("\n");
    WriteLog("Alloc memory dump\n");
    for (AllocHeader* header = state.newest; header && header != &state.sentinel;
         header = header->fields.previous) {
        LogAllocRecord(header);
    }
    LogAllocTotals();
    WriteLog("\n");
}

void LogAllocTotals() {
    AllocState& state = State();
    std::lock_guard<std::recursive_mutex> hold(state.lock);
    WriteLogFormat("\tTotal size:%" PRId64 "(%.3fkb)  Alloc num:%" PRId64, state.totalBytes,
                   static_cast<double>(state.totalBytes) / 1024.0, state.blockCount);
}

// Shows up to 16 data bytes twice: first as printable ASCII, with other bytes as '.', then in hex.
// A 3-byte block holding 'A', 'B' and 0x01 ends with "data:<AB.> [41 42 01]".
void LogAllocRecord(const AllocHeader* header) {
    const std::uint32_t size = header->fields.size;
    const auto* data = reinterpret_cast<const unsigned char*>(header) + kHeaderSize;
    char tag[16];
    std::memcpy(tag, header->fields.tag, sizeof tag);
    tag[15] = 0;

    char line[512];
    FormatString(line, sizeof line,
                 "\tsize:%d(%.3fkb)  file:%s  line:%d  ID:%d  addr:%08" PRIxPTR "  data:<",
                 static_cast<int>(size), size / 1024.0, tag, header->fields.line, header->fields.id,
                 reinterpret_cast<std::uintptr_t>(data));
    std::size_t length = std::strlen(line);
    const std::uint32_t shown = size < 16 ? size : 16;
    for (std::uint32_t i = 0; i < shown; ++i) {
        line[length++] = (data[i] < 0x20 || data[i] >= 0x80) ? '.' : static_cast<char>(data[i]);
    }
    line[length++] = '>';
    line[length++] = ' ';
    line[length++] = '[';
    for (std::uint32_t i = 0; i < shown; ++i) {
        FormatString(line + length, sizeof line - length, "%02x ", data[i]);
        // Each "%02x " writes exactly three characters.
        length += 3;
    }
    // The last blank, or the "[" when there were no bytes, becomes "]".
    line[length - 1] = ']';
    line[length++] = '\n';
    line[length] = 0;
    WriteLog(line);
}

AllocTotals QueryAllocTotals() {
    AllocState& state = State();
    std::lock_guard<std::recursive_mutex> hold(state.lock);
    return {state.totalBytes, state.blockCount};
}

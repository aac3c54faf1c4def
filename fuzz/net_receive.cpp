// Fuzz target: a peer's byte stream, cut into chunks, through a socket pair into a network
// handle's receive. After every chunk the receive ring must be consistent, the bytes it gained
// must be exactly the body bytes that an independent framing of the stream gives, and the
// received total and error flag must agree with that framing.
//
// Input: byte 0 gives the number k (1-8) of chunk-size bytes that follow; the chunks cut the
// rest of the input with sizes 1-64 taken from those bytes in turn.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "system/network.h"
#include "system/network_state.h"

namespace {

// The independent framing, fed the bytes as they are sent.
struct Framer {
    std::string word;          // length-word bytes so far
    std::uint32_t length = 0;  // of the body being read
    std::uint32_t remaining = 0;
    std::string bodies;       // body bytes not yet compared with the ring
    std::uint32_t total = 0;  // bytes of complete messages
    bool refused = false;     // a length above the cap was met

    void Feed(const char* bytes, std::size_t n) {
        for (std::size_t i = 0; i < n && !refused; ++i) {
            if (remaining > 0) {
                bodies.push_back(bytes[i]);
                if (--remaining == 0) total += length;
                continue;
            }
            word.push_back(bytes[i]);
            if (word.size() < 4) continue;
            length = 0;
            for (int b = 3; b >= 0; --b) length = length << 8 | static_cast<std::uint8_t>(word[b]);
            word.clear();
            if (length > kMaxNetMessageBytes) {
                refused = true;
            } else {
                remaining = length;  // a zero-length message is complete at once
            }
        }
    }
};

void CheckRing(const RingBuffer& ring) {
    if (ring.held > ring.capacity) __builtin_trap();
    if (ring.capacity == 0) {
        if (ring.data || ring.held) __builtin_trap();
        return;
    }
    if (ring.read > ring.capacity || ring.write > ring.capacity) __builtin_trap();
    const std::uint32_t read = ring.read == ring.capacity ? 0 : ring.read;
    const std::uint32_t write = ring.write == ring.capacity ? 0 : ring.write;
    if ((read + static_cast<std::uint64_t>(ring.held)) % ring.capacity != write) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = StartNetworkForTests(0) > 0;
    if (!started || size < 2) return 0;
    const std::size_t sizeBytes = data[0] % 8 + 1;
    if (size < 1 + sizeBytes) return 0;
    const std::uint8_t* cuts = data + 1;
    const std::string stream(reinterpret_cast<const char*>(data + 1 + sizeBytes),
                             size - 1 - sizeBytes);

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
    const int handle = OpenNetHandleOnSocket(pair[0]);
    if (handle < 0) {
        ::close(pair[0]);
        ::close(pair[1]);
        return 0;
    }
    NetHandle* record = LookupNetHandle(handle);

    Framer expected;
    std::string taken;
    std::size_t sent = 0;
    for (std::size_t chunk = 0; sent < stream.size(); ++chunk) {
        const std::size_t n =
            std::min<std::size_t>(cuts[chunk % sizeBytes] % 64 + 1, stream.size() - sent);
        if (::send(pair[1], stream.data() + sent, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n))
            __builtin_trap();
        expected.Feed(stream.data() + sent, n);
        sent += n;
        // Receive until nothing more moves.
        for (int pass = 0; pass < 64; ++pass) {
            const std::uint32_t held = record->receiveRing.held;
            const std::uint32_t total = record->receivedTotal;
            const int result = RecvSocket(handle);
            CheckRing(record->receiveRing);
            if (result != 0 || (held == record->receiveRing.held && total == record->receivedTotal))
                break;
        }
        if (record->error != (expected.refused ? 1 : 0)) __builtin_trap();
        if (record->receivedTotal != expected.total) __builtin_trap();
        // What arrived since the last chunk, taken out as a reader of messages would.
        taken.resize(record->receiveRing.held);
        TakeReceivedBytes(handle, taken.data(), record->receiveRing.held);
        CheckRing(record->receiveRing);
        if (taken != expected.bodies) __builtin_trap();
        expected.bodies.clear();
        if (record->error) break;
    }

    // The peer goes first, so the handle sees its close and does not wait for the rest of a
    // message that cannot come.
    ::close(pair[1]);
    PumpNetworkWindow(0);
    if (CloseNetHandle(handle) != 0) __builtin_trap();
    return 0;
}

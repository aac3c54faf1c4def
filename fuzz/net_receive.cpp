// Fuzz target: a peer's byte stream, cut into chunks, through a socket pair into a network
// handle's receive. After every chunk the receive ring must be consistent and hold exactly
// the bodies that an independent framing of the bytes sent so far gives.
//
// Input: byte 0 gives the number k (1-8) of chunk-size bytes that follow; the chunks cut the
// rest of the input with sizes 1-64 taken from those bytes in turn.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "system/network.h"
#include "system/network_state.h"

namespace {

struct Framing {
    std::string bodies;       // every body byte received so far, the partial one included
    std::uint32_t total = 0;  // bytes of complete messages
    bool refused = false;     // a length above the cap was met
};

Framing FrameStream(const std::string& stream) {
    Framing out;
    std::size_t at = 0;
    while (at + 4 <= stream.size()) {
        std::uint32_t length = 0;
        for (int i = 3; i >= 0; --i)
            length = length << 8 | static_cast<std::uint8_t>(stream[at + i]);
        if (length > kMaxNetMessageBytes) {
            out.refused = true;
            break;
        }
        at += 4;
        const std::size_t here = std::min<std::size_t>(length, stream.size() - at);
        out.bodies.append(stream, at, here);
        at += here;
        if (here < length) break;
        out.total += length;
    }
    return out;
}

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

    std::size_t sent = 0;
    for (std::size_t chunk = 0; sent < stream.size(); ++chunk) {
        const std::size_t n =
            std::min<std::size_t>(cuts[chunk % sizeBytes] % 64 + 1, stream.size() - sent);
        if (::send(pair[1], stream.data() + sent, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n))
            __builtin_trap();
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
        const Framing expected = FrameStream(stream.substr(0, sent));
        if (record->error != (expected.refused ? 1 : 0)) __builtin_trap();
        if (record->receivedTotal != expected.total) __builtin_trap();
        std::string held(record->receiveRing.held, '\0');
        PeekRingBytes(record->receiveRing, held.data(), record->receiveRing.held);
        if (held != expected.bodies) __builtin_trap();
        if (record->error) break;
    }

    // The peer goes first, so the handle sees its close and does not wait for the rest of a
    // message that cannot come.
    ::close(pair[1]);
    PumpNetworkWindow(0);
    if (CloseNetHandle(handle) != 0) __builtin_trap();
    return 0;
}

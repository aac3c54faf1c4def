// Length-prefixed messages over loopback: the network handles' SendSocket and RecvSocket
// beside a plain blocking POSIX send/recv loop with the same framing (a 4-byte little-endian
// length, then the body), for 16-byte, 1 KiB and 64 KiB bodies. The far end is a thread with
// blocking sockets in every case.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "system/network.h"
#include "system/network_state.h"

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;

void EncodeLength(std::uint32_t n, char word[4]) {
    for (int i = 0; i < 4; ++i) word[i] = static_cast<char>(n >> (8 * i));
}

std::uint32_t DecodeLength(const char word[4]) {
    std::uint32_t n = 0;
    for (int i = 3; i >= 0; --i) n = n << 8 | static_cast<std::uint8_t>(word[i]);
    return n;
}

bool SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool RecvAll(int fd, char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The plain framing: two blocking sends, two exact receives.
bool PlainSend(int fd, const std::string& body) {
    char word[4];
    EncodeLength(static_cast<std::uint32_t>(body.size()), word);
    return SendAll(fd, word, 4) && SendAll(fd, body.data(), body.size());
}

bool PlainRecv(int fd, std::string* body) {
    char word[4];
    if (!RecvAll(fd, word, 4)) return false;
    body->resize(DecodeLength(word));
    return RecvAll(fd, body->data(), body->size());
}

int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(kLoopback);
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    return fd;
}

// A connected pair of plain blocking sockets over loopback.
void PlainPair(int* a, int* b) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(kLoopback);
    ::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at);
    ::listen(listener, 1);
    socklen_t length = sizeof at;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length);
    *a = Connect(ntohs(at.sin_port));
    *b = ::accept(listener, nullptr, nullptr);
    ::close(listener);
}

// Sleeps until the socket is ready for the event, for at most a millisecond.
void WaitFor(int fd, short event) {
    pollfd p{fd, event, 0};
    ::poll(&p, 1, 1);
}

// The library's network, started once, and a handle accepted for a peer.
int LibraryPort() {
    static const int port = StartNetworkForTests(0);
    return port;
}

int AcceptPeer(int* peer) {
    const int port = LibraryPort();
    const int before = g_network.count;
    *peer = Connect(port);
    while (g_network.count == before) PumpNetworkWindow(1);
    return g_network.listHead.next->value;
}

void Report(benchmark::State& state, std::size_t bodySize) {
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bodySize + 4));
}

void BM_LibrarySend(benchmark::State& state) {
    const std::string body(static_cast<std::size_t>(state.range(0)), 'm');
    int peer = -1;
    const int handle = AcceptPeer(&peer);
    NetHandle* record = LookupNetHandle(handle);
    std::atomic<std::int64_t> received{0};
    std::thread reader([&] {
        std::string got;
        while (PlainRecv(peer, &got)) ++received;
    });
    std::int64_t sent = 0;
    for (auto _ : state) {
        PutRingBytes(&record->sendRing, body.data(), static_cast<std::uint32_t>(body.size()));
        SendSocket(handle);
        // One message per round: what did not go out goes on write notifications.
        while (record->sendRing.held > 0) {
            WaitFor(record->socket, POLLOUT);
            PumpNetworkWindow(1);
        }
        ++sent;
    }
    while (received.load() < sent) PumpNetworkWindow(1);
    Report(state, body.size());
    CloseNetHandle(handle);
    reader.join();
    ::close(peer);
}

// The far end of the receive benchmarks: writes messages while at most kWindow of them are
// not yet taken by the receiver, as a peer waiting for replies would. Without a window a
// receive would go on taking messages as long as the writer keeps up, and the ring, which
// grows by what each message needs, would be copied again for every message.
constexpr std::int64_t kWindow = 8;

struct WindowedWriter {
    std::atomic<std::int64_t> taken{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::thread thread;

    void Start(int fd, const std::string& body) {
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        thread = std::thread([this, fd, &body] {
            std::int64_t written = 0;
            while (!stop.load()) {
                if (written - taken.load() >= kWindow) {
                    std::this_thread::yield();
                    continue;
                }
                if (!PlainSend(fd, body)) break;
                ++written;
            }
            finished = true;
            ::shutdown(fd, SHUT_WR);
        });
    }
};

void BM_LibraryRecv(benchmark::State& state) {
    const std::string body(static_cast<std::size_t>(state.range(0)), 'm');
    int peer = -1;
    const int handle = AcceptPeer(&peer);
    NetHandle* record = LookupNetHandle(handle);
    WindowedWriter writer;
    writer.Start(peer, body);
    std::int64_t taken = 0;
    const auto takeArrived = [&] {
        // The window thread sleeps until the socket has something, as it would between
        // notifications, instead of taking the processor from the writer.
        WaitFor(record->socket, POLLIN);
        RecvSocket(handle);
        TakeRingBytes(&record->receiveRing, nullptr, record->receiveRing.held);
        taken = record->receivedTotal / body.size();
        writer.taken = taken;
    };
    for (auto _ : state) {
        const std::int64_t wanted = taken + 1;
        while (taken < wanted) takeArrived();
    }
    Report(state, body.size());
    writer.stop = true;
    // The writer's last messages, then the end of its stream.
    while (!writer.finished.load() || !record->closing) {
        takeArrived();
        PumpNetworkWindow(0);
    }
    writer.thread.join();
    CloseNetHandle(handle);
    ::close(peer);
}

void BM_PlainSend(benchmark::State& state) {
    const std::string body(static_cast<std::size_t>(state.range(0)), 'm');
    int a = -1, b = -1;
    PlainPair(&a, &b);
    std::atomic<std::int64_t> received{0};
    std::thread reader([&] {
        std::string got;
        while (PlainRecv(b, &got)) ++received;
    });
    std::int64_t sent = 0;
    for (auto _ : state) {
        PlainSend(a, body);
        ++sent;
    }
    while (received.load() < sent) std::this_thread::yield();
    Report(state, body.size());
    ::shutdown(a, SHUT_WR);
    reader.join();
    ::close(a);
    ::close(b);
}

void BM_PlainRecv(benchmark::State& state) {
    const std::string body(static_cast<std::size_t>(state.range(0)), 'm');
    int a = -1, b = -1;
    PlainPair(&a, &b);
    WindowedWriter writer;
    writer.Start(a, body);
    std::string got;
    std::int64_t taken = 0;
    for (auto _ : state) {
        PlainRecv(b, &got);
        writer.taken = ++taken;
    }
    Report(state, body.size());
    writer.stop = true;
    while (PlainRecv(b, &got)) writer.taken = ++taken;
    writer.thread.join();
    ::close(a);
    ::close(b);
}

}  // namespace

BENCHMARK(BM_LibrarySend)->Arg(16)->Arg(1024)->Arg(65536)->UseRealTime();
BENCHMARK(BM_PlainSend)->Arg(16)->Arg(1024)->Arg(65536)->UseRealTime();
BENCHMARK(BM_LibraryRecv)->Arg(16)->Arg(1024)->Arg(65536)->UseRealTime();
BENCHMARK(BM_PlainRecv)->Arg(16)->Arg(1024)->Arg(65536)->UseRealTime();

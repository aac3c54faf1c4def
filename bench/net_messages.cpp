// Length-prefixed messages over loopback: the network handles' SendSocket and RecvSocket
// beside a plain blocking POSIX send/recv loop with the same framing (a 4-byte little-endian
// length, then the body), for 16-byte, 1 KiB and 64 KiB bodies; an echo of each message back
// to its sender, as a server answers, up to 1 MiB bodies; and a peer streaming 1 MiB messages
// as fast as they are taken, with the longest pump call. The far end is a thread with
// blocking sockets in every case.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "platform/clock.h"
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
        PutSendBytes(handle, body.data(), static_cast<std::uint32_t>(body.size()));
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
// not yet taken by the receiver, as a peer waiting for replies would (the stream benchmarks
// below have no window).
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
        TakeReceivedBytes(handle, nullptr, record->receiveRing.held);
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

// The far end of the echo benchmarks: sends a message and waits for it to come back, until
// told to stop; counts the round trips that came back intact in length.
struct EchoClient {
    std::atomic<bool> stop{false};
    std::thread thread;

    void Start(int fd, const std::string& body) {
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        thread = std::thread([this, fd, &body] {
            std::string got;
            while (!stop.load() && PlainSend(fd, body) && PlainRecv(fd, &got)) {
            }
            ::shutdown(fd, SHUT_WR);
        });
    }
};

void ReportEcho(benchmark::State& state, std::size_t bodySize) {
    state.SetItemsProcessed(state.iterations());
    // Each message crosses twice.
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<std::int64_t>(bodySize + 4));
}

// The library's side of an echo: notifications through the pump, each whole message taken
// from the receive ring and sent back through the send ring.
void BM_LibraryEcho(benchmark::State& state) {
    const std::string body(static_cast<std::size_t>(state.range(0)), 'e');
    int peer = -1;
    const int handle = AcceptPeer(&peer);
    NetHandle* record = LookupNetHandle(handle);
    const int on = 1;
    ::setsockopt(record->socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    EchoClient client;
    client.Start(peer, body);
    std::string message(body.size(), '\0');
    const auto echoOne = [&] {
        const std::uint32_t wanted =
            record->receivedTotal + static_cast<std::uint32_t>(body.size());
        while (record->receivedTotal != wanted) {
            WaitFor(record->socket, POLLIN);
            PumpNetworkWindow(1);
        }
        TakeReceivedBytes(handle, message.data(), static_cast<std::uint32_t>(body.size()));
        PutSendBytes(handle, message.data(), static_cast<std::uint32_t>(message.size()));
        SendSocket(handle);
        while (record->sendRing.held > 0) {
            WaitFor(record->socket, POLLOUT);
            PumpNetworkWindow(1);
        }
    };
    for (auto _ : state) echoOne();
    ReportEcho(state, body.size());
    client.stop = true;
    // The client's last message, if it sent one, is answered so that it can see the stop.
    while (!record->closing) {
        if (record->receiveRemaining == 0 && record->receiveRing.held == body.size() &&
            record->sendRing.held == 0) {
            TakeReceivedBytes(handle, message.data(), record->receiveRing.held);
            PutSendBytes(handle, message.data(), static_cast<std::uint32_t>(message.size()));
            SendSocket(handle);
        }
        WaitFor(record->socket, POLLIN);
        PumpNetworkWindow(0);
    }
    client.thread.join();
    CloseNetHandle(handle);
    ::close(peer);
}

void BM_PlainEcho(benchmark::State& state) {
    const std::string body(static_cast<std::size_t>(state.range(0)), 'e');
    int a = -1, b = -1;
    PlainPair(&a, &b);
    const int on = 1;
    ::setsockopt(b, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    EchoClient client;
    client.Start(a, body);
    std::string got;
    for (auto _ : state) {
        PlainRecv(b, &got);
        PlainSend(b, got);
    }
    ReportEcho(state, body.size());
    client.stop = true;
    while (PlainRecv(b, &got)) PlainSend(b, got);
    client.thread.join();
    ::close(a);
    ::close(b);
}

// A peer writing messages back to back as fast as they are taken, with no window: the library
// pumps, as a frame loop would, and empties the receive ring after each pump. `max_pump_ms` is
// the longest single pump call.
void BM_LibraryStream(benchmark::State& state) {
    const std::string body(static_cast<std::size_t>(state.range(0)), 's');
    int peer = -1;
    const int handle = AcceptPeer(&peer);
    NetHandle* record = LookupNetHandle(handle);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop.load() && PlainSend(peer, body)) {
        }
        ::shutdown(peer, SHUT_WR);
    });
    std::uint64_t longest = 0;
    std::uint64_t taken = 0;
    for (auto _ : state) {
        const std::uint64_t wanted = taken + body.size();
        while (taken < wanted) {
            WaitFor(record->socket, POLLIN);
            const std::uint64_t before = platform::MicrosecondsSinceStart();
            PumpNetworkWindow(1);
            longest = std::max(longest, platform::MicrosecondsSinceStart() - before);
            taken += TakeReceivedBytes(handle, nullptr, record->receiveRing.held);
        }
    }
    Report(state, body.size());
    state.counters["max_pump_ms"] = static_cast<double>(longest) / 1000.0;
    stop = true;
    while (!record->closing) {
        WaitFor(record->socket, POLLIN);
        PumpNetworkWindow(0);
        TakeReceivedBytes(handle, nullptr, record->receiveRing.held);
    }
    writer.join();
    CloseNetHandle(handle);
    ::close(peer);
}

void BM_PlainStream(benchmark::State& state) {
    const std::string body(static_cast<std::size_t>(state.range(0)), 's');
    int a = -1, b = -1;
    PlainPair(&a, &b);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop.load() && PlainSend(a, body)) {
        }
        ::shutdown(a, SHUT_WR);
    });
    std::string got;
    for (auto _ : state) PlainRecv(b, &got);
    Report(state, body.size());
    stop = true;
    while (PlainRecv(b, &got)) {
    }
    writer.join();
    ::close(a);
    ::close(b);
}

BENCHMARK(BM_LibrarySend)->Arg(16)->Arg(1024)->Arg(65536)->UseRealTime();
BENCHMARK(BM_PlainSend)->Arg(16)->Arg(1024)->Arg(65536)->UseRealTime();
BENCHMARK(BM_LibraryRecv)->Arg(16)->Arg(1024)->Arg(65536)->UseRealTime();
BENCHMARK(BM_PlainRecv)->Arg(16)->Arg(1024)->Arg(65536)->UseRealTime();
BENCHMARK(BM_LibraryEcho)->Arg(16)->Arg(1024)->Arg(65536)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_PlainEcho)->Arg(16)->Arg(1024)->Arg(65536)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_LibraryStream)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_PlainStream)->Arg(1 << 20)->UseRealTime();

// Hostile peers against the network handles over loopback, each case one run timed by hand
// (the figures are what a listener pumping in a tight loop sees):
// - HalfWordPeers: peers that each send one to three bytes of a length word, kept open; how
//   long a well-behaved peer waits for its answer among them, and how long the library takes
//   to close all of them once they close;
// - AcceptAfterFullTable: every slot taken by real connections, one more refused; how long
//   until it is accepted after one handle closes, and how long the end then takes;
// - StreamingPeer: a peer writing 1 MiB messages back to back; the longest pump call and
//   the rate;
// - EndWithHalfSentPeers: 20 peers halfway through a message, still connected or gone; how
//   long the end of the network takes;
// - AnnouncingPeers: peers that each announce a 16 MiB message and send none of it; what the
//   receive rings hold together once every announcement was reserved or refused.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "system/network.h"
#include "system/network_state.h"
#include "tests/support/loopback_peer.h"

namespace {

using qvtest::ConnectPeer;
using qvtest::Frame;
using qvtest::PeerRead;
using qvtest::PeerWriteAll;

double Milliseconds(std::uint64_t fromMicroseconds) {
    return static_cast<double>(platform::MicrosecondsSinceStart() - fromMicroseconds) / 1000.0;
}

// Pumps until the condition holds; the number of pump calls, or -1 when it did not hold
// within 20 seconds (a figure of its own: the library did not get there).
template <typename Done>
int PumpUntil(Done done) {
    const std::uint64_t giveUp = platform::MicrosecondsSinceStart() + 20000000;
    int pumps = 0;
    while (!done()) {
        if (platform::MicrosecondsSinceStart() > giveUp) return -1;
        PumpNetworkWindow(1);
        ++pumps;
    }
    return pumps;
}

// A fresh network for one run, ended with the run.
struct Network {
    int port = StartNetworkForTests(0);
    std::vector<int> peers;
    ~Network() {
        EndNetworkSystem();
        for (int fd : peers) ::close(fd);
    }
    // Connects a peer and pumps until it is accepted; its handle.
    int Accept(int* fd) {
        const int before = g_network.count;
        *fd = ConnectPeer(port);
        peers.push_back(*fd);
        if (PumpUntil([&] { return g_network.count == before + 1; }) < 0) return -1;
        return g_network.listHead.next->value;
    }
};

void BM_HalfWordPeers(benchmark::State& state) {
    qvtest::RoomForFiles(2 * kNetListenSlot + 64);
    const int hostile = static_cast<int>(state.range(0));
    double answerMs = 0, closeMs = 0;
    int answerPumps = 0, closePumps = 0;
    for (auto _ : state) {
        Network net;
        std::vector<int> fds;
        for (int i = 0; i < hostile; ++i) {
            const int fd = ConnectPeer(net.port);
            fds.push_back(fd);
            PeerWriteAll(fd, std::string("\x10\x00\x00", static_cast<std::size_t>(i % 3 + 1)));
        }
        PumpUntil([&] { return g_network.count == hostile + 1; });
        int good = -1;
        const int handle = net.Accept(&good);
        NetHandle* record = LookupNetHandle(handle);
        // From the message being in the socket to the answer read by the peer.
        PeerWriteAll(good, Frame("ping"));
        while (qvtest::PendingIn(record->socket) == 0) {
        }
        const std::uint64_t start = platform::MicrosecondsSinceStart();
        answerPumps = PumpUntil([&] { return record->receivedTotal == 4; });
        TakeRingBytes(&record->receiveRing, nullptr, 4);
        PutSendBytes(handle, "pong", 4);
        SendSocket(handle);
        const bool answered = PeerRead(good, 8) == Frame("pong");
        answerMs = Milliseconds(start);
        if (!answered) state.SkipWithError("no answer");
        // All the hostile peers close.
        for (int fd : fds) ::close(fd);
        const std::uint64_t closing = platform::MicrosecondsSinceStart();
        closePumps = PumpUntil([&] { return g_network.count == 2; });
        closeMs = Milliseconds(closing);
        state.SetIterationTime(answerMs / 1000.0);
    }
    state.counters["answer_ms"] = answerMs;
    state.counters["answer_pumps"] = answerPumps;
    state.counters["close_all_ms"] = closeMs;
    state.counters["close_all_pumps"] = closePumps;
}

void BM_AcceptAfterFullTable(benchmark::State& state) {
    qvtest::RoomForFiles(2 * kNetListenSlot + 64);
    double acceptMs = 0, endMs = 0;
    int acceptPumps = 0;
    for (auto _ : state) {
        Network net;
        int fd = -1;
        int first = -1;
        for (int i = 0; i < kNetListenSlot; ++i) {
            const int handle = net.Accept(&fd);
            if (i == 0) first = handle;
        }
        // One more: refused, and waiting in the listener's queue.
        const int late = ConnectPeer(net.port);
        net.peers.push_back(late);
        for (int i = 0; i < 10; ++i) PumpNetworkWindow(1);
        CloseNetHandle(first);
        const std::uint64_t start = platform::MicrosecondsSinceStart();
        acceptPumps = PumpUntil([&] { return g_network.count == kNetSlots; });
        acceptMs = Milliseconds(start);
        state.SetIterationTime(acceptMs / 1000.0);
        // The end with every slot open.
        const std::uint64_t ending = platform::MicrosecondsSinceStart();
        EndNetworkSystem();
        endMs = Milliseconds(ending);
    }
    state.counters["accept_ms"] = acceptMs;
    state.counters["accept_pumps"] = acceptPumps;
    state.counters["end_ms"] = endMs;
}

void BM_StreamingPeer(benchmark::State& state) {
    const std::string body(1 << 20, 's');
    const int messages = static_cast<int>(state.range(0));
    double longestMs = 0, totalMs = 0;
    for (auto _ : state) {
        Network net;
        int peer = -1;
        const int handle = net.Accept(&peer);
        NetHandle* record = LookupNetHandle(handle);
        std::thread writer([&] {
            for (int i = 0; i < messages; ++i)
                if (!PeerWriteAll(peer, Frame(body))) break;
        });
        std::uint64_t taken = 0;
        const std::uint64_t wanted = static_cast<std::uint64_t>(messages) * body.size();
        const std::uint64_t start = platform::MicrosecondsSinceStart();
        while (taken < wanted) {
            const std::uint64_t before = platform::MicrosecondsSinceStart();
            PumpNetworkWindow(1);
            longestMs = std::max(longestMs, Milliseconds(before));
            taken += TakeRingBytes(&record->receiveRing, nullptr, record->receiveRing.held);
        }
        totalMs = Milliseconds(start);
        writer.join();
        state.SetIterationTime(totalMs / 1000.0);
    }
    state.counters["max_pump_ms"] = longestMs;
    state.counters["MiB_per_s"] = messages / (totalMs / 1000.0);
    state.counters["messages_per_s"] = messages / (totalMs / 1000.0);
}

void BM_EndWithHalfSentPeers(benchmark::State& state) {
    const bool peersGone = state.range(0) != 0;
    double endMs = 0;
    for (auto _ : state) {
        Network net;
        std::vector<NetHandle*> records;
        for (int i = 0; i < 20; ++i) {
            int fd = -1;
            records.push_back(LookupNetHandle(net.Accept(&fd)));
            PeerWriteAll(fd, Frame(std::string(100, 'h')).substr(0, 54));
        }
        PumpUntil([&] {
            for (const NetHandle* record : records)
                if (record->receiveRemaining != 50) return false;
            return true;
        });
        if (peersGone) {
            for (int fd : net.peers) ::close(fd);
            net.peers.clear();
        }
        const std::uint64_t start = platform::MicrosecondsSinceStart();
        EndNetworkSystem();
        endMs = Milliseconds(start);
        state.SetIterationTime(endMs / 1000.0);
    }
    state.counters["end_ms"] = endMs;
}

void BM_AnnouncingPeers(benchmark::State& state) {
    qvtest::RoomForFiles(2 * kNetListenSlot + 64);
    const int peers = static_cast<int>(state.range(0));
    double reservedMiB = 0, settleMs = 0;
    int open = 0;
    for (auto _ : state) {
        Network net;
        std::vector<int> handles;
        int fd = -1;
        for (int i = 0; i < peers; ++i) handles.push_back(net.Accept(&fd));
        const std::string word = Frame(std::string(kMaxNetMessageBytes, '\0')).substr(0, 4);
        const std::uint64_t start = platform::MicrosecondsSinceStart();
        for (int peer : net.peers) PeerWriteAll(peer, word);
        // Until every announcement was reserved or refused (its handle closed).
        PumpUntil([&] {
            for (int handle : handles) {
                const NetHandle* record = LookupNetHandle(handle);
                if (record && record->receiveRemaining == 0) return false;
            }
            return true;
        });
        settleMs = Milliseconds(start);
        PumpNetworkWindow(1);  // closes the refused handles
        reservedMiB = static_cast<double>(g_network.receiveReserved) / (1 << 20);
        open = g_network.count - 1;
        state.SetIterationTime(settleMs / 1000.0);
    }
    state.counters["reserved_MiB"] = reservedMiB;
    state.counters["handles_left"] = open;
    state.counters["settle_ms"] = settleMs;
}

}  // namespace

BENCHMARK(BM_HalfWordPeers)->Arg(1000)->Iterations(1)->UseManualTime();
BENCHMARK(BM_AcceptAfterFullTable)->Iterations(1)->UseManualTime();
BENCHMARK(BM_StreamingPeer)->Arg(256)->Iterations(1)->UseManualTime();
BENCHMARK(BM_EndWithHalfSentPeers)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime();
BENCHMARK(BM_AnnouncingPeers)->Arg(500)->Iterations(1)->UseManualTime();

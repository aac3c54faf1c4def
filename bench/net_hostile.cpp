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
// - CloseManyAtOnce: every slot but one taken by peers that hold their connection open (with
//   a message the program has not taken, or none), which then close at once; the longest pump
//   call until the library has closed them all;
// - AnnouncingPeers: peers that each announce a 16 MiB message and send none of it; what the
//   receive rings hold together once every announcement was reserved or refused (and the
//   refused handles closed), and the longest pump call;
// - UnreadFlood: a peer writing messages back to back to a program that never takes them;
// - EchoToNonReader: a peer writing messages and never reading, to a program that echoes them.
// The last two run beside a well-behaved peer that asks again and again on a handle of its
// own, and give the longest pump call (in wall time and in the pumping thread's processor
// time: on one core the peers' threads take turns with it), the process's memory above its
// start, and the most pumps the well-behaved peer waited. The peers are the ones the network
// tests use (tests/support/loopback_peer.h).
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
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

double ThreadCpuMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The process's resident memory now, in MiB.
double ResidentMiB() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// Pump calls one at a time: the longest in wall time, and in the pumping thread's own
// processor time (on one core the difference is the time the peers' threads had the core);
// and the most memory the process held above what it held at the start.
struct PumpMeter {
    double longestMs = 0;
    double longestCpuMs = 0;
    double startMiB = ResidentMiB();
    double peakMiB = 0;
    std::uint64_t peakReserved = 0;
    int pumps = 0;

    void Pump() {
        const double cpu = ThreadCpuMilliseconds();
        const std::uint64_t start = platform::MicrosecondsSinceStart();
        PumpNetworkWindow(1);
        longestMs = std::max(longestMs, Milliseconds(start));
        longestCpuMs = std::max(longestCpuMs, ThreadCpuMilliseconds() - cpu);
        ++pumps;
        Sample();
    }
    void Sample() {
        peakMiB = std::max(peakMiB, ResidentMiB() - startMiB);
        peakReserved = std::max(peakReserved, g_network.receiveReserved);
    }
    void Report(benchmark::State& state) const {
        state.counters["max_pump_ms"] = longestMs;
        state.counters["max_pump_cpu_ms"] = longestCpuMs;
        state.counters["pumps"] = pumps;
        state.counters["peak_rss_MiB"] = peakMiB;
        state.counters["peak_reserved_MiB"] = static_cast<double>(peakReserved) / (1 << 20);
    }
};

// A well-behaved peer on a handle of its own, asking "ping" and answered "pong" again and
// again while the library pumps: the most pump calls from a question being sent to its
// arrival in the handle. The answer is read without waiting: the library sends its length
// word and its body apart, and the body may wait for the peer's delayed acknowledgement.
class PingingPeer {
public:
    PingingPeer(int handle, int fd) : handle_(handle), fd_(fd) {}
    // Before a pump: reads what has come of the answer, and asks again once it is whole.
    void Ask() {
        if (answering_) {
            char buffer[8];
            const ssize_t got = ::recv(fd_, buffer, 8 - reply_.size(), MSG_DONTWAIT);
            if (got > 0) reply_.append(buffer, static_cast<std::size_t>(got));
            if (reply_.size() < 8) return;
            wrongReplies += reply_ == Frame("pong") ? 0 : 1;
            reply_.clear();
            answering_ = false;
        }
        if (waiting_) return;
        PeerWriteAll(fd_, Frame("ping"));
        waiting_ = true;
        pumps_ = 0;
    }
    // After a pump: answers once the question has arrived. False once the handle is gone.
    bool Answer() {
        NetHandle* record = LookupNetHandle(handle_);
        if (!record) return false;
        if (!waiting_) return true;
        ++pumps_;
        if (record->receivedTotal - taken_ < 4) return true;
        taken_ += static_cast<std::uint32_t>(TakeReceivedBytes(handle_, nullptr, 4));
        PutSendBytes(handle_, "pong", 4);
        SendSocket(handle_);
        longestPumps = std::max(longestPumps, pumps_);
        ++answers;
        waiting_ = false;
        answering_ = true;
        return true;
    }
    int longestPumps = 0;
    int answers = 0;
    int wrongReplies = 0;

private:
    int handle_;
    int fd_;
    bool waiting_ = false;    // a question is on its way to the handle
    bool answering_ = false;  // its answer is on its way back
    int pumps_ = 0;
    std::uint32_t taken_ = 0;
    std::string reply_;
};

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

// Connects n peers without pumping, each writing at once the bytes `first` gives for its
// index (none when empty); their sockets.
template <typename First>
std::vector<int> ConnectPeers(int port, int n, First first) {
    std::vector<int> fds;
    for (int i = 0; i < n; ++i) {
        fds.push_back(ConnectPeer(port));
        const std::string bytes = first(i);
        if (!bytes.empty()) PeerWriteAll(fds.back(), bytes);
    }
    return fds;
}

void BM_HalfWordPeers(benchmark::State& state) {
    qvtest::RoomForFiles(2 * kNetListenSlot + 64);
    const int hostile = static_cast<int>(state.range(0));
    double answerMs = 0, closeMs = 0;
    int answerPumps = 0, closePumps = 0;
    for (auto _ : state) {
        Network net;
        const std::vector<int> fds = ConnectPeers(net.port, hostile, [](int i) {
            return std::string("\x10\x00\x00", static_cast<std::size_t>(i % 3 + 1));
        });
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
        TakeReceivedBytes(handle, nullptr, 4);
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
            taken += static_cast<std::uint64_t>(
                TakeReceivedBytes(handle, nullptr, record->receiveRing.held));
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
    PumpMeter meter;
    for (auto _ : state) {
        Network net;
        std::vector<int> handles;
        int fd = -1;
        for (int i = 0; i < peers; ++i) handles.push_back(net.Accept(&fd));
        const std::string word = Frame(std::string(kMaxNetMessageBytes, '\0')).substr(0, 4);
        meter = PumpMeter{};
        const std::uint64_t start = platform::MicrosecondsSinceStart();
        for (int peer : net.peers) PeerWriteAll(peer, word);
        // Until every announcement was reserved, or refused and its handle closed.
        const std::uint64_t giveUp = start + 20000000;
        for (bool settled = false; !settled && platform::MicrosecondsSinceStart() < giveUp;) {
            meter.Pump();
            settled = true;
            for (int handle : handles) {
                const NetHandle* record = LookupNetHandle(handle);
                if (record && (record->receiveRemaining == 0 || record->error)) settled = false;
            }
        }
        settleMs = Milliseconds(start);
        reservedMiB = static_cast<double>(g_network.receiveReserved) / (1 << 20);
        open = g_network.count - 1;
        state.SetIterationTime(settleMs / 1000.0);
    }
    meter.Report(state);
    state.counters["reserved_MiB"] = reservedMiB;
    state.counters["handles_left"] = open;
    state.counters["settle_ms"] = settleMs;
}

// Every connection slot but one taken by peers that hold their connection open (each with a
// message the program has not taken, when the argument is 1), the last by a well-behaved
// pinging peer; then those peers close at once, and the library is pumped until it has
// closed every handle but the pinging peer's: the longest pump call, the pumps, and the most
// pumps the pinging peer waited.
void BM_CloseManyAtOnce(benchmark::State& state) {
    qvtest::RoomForFiles(2 * kNetListenSlot + 64);
    const bool holding = state.range(0) != 0;
    const std::string message = Frame(std::string(1000, 'h'));
    const int closing = kNetListenSlot - 1;
    PumpMeter meter;
    int answerPumps = 0;
    for (auto _ : state) {
        Network net;
        const std::vector<int> fds =
            ConnectPeers(net.port, closing, [&](int) { return holding ? message : std::string(); });
        PumpUntil([&] {
            if (g_network.count != closing + 1) return false;
            if (!holding) return true;
            for (LinkNode* node = g_network.listHead.next; node != &g_network.listTail;
                 node = node->next) {
                const NetHandle* record = static_cast<const NetHandle*>(node->data);
                if (record != g_network.slots[kNetListenSlot] && record->receivedTotal == 0)
                    return false;
            }
            return true;
        });
        int good = -1;
        const int goodHandle = net.Accept(&good);
        PingingPeer pinger(goodHandle, good);
        // They all close; the pumping starts once every close has reached its socket.
        for (int fd : fds) ::close(fd);
        const std::uint64_t giveUp = platform::MicrosecondsSinceStart() + 20000000;
        for (LinkNode* node = g_network.listHead.next;
             node != &g_network.listTail && platform::MicrosecondsSinceStart() < giveUp;) {
            const NetHandle* record = static_cast<const NetHandle*>(node->data);
            if (record == g_network.slots[kNetListenSlot] || record->node.value == goodHandle ||
                qvtest::PeerHasClosed(record->socket)) {
                node = node->next;
            }
        }
        meter = PumpMeter{};
        const std::uint64_t start = platform::MicrosecondsSinceStart();
        while (g_network.count > 2 && platform::MicrosecondsSinceStart() - start < 20000000) {
            pinger.Ask();
            meter.Pump();
            if (!pinger.Answer()) break;
        }
        state.counters["closed"] = g_network.count == 2 ? 1 : 0;
        answerPumps = pinger.longestPumps;
        state.SetIterationTime(Milliseconds(start) / 1000.0);
    }
    meter.Report(state);
    state.counters["answer_pumps"] = answerPumps;
}

// Sends a message's frame again and again until the connection fails (the library closed it,
// or the run shut the socket down to end), or (count above 0) that many times and then shuts
// its sending side down; never reads.
std::thread HostileWriter(int fd, const std::string& frame, int count) {
    return std::thread([fd, &frame, count] {
        for (int i = 0; (count == 0 || i < count) && PeerWriteAll(fd, frame); ++i) {
        }
        if (count > 0) ::shutdown(fd, SHUT_WR);
    });
}

// One run of a hostile peer beside a well-behaved pinging peer: a fresh network, the two
// handles, the hostile peer's writer and the meter. It lasts until the hostile handle is
// closed, 10 s have passed, or the process holds 2 GiB more than at its start.
struct PingedRun {
    Network net;
    int peer = -1;
    int good = -1;
    int handle = net.Accept(&peer);
    int goodHandle = net.Accept(&good);
    PingingPeer pinger{goodHandle, good};
    std::thread writer;
    PumpMeter meter;
    std::uint64_t start = platform::MicrosecondsSinceStart();

    PingedRun(const std::string& frame, int count) : writer(HostileWriter(peer, frame, count)) {}

    // One pump between a question of the pinging peer and its answer; false once the run is
    // over.
    bool Step(benchmark::State& state) {
        if (!LookupNetHandle(handle) || platform::MicrosecondsSinceStart() - start > 10000000 ||
            meter.peakMiB >= 2048)
            return false;
        pinger.Ask();
        meter.Pump();
        if (pinger.Answer()) return true;
        state.SkipWithError("the pinging peer was not answered");
        return false;
    }

    // Stops the writer and reports the pumps, the memory and the pinging peer's waits.
    void Finish(benchmark::State& state) {
        state.counters["closed"] = LookupNetHandle(handle) ? 0 : 1;
        ::shutdown(peer, SHUT_RDWR);
        writer.join();
        state.SetIterationTime(Milliseconds(start) / 1000.0);
        meter.Report(state);
        state.counters["answer_pumps"] = pinger.longestPumps;
        state.counters["answers"] = pinger.answers;
        if (pinger.wrongReplies > 0) state.SkipWithError("the pinging peer got a wrong answer");
    }
};

// A peer writing messages of the given size back to back to a program that never takes them
// out of the receive ring: the longest pump call, the memory, what the ring holds, whether
// the handle was closed, and the most pumps the pinging peer waited.
void BM_UnreadFlood(benchmark::State& state) {
    const std::string frame = Frame(std::string(static_cast<std::size_t>(state.range(0)), 'f'));
    for (auto _ : state) {
        PingedRun run(frame, 0);
        double heldMiB = 0;
        while (run.Step(state)) {
            if (const NetHandle* record = LookupNetHandle(run.handle))
                heldMiB = std::max(heldMiB, record->receiveRing.held / double(1 << 20));
        }
        state.counters["held_MiB"] = heldMiB;
        run.Finish(state);
    }
}

// A peer writing messages of the given size back to back and never reading, to a program that
// echoes every message it completes (taken from the receive ring and put into the send ring
// after each pump, then sent). The peer writes until its connection fails, or (second
// argument above 0) that many messages and then shuts its sending side down. The longest
// pump call, and the longest step (the pump and the echo) with its put and send; the memory,
// what the send ring held, and the most pumps the pinging peer waited.
void BM_EchoToNonReader(benchmark::State& state) {
    const std::string frame = Frame(std::string(static_cast<std::size_t>(state.range(0)), 'e'));
    for (auto _ : state) {
        PingedRun run(frame, static_cast<int>(state.range(1)));
        double longestStepMs = 0, longestPutMs = 0, longestSendMs = 0, sendHeldMiB = 0;
        int refusedPuts = 0;
        std::uint32_t echoed = 0;
        std::string bytes;
        for (std::uint64_t step = platform::MicrosecondsSinceStart(); run.Step(state);
             step = platform::MicrosecondsSinceStart()) {
            NetHandle* record = LookupNetHandle(run.handle);
            if (!record) break;
            const std::uint32_t complete = record->receivedTotal - echoed;
            bytes.resize(complete);
            TakeReceivedBytes(run.handle, bytes.data(), complete);
            echoed += complete;
            const std::uint64_t put = platform::MicrosecondsSinceStart();
            if (PutSendBytes(run.handle, bytes.data(), complete) < 0) ++refusedPuts;
            longestPutMs = std::max(longestPutMs, Milliseconds(put));
            const std::uint64_t send = platform::MicrosecondsSinceStart();
            SendSocket(run.handle);
            longestSendMs = std::max(longestSendMs, Milliseconds(send));
            if (const NetHandle* after = LookupNetHandle(run.handle))
                sendHeldMiB = std::max(sendHeldMiB, after->sendRing.held / double(1 << 20));
            longestStepMs = std::max(longestStepMs, Milliseconds(step));
            run.meter.Sample();
        }
        state.counters["max_step_ms"] = longestStepMs;
        state.counters["max_put_ms"] = longestPutMs;
        state.counters["max_send_ms"] = longestSendMs;
        state.counters["send_held_MiB"] = sendHeldMiB;
        state.counters["echoed_MiB"] = echoed / double(1 << 20);
        state.counters["refused_puts"] = refusedPuts;
        run.Finish(state);
    }
}

}  // namespace

BENCHMARK(BM_HalfWordPeers)->Arg(1000)->Iterations(1)->UseManualTime();
BENCHMARK(BM_AcceptAfterFullTable)->Iterations(1)->UseManualTime();
BENCHMARK(BM_StreamingPeer)->Arg(256)->Iterations(1)->UseManualTime();
BENCHMARK(BM_EndWithHalfSentPeers)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime();
BENCHMARK(BM_CloseManyAtOnce)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime();
BENCHMARK(BM_AnnouncingPeers)->Arg(140)->Arg(500)->Iterations(1)->UseManualTime();
BENCHMARK(BM_UnreadFlood)->Arg(1 << 20)->Arg(64 << 10)->Iterations(1)->UseManualTime();
BENCHMARK(BM_EchoToNonReader)
    ->Args({1 << 20, 0})
    ->Args({64 << 10, 0})
    ->Args({64 << 10, 192})
    ->Iterations(1)
    ->UseManualTime();

// Network handles over loopback, against the peer of tests/support/loopback_peer.h (plain
// POSIX sockets and a framing of its own): accept, receiving split and packed messages,
// sending while data is added, slow peers, closing, oversized lengths, refused handles, a full
// table and the end, rings that give their memory back once they hold nothing, and the log
// lines of refusals; and hostile peers: half length words, many peers at once (and closing at
// once), a peer that streams, a flood to a program that takes no messages, an echo to a peer
// that never reads, peers that announce large messages, and peers that stop halfway through a
// message.
#include "system/network.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "system/alloc.h"
#include "system/library.h"
#include "system/log.h"
#include "system/message_pump.h"
#include "system/network_state.h"
#include "system/system_state.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_clock.h"
#include "tests/support/wait_until.h"

namespace network_test {
namespace {

// ---- The peer ------------------------------------------------------------------------------

using qvtest::ConnectPeer;
using qvtest::Frame;
using qvtest::PeerHasClosed;
using qvtest::PeerRead;
using qvtest::PeerReadFrame;
using qvtest::PendingIn;
using qvtest::RoomForFiles;

void PeerWrite(int fd, const std::string& bytes) {
    ASSERT_TRUE(qvtest::PeerWriteAll(fd, bytes));
}

// Waits without pumping until n bytes wait in the socket.
bool WaitForPending(int fd, int n) {
    return qvtest::WaitUntil([&] { return PendingIn(fd) >= n; });
}

// True once the connection was reset: the socket is closed at the TCP level.
bool IsReset(int fd) {
    tcp_info info{};
    socklen_t length = sizeof info;
    return ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 &&
           info.tcpi_state == TCP_CLOSE;
}

std::string Pattern(std::size_t n, int seed) {
    std::string out(n, '\0');
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>((i * 131 + seed) & 0xFF);
    return out;
}

// ---- The library side -----------------------------------------------------------------------

std::string RingContents(const RingBuffer& ring) {
    std::string out(ring.held, '\0');
    PeekRingBytes(ring, out.data(), ring.held);
    return out;
}

void PutBytes(int handle, const std::string& bytes) {
    ASSERT_EQ(PutSendBytes(handle, bytes.data(), static_cast<std::uint32_t>(bytes.size())),
              static_cast<int>(bytes.size()));
}

// Pumps the network as the message pump does until the condition holds.
template <typename Done>
bool PumpUntil(Done done, int closeFlag = 1) {
    return qvtest::WaitUntil([&] {
        if (done()) return true;
        PumpNetworkWindow(closeFlag);
        return false;
    });
}

class NetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_system.startDirectory = platform::FromHostName(dir_.path());
        StartLogFile();
        port_ = StartNetworkForTests(0);
        ASSERT_GT(port_, 0);
    }
    void TearDown() override {
        EndNetworkSystem();
        for (int fd : peers_) ::close(fd);
    }

    // A peer connected and accepted through the pump; returns the handle.
    int Connect(int receiveBuffer = 0, int* peerFd = nullptr) {
        const int before = g_network.count;
        const int fd = ConnectPeer(port_, receiveBuffer);
        EXPECT_GE(fd, 0);
        peers_.push_back(fd);
        if (peerFd) *peerFd = fd;
        EXPECT_TRUE(PumpUntil([&] { return g_network.count == before + 1; }));
        return g_network.listHead.next->value;  // the newest handle
    }

    // A connection with small buffers at both ends: what the peer does not read soon stays
    // in the send ring.
    int ConnectWithSmallBuffers(int* peerFd) {
        const int handle = Connect(4096, peerFd);
        const int small = 4096;
        ::setsockopt(LookupNetHandle(handle)->socket, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        return handle;
    }

    // A connection with small buffers, where a send of the body goes out only in part; the
    // body is put and sent once.
    int SendIntoSmallBuffers(const std::string& body, int* peerFd) {
        const int handle = ConnectWithSmallBuffers(peerFd);
        NetHandle* record = LookupNetHandle(handle);
        PutBytes(handle, body);
        EXPECT_EQ(SendSocket(handle), 0);
        EXPECT_GT(record->sendRemaining, 0u);  // still going out
        return handle;
    }

    // A well-behaved peer on a handle of its own asks once, while whatever else goes on: the
    // checks made until its question was in the handle (1 for each pump it took, plus 1),
    // after which it is answered; -1 when it never came or the answer went wrong.
    int ChecksUntilAnswered(int handle, int fd) {
        NetHandle* record = LookupNetHandle(handle);
        if (!record) return -1;
        const std::uint32_t asked = record->receivedTotal + 4;
        PeerWrite(fd, Frame("ping"));
        if (!WaitForPending(record->socket, 8)) return -1;
        int checks = 0;
        if (!PumpUntil([&] {
                ++checks;
                return record->receivedTotal == asked;
            }))
            return -1;
        if (TakeReceivedBytes(handle, nullptr, 4) != 4) return -1;
        PutBytes(handle, "pong");
        if (SendSocket(handle) != 0) return -1;
        bool ok = false;
        return PeerReadFrame(fd, &ok) == "pong" && ok ? checks : -1;
    }

    // The first log line that holds the text, from the text on (UTF-8); empty when none does.
    std::string LogFrom(const char* sjisText) {
        const std::string wanted = platform::Cp932ToUtf8(sjisText);
        for (const std::string& line : qvtest::ReadLogLinesMasked(dir_.File("Log.txt"))) {
            const std::size_t at = line.find(wanted);
            if (at != std::string::npos) return line.substr(at);
        }
        return {};
    }

    bool LogHas(const char* sjisText) { return !LogFrom(sjisText).empty(); }

    qvtest::ScratchDir dir_;
    int port_ = 0;
    std::vector<int> peers_;
};

TEST_F(NetworkTest, AcceptedHandlesCarryKindCheckAndSlot) {
    int firstPeer = -1;
    const int first = Connect(0, &firstPeer);
    const int second = Connect();
    // The listening record took check number 0; connections take 1 and 2 in slots 0 and 1.
    EXPECT_EQ(first, 0x48000000 | 1 << 16 | 0);
    EXPECT_EQ(second, 0x48000000 | 2 << 16 | 1);
    EXPECT_EQ(g_network.count, 3);

    const NetHandle* record = LookupNetHandle(first);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->inUse, 1);
    EXPECT_EQ(record->connected, 1);
    EXPECT_EQ(record->framed, 1);
    EXPECT_EQ(record->autoClose, 1);
    const std::uint8_t loopback[4] = {127, 0, 0, 1};
    EXPECT_EQ(std::memcmp(record->peerAddress, loopback, 4), 0);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    ::getsockname(firstPeer, reinterpret_cast<sockaddr*>(&local), &length);
    EXPECT_EQ(record->peerPort, local.sin_port);
}

TEST_F(NetworkTest, LengthWordArrivingInPartsIsTakenIntoTheHandle) {
    int peer = -1;
    const int handle = Connect(0, &peer);
    NetHandle* record = LookupNetHandle(handle);
    const std::string frame = Frame("hello");
    // One byte, then two more: nothing is left unread in the socket, and no message begins.
    PeerWrite(peer, frame.substr(0, 1));
    ASSERT_TRUE(WaitForPending(record->socket, 1));
    ASSERT_TRUE(PumpUntil([&] { return PendingIn(record->socket) == 0; }));
    PeerWrite(peer, frame.substr(1, 2));
    ASSERT_TRUE(WaitForPending(record->socket, 2));
    ASSERT_TRUE(PumpUntil([&] { return PendingIn(record->socket) == 0; }));
    EXPECT_EQ(record->receiveRemaining, 0u);
    EXPECT_EQ(record->receiveRing.held, 0u);
    EXPECT_EQ(record->receivedTotal, 0u);

    PeerWrite(peer, frame.substr(3));
    ASSERT_TRUE(PumpUntil([&] { return record->receivedTotal == 5; }));
    EXPECT_EQ(RingContents(record->receiveRing), "hello");
    EXPECT_EQ(record->error, 0);
}

TEST_F(NetworkTest, PeerThatClosesAfterPartOfALengthWordIsClosedByThePump) {
    for (int sent = 1; sent <= 3; ++sent) {
        SCOPED_TRACE(sent);
        int peer = -1;
        const int handle = Connect(0, &peer);
        PeerWrite(peer, Frame("hello").substr(0, static_cast<std::size_t>(sent)));
        ::close(peer);
        peers_.pop_back();
        EXPECT_TRUE(PumpUntil([&] { return LookupNetHandle(handle) == nullptr; }));
        EXPECT_EQ(g_network.count, 1);
    }
}

TEST_F(NetworkTest, MessagesCutAtEveryByteLandWhole) {
    int peer = -1;
    const int handle = Connect(0, &peer);
    NetHandle* record = LookupNetHandle(handle);
    // A zero-length message between two others, and one after them.
    const std::string stream = Frame("ab") + Frame("") + Frame("cdefg") + Frame("");
    const std::string bodies = "abcdefg";
    std::uint32_t total = 0;
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        PeerWrite(peer, stream.substr(0, cut));
        ASSERT_TRUE(PumpUntil([&] { return PendingIn(record->socket) < 4 || record->error; }));
        for (int i = 0; i < 3; ++i) PumpNetworkWindow(1);
        PeerWrite(peer, stream.substr(cut));
        total += static_cast<std::uint32_t>(bodies.size());
        ASSERT_TRUE(PumpUntil([&] {
            return record->receivedTotal == total && record->receiveRemaining == 0 &&
                   PendingIn(record->socket) == 0;
        }));
        EXPECT_EQ(RingContents(record->receiveRing), bodies);
        TakeReceivedBytes(handle, nullptr, record->receiveRing.held);
    }
    EXPECT_EQ(record->error, 0);
}

TEST_F(NetworkTest, ManyMessagesInOneWriteAreTakenByOneReceive) {
    int peer = -1;
    const int handle = Connect(0, &peer);
    NetHandle* record = LookupNetHandle(handle);
    const std::string stream = Frame("one") + Frame("") + Frame("three") + Frame("four");
    PeerWrite(peer, stream);
    // Wait without pumping until every byte is there, then one receive takes them all.
    ASSERT_TRUE(WaitForPending(record->socket, static_cast<int>(stream.size())));
    EXPECT_EQ(RecvSocket(handle), 0);
    EXPECT_EQ(record->receivedTotal, 12u);
    EXPECT_EQ(RingContents(record->receiveRing), "onethreefour");
    EXPECT_EQ(PendingIn(record->socket), 0);
}

TEST_F(NetworkTest, ThreeSendsGiveThreeFrames) {
    int peer = -1;
    const int handle = Connect(0, &peer);
    NetHandle* record = LookupNetHandle(handle);
    const std::string bodies[] = {"abc", "defg", Pattern(3000, 7)};
    for (const std::string& body : bodies) {
        PutBytes(handle, body);
        EXPECT_EQ(SendSocket(handle), 0);
    }
    for (const std::string& body : bodies) {
        bool ok = false;
        EXPECT_EQ(PeerReadFrame(peer, &ok), body);
        EXPECT_TRUE(ok);
    }
    EXPECT_EQ(record->sendRing.held, 0u);
    EXPECT_EQ(record->sendRing.capacity, 0u);  // its memory went back with the last byte
    // Nothing more: after a close, the stream ends where the third frame did.
    EXPECT_EQ(CloseNetHandle(handle), 0);
    EXPECT_EQ(PeerRead(peer, 1), "");
}

TEST_F(NetworkTest, SlowPeerGetsTheRestOnWriteNotificationsAndLaterDataJoinsTheNextMessage) {
    int peer = -1;
    const std::string big = Pattern(1 << 20, 3);
    const int handle = SendIntoSmallBuffers(big, &peer);
    NetHandle* record = LookupNetHandle(handle);
    PutBytes(handle, "tail");  // joins the next message

    std::atomic<bool> done{false};
    std::string first, second;
    bool firstOk = false, secondOk = false;
    std::thread reader([&] {
        // Reads in small bites. The buffers at both ends hold a few kilobytes, so the megabyte
        // goes out a buffer at a time, each on a write notification after a full buffer.
        std::string word = PeerRead(peer, 4);
        std::string body;
        while (word.size() == 4 && body.size() < big.size()) {
            const std::string bite =
                PeerRead(peer, std::min<std::size_t>(16384, big.size() - body.size()));
            if (bite.empty()) break;
            body += bite;
        }
        first = body;
        firstOk = word == Frame(big).substr(0, 4);
        second = PeerReadFrame(peer, &secondOk);
        done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    reader.join();
    EXPECT_TRUE(firstOk);
    EXPECT_TRUE(first == big);
    EXPECT_TRUE(secondOk);
    EXPECT_EQ(second, "tail");
    EXPECT_EQ(record->sendRing.held, 0u);
    EXPECT_EQ(record->sendRemaining, 0u);
    EXPECT_EQ(record->sendRing.capacity, 0u);
}

TEST_F(NetworkTest, ClosingWithUnsentDataSendsItWhenThePeerReads) {
    int peer = -1;
    const std::string body = Pattern(256 << 10, 5);
    const int handle = SendIntoSmallBuffers(body, &peer);

    bool ok = false;
    std::string got;
    std::thread reader([&] { got = PeerReadFrame(peer, &ok); });
    {
        // However slowly the peer reads, it does so within the second the close waits.
        qvtest::TestClock stillClock;
        EXPECT_EQ(CloseNetHandle(handle), 0);
    }
    reader.join();
    EXPECT_TRUE(ok);
    EXPECT_TRUE(got == body);
    EXPECT_EQ(LookupNetHandle(handle), nullptr);
    EXPECT_EQ(g_network.count, 1);
}

TEST_F(NetworkTest, ClosingWithUnsentDataGivesUpAfterOneSecond) {
    int peer = -1;  // never reads
    const int handle = SendIntoSmallBuffers(Pattern(1 << 20, 9), &peer);

    // Each reading of the clock is a millisecond later: the close tries again and again, and
    // gives up once a second of readings has passed, a few readings after at most.
    qvtest::TestClock clock(1000);
    const std::uint64_t start = clock.Microseconds();
    EXPECT_EQ(CloseNetHandle(handle), 0);
    const std::uint64_t spent = clock.Microseconds() - start;
    EXPECT_GE(spent, 1000000u);
    EXPECT_LT(spent, 1100000u);
    EXPECT_EQ(LookupNetHandle(handle), nullptr);
}

TEST_F(NetworkTest, PumpClosesAHandleWhosePeerClosedAfterTakingItsData) {
    int peer = -1;
    const int handle = Connect(0, &peer);
    NetHandle* record = LookupNetHandle(handle);
    PeerWrite(peer, Frame("bye") + Frame("now"));
    ::close(peer);
    peers_.clear();

    // The close notification comes after the data before it; the pump without its close
    // step leaves the handle open.
    ASSERT_TRUE(PumpUntil([&] { return record->closing == 1; }, 0));
    EXPECT_EQ(record->connected, 0);
    EXPECT_EQ(record->receivedTotal, 6u);
    EXPECT_EQ(RingContents(record->receiveRing), "byenow");
    EXPECT_NE(LookupNetHandle(handle), nullptr);

    PumpNetworkWindow(1);
    EXPECT_EQ(LookupNetHandle(handle), nullptr);
    EXPECT_EQ(g_network.slots[0], nullptr);
    EXPECT_EQ(g_network.count, 1);
}

TEST_F(NetworkTest, PeersSendingHalfALengthWordNeitherStallAnotherPeerNorStayOpen) {
    constexpr int kHostile = 1000;
    ASSERT_TRUE(RoomForFiles(2 * kHostile + 8));
    // Each sends one to three bytes of a length word and then nothing.
    std::vector<int> hostile;
    for (int i = 0; i < kHostile; ++i) {
        const int fd = ConnectPeer(port_);
        ASSERT_GE(fd, 0);
        hostile.push_back(fd);
        peers_.push_back(fd);
        PeerWrite(fd, std::string("\x10\x00\x00", static_cast<std::size_t>(i % 3 + 1)));
    }
    ASSERT_TRUE(PumpUntil([&] { return g_network.count == kHostile + 1; }));

    // A well-behaved peer is answered within a couple of pumps of its message arriving: the
    // half words, taken into their handles, are not reported again and again, and its read
    // notification is not refused by the receives running for them.
    int good = -1;
    const int handle = Connect(0, &good);
    NetHandle* record = LookupNetHandle(handle);
    PeerWrite(good, Frame("ping"));
    ASSERT_TRUE(WaitForPending(record->socket, 8));
    int pumps = 0;
    ASSERT_TRUE(PumpUntil([&] {
        ++pumps;
        return record->receivedTotal == 4;
    }));
    EXPECT_LE(pumps, 3);
    EXPECT_EQ(TakeReceivedBytes(handle, nullptr, 4), 4);
    PutBytes(handle, "pong");
    EXPECT_EQ(SendSocket(handle), 0);
    bool ok = false;
    EXPECT_EQ(PeerReadFrame(good, &ok), "pong");
    EXPECT_TRUE(ok);

    // They all close. Once every close has reached its socket, a few pumps close every handle
    // but the good one.
    for (int fd : hostile) ::close(fd);
    peers_ = {good};
    ASSERT_TRUE(qvtest::WaitUntil([&] {
        for (LinkNode* node = g_network.listHead.next; node != &g_network.listTail;
             node = node->next) {
            const NetHandle* other = static_cast<const NetHandle*>(node->data);
            if (other != record && other != g_network.slots[kNetListenSlot] &&
                !PeerHasClosed(other->socket))
                return false;
        }
        return true;
    }));
    int closingPumps = 0;
    ASSERT_TRUE(PumpUntil([&] {
        ++closingPumps;
        return g_network.count == 2;
    }));
    EXPECT_LE(closingPumps, 4);
    EXPECT_NE(LookupNetHandle(handle), nullptr);
    EXPECT_EQ(record->error, 0);
}

TEST_F(NetworkTest, PumpClosesABoundedNumberOfFinishedHandlesACall) {
    constexpr int kHandles = kClosesPerPump + kClosesPerPump / 2;
    ASSERT_TRUE(RoomForFiles(2 * kHandles + 8));
    std::vector<int> sockets;
    for (int i = 0; i < kHandles; ++i) {
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        peers_.push_back(pair[1]);
        ASSERT_GE(OpenNetHandleOnSocket(pair[0]), 0);
        sockets.push_back(pair[0]);
    }
    // Every peer closes, and every close has reached its socket before the first pump.
    for (int fd : peers_) ::close(fd);
    peers_.clear();
    ASSERT_TRUE(qvtest::WaitUntil([&] {
        for (int socket : sockets)
            if (!PeerHasClosed(socket)) return false;
        return true;
    }));
    // The first pump is told of every close; the next closes the bound's worth, the one
    // after that the rest.
    PumpNetworkWindow(1);
    int closing = 0;
    for (LinkNode* node = g_network.listHead.next; node != &g_network.listTail; node = node->next)
        closing += static_cast<const NetHandle*>(node->data)->closing;
    EXPECT_EQ(closing, kHandles);
    PumpNetworkWindow(1);
    EXPECT_EQ(g_network.count, 1 + kHandles - kClosesPerPump);
    PumpNetworkWindow(1);
    EXPECT_EQ(g_network.count, 1);
}

TEST_F(NetworkTest, OneReceiveTakesABoundedNumberOfMessages) {
    int peer = -1;
    const int handle = Connect(0, &peer);
    NetHandle* record = LookupNetHandle(handle);
    constexpr int kMessages = 3 * kReceiveMessagesPerCall + 5;
    std::string stream;
    for (int i = 0; i < kMessages; ++i) stream += Frame(Pattern(8, i));
    PeerWrite(peer, stream);
    ASSERT_TRUE(WaitForPending(record->socket, static_cast<int>(stream.size())));
    // Every message is already there; each receive takes a share and leaves the rest for the
    // next notification.
    EXPECT_EQ(RecvSocket(handle), 0);
    EXPECT_EQ(record->receivedTotal, 8u * kReceiveMessagesPerCall);
    std::string bodies;
    for (int i = 0; i < kMessages; ++i) bodies += Pattern(8, i);
    int pumps = 0;
    std::uint32_t before = record->receivedTotal;
    ASSERT_TRUE(PumpUntil([&] {
        EXPECT_LE(record->receivedTotal - before, 8u * kReceiveMessagesPerCall);
        before = record->receivedTotal;
        ++pumps;
        return record->receivedTotal == bodies.size();
    }));
    EXPECT_GE(pumps, 3);
    EXPECT_EQ(RingContents(record->receiveRing), bodies);
}

TEST_F(NetworkTest, StreamingPeerIsTakenABoundedShareAPump) {
    int peer = -1;
    const int handle = Connect(0, &peer);
    NetHandle* record = LookupNetHandle(handle);
    // A peer writing 1 MiB messages as fast as the library takes them.
    constexpr int kMessages = 12;
    const std::string body = Pattern(1 << 20, 11);
    std::thread writer([&] {
        for (int i = 0; i < kMessages; ++i) PeerWrite(peer, Frame(body));
    });
    std::uint64_t taken = 0;
    std::uint32_t largestPump = 0;
    bool intact = true;
    std::string bytes;
    const bool done = PumpUntil([&] {
        // What one pump took, emptied from the ring as a reader of messages would.
        const std::uint32_t held = record->receiveRing.held;
        largestPump = std::max(largestPump, held);
        bytes.resize(held);
        TakeReceivedBytes(handle, bytes.data(), held);
        for (std::uint32_t i = 0; i < held && intact; i += 4096)
            intact = bytes[i] == body[(taken + i) % body.size()];
        taken += held;
        return taken == std::uint64_t{kMessages} * body.size();
    });
    writer.join();
    EXPECT_TRUE(done);
    EXPECT_TRUE(intact);
    EXPECT_LE(largestPump, kReceiveBytesPerCall);
    EXPECT_EQ(record->receivedTotal, kMessages * body.size());
    EXPECT_EQ(record->error, 0);
}

TEST_F(NetworkTest, ProgramThatTakesNoMessagesLeavesAFloodInTheSocket) {
    int flooder = -1;
    const int handle = Connect(0, &flooder);
    NetHandle* record = LookupNetHandle(handle);
    int good = -1;
    const int goodHandle = Connect(0, &good);
    // 64 KiB messages, far more than the unread bound and the socket buffers hold.
    constexpr int kMessages = 256;
    const std::string body = Pattern(64 << 10, 13);
    std::thread writer([&] {
        for (int i = 0; i < kMessages && qvtest::PeerWriteAll(flooder, Frame(body)); ++i) {
        }
    });
    // Each reading of the clock is a millisecond later: a pump that waited on it would show.
    qvtest::TestClock clock(1000);
    const std::uint64_t clockStart = clock.Microseconds();

    // Each pump takes a bounded share, until the ring holds what the program has not taken
    // and the next message waits in the socket, its length word untaken (or, were the flood
    // taken on, until the ring holds more than that).
    std::uint32_t before = 0;
    ASSERT_TRUE(PumpUntil([&] {
        EXPECT_LE(record->receiveRing.held - before, kReceiveBytesPerCall);
        before = record->receiveRing.held;
        return (record->receiveRing.held >= kReceiveUnreadBytes && record->receiveRemaining == 0 &&
                PendingIn(record->socket) >= 4) ||
               record->receiveRing.held >= kReceiveUnreadBytes + body.size();
    }));
    const std::uint32_t held = record->receiveRing.held;
    const std::uint32_t capacity = record->receiveRing.capacity;
    EXPECT_LT(held, kReceiveUnreadBytes + body.size());
    EXPECT_EQ(held % body.size(), 0u);  // whole messages

    // However often the pump runs, nothing more is taken, while a well-behaved peer on another
    // handle is answered within a pump or two each time it asks.
    for (int question = 0; question < 4; ++question) {
        SCOPED_TRACE(question);
        for (int i = 0; i < 8; ++i) PumpNetworkWindow(1);
        const int checks = ChecksUntilAnswered(goodHandle, good);
        EXPECT_GE(checks, 1);
        EXPECT_LE(checks, 3);
    }
    EXPECT_EQ(record->receiveRing.held, held);
    EXPECT_EQ(record->receiveRing.capacity, capacity);
    EXPECT_GT(PendingIn(record->socket), 0);
    EXPECT_EQ(g_network.receiveReserved,
              capacity + LookupNetHandle(goodHandle)->receiveRing.capacity);
    EXPECT_LT(clock.Microseconds() - clockStart, 50000u);

    // Once the program takes its messages, the rest comes, whole and in order.
    std::string taken;
    ASSERT_TRUE(PumpUntil([&] {
        std::string bytes(record->receiveRing.held, '\0');
        TakeReceivedBytes(handle, bytes.data(), record->receiveRing.held);
        taken += bytes;
        return taken.size() == kMessages * body.size();
    }));
    writer.join();
    bool intact = true;
    for (std::size_t at = 0; at < taken.size() && intact; at += body.size())
        intact = taken.compare(at, body.size(), body) == 0;
    EXPECT_TRUE(intact);
    EXPECT_EQ(record->receivedTotal, kMessages * body.size());
    EXPECT_EQ(record->error, 0);
}

TEST_F(NetworkTest, EchoToAPeerThatNeverReadsIsKeptUpToOneMessageThenRefused) {
    int peer = -1;
    const int handle = ConnectWithSmallBuffers(&peer);
    NetHandle* record = LookupNetHandle(handle);
    int good = -1;
    const int goodHandle = Connect(0, &good);
    const std::string body = Pattern(64 << 10, 17);
    const int messages = static_cast<int>(kMaxNetMessageBytes / body.size()) + 16;
    std::thread writer([&] {
        for (int i = 0; i < messages && qvtest::PeerWriteAll(peer, Frame(body)); ++i) {
        }
    });
    qvtest::TestClock clock(1000);
    const std::uint64_t clockStart = clock.Microseconds();

    // After each pump the program sends back every message it has completed; the peer reads
    // nothing, so the send ring keeps it, until the next message would pass the largest one
    // a peer takes.
    std::uint32_t echoed = 0;
    int steps = 0;
    std::uint64_t refusedMessage = 0;
    std::uint32_t refusedPut = 0;
    std::string bytes;
    ASSERT_TRUE(qvtest::WaitUntil([&] {
        PumpNetworkWindow(1);
        if (++steps % 16 == 0) {
            const int checks = ChecksUntilAnswered(goodHandle, good);
            EXPECT_GE(checks, 1);
            EXPECT_LE(checks, 3);
        }
        const std::uint32_t complete = record->receivedTotal - echoed;
        bytes.resize(complete);
        TakeReceivedBytes(handle, bytes.data(), complete);
        const std::uint64_t nextMessage =
            std::uint64_t{record->sendRing.held} - record->sendRemaining + complete;
        if (PutSendBytes(handle, bytes.data(), complete) < 0) {
            refusedMessage = nextMessage;
            refusedPut = complete;
            return true;
        }
        EXPECT_LE(nextMessage, kMaxNetMessageBytes);
        echoed += complete;
        EXPECT_EQ(SendSocket(handle), 0);
        return false;
    }));
    // Refused with nearly a whole message kept, short of it by less than one step's share.
    EXPECT_GT(refusedMessage, kMaxNetMessageBytes);
    EXPECT_GT(refusedMessage - refusedPut,
              kMaxNetMessageBytes - kReceiveBytesPerCall - body.size());
    EXPECT_EQ(record->error, 1);
    EXPECT_EQ(record->sendRing.held, 0u);
    EXPECT_EQ(record->sendRing.capacity, 0u);
    EXPECT_TRUE(LogHas("送信するメッセージが上限の 16777216 byte を超えます"));
    // No growth was tried, so none is said to have failed.
    EXPECT_EQ(LogFrom("リングバッファの再確保"), "");
    EXPECT_EQ(SendSocket(handle), -1);

    // The next pump closes the handle without waiting for the peer.
    const std::uint64_t beforeClose = clock.Microseconds();
    PumpNetworkWindow(1);
    EXPECT_EQ(LookupNetHandle(handle), nullptr);
    EXPECT_LT(clock.Microseconds() - beforeClose, 50000u);
    writer.join();
    EXPECT_GT(ChecksUntilAnswered(goodHandle, good), 0);
    // Only the log lines read the clock: no pump waited on it.
    EXPECT_LT(clock.Microseconds() - clockStart, 50000u);
}

struct SendBoundCase {
    const char* name;
    bool messageGoingOut;
};

TEST_F(NetworkTest, SendRingTakesOneWholeMessageBesideTheOneGoingOut) {
    const SendBoundCase cases[] = {{"nothing going out", false}, {"a message going out", true}};
    const std::string largest(kMaxNetMessageBytes, 'm');
    for (const SendBoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        int peer = -1;
        const int handle =
            c.messageGoingOut ? SendIntoSmallBuffers(Pattern(1 << 20, 23), &peer) : Connect();
        NetHandle* record = LookupNetHandle(handle);
        const std::uint32_t goingOut = record->sendRemaining;
        EXPECT_EQ(c.messageGoingOut, goingOut > 0);
        EXPECT_EQ(PutSendBytes(handle, largest.data(), kMaxNetMessageBytes),
                  static_cast<int>(kMaxNetMessageBytes));
        EXPECT_EQ(record->sendRing.held, goingOut + kMaxNetMessageBytes);
        EXPECT_EQ(record->error, 0);
        // One byte more is a ring that cannot grow: freed, and the handle fails.
        EXPECT_EQ(PutSendBytes(handle, "x", 1), -1);
        EXPECT_EQ(record->error, 1);
        EXPECT_EQ(record->sendRing.held, 0u);
        EXPECT_EQ(record->sendRemaining, 0u);
        EXPECT_EQ(PutSendBytes(handle, "x", 1), -1);
        PumpNetworkWindow(1);
        EXPECT_EQ(LookupNetHandle(handle), nullptr);
    }
    EXPECT_TRUE(LogHas("送信するメッセージが上限の 16777216 byte を超えます"));
}

TEST_F(NetworkTest, RefusedPutAndFailedGrowthLogWhatHappenedWithTheirTrueSizes) {
    // A put far past the largest message is refused before any growth is tried.
    const int handle = Connect();
    const char byte = 'x';
    EXPECT_EQ(PutSendBytes(handle, &byte, 0xF0000000u), -1);
    EXPECT_EQ(LogFrom("送信するメッセージ"),
              platform::Cp932ToUtf8("送信するメッセージが上限の 16777216 byte を超えます(メッセージ"
                                    "のサイズ 4026531840 byte)"));
    EXPECT_EQ(LogFrom("リングバッファの再確保"), "");

    // A growth whose capacity would pass 32 bits fails, saying the size it would have had:
    // 16 held + 0xFFFFFFF0 + 1000.
    RingBuffer ring;
    ASSERT_EQ(PutRingBytes(&ring, "0123456789abcdef", 16), 16);
    EXPECT_EQ(ReserveRingBuffer(0xFFFFFFF0u, &ring), -1);
    EXPECT_EQ(ring.data, nullptr);
    EXPECT_EQ(ring.capacity, 0u);
    EXPECT_EQ(LogFrom("リングバッファの再確保"),
              platform::Cp932ToUtf8(
                  "リングバッファの再確保に失敗しました(確保しようとしたサイズ 4294968296 byte)"));
}

TEST_F(NetworkTest, PumpClosesAHandleWhosePeerHasGoneWithoutWaitingToSend) {
    int peer = -1;
    const int handle = SendIntoSmallBuffers(Pattern(1 << 20, 21), &peer);
    // The peer sends nothing more and never reads what is still to come.
    ::shutdown(peer, SHUT_WR);
    // Each reading of the clock is a millisecond later: a close that waited for the peer to
    // read, as the program's own close does, would take a second of readings.
    qvtest::TestClock clock(1000);
    const std::uint64_t start = clock.Microseconds();
    ASSERT_TRUE(PumpUntil([&] { return LookupNetHandle(handle) == nullptr; }));
    EXPECT_LT(clock.Microseconds() - start, 50000u);
    EXPECT_EQ(g_network.count, 1);
}

TEST_F(NetworkTest, PeersAnnouncingLargeMessagesReserveNoMoreThanTheBound) {
    // Each announces the largest message allowed and sends none of it.
    const int fits = static_cast<int>(kMaxNetReservedBytes / (kMaxNetMessageBytes + 1000));
    const int peers = fits + 4;
    std::vector<int> handles;
    for (int i = 0; i < peers; ++i) handles.push_back(Connect());
    std::string word(4, '\0');
    for (int b = 0; b < 4; ++b) word[b] = static_cast<char>(kMaxNetMessageBytes >> (8 * b));
    for (int fd : peers_) PeerWrite(fd, word);
    // Each announcement is either reserved or refused; the refused handles are closed.
    ASSERT_TRUE(PumpUntil([&] {
        int reserved = 0;
        for (int h : handles) {
            const NetHandle* record = LookupNetHandle(h);
            reserved += record && record->receiveRemaining == kMaxNetMessageBytes ? 1 : 0;
        }
        return reserved == fits && g_network.count == fits + 1;
    }));
    std::uint64_t capacities = 0;
    for (int h : handles) {
        if (const NetHandle* record = LookupNetHandle(h))
            capacities += record->receiveRing.capacity;
    }
    EXPECT_LE(capacities, kMaxNetReservedBytes);
    EXPECT_EQ(g_network.receiveReserved, capacities);
    EXPECT_TRUE(LogHas("受信リングバッファの合計が上限の 268435456 byte に達しました"));
    EXPECT_TRUE(LogHas(
        "受信データを保存するリングバッファのリサイズに失敗しました(データサイズ 16777216 byte)"));
    // Closing gives the reservations back.
    for (int h : handles) CloseNetHandle(h);
    EXPECT_EQ(g_network.receiveReserved, 0u);
}

struct TakeStep {
    const char* name;
    std::string peerSends;           // before the step
    std::uint32_t receivedTotal;     // once it has arrived
    std::uint32_t receiveRemaining;  // of a message under way
    std::string taken;               // what the program then takes
    bool givenBack;                  // the ring's memory with it
};

TEST_F(NetworkTest, ReceiveRingIsGivenBackOnceNothingIsHeldOrUnderWay) {
    int peer = -1;
    const int handle = Connect(0, &peer);
    NetHandle* record = LookupNetHandle(handle);
    const TakeStep steps[] = {
        {"a message taken in part", Frame("abc"), 3, 0, "ab", false},
        {"the rest of it", "", 3, 0, "c", true},
        // "hi" of five bytes has come: the room for the rest stays.
        {"a message and the start of the next", Frame("defg") + Frame("hijkl").substr(0, 6), 7, 3,
         "defghi", false},
        {"the rest of the one under way", "jkl", 12, 0, "jkl", true},
        {"a message after the ring went back", Frame("mnop"), 16, 0, "mnop", true},
    };
    for (const TakeStep& step : steps) {
        SCOPED_TRACE(step.name);
        if (!step.peerSends.empty()) PeerWrite(peer, step.peerSends);
        ASSERT_TRUE(PumpUntil([&] {
            return record->receivedTotal == step.receivedTotal &&
                   record->receiveRemaining == step.receiveRemaining &&
                   PendingIn(record->socket) == 0;
        }));
        std::string taken(step.taken.size(), '\0');
        EXPECT_EQ(TakeReceivedBytes(handle, taken.data(), static_cast<std::uint32_t>(taken.size())),
                  static_cast<int>(taken.size()));
        EXPECT_EQ(taken, step.taken);
        if (step.givenBack) {
            EXPECT_EQ(record->receiveRing.capacity, 0u);
            EXPECT_EQ(record->receiveRing.data, nullptr);
        } else {
            EXPECT_NE(record->receiveRing.data, nullptr);
            EXPECT_GE(record->receiveRing.capacity,
                      record->receiveRing.held + record->receiveRemaining);
        }
        EXPECT_EQ(g_network.receiveReserved, record->receiveRing.capacity);
    }
    EXPECT_EQ(record->error, 0);
}

TEST_F(NetworkTest, FifteenLargestMessagesTakenWholeLeaveRoomForASixteenth) {
    // The rings of sixteen such messages held at once would pass the bound on all of them.
    constexpr int kPeers = 16;
    ASSERT_GT(std::uint64_t{kPeers} * (kMaxNetMessageBytes + 1000), kMaxNetReservedBytes);
    std::vector<int> handles, fds;
    for (int i = 0; i < kPeers; ++i) {
        int fd = -1;
        handles.push_back(Connect(0, &fd));
        fds.push_back(fd);
    }
    const std::string body = Pattern(kMaxNetMessageBytes, 29);
    const std::string frame = Frame(body);
    std::string taken;
    // One peer after another sends the largest message, which the program takes whole; every
    // connection stays open.
    for (int i = 0; i < kPeers; ++i) {
        SCOPED_TRACE(i);
        const int handle = handles[i];
        std::thread writer([&] { qvtest::PeerWriteAll(fds[i], frame); });
        // A refused message would fail the handle, which the pump then closes.
        const bool arrived = PumpUntil([&] {
            const NetHandle* record = LookupNetHandle(handle);
            return !record || record->receivedTotal == body.size();
        });
        if (!arrived) ::shutdown(fds[i], SHUT_RDWR);
        writer.join();
        ASSERT_TRUE(arrived);
        ASSERT_NE(LookupNetHandle(handle), nullptr) << "the message was refused";
        taken.assign(body.size(), '\0');
        EXPECT_EQ(TakeReceivedBytes(handle, taken.data(), kMaxNetMessageBytes),
                  static_cast<int>(kMaxNetMessageBytes));
        EXPECT_TRUE(taken == body);
        // Idle now, the connection holds nothing of the bound.
        EXPECT_EQ(LookupNetHandle(handle)->receiveRing.capacity, 0u);
        EXPECT_EQ(g_network.receiveReserved, 0u);
    }
    EXPECT_EQ(g_network.count, kPeers + 1);
    EXPECT_FALSE(LogHas("受信リングバッファの合計が上限の 268435456 byte に達しました"));
}

struct HalfSentCase {
    const char* name;
    bool peersClose;
};

TEST_F(NetworkTest, EndWithPeersHalfwayThroughAMessageDoesNotWaitForThem) {
    const HalfSentCase cases[] = {{"peers still connected", false}, {"peers gone", true}};
    for (const HalfSentCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!g_network.started) {
            port_ = StartNetworkForTests(0);
            ASSERT_GT(port_, 0);
        }
        std::vector<NetHandle*> records;
        for (int i = 0; i < 20; ++i) {
            int fd = -1;
            records.push_back(LookupNetHandle(Connect(0, &fd)));
            PeerWrite(fd, Frame(Pattern(100, i)).substr(0, 54));
        }
        ASSERT_TRUE(PumpUntil([&] {
            for (const NetHandle* record : records)
                if (record->receiveRemaining != 50) return false;
            return true;
        }));
        if (c.peersClose) {
            for (int fd : peers_) ::close(fd);
            peers_.clear();
        }
        // Each reading of the clock is a millisecond later: the end takes far fewer readings
        // than the second that one close may wait.
        qvtest::TestClock clock(1000);
        const std::uint64_t start = clock.Microseconds();
        EXPECT_EQ(EndNetworkSystem(), 0);
        EXPECT_LT(clock.Microseconds() - start, 1000000u);
        for (int fd : peers_) ::close(fd);
        peers_.clear();
    }
}

TEST_F(NetworkTest, SendingToAClosedPeerRaisesNoSignal) {
    int peer = -1;
    const int handle = Connect(0, &peer);
    NetHandle* record = LookupNetHandle(handle);
    ::close(peer);
    peers_.clear();
    // The first send meets the closed peer, which resets the connection; the later ones meet
    // the reset.
    for (int i = 0; i < 4; ++i) {
        PutBytes(handle, Pattern(8192, i));
        EXPECT_EQ(SendSocket(handle), 0);
        if (i == 0) {
            ASSERT_TRUE(qvtest::WaitUntil([&] { return IsReset(record->socket); }));
        }
    }
    // Still here: a signal would have ended the process.
    EXPECT_TRUE(PumpUntil([&] { return LookupNetHandle(handle) == nullptr; }));
}

struct OversizeCase {
    std::uint32_t length;
    const char* logged;  // the resize line, with the length as the peer sent it
};

TEST_F(NetworkTest, OversizedLengthSetsTheErrorAndThePumpClosesTheHandle) {
    const OversizeCase cases[] = {
        {kMaxNetMessageBytes + 1,
         "受信データを保存するリングバッファのリサイズに失敗しました(データサイズ 16777217 byte)"},
        // Held + length + 1000 wraps in 32 bits here.
        {0xFFFFFFFFu,
         "受信データを保存するリングバッファのリサイズに失敗しました(データサイズ 4294967295 "
         "byte)"},
    };
    for (const OversizeCase& c : cases) {
        SCOPED_TRACE(c.length);
        int peer = -1;
        const int handle = Connect(0, &peer);
        NetHandle* record = LookupNetHandle(handle);
        PeerWrite(peer, Frame("first"));
        ASSERT_TRUE(PumpUntil([&] { return record->receivedTotal == 5; }));
        std::string word(4, '\0');
        for (int i = 0; i < 4; ++i) word[i] = static_cast<char>(c.length >> (8 * i));
        PeerWrite(peer, word + "xyz");
        ASSERT_TRUE(WaitForPending(record->socket, 7));
        EXPECT_EQ(RecvSocket(handle), -1);
        EXPECT_EQ(record->error, 1);
        EXPECT_EQ(record->receiveRing.held, 5u);  // nothing written past it
        EXPECT_TRUE(LogHas(c.logged));
        EXPECT_EQ(RecvSocket(handle), -1);
        EXPECT_TRUE(LogHas("このネットワークハンドルにはエラーが発生しています in RecvSocket"));
        EXPECT_EQ(SendSocket(handle), -1);
        EXPECT_TRUE(LogHas("このネットワークハンドルにはエラーが発生しています in SendSocket"));
        PumpNetworkWindow(1);
        EXPECT_EQ(LookupNetHandle(handle), nullptr);
    }
}

TEST_F(NetworkTest, LengthAtTheCapIsAccepted) {
    int peer = -1;
    const int handle = Connect(0, &peer);
    NetHandle* record = LookupNetHandle(handle);
    PeerWrite(peer, Frame("").replace(0, 4, std::string("\x00\x00\x00\x01", 4)));
    ASSERT_TRUE(PumpUntil([&] { return record->receiveRemaining != 0 || record->error; }));
    EXPECT_EQ(record->error, 0);
    EXPECT_EQ(record->receiveLength, kMaxNetMessageBytes);
    EXPECT_GE(record->receiveRing.capacity, kMaxNetMessageBytes);
}

TEST_F(NetworkTest, BadHandlesAreRefused) {
    const int handle = Connect();
    const int slot = handle & 0xFFFF;
    const int check = (handle >> 16) & 0x7FF;
    const int refused[] = {
        -1,
        -handle,
        0x50000000 | check << 16 | slot,  // kind 10
        0x08000000 | check << 16 | slot,  // kind 1
        0x48000000 | check << 16 | 4097,
        0x48000000 | check << 16 | 0xFFFF,
        0x48000000 | (check + 1) << 16 | slot,  // stale or future check number
    };
    for (int bad : refused) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(RecvSocket(bad), -1);
        EXPECT_EQ(SendSocket(bad), -1);
        EXPECT_EQ(CloseNetHandle(bad), -1);
    }
    EXPECT_EQ(g_network.count, 2);
    EXPECT_EQ(CloseNetHandle(handle), 0);
    // The closed handle is stale once its slot holds a new connection.
    const int next = Connect();
    EXPECT_EQ(next & 0xFFFF, slot);
    EXPECT_EQ(RecvSocket(handle), -1);
    EXPECT_EQ(CloseNetHandle(handle), -1);
    EXPECT_NE(LookupNetHandle(next), nullptr);
}

TEST(NetworkNotStarted, EveryEntryReturnsAtOnce) {
    const int handle = 0x48000000;
    EXPECT_EQ(RecvSocket(handle), -1);
    EXPECT_EQ(SendSocket(handle), -1);
    EXPECT_EQ(CloseNetHandle(handle), -1);
    EXPECT_EQ(AcceptNetWork(), -1);
    EXPECT_EQ(PumpNetworkWindow(1), 0);
    EXPECT_EQ(HandleSocketMessage(3, 1), 0);
    EXPECT_EQ(EndNetworkSystem(), 0);
}

TEST_F(NetworkTest, UnknownSocketIsLogged) {
    // A number never opened, the number of a closed handle's socket, and no socket.
    const int handle = Connect();
    const int closedSocket = LookupNetHandle(handle)->socket;
    EXPECT_EQ(CloseNetHandle(handle), 0);
    for (int socket : {987654, closedSocket, -1}) {
        SCOPED_TRACE(socket);
        EXPECT_EQ(HandleSocketMessage(socket, 1), 0);
    }
    EXPECT_TRUE(LogHas("通信エラー No.1"));
}

int CountLogLines(const qvtest::ScratchDir& dir, const char* sjisText) {
    const std::string wanted = platform::Cp932ToUtf8(sjisText);
    int n = 0;
    for (const std::string& line : qvtest::ReadLogLinesMasked(dir.File("Log.txt")))
        n += line.find(wanted) != std::string::npos ? 1 : 0;
    return n;
}

TEST_F(NetworkTest, FullTableRefusesTheNextAcceptAndAcceptsOnceASlotIsFree) {
    const char* refusal = "空きソケットデータがなかったので accept を拒否しました ";
    // Every connection slot taken (a record per slot, as many open sockets would).
    NetHandle filler;
    filler.inUse = 1;
    for (int slot = 0; slot < kNetListenSlot; ++slot) g_network.slots[slot] = &filler;
    struct EmptyFilledSlots {
        const NetHandle* filler;
        ~EmptyFilledSlots() {
            for (int slot = 0; slot < kNetListenSlot; ++slot)
                if (g_network.slots[slot] == filler) g_network.slots[slot] = nullptr;
        }
    } emptyAtTheEnd{&filler};
    const int peer = ConnectPeer(port_);
    ASSERT_GE(peer, 0);
    peers_.push_back(peer);
    EXPECT_TRUE(PumpUntil([&] { return LogHas(refusal); }));
    EXPECT_EQ(g_network.count, 1);
    // While the table stays full the waiting connection is not refused again at every pump.
    for (int i = 0; i < 10; ++i) PumpNetworkWindow(1);
    EXPECT_EQ(CountLogLines(dir_, refusal), 1);

    // A slot frees: the connection that waited is accepted into it.
    g_network.slots[7] = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return g_network.count == 2; }));
    const int handle = g_network.listHead.next->value;
    EXPECT_EQ(handle & 0xFFFF, 7);
    PeerWrite(peer, Frame("again"));
    NetHandle* record = LookupNetHandle(handle);
    EXPECT_TRUE(PumpUntil([&] { return record->receivedTotal == 5; }));
    EXPECT_EQ(CloseNetHandle(handle), 0);
}

TEST_F(NetworkTest, EndClosesEverythingAndLogsBothLines) {
    int peerA = -1, peerB = -1;
    Connect(0, &peerA);
    Connect(0, &peerB);
    EXPECT_EQ(EndNetworkSystem(), 0);
    EXPECT_TRUE(LogHas("ネットワーク関連の終了処理を行います "));
    EXPECT_TRUE(LogHas("ネットワーク関連の終了処理は完了しました"));
    EXPECT_EQ(g_network.started, 0);
    EXPECT_EQ(g_network.count, 0);
    for (int slot = 0; slot < kNetSlots; ++slot) ASSERT_EQ(g_network.slots[slot], nullptr);
    // Both peers see the end of their stream, and the port no longer listens.
    char byte;
    EXPECT_EQ(::recv(peerA, &byte, 1, 0), 0);
    EXPECT_EQ(::recv(peerB, &byte, 1, 0), 0);
    EXPECT_LT(ConnectPeer(port_), 0);
}

TEST(NetworkLog, WritesTheTextWithTheSocketError) {
    qvtest::ScratchDir dir;
    g_system.startDirectory = platform::FromHostName(dir.path());
    StartLogFile();
    EXPECT_EQ(platform::AcceptSocket(-1, nullptr, nullptr), platform::kNoSocket);  // EBADF
    EXPECT_EQ(WriteNetworkLog("acceptに失敗しました %d", 7), -1);
    const std::string wanted = platform::Cp932ToUtf8("ネットワークログ。acceptに失敗しました 7[9]");
    bool found = false;
    for (const std::string& line : qvtest::ReadLogLinesMasked(dir.File("Log.txt")))
        found = found || line.find(wanted) != std::string::npos;
    EXPECT_TRUE(found);
}

// ---- Rings ----------------------------------------------------------------------------------

struct RingCase {
    const char* name;
    std::uint32_t capacity;
    std::uint32_t read;  // where the held bytes start
    std::string held;
    std::uint32_t add;
    std::uint32_t expectedCapacity;
};

TEST(RingBufferTest, GrowthKeepsTheHeldBytesInOrder) {
    const RingCase cases[] = {
        {"full and wrapped round the end", 10, 6, "0123456789", 5, 1015},
        {"full, not wrapped", 10, 0, "0123456789", 1, 1011},
        {"partly held, wrapped", 8, 6, "abcd", 5, 1009},
        {"from empty", 0, 0, "", 5, 1005},
        {"fits already", 10, 6, "abc", 7, 10},
        // Twice the capacity is more than held + added + 1000.
        {"doubles", 4000, 3998, "wrapped", 3994, 8000},
    };
    for (const RingCase& c : cases) {
        SCOPED_TRACE(c.name);
        RingBuffer ring;
        if (c.capacity) {
            ring.data = static_cast<std::uint8_t*>(QV_ALLOC(c.capacity));
            std::memset(ring.data, '#', c.capacity);
        }
        ring.capacity = c.capacity;
        ring.read = c.read;
        for (std::size_t i = 0; i < c.held.size(); ++i)
            ring.data[(c.read + i) % c.capacity] = static_cast<std::uint8_t>(c.held[i]);
        ring.held = static_cast<std::uint32_t>(c.held.size());
        ring.write =
            c.capacity ? static_cast<std::uint32_t>((c.read + c.held.size()) % c.capacity) : 0;
        std::uint8_t* before = ring.data;

        ASSERT_EQ(ReserveRingBuffer(c.add, &ring), 0);
        EXPECT_EQ(ring.capacity, c.expectedCapacity);
        EXPECT_EQ(ring.held, c.held.size());
        EXPECT_EQ(RingContents(ring), c.held);
        if (c.expectedCapacity != c.capacity) {
            EXPECT_EQ(ring.read, 0u);
            EXPECT_EQ(ring.write, c.held.size());
        } else {
            EXPECT_EQ(ring.data, before);
        }
        FreeRingBuffer(&ring);
        EXPECT_EQ(ring.data, nullptr);
        EXPECT_EQ(ring.capacity, 0u);
    }
}

TEST(RingBufferTest, IndexAtTheCapacityWrapsToZero) {
    RingBuffer ring;
    ring.data = static_cast<std::uint8_t*>(QV_ALLOC(4));
    ring.capacity = 4;
    ring.read = 4;
    ring.write = 4;
    WrapRingIndex(&ring);
    EXPECT_EQ(ring.read, 0u);
    EXPECT_EQ(ring.write, 0u);
    FreeRingBuffer(&ring);
}

TEST(RingBufferTest, BytesPutAndTakenAcrossTheEndStayInOrder) {
    RingBuffer ring;
    ASSERT_EQ(PutRingBytes(&ring, "abcdef", 6), 6);
    const std::uint32_t capacity = ring.capacity;  // 1006
    std::string filler(capacity - 6, 'x');
    ASSERT_EQ(PutRingBytes(&ring, filler.data(), static_cast<std::uint32_t>(filler.size())),
              static_cast<int>(filler.size()));
    char out[8] = {};
    EXPECT_EQ(TakeRingBytes(&ring, out, 6), 6u);
    EXPECT_EQ(std::string(out, 6), "abcdef");
    ASSERT_EQ(PutRingBytes(&ring, "123456", 6), 6);  // wraps round the end
    EXPECT_EQ(ring.capacity, capacity);
    TakeRingBytes(&ring, nullptr, static_cast<std::uint32_t>(filler.size()));
    EXPECT_EQ(RingContents(ring), "123456");
    FreeRingBuffer(&ring);
}

// ---- With the library -----------------------------------------------------------------------

TEST(NetworkWithLibrary, MessagePumpAcceptsAndClosesAndTheEndLogs) {
    qvtest::ScratchDir dir;
    ASSERT_EQ(StartLibrary(), 0);
    const int port = StartNetworkForTests(0);
    ASSERT_GT(port, 0);
    const int peer = ConnectPeer(port);
    ASSERT_GE(peer, 0);
    const auto pumpUntil = [](auto done) {
        return qvtest::WaitUntil([&] {
            if (done()) return true;
            PumpMessagesLocked();
            return false;
        });
    };
    EXPECT_TRUE(pumpUntil([] { return g_network.count == 2; }));
    ::close(peer);
    EXPECT_TRUE(pumpUntil([] { return g_network.count == 1; }));
    EndLibrary();
    const std::vector<std::string> lines = qvtest::ReadLogLinesMasked(dir.File("Log.txt"));
    const auto has = [&](const char* text) {
        const std::string wanted = platform::Cp932ToUtf8(text);
        for (const std::string& line : lines)
            if (line.find(wanted) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("ネットワーク関連の終了処理を行います "));
    EXPECT_TRUE(has("ネットワーク関連の終了処理は完了しました"));
}

}  // namespace
}  // namespace network_test

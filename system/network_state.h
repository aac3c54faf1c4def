// The network component's records and state block, and what the library itself never
// does: starting the network (a listening socket in the last slot) and putting bytes into a
// send ring or taking them out of a receive ring. Tests, fuzz targets and benchmarks use
// these; the library's own callers see only system/network.h.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/net.h"
#include "system/base_util.h"

// A growable ring of bytes held inside its owner. An index equal to the capacity is the
// same as 0.
struct RingBuffer {
    std::uint8_t* data = nullptr;  // tracked allocation of `capacity` bytes
    std::uint32_t read = 0;        // oldest byte
    std::uint32_t write = 0;       // where the next byte goes
    std::uint32_t held = 0;
    std::uint32_t capacity = 0;
};

// One connection.
struct NetHandle {
    int inUse = 0;
    int error = 0;      // a receive could not grow its ring
    int connected = 0;  // after accept; 0 after a close notification
    int closing = 0;    // the peer has shut down: the pump closes the handle
    int accepted = 0;
    int framed = 0;     // messages are length-prefixed through the rings
    int autoClose = 0;  // the pump may close the handle
    int checkNumber = 0;
    platform::SocketHandle socket = platform::kNoSocket;
    std::uint32_t receiveRemaining = 0;  // bytes still missing; 0: a length word is due
    std::uint8_t lengthWord[4] = {};     // a length word that has arrived in part
    std::uint32_t lengthWordHeld = 0;    // its bytes taken so far
    int streamEnded = 0;     // a receive met the end of the peer's stream or a lost connection
    RingBuffer receiveRing;  // message bodies received
    std::uint32_t receiveLength = 0;      // length of the message being received
    std::uint32_t receivedTotal = 0;      // bytes of all completed messages
    RingBuffer sendRing;                  // bytes waiting to be sent
    std::uint32_t sendRemaining = 0;      // bytes still to send; 0: a new message is due
    std::uint32_t lengthWordPending = 0;  // bytes of a partly sent length word still to send
    std::uint8_t peerAddress[4] = {};
    std::uint16_t peerPort = 0;  // network byte order
    LinkNode node = {};          // {handle, record} in the list of open handles
};

constexpr int kNetSlots = 4097;
constexpr int kNetListenSlot = 4096;  // accepted connections use slots 0-4095
// A peer's length word above this is refused: no message of the system comes near it, and
// the ring would otherwise grow to whatever a peer asks.
constexpr std::uint32_t kMaxNetMessageBytes = 16u << 20;
// What the receive rings of all handles together may hold: past it a length word is refused
// as one that the ring cannot grow for, so peers announcing large messages cannot take the
// process's memory between them.
constexpr std::uint64_t kMaxNetReservedBytes = 256u << 20;
// One receive call takes at most this many body bytes and messages; what is left in the
// socket is told again by the next poll, so one pump call does a bounded amount of work
// whatever a peer streams.
constexpr std::uint32_t kReceiveBytesPerCall = 256u << 10;
constexpr int kReceiveMessagesPerCall = 64;
// A receive takes no further length word while the ring holds this many bytes that the
// program has not taken: the rest waits in the socket, whose full buffer then holds the peer
// back. A ring grows only for a length word taken, so growing it never copies more than this,
// and a program that does not take its messages holds at most this and one message.
constexpr std::uint32_t kReceiveUnreadBytes = 256u << 10;

// The pump's close step closes at most this many finished handles a call and leaves the rest
// for the next calls: each close is a system call of some microseconds, so a full table of
// peers closing at once would hold one pump call for tens of milliseconds.
constexpr int kClosesPerPump = 1024;

// A notification waiting in the network window, with its place in the order of arrival.
struct QueuedSocketEvent {
    platform::SocketEvent event;
    std::uint64_t order;
};

// The stand-in for the hidden network window: socket notifications wait here until the
// network pump dispatches them; `closeRequested` is its WM_CLOSE. They wait by kind, so that
// the pump inside a receive (or a send) leaves the reads (or writes) of other handles for
// after it instead of refusing them.
struct NetworkWindow {
    int exists = 0;
    int destroyed = 0;
    int closeRequested = 0;
    std::deque<QueuedSocketEvent> reads;
    std::deque<QueuedSocketEvent> writes;
    std::deque<QueuedSocketEvent> others;
    std::uint64_t nextOrder = 0;
};

struct NetworkState {
    NetHandle* slots[kNetSlots] = {};
    LinkNode listHead = {};  // fixed first node, then the newest handle first
    LinkNode listTail = {};
    int count = 0;  // open handles, the listening record included
    int checkCounter = 0;
    int started = 0;
    NetworkWindow window;
    int unframedSetting = 0;  // nothing sets the two settings
    int noAutoCloseSetting = 0;
    int receiving = 0;  // re-entry flags
    int sending = 0;
    int acceptRefused = 0;              // an accept was refused: the listener waits for a free slot
    std::uint64_t receiveReserved = 0;  // capacity of every handle's receive ring
    std::vector<NetHandle*> recordsBySocket;  // open records by socket number, for notifications
    int ending = 0;                           // the end is closing every handle
    std::uint32_t endStarted = 0;             // when it began (milliseconds)
};

extern NetworkState g_network;

// Starts the network: sockets, the notification queue, a listening socket on 127.0.0.1 at
// the port (0: any free port) recorded in slot 4096, and the started flag. Returns the port
// listened on, or -1.
int StartNetworkForTests(std::uint16_t port);
// Opens a handle on a connected socket as an accept would (fuzz targets use a socket pair);
// the handle, or -1.
int OpenNetHandleOnSocket(platform::SocketHandle socket);
// The record of a valid network handle, or null.
NetHandle* LookupNetHandle(int handle);

// The capacity a ring grows to when it must take `size` more bytes (its own when they fit);
// above 0xFFFFFFFF when no ring can hold them.
std::uint64_t GrownRingCapacity(const RingBuffer& ring, std::uint32_t size);

// Ring access for callers the library does not have: appends bytes (growing the ring), and
// takes (into `out`, or dropped when it is null) or copies bytes from the oldest on; each
// returns the bytes moved.
int PutRingBytes(RingBuffer* ring, const void* data, std::uint32_t size);
std::uint32_t TakeRingBytes(RingBuffer* ring, void* out, std::uint32_t size);
std::uint32_t PeekRingBytes(const RingBuffer& ring, void* out, std::uint32_t size);
// Takes received bytes from a handle's receive ring, from the oldest on (into `out`, or
// dropped when it is null). A ring left holding nothing, with no message under way, gives its
// memory back and its share of what the receive rings may hold together: an idle connection
// holds none. The bytes taken, or -1.
int TakeReceivedBytes(int handle, void* out, std::uint32_t size);
// Appends bytes to a handle's send ring, for the next message. What a peer does not read
// stays there, so the message the bytes would join (everything held but the one going out)
// may not pass the largest message a peer takes: past it the ring is treated as one that
// cannot grow (it is freed, and the handle gets the error flag that the pump closes it by).
// The bytes put, or -1.
int PutSendBytes(int handle, const void* data, std::uint32_t size);

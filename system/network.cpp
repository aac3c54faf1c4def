// Network handles. A handle wraps one accepted TCP connection: bytes to send collect in a
// ring and go out as one message (a 4-byte little-endian length, then the body); received
// bodies are gathered into a second ring. Socket notifications wait in the network window's
// queue until the network pump dispatches them, and each moves data between socket and rings.
#include "system/network.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>

#include "platform/clock.h"
#include "platform/net.h"
#include "system/alloc.h"
#include "system/base_util.h"
#include "system/library_handle.h"
#include "system/log.h"
#include "system/network_state.h"

NetworkState g_network;

namespace {

// A grown ring keeps this much room beyond what it was asked for.
constexpr std::uint64_t kRingSlack = 1000;
// Capacities are 32-bit.
constexpr std::uint64_t kMaxRingCapacity = 0xFFFFFFFFu;
// How long closing a handle goes on receiving the rest of a message and sending what waits;
// at the end of the network every close shares the one period.
constexpr std::uint32_t kCloseDrainMilliseconds = 1000;
constexpr std::uint32_t kLoopbackAddress = 0x7F000001;
constexpr std::uint32_t kConnectionEvents =
    platform::kSocketEventRead | platform::kSocketEventWrite | platform::kSocketEventClose;

std::uint32_t ReadLengthWord(const std::uint8_t word[4]) {
    return static_cast<std::uint32_t>(word[0]) | static_cast<std::uint32_t>(word[1]) << 8 |
           static_cast<std::uint32_t>(word[2]) << 16 | static_cast<std::uint32_t>(word[3]) << 24;
}

void WriteLengthWord(std::uint32_t value, std::uint8_t word[4]) {
    for (int i = 0; i < 4; ++i) word[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The handle check of every entry: started, not negative, kind 9, slot below 4097, a record
// whose check number matches.
NetHandle* CheckedRecord(int handle) {
    if (!g_network.started) return nullptr;
    const int slot = HandleSlotOfKind(handle, kHandleKindNet, kNetSlots);
    if (slot < 0) return nullptr;
    NetHandle* record = g_network.slots[slot];
    if (!record || !HandleCheckMatches(static_cast<std::uint32_t>(record->checkNumber), handle))
        return nullptr;
    return record;
}

int NetHandleOfSlot(int slot) {
    return MakeLibraryHandle(kHandleKindNet, g_network.slots[slot]->checkNumber, slot);
}

// Copies n held bytes from the oldest on, in two pieces when they wrap round the end.
void CopyFromRing(const RingBuffer& ring, std::uint32_t n, void* out) {
    const std::uint32_t read = ring.read == ring.capacity ? 0 : ring.read;
    const std::uint32_t first = std::min(n, ring.capacity - read);
    std::memcpy(out, ring.data + read, first);
    std::memcpy(static_cast<std::uint8_t*>(out) + first, ring.data, n - first);
}

std::uint32_t Advance(std::uint32_t index, std::uint32_t n, std::uint32_t capacity) {
    const std::uint64_t moved = static_cast<std::uint64_t>(index) + n;
    return static_cast<std::uint32_t>(moved >= capacity ? moved - capacity : moved);
}

// A receive or send refused because one is already running: the pump inside it delivered a
// notification for it. That notification is given again at a later poll, or the data would
// wait until the peer sent or read something more.
int RefuseNested(const NetHandle* record, std::uint32_t event) {
    platform::RearmSocket(record->socket, event);
    return -1;
}

// A receive that brought nothing: the end of the peer's stream (0 bytes) or a lost
// connection means nothing more can come.
void NoteReceiveEnd(NetHandle* record, int got) {
    if (got == 0 || platform::IsConnectionLost(platform::LastSocketError()))
        record->streamEnded = 1;
}

// Takes what has arrived of the length word into the handle. Left in the socket, a word
// arriving in parts would have the socket reported readable at every poll, and the peer's
// close, which is told only once nothing unread remains, never seen. True once the word is
// whole, with its value.
bool TakeLengthWord(NetHandle* record, std::uint32_t* length) {
    const std::uint32_t held = record->lengthWordHeld;
    const int got = platform::ReceiveFromSocket(record->socket, record->lengthWord + held,
                                                static_cast<int>(4 - held), false);
    if (got <= 0) {
        NoteReceiveEnd(record, got);
        return false;
    }
    record->lengthWordHeld += static_cast<std::uint32_t>(got);
    if (record->lengthWordHeld < 4) return false;
    record->lengthWordHeld = 0;
    *length = ReadLengthWord(record->lengthWord);
    return true;
}

// Step 4 of receiving: up to the bytes still missing (at most `limit`), at the write index
// and then, when the first piece filled the ring to its end, at its start. Bytes received,
// or -1.
int ReceiveIntoRing(NetHandle* record, std::uint32_t limit) {
    RingBuffer& ring = record->receiveRing;
    WrapRingIndex(&ring);
    const std::uint32_t wanted = std::min(record->receiveRemaining, limit);
    const std::uint32_t first = std::min(wanted, ring.capacity - ring.write);
    int got = platform::ReceiveFromSocket(record->socket, ring.data + ring.write,
                                          static_cast<int>(first), false);
    if (got <= 0) {
        NoteReceiveEnd(record, got);
        return got < 0 ? -1 : 0;
    }
    if (static_cast<std::uint32_t>(got) == first && first < wanted) {
        const int more = platform::ReceiveFromSocket(record->socket, ring.data,
                                                     static_cast<int>(wanted - first), false);
        if (more > 0) {
            got += more;
        } else {
            NoteReceiveEnd(record, more);
        }
    }
    ring.write = Advance(ring.write, static_cast<std::uint32_t>(got), ring.capacity);
    return got;
}

// Grows the receive ring for a message of `length` bytes, within the cap on one message and
// the bound on what all handles' rings may hold together. False when it cannot.
bool ReserveForMessage(NetHandle* record, std::uint32_t length) {
    if (length > kMaxNetMessageBytes) return false;
    RingBuffer& ring = record->receiveRing;
    const std::uint64_t before = ring.capacity;
    const std::uint64_t others = g_network.receiveReserved - before;
    if (others + GrownRingCapacity(ring, length) > kMaxNetReservedBytes) {
        WriteLogFormat("受信リングバッファの合計が上限の %llu byte に達しました",
                       static_cast<unsigned long long>(kMaxNetReservedBytes));
        return false;
    }
    const int result = ReserveRingBuffer(length, &ring);
    // A ring that could not grow has been freed.
    g_network.receiveReserved = others + ring.capacity;
    return result == 0;
}

int ReceiveMessages(NetHandle* record) {
    if (!record->inUse) return WriteLog("有効なネットワークハンドルではありません in RecvSocket\n");
    if (record->error)
        return WriteLog("このネットワークハンドルにはエラーが発生しています in RecvSocket\n");
    if (!record->framed) return 0;
    std::uint32_t budget = kReceiveBytesPerCall;
    int messages = 0;
    for (;;) {
        bool arrived = false;
        if (record->receiveRemaining == 0) {
            // The program has not taken what is there: the next message waits in the socket.
            // It is told again at every poll while it waits, so it is taken once there is room.
            if (record->receiveRing.held >= kReceiveUnreadBytes) {
                platform::RearmSocket(record->socket, platform::kSocketEventRead);
                break;
            }
            std::uint32_t length = 0;
            if (!TakeLengthWord(record, &length)) break;
            record->receiveRemaining = length;
            record->receiveLength = length;
            arrived = true;
            if (!ReserveForMessage(record, length)) {
                WriteLogFormat(
                    "受信データを保存するリングバッファのリサイズに失敗しました(データサイズ %u "
                    "byte)",
                    static_cast<unsigned>(length));
                record->error = 1;
                return -1;
            }
        }
        // A zero-length message is complete with its length word; a receive of 0 bytes would
        // read as a closed peer.
        if (record->receiveRemaining > 0) {
            const int got = ReceiveIntoRing(record, budget);
            if (got < 0) break;
            record->receiveRing.held += static_cast<std::uint32_t>(got);
            record->receiveRemaining -= static_cast<std::uint32_t>(got);
            budget -= static_cast<std::uint32_t>(got);
            if (got > 0) arrived = true;
        }
        const bool complete = record->receiveRemaining == 0;
        if (complete) {
            record->receivedTotal += record->receiveLength;
            ++messages;
        }
        // A partial message waits for the next notification.
        if (PumpNetworkWindow(0) != 0 || !arrived || !complete) break;
        // A peer that keeps sending is served a share per call; the bytes it leaves in the
        // socket are told again by the next poll.
        if (budget == 0 || messages >= kReceiveMessagesPerCall) break;
    }
    return 0;
}

// Step 3 of sending: up to the bytes still to send of the message, from the read index and
// then, when the first piece went out whole, from the ring's start. Bytes sent, or -1.
int SendFromRing(NetHandle* record) {
    RingBuffer& ring = record->sendRing;
    WrapRingIndex(&ring);
    const std::uint32_t wanted = record->sendRemaining;
    const std::uint32_t first = std::min(wanted, ring.capacity - ring.read);
    int sent =
        platform::SendToSocket(record->socket, ring.data + ring.read, static_cast<int>(first));
    if (sent < 0) return -1;
    if (static_cast<std::uint32_t>(sent) == first && first < wanted) {
        const int more =
            platform::SendToSocket(record->socket, ring.data, static_cast<int>(wanted - first));
        if (more > 0) sent += more;
    }
    ring.read = Advance(ring.read, static_cast<std::uint32_t>(sent), ring.capacity);
    return sent;
}

int SendMessages(NetHandle* record) {
    if (!record->inUse) return WriteLog("有効なネットワークハンドルではありません in SendSocket\n");
    if (record->error)
        return WriteLog("このネットワークハンドルにはエラーが発生しています in SendSocket\n");
    RingBuffer& ring = record->sendRing;
    if (ring.held == 0 || !record->framed) return 0;
    while (ring.held > 0) {
        std::uint8_t word[4];
        if (record->lengthWordPending > 0) {
            WriteLengthWord(record->sendRemaining, word);
            const std::uint32_t done = 4 - record->lengthWordPending;
            const int sent = platform::SendToSocket(record->socket, word + done,
                                                    static_cast<int>(record->lengthWordPending));
            if (sent < 0) break;
            record->lengthWordPending -= static_cast<std::uint32_t>(sent);
            if (record->lengthWordPending > 0) break;
        } else if (record->sendRemaining == 0) {
            // Everything held now is the next message; bytes added later join the one after.
            record->sendRemaining = ring.held;
            WriteLengthWord(ring.held, word);
            const int sent = platform::SendToSocket(record->socket, word, 4);
            if (sent < 0) {
                record->sendRemaining = 0;
                return 0;
            }
            if (sent < 4) {
                record->lengthWordPending = static_cast<std::uint32_t>(4 - sent);
                break;
            }
        }
        const int sent = SendFromRing(record);
        if (sent < 0) break;
        ring.held -= static_cast<std::uint32_t>(sent);
        record->sendRemaining -= static_cast<std::uint32_t>(sent);
        if (PumpNetworkWindow(0) != 0 || sent == 0 || record->sendRemaining > 0) break;
    }
    // Everything went out: the ring's memory goes back, so an idle connection holds none.
    if (ring.held == 0 && record->sendRemaining == 0 && record->lengthWordPending == 0)
        FreeRingBuffer(&ring);
    return 0;
}

int FirstFreeSlot() {
    for (int i = 0; i < kNetListenSlot; ++i) {
        if (!g_network.slots[i]) return i;
    }
    return -1;
}

// Accept's first steps, shared with the start's listening record: the slot (the first free
// one of 0-4095 for a connection), the zeroed record and its list node.
NetHandle* NewRecord(int slot) {
    if (slot < 0) {
        slot = FirstFreeSlot();
        if (slot < 0) {
            WriteLog("空きソケットデータがなかったので accept を拒否しました \n");
            return nullptr;
        }
    }
    void* memory = QV_ALLOC_ZERO(sizeof(NetHandle));
    if (!memory) {
        WriteLog("ソケット用のメモリの確保に失敗しました\n");
        return nullptr;
    }
    NetHandle* record = new (memory) NetHandle{};
    record->inUse = 1;
    record->connected = 1;
    record->accepted = 1;
    record->framed = g_network.unframedSetting ? 0 : 1;
    record->autoClose = g_network.noAutoCloseSetting ? 0 : 1;
    InsertLinkNode(&g_network.listHead, &record->node,
                   MakeLibraryHandle(kHandleKindNet, g_network.checkCounter, slot), record);
    g_network.slots[slot] = record;
    return record;
}

int SlotOfRecord(const NetHandle* record) {
    return static_cast<int>(static_cast<std::uint32_t>(record->node.value) & kHandleSlotMask);
}

// The open record of a socket, or null.
NetHandle* RecordOfSocket(platform::SocketHandle socket) {
    const std::vector<NetHandle*>& bySocket = g_network.recordsBySocket;
    if (socket < 0 || static_cast<std::size_t>(socket) >= bySocket.size()) return nullptr;
    return bySocket[static_cast<std::size_t>(socket)];
}

void ForgetSocketOf(const NetHandle* record) {
    if (RecordOfSocket(record->socket) == record)
        g_network.recordsBySocket[static_cast<std::size_t>(record->socket)] = nullptr;
}

// Undoes NewRecord after a failed accept.
void DiscardRecord(NetHandle* record) {
    ForgetSocketOf(record);
    UnlinkLinkNode(&record->node);
    if (record->socket != platform::kNoSocket) platform::CloseSocket(record->socket);
    FreeRingBuffer(&record->receiveRing);
    FreeRingBuffer(&record->sendRing);
    g_network.slots[SlotOfRecord(record)] = nullptr;
    FreeTracked(record);
}

// The record gets the check counter, which then moves on; the handle, or -1.
int FinishRecord(NetHandle* record, std::uint32_t events) {
    if (platform::WatchSocket(record->socket, events) != 0) {
        WriteNetworkLog("WSAAsyncSelectのエラー in AcceptNetWork");
        DiscardRecord(record);
        return -1;
    }
    std::vector<NetHandle*>& bySocket = g_network.recordsBySocket;
    const std::size_t index = static_cast<std::size_t>(record->socket);
    if (index >= bySocket.size()) bySocket.resize(index + 1, nullptr);
    bySocket[index] = record;
    record->checkNumber = g_network.checkCounter;
    g_network.checkCounter =
        g_network.checkCounter + 1 >= kHandleCheckLimit ? 0 : g_network.checkCounter + 1;
    ++g_network.count;
    return record->node.value;
}

void QueueEvent(const platform::SocketEvent& event) {
    NetworkWindow& window = g_network.window;
    const std::uint32_t kind = event.word & 0xFFFF;
    std::deque<QueuedSocketEvent>& queue = kind == platform::kSocketEventRead    ? window.reads
                                           : kind == platform::kSocketEventWrite ? window.writes
                                                                                 : window.others;
    queue.push_back(QueuedSocketEvent{event, window.nextOrder++});
}

// The oldest notification that can be dispatched now. A receive (or send) that is running
// would refuse a read (or write) for any handle, so those wait for it to end rather than
// being refused and found again only by the next poll, which left one handle served per
// pump. False when nothing can be dispatched.
bool TakeDispatchable(platform::SocketEvent* out) {
    NetworkWindow& window = g_network.window;
    std::deque<QueuedSocketEvent>* candidates[] = {
        &window.others,
        g_network.sending ? nullptr : &window.writes,
        g_network.receiving ? nullptr : &window.reads,
    };
    std::deque<QueuedSocketEvent>* next = nullptr;
    for (std::deque<QueuedSocketEvent>* queue : candidates) {
        if (queue && !queue->empty() && (!next || queue->front().order < next->front().order))
            next = queue;
    }
    if (!next) return false;
    *out = next->front().event;
    next->pop_front();
    return true;
}

// Notifications already queued for a closed socket must not reach the next socket that gets
// its number.
void DropQueuedEvents(platform::SocketHandle socket) {
    NetworkWindow& window = g_network.window;
    for (std::deque<QueuedSocketEvent>* queue : {&window.reads, &window.writes, &window.others}) {
        queue->erase(std::remove_if(queue->begin(), queue->end(),
                                    [socket](const QueuedSocketEvent& queued) {
                                        return queued.event.socket == socket;
                                    }),
                     queue->end());
    }
}

void ClearQueuedEvents() {
    NetworkWindow& window = g_network.window;
    window.reads.clear();
    window.writes.clear();
    window.others.clear();
}

// A refused accept never reached the accept call that lets the listener be reported again;
// once a slot is free it is told of the connections still waiting.
void RearmRefusedAccept() {
    const NetHandle* listener = g_network.slots[kNetListenSlot];
    if (!g_network.acceptRefused || !listener || FirstFreeSlot() < 0) return;
    g_network.acceptRefused = 0;
    platform::RearmSocket(listener->socket, platform::kSocketEventAccept);
}

// Where the drain time of a close counts from: now, or at the end of the network the moment
// the end began, so that the closes share one period instead of taking one each.
std::uint32_t DrainStart() {
    return g_network.ending ? g_network.endStarted : platform::MillisecondsSinceStart();
}

bool DrainTimeLeft(std::uint32_t start) {
    return platform::MillisecondsSinceStart() - start < kCloseDrainMilliseconds;
}

// The receive ring's memory back, and its share of what all receive rings hold.
void FreeReceiveRing(NetHandle* record) {
    g_network.receiveReserved -= record->receiveRing.capacity;
    FreeRingBuffer(&record->receiveRing);
}

// The last steps of every close: the socket (its notifications stop with it), the rings and
// the record.
void ReleaseRecord(NetHandle* record) {
    ForgetSocketOf(record);
    platform::CloseSocket(record->socket);
    DropQueuedEvents(record->socket);
    FreeReceiveRing(record);
    FreeRingBuffer(&record->sendRing);
    record->inUse = 0;
    record->connected = 0;
    record->closing = 1;
    UnlinkLinkNode(&record->node);
    g_network.slots[SlotOfRecord(record)] = nullptr;
    FreeTracked(record);
    --g_network.count;
}

// The pump's close step: handles with the error flag, and finished ones (the peer closed)
// that may be closed automatically. These closes wait for nothing: the peer is gone or the
// handle has failed, and a close that waited for the rest of a message, or for a peer to read
// what is held for it, held the whole pump up to a second a handle (and each close pumped, so
// a pump closing many handles polled every socket once for each). What waits to be sent is
// offered once. A call closes a bounded number; the rest wait for the next pump.
void CloseFinishedHandles() {
    int closed = 0;
    LinkNode* node = g_network.listHead.next;
    while (node && node != &g_network.listTail && closed < kClosesPerPump) {
        LinkNode* next = node->next;
        NetHandle* record = static_cast<NetHandle*>(node->data);
        if (record->error || (!record->connected && record->closing && record->autoClose)) {
            if (!record->error && record->sendRing.held != 0) SendSocket(node->value);
            ReleaseRecord(record);
            ++closed;
        }
        node = next;
    }
}

void CloseEverySlot(int end) {
    for (int slot = 0; slot < end; ++slot) {
        if (g_network.slots[slot]) CloseNetHandle(NetHandleOfSlot(slot));
    }
}

}  // namespace

std::uint64_t GrownRingCapacity(const RingBuffer& ring, std::uint32_t size) {
    const std::uint64_t needed = static_cast<std::uint64_t>(ring.held) + size;
    if (needed <= ring.capacity) return ring.capacity;
    // At least twice the old capacity: a ring that keeps growing (messages arriving faster
    // than they are taken) copies each byte a bounded number of times, not once a message.
    const std::uint64_t doubled =
        std::min(2 * static_cast<std::uint64_t>(ring.capacity), kMaxRingCapacity);
    return std::max(needed + kRingSlack, doubled);
}

int ReserveRingBuffer(std::uint32_t size, RingBuffer* ring) {
    WrapRingIndex(ring);
    const std::uint64_t capacity = GrownRingCapacity(*ring, size);
    if (capacity == ring->capacity) return 0;
    void* data =
        capacity <= kMaxRingCapacity ? QV_ALLOC(static_cast<std::size_t>(capacity)) : nullptr;
    if (!data) {
        FreeRingBuffer(ring);
        WriteLogFormat("リングバッファの再確保に失敗しました(確保しようとしたサイズ %llu byte)",
                       static_cast<unsigned long long>(capacity));
        return -1;
    }
    if (ring->held > 0) CopyFromRing(*ring, ring->held, data);
    if (ring->data) FreeTracked(ring->data);
    ring->data = static_cast<std::uint8_t*>(data);
    ring->read = 0;
    ring->write = ring->held;
    ring->capacity = static_cast<std::uint32_t>(capacity);
    return 0;
}

int FreeRingBuffer(RingBuffer* ring) {
    if (ring->data) FreeTracked(ring->data);
    *ring = RingBuffer{};
    return 0;
}

void WrapRingIndex(RingBuffer* ring) {
    if (ring->read == ring->capacity) ring->read = 0;
    if (ring->write == ring->capacity) ring->write = 0;
}

int RecvSocket(int handle) {
    NetHandle* record = CheckedRecord(handle);
    if (!record) return -1;
    if (g_network.receiving) return RefuseNested(record, platform::kSocketEventRead);
    g_network.receiving = 1;
    PumpNetworkWindow(0);
    const int result = ReceiveMessages(record);
    g_network.receiving = 0;
    return result;
}

int SendSocket(int handle) {
    NetHandle* record = CheckedRecord(handle);
    if (!record) return -1;
    if (g_network.sending) return RefuseNested(record, platform::kSocketEventWrite);
    g_network.sending = 1;
    PumpNetworkWindow(0);
    const int result = SendMessages(record);
    g_network.sending = 0;
    return result;
}

int CloseNetHandle(int handle) {
    NetHandle* record = CheckedRecord(handle);
    if (!record || !record->inUse) return -1;
    // The end pumps once for all its closes: a poll of every socket for each of them made
    // the end of a full table take seconds.
    if (!g_network.ending) PumpNetworkWindow(0);
    // The rest of a message being received, for as long as it keeps coming. It is freed
    // unread below, so a peer that has stopped sending, or is gone, is not waited for.
    std::uint32_t start = DrainStart();
    while (record->receiveRemaining != 0 && !record->streamEnded && DrainTimeLeft(start)) {
        if (PumpNetworkWindow(0) != 0) break;
        const std::uint32_t before = record->receiveRemaining;
        if (RecvSocket(handle) != 0 || record->receiveRemaining == before) break;
    }
    start = DrainStart();
    // What waits to be sent, tried once whatever the time and then within the drain time,
    // unless the connection is lost and nothing more can go.
    for (bool first = true; record->sendRing.held != 0 && (first || DrainTimeLeft(start));
         first = false) {
        if (PumpNetworkWindow(0) != 0) break;
        const std::uint32_t before = record->sendRing.held;
        if (SendSocket(handle) != 0) break;
        if (record->sendRing.held == before &&
            platform::IsConnectionLost(platform::LastSocketError()))
            break;
    }
    ReleaseRecord(record);
    return 0;
}

int AcceptNetWork() {
    if (!g_network.started) return -1;
    PumpNetworkWindow(0);
    const NetHandle* listener = g_network.slots[kNetListenSlot];
    if (!listener) return -1;
    NetHandle* record = NewRecord(-1);
    if (!record) {
        g_network.acceptRefused = 1;
        return -1;
    }
    record->socket =
        platform::AcceptSocket(listener->socket, record->peerAddress, &record->peerPort);
    if (record->socket == platform::kNoSocket) {
        WriteNetworkLog("acceptに失敗しました");
        DiscardRecord(record);
        return -1;
    }
    return FinishRecord(record, kConnectionEvents) < 0 ? -1 : 1;
}

int HandleSocketMessage(int socket, int eventWord) {
    if (!g_network.started) return 0;
    // Found by its socket number, not by a walk of the list: a pump that dispatches a
    // notification for every handle of a full table stays linear in the handles.
    NetHandle* record = RecordOfSocket(socket);
    if (!record) {
        WriteLog("通信エラー No.1\n");
        return 0;
    }
    const std::uint32_t word = static_cast<std::uint32_t>(eventWord);
    switch (word & 0xFFFF) {
        case platform::kSocketEventRead:
            RecvSocket(record->node.value);
            break;
        case platform::kSocketEventWrite:
            SendSocket(record->node.value);
            break;
        case platform::kSocketEventAccept:
            return AcceptNetWork();
        case platform::kSocketEventConnect:
            if ((word >> 16) == 0) record->connected = 1;
            break;
        case platform::kSocketEventClose:
            // The peer is gone: mark the handle for the pump to close.
            record->connected = 0;
            record->closing = 1;
            break;
        default:
            break;
    }
    return 1;
}

int PumpNetworkWindow(int closeFlag) {
    NetworkWindow& window = g_network.window;
    if (!g_network.started || !window.exists || window.destroyed) return 0;
    if (closeFlag == 1) CloseFinishedHandles();
    // The pump inside a receive or send dispatches only what already waits: a poll there
    // would find that handle's own socket readable again, and one pump call would go on for
    // as long as a peer kept sending.
    if (!g_network.receiving && !g_network.sending) {
        RearmRefusedAccept();
        std::vector<platform::SocketEvent> due;
        platform::PollSocketEvents(&due);
        for (const platform::SocketEvent& event : due) QueueEvent(event);
    }
    platform::SocketEvent event{};
    while (!window.destroyed && TakeDispatchable(&event))
        HandleSocketMessage(event.socket, static_cast<int>(event.word));
    if (window.closeRequested) {
        window.destroyed = 1;
        ClearQueuedEvents();
    }
    return 0;
}

int EndNetworkSystem() {
    if (!g_network.started) return 0;
    WriteLog("ネットワーク関連の終了処理を行います \n");
    PumpNetworkWindow(0);
    g_network.ending = 1;
    g_network.endStarted = platform::MillisecondsSinceStart();
    CloseEverySlot(kNetSlots);
    // Connections accepted while the handles above were draining.
    CloseEverySlot(kNetListenSlot);
    NetworkWindow& window = g_network.window;
    if (window.exists && !window.destroyed) {
        window.closeRequested = 1;
        PumpNetworkWindow(0);
    }
    g_network.~NetworkState();
    new (&g_network) NetworkState{};
    platform::EndSockets();
    WriteLog("ネットワーク関連の終了処理は完了しました\n");
    return 0;
}

int WriteNetworkLog(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    FormatStringV(text, sizeof text, format, args);
    va_end(args);
    WriteLogFormat("ネットワークログ。%s[%d]", text, platform::LastSocketError());
    return -1;
}

int StartNetworkForTests(std::uint16_t port) {
    if (g_network.started || !platform::StartSockets()) return -1;
    InitLinkList(&g_network.listHead, &g_network.listTail);
    const platform::SocketHandle socket = platform::OpenListeningSocket(kLoopbackAddress, port);
    if (socket == platform::kNoSocket) {
        platform::EndSockets();
        return -1;
    }
    NetHandle* record = NewRecord(kNetListenSlot);
    if (!record) {
        platform::CloseSocket(socket);
        platform::EndSockets();
        return -1;
    }
    record->socket = socket;
    record->connected = 0;
    record->accepted = 0;
    if (FinishRecord(record, platform::kSocketEventAccept) < 0) {
        platform::EndSockets();
        return -1;
    }
    g_network.window.exists = 1;
    g_network.started = 1;
    return platform::QuerySocketPort(socket);
}

int OpenNetHandleOnSocket(platform::SocketHandle socket) {
    if (!g_network.started) return -1;
    NetHandle* record = NewRecord(-1);
    if (!record) return -1;
    record->socket = socket;
    return FinishRecord(record, kConnectionEvents);
}

NetHandle* LookupNetHandle(int handle) {
    return CheckedRecord(handle);
}

int PutRingBytes(RingBuffer* ring, const void* data, std::uint32_t size) {
    if (ReserveRingBuffer(size, ring) != 0) return -1;
    if (size == 0) return 0;
    const std::uint32_t first = std::min(size, ring->capacity - ring->write);
    std::memcpy(ring->data + ring->write, data, first);
    std::memcpy(ring->data, static_cast<const std::uint8_t*>(data) + first, size - first);
    ring->write = Advance(ring->write, size, ring->capacity);
    ring->held += size;
    return static_cast<int>(size);
}

std::uint32_t PeekRingBytes(const RingBuffer& ring, void* out, std::uint32_t size) {
    const std::uint32_t n = std::min(size, ring.held);
    if (n > 0) CopyFromRing(ring, n, out);
    return n;
}

std::uint32_t TakeRingBytes(RingBuffer* ring, void* out, std::uint32_t size) {
    const std::uint32_t n = out ? PeekRingBytes(*ring, out, size) : std::min(size, ring->held);
    ring->read = Advance(ring->read == ring->capacity ? 0 : ring->read, n, ring->capacity);
    ring->held -= n;
    return n;
}

int TakeReceivedBytes(int handle, void* out, std::uint32_t size) {
    NetHandle* record = CheckedRecord(handle);
    if (!record || !record->inUse) return -1;
    const std::uint32_t taken = TakeRingBytes(&record->receiveRing, out, size);
    // Room for the rest of a message under way stays reserved.
    if (record->receiveRing.held == 0 && record->receiveRemaining == 0) FreeReceiveRing(record);
    return static_cast<int>(taken);
}

int PutSendBytes(int handle, const void* data, std::uint32_t size) {
    NetHandle* record = CheckedRecord(handle);
    if (!record || !record->inUse || record->error) return -1;
    RingBuffer& ring = record->sendRing;
    const std::uint64_t nextMessage = std::uint64_t{ring.held} - record->sendRemaining + size;
    if (nextMessage > kMaxNetMessageBytes) {
        // Refused before any growth was tried: the line says so, with the message's size.
        WriteLogFormat(
            "送信するメッセージが上限の %u byte を超えます(メッセージのサイズ %llu byte)",
            static_cast<unsigned>(kMaxNetMessageBytes),
            static_cast<unsigned long long>(nextMessage));
        FreeRingBuffer(&ring);
    } else if (PutRingBytes(&ring, data, size) >= 0) {
        return static_cast<int>(size);
    }
    // The ring is gone with what it held, the message going out included.
    record->sendRemaining = 0;
    record->lengthWordPending = 0;
    record->error = 1;
    return -1;
}

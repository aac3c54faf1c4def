// TCP sockets over POSIX, and a readiness watcher that turns poll results into the
// notification words the network handles act on. The watcher keeps the asynchronous-select
// rules: read while data waits (armed again by every receive), write once when watching
// starts and again only after a send that could not take everything, accept on a listening
// socket (armed again by every accept), close once when the peer has shut down and every
// byte before it has been read; an error code rides in the word's high 16 bits.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

using SocketHandle = int;
constexpr SocketHandle kNoSocket = -1;

// Notification events (the low 16 bits of a notification word).
constexpr std::uint32_t kSocketEventRead = 1;
constexpr std::uint32_t kSocketEventWrite = 2;
constexpr std::uint32_t kSocketEventAccept = 8;
constexpr std::uint32_t kSocketEventConnect = 16;
constexpr std::uint32_t kSocketEventClose = 32;

struct SocketEvent {
    SocketHandle socket;
    std::uint32_t word;  // event in the low 16 bits, error code in the high 16 bits
};

// Start and end of socket use; the end forgets every watch (sockets stay open).
bool StartSockets();
void EndSockets();

// A non-blocking IPv4 listening socket on the address (host byte order, e.g. 0x7F000001)
// and port (0: any free port); kNoSocket on failure.
SocketHandle OpenListeningSocket(std::uint32_t address, std::uint16_t port);
// The port a socket is bound to (host byte order), or -1.
int QuerySocketPort(SocketHandle socket);
// Takes a pending connection as a non-blocking socket, with the peer's IPv4 address (four
// bytes, network order) and port (network byte order); kNoSocket when none was taken.
SocketHandle AcceptSocket(SocketHandle listener, std::uint8_t peerAddress[4],
                          std::uint16_t* peerPort);
// Never blocks. Bytes received (with peek they stay in the socket); 0 when the peer has shut
// down; -1 on an error, including nothing waiting (LastSocketError tells which).
int ReceiveFromSocket(SocketHandle socket, void* buffer, int size, bool peek);
// Never blocks and never raises a signal on a closed peer. Bytes sent; -1 on an error,
// including a full send buffer.
int SendToSocket(SocketHandle socket, const void* data, int size);
void CloseSocket(SocketHandle socket);
// The error code (errno) of the last receive, send or accept; 0 when it succeeded.
int LastSocketError();
// True for an error after which the connection can carry nothing more.
bool IsConnectionLost(int error);

// Watches a socket for the events of the mask; 0, or -1 for a socket the system does not
// know. A mask of 0 stops watching any socket number that is not negative.
int WatchSocket(SocketHandle socket, std::uint32_t events);
// Lets the events be reported again while they are still due: for a notification whose
// handler could not act on it.
void RearmSocket(SocketHandle socket, std::uint32_t events);
// One poll of every watched socket, without waiting: appends one word per event due.
void PollSocketEvents(std::vector<SocketEvent>* out);

}  // namespace platform

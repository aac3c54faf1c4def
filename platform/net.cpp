// TCP sockets and the readiness watcher on POSIX sockets and poll. Every receive and send
// is non-blocking whatever the socket's own mode, so a socket pair serves as well as TCP.
#include "platform/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// One watched socket and what the next poll may report for it.
struct SocketWatch {
    std::uint32_t events = 0;  // 0: not watched
    bool readArmed = false;
    bool writeArmed = false;
    bool acceptArmed = false;
    bool closeSent = false;
};

struct NetState {
    std::vector<SocketWatch> watches;  // by socket number
    int lastError = 0;
};

NetState g_net;

SocketWatch* FindWatch(SocketHandle socket) {
    if (socket < 0 || static_cast<std::size_t>(socket) >= g_net.watches.size()) return nullptr;
    SocketWatch& watch = g_net.watches[static_cast<std::size_t>(socket)];
    return watch.events ? &watch : nullptr;
}

int Fail() {
    g_net.lastError = errno;
    return -1;
}

// Bytes waiting to be read, 0 when none (or at the end of the stream).
int PendingBytes(SocketHandle socket) {
    int pending = 0;
    if (::ioctl(socket, FIONREAD, &pending) != 0) return 0;
    return pending;
}

int PendingError(SocketHandle socket) {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return 0;
    return error;
}

void Push(std::vector<SocketEvent>* out, SocketHandle socket, std::uint32_t event, int error) {
    out->push_back(SocketEvent{socket, event | (static_cast<std::uint32_t>(error & 0xFFFF) << 16)});
}

// The events one poll result makes due for a watched socket.
void CollectEvents(const pollfd& polled, SocketWatch& watch, std::vector<SocketEvent>* out) {
    const SocketHandle socket = polled.fd;
    if (watch.events & kSocketEventAccept) {
        if ((polled.revents & POLLIN) && watch.acceptArmed) {
            watch.acceptArmed = false;
            Push(out, socket, kSocketEventAccept, 0);
        }
        return;
    }
    if ((polled.revents & POLLOUT) && watch.writeArmed) {
        watch.writeArmed = false;
        Push(out, socket, kSocketEventWrite, 0);
    }
    if (!(polled.revents & (POLLIN | POLLHUP | POLLERR | POLLRDHUP))) return;
    if (PendingBytes(socket) > 0) {
        if ((watch.events & kSocketEventRead) && watch.readArmed) {
            watch.readArmed = false;
            Push(out, socket, kSocketEventRead, 0);
        }
        return;
    }
    // Nothing left to read: the peer has shut down, or the connection failed. A pending error
    // is always reported as POLLERR, so an orderly close costs no further system call.
    if ((watch.events & kSocketEventClose) && !watch.closeSent) {
        watch.closeSent = true;
        Push(out, socket, kSocketEventClose, (polled.revents & POLLERR) ? PendingError(socket) : 0);
    }
}

}  // namespace

bool StartSockets() {
    return true;
}

void EndSockets() {
    g_net.watches.clear();
}

SocketHandle OpenListeningSocket(std::uint32_t address, std::uint16_t port) {
    const SocketHandle socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0) return Fail();
    const int on = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(address);
    bound.sin_port = htons(port);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) != 0 ||
        ::listen(socket, SOMAXCONN) != 0) {
        Fail();
        ::close(socket);
        return kNoSocket;
    }
    return socket;
}

int QuerySocketPort(SocketHandle socket) {
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return Fail();
    return ntohs(bound.sin_port);
}

SocketHandle AcceptSocket(SocketHandle listener, std::uint8_t peerAddress[4],
                          std::uint16_t* peerPort) {
    // Every accept call, taken or not, lets the next pending connection be reported.
    if (SocketWatch* watch = FindWatch(listener)) watch->acceptArmed = true;
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    SocketHandle socket;
    do {
        socket = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &length,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
    } while (socket < 0 && errno == EINTR);
    if (socket < 0) return Fail();
    g_net.lastError = 0;
    std::memcpy(peerAddress, &peer.sin_addr.s_addr, 4);
    *peerPort = peer.sin_port;
    return socket;
}

int ReceiveFromSocket(SocketHandle socket, void* buffer, int size, bool peek) {
    // Every receive lets the next arrival be reported.
    if (SocketWatch* watch = FindWatch(socket)) watch->readArmed = true;
    if (size < 0) size = 0;
    ssize_t got;
    do {
        got = ::recv(socket, buffer, static_cast<std::size_t>(size),
                     MSG_DONTWAIT | (peek ? MSG_PEEK : 0));
    } while (got < 0 && errno == EINTR);
    if (got < 0) return Fail();
    g_net.lastError = 0;
    return static_cast<int>(got);
}

int SendToSocket(SocketHandle socket, const void* data, int size) {
    if (size < 0) size = 0;
    ssize_t sent;
    do {
        sent = ::send(socket, data, static_cast<std::size_t>(size), MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    const bool blocked = sent < 0 ? (errno == EAGAIN || errno == EWOULDBLOCK) : sent < size;
    // A send that could not take everything is told when there is room again.
    if (blocked) {
        if (SocketWatch* watch = FindWatch(socket)) watch->writeArmed = true;
    }
    if (sent < 0) return Fail();
    g_net.lastError = 0;
    return static_cast<int>(sent);
}

void CloseSocket(SocketHandle socket) {
    if (socket < 0) return;
    WatchSocket(socket, 0);
    ::close(socket);
}

int LastSocketError() {
    return g_net.lastError;
}

bool IsConnectionLost(int error) {
    switch (error) {
        case EPIPE:
        case ECONNRESET:
        case ECONNABORTED:
        case ENOTCONN:
        case ESHUTDOWN:
        case ETIMEDOUT:
        case EHOSTUNREACH:
        case ENETUNREACH:
            return true;
        default:
            return false;
    }
}

int WatchSocket(SocketHandle socket, std::uint32_t events) {
    // Stopping needs no word from the system: closing many sockets at once pays one call each.
    if (socket >= 0 && events == 0) {
        const std::size_t index = static_cast<std::size_t>(socket);
        if (index < g_net.watches.size()) g_net.watches[index] = SocketWatch{};
        return 0;
    }
    if (socket < 0 || ::fcntl(socket, F_GETFD) < 0) {
        g_net.lastError = EBADF;
        return -1;
    }
    const std::size_t index = static_cast<std::size_t>(socket);
    if (index >= g_net.watches.size()) g_net.watches.resize(index + 1);
    SocketWatch& watch = g_net.watches[index];
    watch.events = events;
    watch.readArmed = true;
    watch.writeArmed = (events & kSocketEventWrite) != 0;  // once when watching starts
    watch.acceptArmed = true;
    watch.closeSent = false;
    return 0;
}

void RearmSocket(SocketHandle socket, std::uint32_t events) {
    SocketWatch* watch = FindWatch(socket);
    if (!watch) return;
    if (events & kSocketEventRead) watch->readArmed = true;
    if (events & kSocketEventWrite) watch->writeArmed = true;
    if (events & kSocketEventAccept) watch->acceptArmed = true;
}

void PollSocketEvents(std::vector<SocketEvent>* out) {
    std::vector<pollfd> polled;
    for (std::size_t index = 0; index < g_net.watches.size(); ++index) {
        const SocketWatch& watch = g_net.watches[index];
        if (!watch.events) continue;
        // Once the close has been told nothing more can arrive, only room to write: a socket
        // whose peer has gone would otherwise be looked at (and its unread bytes counted) at
        // every poll until it is closed.
        short wanted = watch.closeSent ? 0 : POLLIN | POLLRDHUP;
        if (watch.writeArmed) wanted |= POLLOUT;
        if (!wanted) continue;
        polled.push_back(pollfd{static_cast<int>(index), wanted, 0});
    }
    if (polled.empty()) return;
    int ready;
    do {
        ready = ::poll(polled.data(), polled.size(), 0);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return;
    for (const pollfd& result : polled) {
        if (result.revents)
            CollectEvents(result, g_net.watches[static_cast<std::size_t>(result.fd)], out);
    }
}

}  // namespace platform

// The far end of a network handle over 127.0.0.1, as the network tests and the hostile-peer
// benchmark play it: plain blocking POSIX sockets and a framing of their own (a 4-byte
// little-endian length, then the body), written apart from the library's so that each checks
// the other. Reads give up only after the hang guard, so a peer the library never answers
// turns into a short result rather than a hang.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "tests/support/wait_until.h"

namespace qvtest {

inline std::string Frame(const std::string& body) {
    const std::uint32_t n = static_cast<std::uint32_t>(body.size());
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    return out + body;
}

// The length a 4-byte word announces.
inline std::uint32_t FrameLength(const std::string& word) {
    std::uint32_t n = 0;
    for (int i = 3; i >= 0; --i) n = n << 8 | static_cast<std::uint8_t>(word[i]);
    return n;
}

// A blocking socket connected to the port on 127.0.0.1, with a receive buffer of that size
// when it is above 0; -1 when the connection was refused.
inline int ConnectPeer(int port, int receiveBuffer = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(int));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Every byte, blocking while the buffers are full; false when the connection failed first.
inline bool PeerWriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Exactly n bytes, or fewer when the stream ends first (or the hang guard runs out).
inline std::string PeerRead(int fd, std::size_t n) {
    std::string out;
    char buffer[65536];
    while (out.size() < n) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kHangGuardSeconds * 1000) <= 0) break;
        const std::size_t want = std::min(sizeof buffer, n - out.size());
        const ssize_t got = ::recv(fd, buffer, want, 0);
        if (got <= 0) break;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
}

// One whole frame's body; `ok` false when it did not come whole.
inline std::string PeerReadFrame(int fd, bool* ok) {
    const std::string word = PeerRead(fd, 4);
    *ok = false;
    if (word.size() != 4) return {};
    const std::uint32_t n = FrameLength(word);
    std::string body = PeerRead(fd, n);
    *ok = body.size() == n;
    return body;
}

// Bytes waiting to be read in the socket.
inline int PendingIn(int fd) {
    int n = 0;
    ::ioctl(fd, FIONREAD, &n);
    return n;
}

// True once the far end's close has reached the socket (whatever is still unread).
inline bool PeerHasClosed(int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP)) != 0;
}

// Room for this many more open files (each peer costs two: its end and the accepted one),
// raising the soft limit as far as the hard one allows.
inline bool RoomForFiles(int files) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    const rlim_t wanted = static_cast<rlim_t>(files) + 256;
    if (limit.rlim_cur < wanted && limit.rlim_max >= wanted) {
        limit.rlim_cur = wanted;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur >= wanted;
}

}  // namespace qvtest

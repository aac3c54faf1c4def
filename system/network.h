// Network handles: accepted TCP connections that exchange length-prefixed messages (a 4-byte
// little-endian length, then the body) through growable rings, moved by socket
// notifications that the network pump dispatches. The library has no network start of its
// own: until one runs (system/network_state.h), every call returns at once.
#pragma once

#include <cstdint>

struct RingBuffer;

// Rings: room for `size` more bytes (0, or -1 when the ring could not grow, which frees it);
// the end of a ring's data; indices at the capacity back to 0.
int ReserveRingBuffer(std::uint32_t size, RingBuffer* ring);
int FreeRingBuffer(RingBuffer* ring);
void WrapRingIndex(RingBuffer* ring);

// 0, or -1 for a refused handle or call.
int RecvSocket(int handle);
int SendSocket(int handle);
int CloseNetHandle(int handle);
// 1 when a pending connection became a handle, else -1.
int AcceptNetWork();
// The network's share of the message pump: with close flag 1 it first closes the handles
// that are finished, then it dispatches every notification due. Returns 0.
int PumpNetworkWindow(int closeFlag);
// A socket notification (event in the low 16 bits, error code in the high 16 bits).
int HandleSocketMessage(int socket, int eventWord);
int EndNetworkSystem();
// Logs the formatted text with the last socket error; returns -1.
int WriteNetworkLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Base utilities: strings, memory, numbers, formatting and the intrusive list.
#include "system/base_util.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

// Copies the terminator too; dst must hold all of src, since nothing bounds the copy.
void CopyString(char* dst, const char* src) {
    std::memcpy(dst, src, std::strlen(src) + 1);
}

// Writes src over dst's terminator.
void AppendString(char* dst, const char* src) {
    CopyString(dst + std::strlen(dst), src);
}

// A byte IsSjisLead accepts is taken together with the next byte as one character, so a trail byte
// equal to the wanted byte is never returned; a lead byte just before the terminator ends the
// search.
char* FindCharSjis(const char* text, int byte) {
    const unsigned char wanted = static_cast<unsigned char>(byte);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (IsSjisLead(*p)) {
            if (p[1] == 0) break;
            ++p;
            continue;
        }
        if (*p == wanted) return const_cast<char*>(reinterpret_cast<const char*>(p));
    }
    return nullptr;
}

// Gives 0 for equal and 1 otherwise, with no ordering, unlike strcmp.
int CompareStrings(const char* a, const char* b) {
    return std::strcmp(a, b) == 0 ? 0 : 1;
}

void UpperCaseSjis(char* text) {
    for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p) {
        if (IsSjisLead(*p)) {
            if (p[1] == 0) break;
            ++p;
            continue;
        }
        if (*p >= 'a' && *p <= 'z') *p = static_cast<unsigned char>(*p - 'a' + 'A');
    }
}

// A radix outside 2 to 36 becomes 10. For example, -255 in radix 16 gives "-ff". The buffer needs
// up to 34 bytes: a sign, 32 binary digits and the terminator.
char* IntToString(int value, char* buffer, int radix) {
    if (radix < 2 || radix > 36) radix = 10;
    char* out = buffer;
    if (value == 0) {
        *out++ = '0';
        *out = 0;
        return buffer;
    }
    unsigned int magnitude = static_cast<unsigned int>(value);
    if (value < 0) {
        *out++ = '-';
        // Negating in unsigned keeps INT_MIN exact, since its magnitude 2147483648 fits in
        // unsigned int.
        magnitude = 0u - magnitude;
    }
    char digits[40];
    int count = 0;
    while (magnitude != 0) {
        unsigned int digit = magnitude % static_cast<unsigned int>(radix);
        digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        magnitude /= static_cast<unsigned int>(radix);
    }
    while (count > 0) *out++ = digits[--count];
    *out = 0;
    return buffer;
}

// Returns the fill value; a count of zero or less writes nothing.
int FillBytes(void* dst, int value, int n) {
    if (n > 0) std::memset(dst, value, static_cast<std::size_t>(n));
    return value;
}

void CopyBytes(void* dst, const void* src, int n) {
    if (n > 0) std::memcpy(dst, src, static_cast<std::size_t>(n));
}

void* MoveBytes(void* dst, const void* src, int n) {
    if (n > 0 && dst != src) std::memmove(dst, src, static_cast<std::size_t>(n));
    return dst;
}

// Gives 0 when the bytes are equal or n is zero or less, else 1.
int CompareBytes(const void* a, const void* b, int n) {
    if (n <= 0) return 0;
    return std::memcmp(a, b, static_cast<std::size_t>(n)) == 0 ? 0 : 1;
}

// Unlike CompareBytes, a negative count reports a difference.
int CompareBytesCounted(const void* a, const void* b, int n) {
    if (n == 0) return 0;
    if (n < 0) return 1;
    return CompareBytes(a, b, n);
}

int AbsInt(int value) {
    // INT_MIN has no positive twin; it stays as it is, as the two's-complement negation does.
    if (value == INT_MIN) return value;
    return value < 0 ? -value : value;
}

float AbsFloat(float value) {
    return std::fabs(value);
}

int DoubleToInt(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT_MIN;
    return static_cast<int>(value);
}

int FloatToInt(float value) {
    return DoubleToInt(static_cast<double>(value));
}

void DoublesToInts4(const double in[4], int out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = DoubleToInt(in[i]);
}

float SqrtFloat(float value) {
    return std::sqrt(value);
}

void SinCos(float angle, float* sine, float* cosine) {
    *sine = std::sin(angle);
    *cosine = std::cos(angle);
}

// Stops at maxBytes or at the terminator without splitting a two-byte character, then writes a
// terminator at the stop, so text needs room at index maxBytes. With maxBytes 2 and a lead byte at
// index 1, it cuts to 1 byte and returns 1.
std::size_t TruncateSjis(char* text, std::size_t maxBytes) {
    std::size_t i = 0;
    while (i < maxBytes && text[i] != 0) {
        if (IsSjisLead(static_cast<unsigned char>(text[i]))) {
            if (i + 1 >= maxBytes || text[i + 1] == 0) break;
            i += 2;
        } else {
            ++i;
        }
    }
    text[i] = 0;
    return i;
}

// Always returns 0; a formatting error leaves an empty string, and a zero size writes nothing.
int FormatStringV(char* buffer, std::size_t size, const char* format, va_list args) {
    if (size == 0) return 0;
    int wanted = std::vsnprintf(buffer, size, format, args);
    if (wanted < 0) {
        buffer[0] = 0;
    } else if (static_cast<std::size_t>(wanted) >= size) {
        // vsnprintf cut at a byte; step back to a character boundary.
        TruncateSjis(buffer, size - 1);
    }
    return 0;
}

int FormatString(char* buffer, std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatStringV(buffer, size, format, args);
    va_end(args);
    return 0;
}

// head and tail become sentinels with value -1 linked to each other, so in an empty list
// head->next is tail.
int InitLinkList(LinkNode* head, LinkNode* tail) {
    *head = LinkNode{-1, nullptr, nullptr, tail};
    *tail = LinkNode{-1, nullptr, head, nullptr};
    return 0;
}

// The node goes right after head, so the list runs newest first from head.
int InsertLinkNode(LinkNode* head, LinkNode* node, int value, void* data) {
    node->value = value;
    node->data = data;
    node->previous = head;
    node->next = head->next;
    if (head->next) head->next->previous = node;
    head->next = node;
    return 0;
}

// The node keeps its own links; only its neighbours are repointed around it.
int UnlinkLinkNode(LinkNode* node) {
    if (node->previous) node->previous->next = node->next;
    if (node->next) node->next->previous = node->previous;
    return 0;
}

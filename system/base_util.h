// The library's own string, memory and number functions. Texts are Shift-JIS byte strings:
// a lead byte 0x81-0x9F or 0xE0-0xFC starts a two-byte character whose second byte is never
// taken for an ASCII character.
#pragma once

#include <cstdarg>
#include <cstddef>

// Strings (0-terminated; the caller provides room).
void CopyString(char* dst, const char* src);
void AppendString(char* dst, const char* src);
char* FindCharSjis(const char* text, int byte);
int CompareStrings(const char* a, const char* b);
void UpperCaseSjis(char* text);
char* IntToString(int value, char* buffer, int radix);

// The Shift-JIS lead-byte test.
inline bool IsSjisLead(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Memory.
int FillBytes(void* dst, int value, int n);
void CopyBytes(void* dst, const void* src, int n);
void* MoveBytes(void* dst, const void* src, int n);
int CompareBytes(const void* a, const void* b, int n);
int CompareBytesCounted(const void* a, const void* b, int n);

// Numbers. The float-to-int conversions truncate toward zero; a value outside the int range
// (or NaN) gives INT_MIN, as the processor's truncating conversion does.
int AbsInt(int value);
float AbsFloat(float value);
int FloatToInt(float value);
int DoubleToInt(double value);
void DoublesToInts4(const double in[4], int out[4]);
float SqrtFloat(float value);
void SinCos(float angle, float* sine, float* cosine);

// Formatting into a fixed buffer of `size` bytes. Output that does not fit is cut short,
// never in the middle of a two-byte character, and always 0-terminated. Returns 0.
int FormatStringV(char* buffer, std::size_t size, const char* format, va_list args);
int FormatString(char* buffer, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Cuts `text` to at most `maxBytes` bytes without splitting a two-byte character; returns
// the length kept.
std::size_t TruncateSjis(char* text, std::size_t maxBytes);

// A minimal intrusive doubly linked list; nodes and the two sentinels belong to the caller.
struct LinkNode {
    int value;
    void* data;
    LinkNode* previous;
    LinkNode* next;
};

int InitLinkList(LinkNode* head, LinkNode* tail);
int InsertLinkNode(LinkNode* head, LinkNode* node, int value, void* data);
int UnlinkLinkNode(LinkNode* node);

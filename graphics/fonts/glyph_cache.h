// The glyph cache of a font handle and the cutting of strings into characters.
#pragma once

#include <cstdint>

struct GlyphSlot;

// One character of a string: its 16-bit code (a double-byte character's first byte in the
// low byte, its second in the high byte), then a byte that is always 0.
#pragma pack(push, 1)
struct CharacterRecord {
    std::uint16_t code;
    std::uint8_t zero;
};
#pragma pack(pop)
static_assert(sizeof(CharacterRecord) == 3);

int ResetGlyphCache(int fontHandle);
// 1 when the byte starts a double-byte character of the character-set index (2: every byte
// from 0x80 up; others: Shift-JIS lead bytes).
int IsMultiByteLead(const unsigned char* byte, int charsetIndex);
// Cuts a string into characters and renders those not yet cached (at most the font's slot
// count of them). Length -1 reads to the terminator.
int PrepareCharacters(int maxLength, const char* text, int fontHandle, CharacterRecord* records,
                      int* characterCount);
// Renders the characters into the oldest slots; the slot of the last one, or null when drawing
// is suppressed or the handle is invalid.
GlyphSlot* RenderGlyphs(int fontHandle, int count, const CharacterRecord* records);

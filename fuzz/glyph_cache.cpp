// Fuzz target: byte strings (lead bytes at the end, long strings, either character set, any
// length limit) cut into characters and rendered into the glyph cache of fonts of every type,
// on the fixed-box glyph provider so that no font file is needed.
#include "graphics/fonts/glyph_cache.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/fonts/font_handles.h"
#include "platform/fonts.h"

namespace {

// Fonts made once: small cells so the cache wraps often, every type, both character sets.
struct Fonts {
    int handles[6];
    Fonts() {
        platform::UseFontProvider(&platform::FixedBoxFontProvider());
        handles[0] = CreateFontToHandle(nullptr, 130, -1, 0, 1, -1, 0, -1, -1);
        handles[1] = CreateFontToHandle(nullptr, 12, -1, 1, 2, 4, 0, -1, -1);
        handles[2] = CreateFontToHandle(nullptr, 14, -1, 2, 1, -1, 0, -1, -1);
        handles[3] = CreateFontToHandle(nullptr, 16, -1, 3, 2, 6, 0, -1, -1);
        handles[4] = CreateFontToHandle(nullptr, 8, -1, 1, 1, 1, 0, -1, -1);
        handles[5] = CreateFontToHandle(nullptr, 40, -1, 3, 1, 3, 0, -1, -1);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fonts fonts;
    if (size < 2) return 0;
    int font = fonts.handles[data[0] % 6];
    int maxLength = data[1] < 128 ? -1 : data[1] - 128;
    std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    text = text.c_str();  // up to the first 0, as the library sees it
    std::vector<CharacterRecord> records(text.size() + 1);
    int count = 0;
    PrepareCharacters(maxLength, text.c_str(), font, (data[1] & 1) ? records.data() : nullptr,
                      &count);
    if (count > 0 && (data[0] & 0x80)) RenderGlyphs(font, 1, records.data());
    return 0;
}

// Font handles on the fixed-box provider: the 40-slot table, defaults, the default font,
// re-creation and the failure paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/fonts/glyph_cache.h"
#include "system/alloc.h"
#include "tests/graphics/font_fixture.h"

namespace font_handles_test {
namespace {

class FontHandles : public fonttest::FixedBoxFonts {};

// A handle packs the slot into its low 16 bits, an 11-bit check number above it and the kind from
// bit 27, as the fixture's TearDown rebuilds them.
int SlotOf(int handle) {
    return handle & 0xFFFF;
}

// SetUp zeroes the check counter, so the i-th font gets slot i and check number i. The 41st create
// returns -1 and logs the limit. After slots 17 and 5 are freed, the next create takes slot 5, the
// lowest free slot, not the latest one freed.
TEST_F(FontHandles, FortyFontsThenTheLimitThenTheFreedSlot) {
    std::vector<int> handles;
    for (int i = 0; i < 40; ++i) {
        handles.push_back(CreateFontToHandle(nullptr, 16, -1, -1, -1, -1, 0, -1, -1));
        ASSERT_NE(handles.back(), -1);
        EXPECT_EQ(SlotOf(handles.back()), i);
        // 0x20000000 is kind 4 at bit 27, the same kind bits that TearDown puts into the handles
        // it releases.
        EXPECT_EQ(handles.back() & 0x78000000, 0x20000000);
        EXPECT_EQ(handles.back() >> 16 & 0x7FF, i);  // the check counter's value
    }
    EXPECT_EQ(CreateFontToHandle(nullptr, 16, -1, -1, -1, -1, 0, -1, -1), -1);
    std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(),
              "T:" + qvtest::Utf8(u8"作成できるフォントハンドル数 40 の限界を超えました"));

    ASSERT_EQ(ReleaseFontHandle(handles[17]), 0);
    ASSERT_EQ(ReleaseFontHandle(handles[5]), 0);
    int reused = CreateFontToHandle(nullptr, 16, -1, -1, -1, -1, 0, -1, -1);
    EXPECT_EQ(SlotOf(reused), 5);  // the lowest free slot
    // The old handle of slot 5 no longer names anything.
    EXPECT_EQ(CheckFontHandle(handles[5]), 0);
    // A stale handle is refused everywhere: release returns -1 and the size query returns -1,
    // while the new handle of the same slot checks as valid.
    EXPECT_EQ(ReleaseFontHandle(handles[5]), -1);
    EXPECT_EQ(QueryFontSize(handles[5]), -1);
    EXPECT_EQ(CheckFontHandle(reused), 1);
}

// Each bad value differs from a live handle in one field: the kind bits, an empty slot (39), a
// slot past the 40-slot table (40), or a check number one higher. Check, lookup and SetFontSpace
// must all refuse it.
TEST_F(FontHandles, HandlesAreRefusedByKindSlotAndCheck) {
    int handle = CreateFontToHandle(nullptr, 20, 3, 0, 1, -1, 0, -1, -1);
    ASSERT_NE(handle, -1);
    for (int bad : {-1, (handle & ~0x78000000) | 0x08000000, (handle & ~0xFFFF) | 39,
                    (handle & ~0xFFFF) | 40, handle + (1 << 16)}) {
        EXPECT_EQ(CheckFontHandle(bad), 0) << std::hex << bad;
        EXPECT_EQ(QueryFontEntry(bad), nullptr);
        EXPECT_EQ(SetFontSpace(3, bad), -1);
    }
    // The buffer starts as "x", so the test sees QueryFontInfo overwrite it with the empty string
    // for a font made without a face name.
    char name[256] = "x";
    int size = 0, thickness = 0;
    ASSERT_EQ(QueryFontInfo(name, &size, &thickness, handle), 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(size, 20);
    EXPECT_EQ(thickness, 3);
}

// The check field holds 11 bits, so after 2047 it wraps to 0. With slot 0 free again, the new
// handle equals `first` bit for bit: `first` is live again and `last` is stale.
TEST_F(FontHandles, TheCheckNumberWrapsAfter2047) {
    int first = CreateFontToHandle(nullptr, 8, -1, -1, -1, -1, 0, -1, -1);
    EXPECT_EQ(first >> 16 & 0x7FF, 0);
    ReleaseFontHandle(first);
    // Skip ahead to the last check number rather than making 2,046 fonts.
    g_fonts.checkCounter = 2047;
    int last = CreateFontToHandle(nullptr, 8, -1, -1, -1, -1, 0, -1, -1);
    EXPECT_EQ(last >> 16 & 0x7FF, 2047);
    ReleaseFontHandle(last);
    int again = CreateFontToHandle(nullptr, 8, -1, -1, -1, -1, 0, -1, -1);
    EXPECT_EQ(again, first);
    EXPECT_EQ(CheckFontHandle(first), 1);
    EXPECT_EQ(CheckFontHandle(last), 0);
}

// A -1 argument takes the default: size 16, thickness 6, type 0, charset index 1, edge 1. In the
// second row the type is still -1, but an edge size of 2 makes the type come back as 1.
TEST_F(FontHandles, DefaultsAndTheEdgeSizeTurnOnTheEdge) {
    struct Row {
        int size, thickness, type, charset, edge;
        int wantSize, wantThickness;
        unsigned wantType;
        int wantCharset, wantEdge;
    };
    const Row rows[] = {
        {-1, -1, -1, -1, -1, 16, 6, 0, 1, 1},
        {-1, -1, -1, -1, 2, 16, 6, 1, 1, 2},  // an edge size above 1 makes an edged font
        {24, 4, 2, 2, -1, 24, 4, 2, 2, 1},
        {12, 9, 3, 0, 5, 12, 9, 3, 0, 5},
    };
    for (const Row& row : rows) {
        int handle = CreateFontToHandle(nullptr, row.size, row.thickness, row.type, row.charset,
                                        row.edge, 0, -1, -1);
        ASSERT_NE(handle, -1);
        const FontEntry& font = *QueryFontEntry(handle);
        EXPECT_EQ(font.size, row.wantSize);
        EXPECT_EQ(font.thickness, row.wantThickness);
        EXPECT_EQ(font.type, row.wantType);
        EXPECT_EQ(font.charsetIndex, row.wantCharset);
        EXPECT_EQ(font.edgeSize, row.wantEdge);
        EXPECT_EQ(font.spacing, 0);
        EXPECT_EQ(font.cacheGraph, -1);
        ReleaseFontHandle(handle);
    }
}

// Size 2 fails for a default face and for a named one. Each failure logs its own line, keeps no
// slot and leaves the block and byte totals as they were.
TEST_F(FontHandles, AFailedCreationLeavesNothing) {
    AllocTotals before = QueryAllocTotals();
    // The fixed-box provider makes no face below 4 pixels: all three tries fail.
    EXPECT_EQ(CreateFontToHandle(nullptr, 2, -1, -1, -1, -1, 0, -1, -1), -1);
    EXPECT_EQ(CreateFontToHandle("Named", 2, -1, -1, -1, -1, 0, -1, -1), -1);
    EXPECT_EQ(QueryAllocTotals().blocks, before.blocks);
    EXPECT_EQ(QueryAllocTotals().bytes, before.bytes);
    for (FontEntry* slot : g_fonts.slots) EXPECT_EQ(slot, nullptr);
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "T:" + qvtest::Utf8(u8"フォントの作成に失敗しました"));
    EXPECT_EQ(lines[1], "T:" + qvtest::Utf8(u8"指定のフォントの作成に失敗しました"));
    // The slot given for a re-creation must be free.
    int handle = CreateFontToHandle(nullptr, 16, -1, -1, -1, -1, 0, -1, -1);
    // The last two arguments name a slot and a check number for a re-creation. The slot of a live
    // font is refused with -1.
    EXPECT_EQ(CreateFontToHandle(nullptr, 16, -1, -1, -1, -1, 0, SlotOf(handle), 7), -1);
}

// Setting the pointer clears the flag at once (7 becomes 0), and releasing the font sets it to 1.
TEST_F(FontHandles, ReleaseSetsTheLostFlag) {
    int handle = CreateFontToHandle(nullptr, 16, -1, -1, -1, -1, 0, -1, -1);
    int lost = 7;
    ASSERT_EQ(SetFontLostFlagPointer(handle, &lost), 0);
    EXPECT_EQ(lost, 0);
    ASSERT_EQ(ReleaseFontHandle(handle), 0);
    EXPECT_EQ(lost, 1);
}

// The seventh argument is the italic flag, 1 for font b. After RecreateAllFonts both handles stay
// valid and both lost flags read 1. Font b keeps its spacing, size, thickness, type, edge, italic
// flag and face name. Its lost-flag pointer is cleared, and the 'a' that PrepareCharacters cached
// is no longer marked cached.
TEST_F(FontHandles, RecreationKeepsHandlesAndSpacingAndEmptiesCaches) {
    int a = CreateFontToHandle(nullptr, 16, -1, 0, -1, -1, 0, -1, -1);
    int b = CreateFontToHandle("Other", 24, 3, 3, -1, 2, 1, -1, -1);
    SetFontSpace(5, b);
    int lostA = 0, lostB = 0;
    SetFontLostFlagPointer(a, &lostA);
    SetFontLostFlagPointer(b, &lostB);
    PrepareCharacters(-1, "abc", b, nullptr, nullptr);
    ASSERT_EQ(RecreateAllFonts(), 0);
    EXPECT_EQ(CheckFontHandle(a), 1);
    ASSERT_EQ(CheckFontHandle(b), 1);
    EXPECT_EQ(lostA, 1);
    EXPECT_EQ(lostB, 1);
    const FontEntry& font = *QueryFontEntry(b);
    EXPECT_EQ(font.spacing, 5);
    EXPECT_EQ(font.size, 24);
    EXPECT_EQ(font.thickness, 3);
    EXPECT_EQ(font.type, 3u);
    EXPECT_EQ(font.edgeSize, 2);
    EXPECT_EQ(font.italic, 1);
    EXPECT_STREQ(font.faceName, "Other");
    EXPECT_EQ(font.characterIndex['a'].cached, 0u);
    EXPECT_EQ(font.lostFlag, nullptr);
}

// Asking for the size the default font already has keeps its handle. A new size releases the old
// font, whose handle then fails the check, and makes a new one. A size of -1 goes back to 16. The
// type set earlier carries over when size and thickness change.
TEST_F(FontHandles, TheDefaultFontIsMadeAgainOnlyWhenItsSettingsChange) {
    ResetFontSystem();
    int first = QueryDefaultFontHandle();
    ASSERT_EQ(CheckFontHandle(first), 1);
    EXPECT_EQ(QueryFontSize(first), 16);
    EXPECT_EQ(QueryFontEntry(first)->thickness, 6);
    ChangeDefaultFontSize(16);
    EXPECT_EQ(QueryDefaultFontHandle(), first);
    ChangeDefaultFontSize(20);
    int second = QueryDefaultFontHandle();
    EXPECT_NE(second, first);
    EXPECT_EQ(CheckFontHandle(first), 0);
    EXPECT_EQ(QueryFontSize(second), 20);
    ChangeDefaultFontSize(-1);  // back to 16
    EXPECT_EQ(QueryFontSize(QueryDefaultFontHandle()), 16);
    ChangeDefaultFontType(1);
    EXPECT_EQ(QueryFontEntry(QueryDefaultFontHandle())->type, 1u);
    ChangeDefaultFontSizeThickness(nullptr, 18, 2);
    const FontEntry& font = *QueryFontEntry(QueryDefaultFontHandle());
    EXPECT_EQ(font.size, 18);
    EXPECT_EQ(font.thickness, 2);
    EXPECT_EQ(font.type, 1u);
}

// StartFontSystem drops the extra size-12 font and remakes only the default font, which keeps size
// 22. EndFontSystem empties every slot and brings the block count back to its starting value. The
// first two log lines are the start and success messages of the initialisation.
TEST_F(FontHandles, StartKeepsTheDefaultFontsSettingsAndEndLeavesNothing) {
    AllocTotals before = QueryAllocTotals();
    ResetFontSystem();
    ChangeDefaultFontSize(22);
    CreateFontToHandle(nullptr, 12, -1, -1, -1, -1, 0, -1, -1);
    StartFontSystem();
    int count = 0;
    for (FontEntry* slot : g_fonts.slots) count += slot != nullptr;
    EXPECT_EQ(count, 1);  // only the default font, made again
    EXPECT_EQ(QueryFontSize(QueryDefaultFontHandle()), 22);
    EndFontSystem();
    for (FontEntry* slot : g_fonts.slots) EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(QueryAllocTotals().blocks, before.blocks);
    std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "T:" + qvtest::Utf8(u8"フォントの初期化を行います"));
    EXPECT_EQ(lines[1], "T:" + qvtest::Utf8(u8"フォントの初期化は正常に終了しました"));
}

}  // namespace
}  // namespace font_handles_test

// The graphics handle table: allocation, checks, sizes, delete flags and shared file names.
#include "graphics/graph_handle_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "graphics/graph_handle_table_state.h"
#include "system/alloc.h"

namespace graph_handle_table_test {
namespace {

TEST(GraphHandleTable, FirstHandlesAndEntryDefaults) {
    // The first two handles on an empty table differ by 0x10001, and the second entry's check is
    // 1.
    const int first = AllocGraphHandle();
    const int second = AllocGraphHandle();
    EXPECT_EQ(first, 0x08000000);
    EXPECT_EQ(second, 0x08010001);
    GraphEntry* entry = LookupGraphEntry(second);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->check, 1u);
    EXPECT_EQ(entry->handle, second);
    EXPECT_EQ(entry->movie, -1);
    EXPECT_EQ(entry->texture, nullptr);
    EXPECT_EQ(IsGraphHandleValid(first), 1);
    // Freeing makes the handle invalid, and a second free of the same handle returns -1.
    EXPECT_EQ(FreeGraphHandleSlot(first), 0);
    EXPECT_EQ(IsGraphHandleValid(first), 0);
    EXPECT_EQ(FreeGraphHandleSlot(first), -1);
    EXPECT_EQ(LookupGraphEntry(-1), nullptr);
    // A sound handle with the same check and slot is refused.
    EXPECT_EQ(IsGraphHandleValid(MakeLibraryHandle(kHandleKindSound, 1, 1)), 0);
    FreeGraphHandleSlot(second);
    // With both freed, the count and high-water mark return to 0.
    EXPECT_EQ(g_graphHandles.count, 0);
    EXPECT_EQ(g_graphHandles.highWater, 0);
}

TEST(GraphHandleTable, QueryGraphSizeOfScreensHandlesAndOthers) {
    const int h = AllocGraphHandle();
    LookupGraphEntry(h)->width = 32;
    LookupGraphEntry(h)->height = 16;
    struct Case {
        int handle;
        int result, width, height;
    };
    // Both screens report 640 by 480; invalid handles return -1 and leave the outputs at 7.
    const Case cases[] = {
        {kFrontScreen, 0, 640, 480},
        {kBackScreen, 0, 640, 480},
        {h, 0, 32, 16},
        {-3, -1, 7, 7},
        {-5, -1, 7, 7},
        {h + 1, -1, 7, 7},
    };
    for (const Case& c : cases) {
        int w = 7, height = 7;
        EXPECT_EQ(QueryGraphSize(c.handle, &w, &height), c.result) << c.handle;
        EXPECT_EQ(w, c.width) << c.handle;
        EXPECT_EQ(height, c.height) << c.handle;
    }
    // Null output pointers are allowed for a valid handle.
    EXPECT_EQ(QueryGraphSize(h, nullptr, nullptr), 0);
    FreeGraphHandleSlot(h);
}

TEST(GraphHandleTable, DeleteFlagIsClearedOnSetAndRaisedOnDelete) {
    const int h = AllocGraphHandle();
    int flag = 5;
    // Setting the pointer clears the flag, and a handle with the wrong check is refused without
    // touching it.
    EXPECT_EQ(SetGraphDeleteFlagPointer(h, &flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(SetGraphDeleteFlagPointer(h + 0x10000, &flag), -1);
    FreeGraphHandleSlot(h);
    // Freeing the slot raises the flag to 1.
    EXPECT_EQ(flag, 1);
}

TEST(GraphHandleTable, FileNamesAreSharedByCountAndFreedAtTheLast) {
    const AllocTotals before = QueryAllocTotals();
    const int a = AllocGraphHandle();
    const int b = AllocGraphHandle();
    const int c = AllocGraphHandle();
    // A source without a name leaves both without one.
    EXPECT_EQ(SetGraphFileName(b, nullptr, a), 0);
    EXPECT_EQ(LookupGraphEntry(b)->fileName, nullptr);
    EXPECT_EQ(SetGraphFileName(a, "Resource\\a.png", -1), 0);
    GraphFileName* name = LookupGraphEntry(a)->fileName;
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->references, 1u);
    // Kept as a full path.
    const std::string path = name->path;
    const std::string tail = "\\Resource\\a.png";
    ASSERT_GT(path.size(), tail.size());
    EXPECT_EQ(path.substr(path.size() - tail.size()), tail);
    // Copying shares the same record and raises its count instead of making a new one.
    EXPECT_EQ(SetGraphFileName(b, nullptr, a), 0);
    EXPECT_EQ(SetGraphFileName(c, nullptr, a), 0);
    EXPECT_EQ(name->references, 3u);
    EXPECT_EQ(LookupGraphEntry(c)->fileName, name);
    EXPECT_EQ(SetGraphFileName(c, nullptr, -1), 0);  // no name, no source: dropped
    EXPECT_EQ(name->references, 2u);
    EXPECT_EQ(SetGraphFileName(c, nullptr, 0x08FF0000), -1);  // invalid source
    EXPECT_EQ(SetGraphFileName(0x08FF0000, "x", -1), -1);
    // Freeing a handle drops its reference but keeps the name for the others.
    FreeGraphHandleSlot(a);
    EXPECT_EQ(name->references, 1u);
    FreeGraphHandleSlot(b);
    FreeGraphHandleSlot(c);
    // The name's block is freed with its last reference, so the block total returns to its start.
    EXPECT_EQ(QueryAllocTotals().blocks, before.blocks);
}

TEST(GraphHandleTable, OwnedBlocksAreFreedWithTheEntry) {
    const AllocTotals before = QueryAllocTotals();
    const int h = AllocGraphHandle();
    // Blocks in ownedBlocks are freed along with the entry.
    LookupGraphEntry(h)->ownedBlocks[0] = AllocTracked(10, "", 0);
    LookupGraphEntry(h)->ownedBlocks[1] = AllocTracked(20, "", 0);
    FreeGraphHandleSlot(h);
    EXPECT_EQ(QueryAllocTotals().blocks, before.blocks);
}

TEST(GraphHandleTable, ShaderHandlesAreReleasedOneByOneOrAll) {
    // Releasing all on an empty table returns 0.
    EXPECT_EQ(ReleaseAllShaderHandles(), 0);  // empty table
    int handles[3];
    for (int& h : handles) {
        // Shader handles are made by hand by choosing a slot and installing a zeroed record in it.
        const int slot = ChooseHandleSlot(g_shaderHandles);
        auto* entry = static_cast<ShaderEntry*>(AllocTrackedZero(sizeof(ShaderEntry), "", 0));
        h = InstallHandleRecord(g_shaderHandles, slot, entry);
    }
    EXPECT_EQ(handles[2], 0x78020002);
    EXPECT_EQ(ReleaseShaderHandle(handles[1]), 0);
    // A released handle, or one of another kind, returns -1.
    EXPECT_EQ(ReleaseShaderHandle(handles[1]), -1);
    EXPECT_EQ(ReleaseShaderHandle(MakeLibraryHandle(kHandleKindGraph, 0, 0)), -1);
    EXPECT_EQ(ReleaseAllShaderHandles(), 0);
    EXPECT_EQ(g_shaderHandles.count, 0);
    EXPECT_EQ(g_shaderHandles.highWater, 0);
}

TEST(GraphHandleTableDeathTest, FullTableEndsTheProgram) {
    // Allocating one past kGraphHandleLimit makes the process exit with code 255.
    EXPECT_EXIT(
        {
            for (int i = 0; i <= kGraphHandleLimit; ++i) AllocGraphHandle();
        },
        testing::ExitedWithCode(255), "");
}

}  // namespace
}  // namespace graph_handle_table_test

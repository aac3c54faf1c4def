// The YUV-to-RGB tables against their defining values.
#include "sound/yuv_tables.h"

#include <gtest/gtest.h>

namespace yuv_tables_test {

TEST(YuvTables, ClampAndCoefficients) {
    // ClampYuv limits to 0..255 across the tested range -512..767.
    BuildYuvToRgbTables();
    EXPECT_EQ(ClampYuv(-512), 0);
    EXPECT_EQ(ClampYuv(-1), 0);
    EXPECT_EQ(ClampYuv(0), 0);
    EXPECT_EQ(ClampYuv(200), 200);
    EXPECT_EQ(ClampYuv(255), 255);
    EXPECT_EQ(ClampYuv(767), 255);
    // Chroma entries are the coefficient times (index - 128). Luma entries are the coefficient
    // times (index - 16).
    EXPECT_EQ(g_yuvTables.redFromV[128], 0);
    EXPECT_EQ(g_yuvTables.redFromV[255], 26148 * 127);
    // Green entries are positive at index 0: the coefficient times (128 - index).
    EXPECT_EQ(g_yuvTables.greenFromU[0], 6406 * 128);
    EXPECT_EQ(g_yuvTables.greenFromV[0], 13320 * 128);
    EXPECT_EQ(g_yuvTables.blueFromU[255], 33062 * 127);
    EXPECT_EQ(g_yuvTables.luma[16], 0);
    EXPECT_EQ(g_yuvTables.luma[235], 19070 * 219);
}

}  // namespace yuv_tables_test

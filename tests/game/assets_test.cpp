// The asset loader's calls on the stand-in: order, names, grids, music and volumes.
#include "game/assets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/game_math.h"
#include "tests/game/game_fixture.h"

namespace assets_test {
namespace {

using gametest::GameTest;
using standin::CallsOf;
using standin::S;

// Fixture that sets distinct music and effect volume steps before each test, so the volume calls
// in every load have known values: step 20 gives 255 and step 19 gives 230 (255*361/400 = 230.1,
// truncated).
class AssetsTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        SettingsAndProgress.ConfigData.bgmVolume = 20;
        SettingsAndProgress.ConfigData.seVolume = 19;
    }
    // Each LoadDividedGraphFile call loads one sheet row, so the returned list is indexed by row
    // in load order.
    std::vector<std::string> SheetCalls() { return CallsOf("LoadDividedGraphFile"); }
};

// Picks out only the listed calls, so other recorded calls cannot shift the indices checked below.
TEST_F(AssetsTest, StepsComeInTheLoadersOrder) {
    LoadAssets(1);
    const std::vector<std::string> order =
        standin::CallsNamed({"ChangeTransColor", "ChangeImageConvertFlag", "DeleteAllSoundHandles",
                             "LoadTwoPartSoundHandle", "LoadDividedGraphFile", "ReadGraphFile",
                             "ReadBlendGraphFile", "SetSoundLoadMode", "LoadSoundHandle"});
    // One transparency colour, one convert flag, one sound purge, one two-part music load, 123
    // sheets, one background, two blend images, two sound-load-mode switches and 34 effect sounds,
    // 166 calls in all.
    ASSERT_EQ(order.size(), 1u + 1 + 1 + 1 + 123 + 1 + 2 + 2 + 34);
    EXPECT_EQ(order[0], "ChangeTransColor(0,255,0)");
    EXPECT_EQ(order[1], "ChangeImageConvertFlag(0)");
    EXPECT_EQ(order[2], "DeleteAllSoundHandles()");
    EXPECT_EQ(order[3].substr(0, 22), "LoadTwoPartSoundHandle");
    EXPECT_EQ(order[4].substr(0, 20), "LoadDividedGraphFile");
    // Sheets fill indices 4 to 126, so the background read lands at 4 + 123 = 127, with the two
    // blend files right after it.
    EXPECT_EQ(order[127], "ReadGraphFile(\"Resource\\bg00.dat\",0)");
    EXPECT_EQ(order[128], "ReadBlendGraphFile(\"Resource\\bld00.dat\")");
    EXPECT_EQ(order[129], "ReadBlendGraphFile(\"Resource\\bld01.dat\")");
    // The 34 effect sounds sit between the two mode switches, at indices 131 to 164.
    EXPECT_EQ(order[130], "SetSoundLoadMode(0)");
    EXPECT_EQ(order[131], "LoadSoundHandle(\"Resource\\SE\\select.wav\",3,-1)");
    EXPECT_EQ(order[164], "LoadSoundHandle(\"Resource\\SE\\eshot3.wav\",3,-1)");
    EXPECT_EQ(order[165], "SetSoundLoadMode(2)");
    // The tables are built by the load.
    EXPECT_EQ(SineTable[64], -256.0f);
}

TEST_F(AssetsTest, SheetsByRowWithTheirGrids) {
    LoadAssets(1);
    const std::vector<std::string> sheets = SheetCalls();
    ASSERT_EQ(sheets.size(), 123u);
    // A row and its full expected call, so the path, frame count, grid and frame size are all
    // checked at once.
    struct Case {
        int row;
        const char* call;
    };
    const Case cases[] = {
        {0, "LoadDividedGraphFile(\"Resource\\atom.dat\",1,1,1,640,480,0)"},
        {9, "LoadDividedGraphFile(\"Resource\\font01.dat\",6,1,6,128,26,0)"},
        {38, "LoadDividedGraphFile(\"Resource\\rank.dat\",13,5,3,192,180,0)"},
        {40, "LoadDividedGraphFile(\"Resource\\block.dat\",256,16,16,32,32,0)"},
        {44, "LoadDividedGraphFile(\"Resource\\pl03.dat\",22,6,4,96,96,0)"},
        {57, "LoadDividedGraphFile(\"Resource\\en01.dat\",18,2,9,32,32,0)"},
        {58, "LoadDividedGraphFile(\"Resource\\en10.dat\",20,5,4,96,96,0)"},
        {79, "LoadDividedGraphFile(\"Resource\\ef20b.dat\",1,1,1,256,256,0)"},
        {113, "LoadDividedGraphFile(\"Resource\\tef01.dat\",1,1,1,1280,256,0)"},
        {122, "LoadDividedGraphFile(\"Resource\\w_list2.dat\",1,1,1,108,128,0)"},
    };
    // Streaming the row into the failure message shows which case broke.
    for (const Case& c : cases) EXPECT_EQ(sheets[c.row], c.call) << c.row;
    // Frame k of row n holds the k-th handle the load gave out for that row.
    // Rows 0 to 39 of the table hold 167 frames.
    const int block = 0x08000100 + 167;
    // Row 40 is the 16 by 16 block sheet, and its first frame follows the 167 frames handed out
    // for rows 0 to 39.
    EXPECT_EQ(Assets.AssetGraphs[40][0], block);
    // The last of its 256 frames is the first plus 255, so the row's handles are consecutive.
    EXPECT_EQ(Assets.AssetGraphs[40][255], block + 255);
    // Row 0 loads a single frame, so slot 1 keeps the empty value -1.
    EXPECT_EQ(Assets.AssetGraphs[0][1], -1);
}

// Stage N picks sheet en1N and background bg0N. The stage scene and the map editor pick music
// (N+1)a/b, e.g. stage 3 gives 04a and 04b. The title scene keeps 00a and 00b whatever the stage.
TEST_F(AssetsTest, StageIndexPicksEnemySheetBackgroundAndMusic) {
    struct Case {
        int stage;
        int scene;
        const char* enemy;
        const char* background;
        const char* head;
        const char* loop;
    };
    const Case cases[] = {
        {3, SceneTitle, "LoadDividedGraphFile(\"Resource\\en13.dat\",20,5,4,160,160,0)",
         "Resource\\bg03.dat", "Resource\\BGM\\00a.bgm", "Resource\\BGM\\00b.bgm"},
        {3, SceneStage, "LoadDividedGraphFile(\"Resource\\en13.dat\",20,5,4,160,160,0)",
         "Resource\\bg03.dat", "Resource\\BGM\\04a.bgm", "Resource\\BGM\\04b.bgm"},
        {5, SceneTitle, "LoadDividedGraphFile(\"Resource\\en15.dat\",20,5,4,96,96,0)",
         "Resource\\bg05.dat", "Resource\\BGM\\00a.bgm", "Resource\\BGM\\00b.bgm"},
        {5, SceneStage, "LoadDividedGraphFile(\"Resource\\en15.dat\",20,5,4,96,96,0)",
         "Resource\\bg05.dat", "Resource\\BGM\\06a.bgm", "Resource\\BGM\\06b.bgm"},
        {7, SceneMapEditor, "LoadDividedGraphFile(\"Resource\\en17.dat\",20,5,4,96,96,0)",
         "Resource\\bg07.dat", "Resource\\BGM\\08a.bgm", "Resource\\BGM\\08b.bgm"},
    };
    for (const Case& c : cases) {
        // Clears the recorded calls from the previous case, so each check sees one load only.
        standin::Reset();
        FrameLoop.StageIndex = c.stage;
        FrameLoop.SceneId = c.scene;
        LoadAssets(1);
        // Row 58 holds the enemy sheet. Its frame size also varies by stage: 160 for en13 against
        // 96 for the others.
        EXPECT_EQ(SheetCalls()[58], c.enemy) << c.stage << " " << c.scene;
        EXPECT_EQ(
            CallsOf("ReadGraphFile"),
            std::vector<std::string>{"ReadGraphFile(\"" + std::string(c.background) + "\",0)"});
        // Each load makes exactly one music call, with the head file first and the loop file
        // second.
        EXPECT_EQ(CallsOf("LoadTwoPartSoundHandle"),
                  std::vector<std::string>{"LoadTwoPartSoundHandle(\"" + std::string(c.head) +
                                           "\",\"" + c.loop + "\")"});
    }
}

// During a frozen event the stage scene still gets the title music 00a/00b rather than its stage
// track.
TEST_F(AssetsTest, AnEventThatFreezesPlayLoadsTheTitleMusic) {
    FrameLoop.SceneId = SceneStage;
    StageState.Events.EventState.freeze = 1;
    LoadAssets(1);
    EXPECT_EQ(CallsOf("LoadTwoPartSoundHandle")[0],
              "LoadTwoPartSoundHandle(\"Resource\\BGM\\00a.bgm\",\"Resource\\BGM\\00b.bgm\")");
}

// Worked values: step 2 gives 1020/400 = 2.55, so 2. Step 3 gives 2295/400, so 5. Step 1 would
// truncate to 0 and is raised to 1. A negative step volumes like its positive, as -2 shows.
TEST_F(AssetsTest, VolumesOfTheSteps) {
    struct Case {
        int step;
        int volume;
    };
    // 255 v^2 / 400 truncated, 1 for step 1; past 20 held at 255.
    const Case cases[] = {{0, 0},    {1, 1},    {2, 2},        {3, 5},  {19, 230},
                          {20, 255}, {21, 255}, {100000, 255}, {-2, 2}, {-2147483647 - 1, 255}};
    for (const Case& c : cases) {
        standin::Reset();
        // Handles are given out from 268435457, so music gets that value and the 34 effects get
        // 268435458 to 268435491.
        S().nextSound = 0x10000001;
        SettingsAndProgress.ConfigData.bgmVolume = c.step;
        SettingsAndProgress.ConfigData.seVolume = c.step;
        LoadAssets(1);
        const std::vector<std::string> volumes = CallsOf("SetSoundHandleVolume");
        // One volume call for the music plus one for each of the 34 effects.
        ASSERT_EQ(volumes.size(), 35u);
        EXPECT_EQ(volumes[0], "SetSoundHandleVolume(" + std::to_string(c.volume) + ",268435457)")
            << c.step;
        EXPECT_EQ(volumes[34], "SetSoundHandleVolume(" + std::to_string(c.volume) + ",268435491)")
            << c.step;
    }
}

// Distinct steps 1 and 2 show that the music handle takes the music step and the first effect
// takes the effect step.
TEST_F(AssetsTest, MusicAndEffectVolumesComeFromTheirOwnSteps) {
    SettingsAndProgress.ConfigData.bgmVolume = 1;
    SettingsAndProgress.ConfigData.seVolume = 2;
    LoadAssets(1);
    const std::vector<std::string> volumes = CallsOf("SetSoundHandleVolume");
    EXPECT_EQ(volumes[0], "SetSoundHandleVolume(1,268435457)");
    EXPECT_EQ(volumes[1], "SetSoundHandleVolume(2,268435458)");
    EXPECT_EQ(Assets.SoundEffectHandles[0], 268435458);
    EXPECT_EQ(Assets.BgmHandle, 268435457);
}

TEST_F(AssetsTest, ASecondLoadReleasesExactlyWhatTheFirstHeld) {
    // Loads of these paths fail, leaving the title sheet and the second blend slot empty.
    S().failingPaths = {"Resource\\tit1.dat", "Resource\\bld01.dat"};
    LoadAssets(1);
    EXPECT_EQ(Assets.AssetGraphs[AssetTit1][0], -1);  // a failed load leaves the row empty
    EXPECT_EQ(Assets.BlendImages[1], -1);
    const int tit2 = Assets.AssetGraphs[AssetTit2][0];
    const int background = Assets.StageBackground;
    EXPECT_NE(tit2, -1);

    standin::Reset();
    S().failingPaths = {"Resource\\tit2.dat", "Resource\\bg00.dat"};
    LoadAssets(1);
    const std::vector<std::string> releases = CallsOf("ReleaseGraph");
    // The table's 886 frames but the failed tit1, the one blend image loaded, the background.
    EXPECT_EQ(releases.size(), 886u - 1 + 1 + 1);
    // The second load still releases the tit2 handle from the first load, even though its own tit2
    // load fails.
    EXPECT_NE(
        std::find(releases.begin(), releases.end(), "ReleaseGraph(" + std::to_string(tit2) + ",0)"),
        releases.end());
    EXPECT_NE(std::find(releases.begin(), releases.end(),
                        "ReleaseGraph(" + std::to_string(background) + ",0)"),
              releases.end());
    // A failed reload leaves -1 in the slot, not the released handle.
    EXPECT_EQ(Assets.AssetGraphs[AssetTit2][0], -1);
    EXPECT_EQ(Assets.StageBackground, -1);

    // A third load finds nothing stale in the failed slots.
    standin::Reset();
    LoadAssets(1);
    // Empty slots are skipped, so ReleaseGraph never receives -1.
    for (const std::string& call : CallsOf("ReleaseGraph")) EXPECT_NE(call, "ReleaseGraph(-1,0)");
    // 886 frames less the empty tit2 slot, plus both blend images. The failed background adds no
    // release.
    EXPECT_EQ(CallsOf("ReleaseGraph").size(), 886u - 1 + 2);
}

}  // namespace

namespace {

// Checks that the named row constants and the effect name list index the expected entries.
TEST(AssetTable, NamedRowsPointAtTheirSheets) {
    struct Case {
        int row;
        const char* name;
    };
    const Case cases[] = {
        {AssetBack, "back"},       {AssetBack2, "back2"},   {AssetTit1, "tit1"},
        {AssetTit2, "tit2"},       {AssetTit3, "tit3"},     {AssetCsl, "csl"},
        {AssetRank, "rank"},       {AssetRank2, "rank2"},   {AssetCLogo, "c_logo"},
        {AssetCLogo2, "c_logo2"},  {AssetFont07, "font07"}, {AssetFont08, "font08"},
        {AssetFont09, "font09"},   {AssetFont10, "font10"}, {AssetFont12, "font12"},
        {AssetFont17, "font17"},   {AssetFont18, "font18"}, {AssetFont20, "font20"},
        {AssetEnemySheet, "en10"}, {AssetTef01, "tef01"},   {AssetTef02, "tef02"},
        {AssetEd, "ed"},           {AssetXx, "xx"},         {AssetXx2, "xx2"},
        {AssetXx3, "xx3"},
    };
    for (const Case& c : cases) EXPECT_STREQ(kAssetTable[c.row].name, c.name) << c.row;
    // The entry after the 123 loaded rows holds count -1.
    EXPECT_EQ(kAssetTable[123].count, -1);
    // The names are in effect-load order: select is the first effect loaded, at handle 268435458.
    EXPECT_STREQ(kSoundEffectNames[0], "select");
    EXPECT_STREQ(kSoundEffectNames[17], "edead");
    EXPECT_STREQ(kSoundEffectNames[27], "oshot2b");
}

}  // namespace
}  // namespace assets_test

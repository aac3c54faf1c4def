// The state blocks outside the stage (the front end's, the frame loop's, the input's): each
// list names every member of its block once, and a scene's entry sets every field its list
// marks Reset anew, whatever the field held before.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "game/achievements.h"
#include "game/assets.h"
#include "game/game_state.h"
#include "game/input_word.h"
#include "game/replay.h"
#include "game/scene_handlers.h"
#include "game/scenes/extras_room.h"
#include "game/scenes/options.h"
#include "game/scenes/ranking.h"
#include "game/scenes/results.h"
#include "game/scenes/title.h"
#include "game/stage/special_tune.h"
#include "game/text/event_tables.h"
#include "tests/game/game_fixture.h"
#include "tests/game/member_count.h"

namespace gametest {
namespace front_end_state_test {
namespace {

// Counts the members a list names and gathers its names.
struct NameWalk {
    std::vector<std::string> names;
    std::size_t members = 0;
    template <class T, class U>
    void Reset(const char* name, T& field, const U&) {
        Kept(name, field);
    }
    template <class T>
    void Kept(const char* name, T&) {
        names.push_back(name);
        members += Elements<T>();
    }
};

template <class B>
void ExpectListNamesEveryMemberOnce(B& block, const char* what) {
    NameWalk walk;
    VisitFields(walk, block);
    EXPECT_EQ(walk.members, MemberCount<B>()) << what;
    EXPECT_EQ(std::set<std::string>(walk.names.begin(), walk.names.end()).size(), walk.names.size())
        << what;
}

TEST(FrontEndBlocks, EachListNamesEveryMemberOfItsBlockOnce) {
    ExpectListNamesEveryMemberOnce(Title, "Title");
    ExpectListNamesEveryMemberOnce(Results, "Results");
    ExpectListNamesEveryMemberOnce(Ranking, "Ranking");
    ExpectListNamesEveryMemberOnce(Options, "Options");
    ExpectListNamesEveryMemberOnce(ExtrasRoom, "ExtrasRoom");
    ExpectListNamesEveryMemberOnce(AchievementNotice, "AchievementNotice");
}

TEST(FrameLoopBlocks, EachListNamesEveryMemberOfItsBlockOnce) {
    ExpectListNamesEveryMemberOnce(FrameLoop, "FrameLoop");
    ExpectListNamesEveryMemberOnce(TextHandles, "TextHandles");
    ExpectListNamesEveryMemberOnce(Input, "Input");
    ExpectListNamesEveryMemberOnce(Replay, "Replay");
    ExpectListNamesEveryMemberOnce(SpecialTune, "SpecialTune");
}

TEST(FrameLoopBlocks, TheAssetAndEventTableListsCoverTheirWholeBlocks) {
    // Too many members to count one by one: the listed fields fill the blocks, which have no
    // padding (handles; packed lines and bytes).
    EXPECT_EQ(ListedBytes(Assets), sizeof(AssetsBlock));
    EXPECT_EQ(ListedBytes(EventTables), sizeof(EventTablesBlock));
}

// Changes the fields a list marks Reset (or Kept, or both): a number by a few steps, so that
// what the scene draws from it stays in range; a record in every byte.
struct Poison {
    bool resetFields;
    bool keptFields;
    template <class T>
    static void Flip(T& field) {
        if constexpr (std::is_array_v<T>) {
            for (auto& item : field) Flip(item);
        } else if constexpr (std::is_integral_v<T>) {
            field = static_cast<T>(field ^ 0x11);
        } else {
            unsigned char bytes[sizeof field];
            std::memcpy(bytes, &field, sizeof field);
            for (unsigned char& b : bytes) b ^= 0x5A;
            std::memcpy(&field, bytes, sizeof field);
        }
    }
    template <class T, class U>
    void Reset(const char*, T& field, const U&) {
        if (resetFields) Flip(field);
    }
    template <class T>
    void Kept(const char*, T& field) {
        if (keptFields) Flip(field);
    }
};

// Every listed field's bytes, by name.
struct Bytes {
    std::vector<std::pair<std::string, std::vector<unsigned char>>> fields;
    template <class T>
    void Take(const char* name, T& field) {
        static_assert(std::has_unique_object_representations_v<T>);
        const auto* at = reinterpret_cast<const unsigned char*>(&field);
        fields.emplace_back(name, std::vector<unsigned char>(at, at + sizeof field));
    }
    template <class T, class U>
    void Reset(const char* name, T& field, const U&) {
        Take(name, field);
    }
    template <class T>
    void Kept(const char* name, T& field) {
        Take(name, field);
    }
};

class FrontEndEntryTest : public GameTest {
protected:
    // Runs the entry from a fresh block with only its Kept fields poisoned, then with every
    // field poisoned: what the Reset fields held must not show in anything the entry leaves.
    template <class B>
    void ExpectEntryResetsWhatItsListSays(B& block, void (*setUp)(), void (*entry)()) {
        Bytes after[2];
        std::vector<std::string> calls[2];
        for (int run = 0; run < 2; ++run) {
            block = B{};
            Poison poison{run == 1, true};
            VisitFields(poison, block);
            setUp();
            standin::Reset();
            entry();
            calls[run] = standin::S().calls;
            VisitFields(after[run], block);
        }
        ASSERT_EQ(after[0].fields.size(), after[1].fields.size());
        for (std::size_t i = 0; i < after[0].fields.size(); ++i) {
            EXPECT_EQ(after[0].fields[i], after[1].fields[i]) << after[0].fields[i].first;
        }
        EXPECT_EQ(calls[0], calls[1]);
    }
};

TEST_F(FrontEndEntryTest, TheTitlesFirstFrame) {
    ExpectEntryResetsWhatItsListSays(
        Title,
        [] {
            FrameLoop.SceneId = SceneTitle;
            FrameLoop.SceneFrame = 1;
        },
        TitleFrame);
    EXPECT_EQ(Title.MenuCursor, kMenuPrompt);
}

TEST_F(FrontEndEntryTest, TheResultsFirstFrame) {
    ExpectEntryResetsWhatItsListSays(
        Results,
        [] {
            ResetScoreTable();
            FrameLoop.SceneId = SceneResults;
            FrameLoop.StageIndex = 2;
            Results.ResultsTimer = 0;  // the hand-over's
            SettingsAndProgress.CurrentRunRecord.runScore = 1234;
        },
        ResultsFrame);
    EXPECT_EQ(Results.ResultsTimer, 1);
    EXPECT_EQ(Results.ResultsName[0], kGlyphFirstLetter);
    EXPECT_EQ(Results.ResultsName[1], kGlyphEmpty);
}

TEST_F(FrontEndEntryTest, TheStageStartsPutAwayTheAchievementNotice) {
    ExpectEntryResetsWhatItsListSays(
        AchievementNotice, [] {}, ResetAchievementNotice);
    EXPECT_EQ(AchievementNotice.AchievementNoticeTimer, 0);
}

}  // namespace
}  // namespace front_end_state_test
}  // namespace gametest

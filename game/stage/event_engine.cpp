// Event engine: starts events, steps them a line at a time, slides the box in and out, draws it,
// and brings news at random while two or more bases live.
#include "game/stage/event_engine.h"

#include <cstdio>
#include <cstring>

#include "game/assets.h"
#include "game/game_state.h"
#include "game/input_word.h"
#include "game/library_calls.h"
#include "game/save_files.h"
#include "game/stage/bases.h"
#include "game/stage/companion.h"
#include "game/stage/heroine.h"
#include "game/stage/stage_calls.h"
#include "game/text/event_tables.h"

// ---------------------------------------------------------------------------------------------
// Constants

namespace {

// Slide-in and slide-out each count from 1 past 30 before the event moves on.
constexpr std::uint32_t kSlideSteps = 30;
constexpr int kEventsOn = 1;
constexpr int kButtonDecide = 0;
constexpr int kButtonSkip = 3;
// Holding skip longer than this advances a line on every third scene frame.
constexpr int kFastForwardHold = 32;
// After a kind 0 or 1 event the next event waits at least this many frames.
constexpr std::uint32_t kMinimumTimerAfterStory = 60;
constexpr int kReadingsForAchievement = 108;
constexpr int kReaderAchievement = 11;
// The heroine's timer when a freezing event ends.
constexpr std::int16_t kInvulnerableAfterFreeze = 64;
// FormatArticleTitle leaves the headline empty from this index on.
constexpr int kArticleCount = 200;

// The follow-ups of news ending on a line of command 2, by the ending event's index.
struct FollowUp {
    std::uint8_t endingIndex;
    std::uint8_t nextIndex;
    std::uint32_t timer;
};
// Example: news 16 ending on command 2 schedules event 5 of kind 2 in 400 frames.
constexpr FollowUp kFollowUps[] = {{1, 2, 600},  {3, 4, 600},  {11, 1, 600}, {12, 3, 600},
                                   {16, 5, 400}, {29, 6, 600}, {55, 7, 500}, {56, 8, 400}};

// The article draw: the first draw picks the range, the second the article within the range of
// the current pair of stages.
struct ArticleRange {
    int draw;     // RandomUpTo(draw)
    int perPair;  // articles per pair of stages
    int first;    // first article of the range
};
constexpr ArticleRange kArticleRanges[3] = {{24, 25, 0}, {7, 8, 100}, {16, 17, 132}};

// The box and its rows on screen.
constexpr int kBoxX = 0, kBoxY = 426;
constexpr int kPortraitY = 416;
constexpr int kTextX = 76, kText1Y = 435, kText2Y = 455;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Helpers

namespace {

bool EventsOn() {
    return SettingsAndProgress.ConfigData.eventsOn == kEventsOn;
}
bool InExtrasRoom() {
    return FrameLoop.SceneId == SceneExtrasRoom;
}

// The guardian's record, or null when a full pool refused it (GuardianSlot 9999).
ActorRecord* Guardian() {
    return StageState.ActorSide.GuardianSlot >= 0 && StageState.ActorSide.GuardianSlot < kActorCount
               ? &StagePools.ActorPool[StageState.ActorSide.GuardianSlot]
               : nullptr;
}

// facing 1 (left) when she stands right of the target, else 0.
void TurnHeroineToward(const ActorRecord& target) {
    StagePools.HeroineRecord.facing = StagePools.HeroineRecord.x > target.x ? 1 : 0;
}

// 8-bit like the index it makes, so a stage beyond 7 gives an index the start refuses.
std::uint8_t DrawArticleIndex() {
    // Always two draws: a first draw below 3 picks range 0, exactly 3 picks range 1, higher picks
    // range 2. Stage 5 is pair 2, so range 1 gives the second draw plus 116.
    const auto pair = static_cast<std::uint8_t>(FrameLoop.StageIndex / 2);
    const int r = RandomUpTo(5);
    const ArticleRange& range = kArticleRanges[r < 3 ? 0 : r == 3 ? 1 : 2];
    const int within = RandomUpTo(range.draw);
    return static_cast<std::uint8_t>(within + range.perPair * pair + range.first);
}

// Bases in states 1 to 4 count as live; the extras room counts none.
int CountLiveBases() {
    if (InExtrasRoom()) return 0;
    int live = 0;
    for (const LiveBase& base : StagePools.LiveBases) {
        if (base.state >= 1 && base.state <= 4) ++live;
    }
    return live;
}

int AssetRowNamed(const char* name) {
    // Linear scan up to the row whose count is -1; -1 when no row matches.
    for (int row = 0; kAssetTable[row].count != -1; ++row) {
        if (std::strcmp(kAssetTable[row].name, name) == 0) return row;
    }
    return -1;
}

int SheetFrame(const char* name, int frame) {
    // Looked up once, on the first call; any name but win7 reads the face row, and a missing row
    // gives -1.
    static const int win7 = AssetRowNamed("win7");
    static const int face = AssetRowNamed("face");
    const int row = std::strcmp(name, "win7") == 0 ? win7 : face;
    return row < 0 ? -1 : Assets.AssetGraphs[row][frame];
}

// The last-lap gate's conversation has ended: the guardian wakes and the last-lap music starts.
void StartLastLapMusic() {
    // State 2 marks the music as started, so EndEvent does not start it again.
    StageState.Laps.LastLapState = 2;
    if (ActorRecord* guardian = Guardian()) guardian->age = 0;
    StopSoundHandle(Assets.BgmHandle);
    // The old stream goes before the new one is loaded; keeping it leaked one per gate.
    DeleteSoundHandle(Assets.BgmHandle);
    if (FrameLoop.StageIndex == 7) {
        Assets.BgmHandle =
            LoadTwoPartSoundHandle("Resource\\BGM\\10a.bgm", "Resource\\BGM\\10b.bgm");
    } else {
        Assets.BgmHandle =
            LoadTwoPartSoundHandle("Resource\\BGM\\09a.bgm", "Resource\\BGM\\09b.bgm");
    }
    const int v = SettingsAndProgress.ConfigData.bgmVolume;
    // Volume 1 stays 1; otherwise it grows with the square: 10 gives 63, 20 gives 255.
    SetSoundHandleVolume(v == 1 ? 1 : v * v * 255 / 400, Assets.BgmHandle);
    PlaySoundHandle(Assets.BgmHandle, 1, 1);
}

// The event's last line has passed: slide out, and arm the random timer for what comes next.
void EndLines(const EventLine& last) {
    StageState.Events.EventSlideOut = 1;
    // Kind 0 and 1 keep the pending timer, only raising it to 60.
    if (StageState.Events.EventState.kind <= 1) {
        if (StageState.Events.EventState.timer < kMinimumTimerAfterStory)
            StageState.Events.EventState.timer = kMinimumTimerAfterStory;
        return;
    }
    // A random wait of (draw + 24) x 60 frames: a draw of 10 gives 2040.
    const int minutes = RandomUpTo(32);
    StageState.Events.EventState.timer = static_cast<std::uint32_t>((minutes + 24) * 60);
    bool news = false;
    // The news draw is made only when the switch is on, so the number of draws here depends on it.
    if (SettingsAndProgress.ProgressData.newsSwitch == 1) news = RandomUpTo(7) < 4;
    if (news) {
        StageState.Events.EventState.nextKind = 3;
        StageState.Events.EventState.nextIndex = static_cast<std::uint8_t>(RandomUpTo(57));
    } else {
        StageState.Events.EventState.nextKind = 4;
        StageState.Events.EventState.nextIndex = DrawArticleIndex();
    }
    // A follow-up replaces a news pick only when the last line has command 2; the index is matched
    // whatever kind just ended.
    if (StageState.Events.EventState.nextKind != 3 || last.command != 2) return;
    for (const FollowUp& f : kFollowUps) {
        if (f.endingIndex == StageState.Events.EventState.index) {
            StageState.Events.EventState.nextKind = 2;
            StageState.Events.EventState.nextIndex = f.nextIndex;
            StageState.Events.EventState.timer = f.timer;
        }
    }
}

// The slide-out has run its 30 steps.
void EndEvent() {
    StageState.Events.EventState.active = 0;
    StageState.Events.EventSlideOut = 0;
    // Outside the extras room only: a conversation cut short by leaving the stage must not
    // start the last-lap music over a later article reading.
    if (StageState.Laps.LastLapState == 1 && !InExtrasRoom()) StartLastLapMusic();
    // A freezing event leaves the heroine 64 frames on her timer; on stage 7 event 5,1 then chains
    // straight into 5,2.
    if (StageState.Events.EventState.freeze) {
        StagePools.HeroineRecord.timer = kInvulnerableAfterFreeze;
        StageState.Events.EventState.freeze = 0;
        if (StageState.Events.EventState.kind == 5 && StageState.Events.EventState.index == 1 &&
            FrameLoop.StageIndex == 7)
            StartEvent(5, 2);
    }
}

bool LineWantsToStay(const EventLine& line) {
    // Single precision, as the display time is held: 100 gives exactly 110 frames.
    const bool timeLeft =
        static_cast<float>(StageState.Events.EventLineTimer) < static_cast<float>(line.time) * 1.1f;
    if (!timeLeft) return false;
    // A skip press counts only on its first held frame (value 1); decide ends lines only in
    // freezing events or the extras room.
    if (Input.HoldButton[kButtonSkip][0] == 1) return false;
    if (Input.HoldButton[kButtonDecide][0] == 1 &&
        (StageState.Events.EventState.freeze || InExtrasRoom()))
        return false;
    if (FrameLoop.SceneFrame % 3 == 0 && Input.HoldButton[kButtonSkip][0] > kFastForwardHold)
        return false;
    return true;
}

void NextLine() {
    StageState.Events.EventLineTimer = 0;
    StageState.Events.EventState.lineIndex += 1;
    if (StageState.Events.EventState.kind != 5 || StageState.Events.EventState.index != 0 ||
        FrameLoop.StageIndex != 0)
        return;
    if (StageState.Events.EventState.lineIndex == 1) StartEmote(StagePools.HeroineRecord, 4, 0, 1);
    if (StageState.Events.EventState.lineIndex == 9) {
        if (ActorRecord* guardian = Guardian()) StartEmote(*guardian, 5, 2, 1);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public calls

void InitNewspaperTables() {
    FillNewspaperTableC();
    FillNewspaperTableA();
    FillNewspaperTableB();
}

// The tables are filled first; the first event is an article after (draw + 30) x 60 frames, with
// the timer drawn before the two article draws.
void InitStageEvents() {
    FillStageStoryTable();
    FillRemarkTable();
    FillStageConversationTable();
    StageState.Events.EventState.active = 0;
    StageState.Events.EventState.freeze = 0;
    StageState.Events.EventState.nextKind = 4;
    const int draw = RandomUpTo(16);
    StageState.Events.EventState.timer = static_cast<std::uint32_t>((draw + 30) * 60);
    StageState.Events.EventState.nextIndex = DrawArticleIndex();
}

void StartEvent(std::uint8_t kind, std::uint8_t index) {
    // A refusal leaves any current event untouched. With events off only kind 5 or index 4 on
    // stage 0 starts; a remark plays once; nothing starts during defeat outside the extras room.
    if (kind >= kEventKindCount || index >= kEventTableEvents[kind]) return;
    const bool storyException = FrameLoop.StageIndex == 0 && index == 4;
    if (!EventsOn() && kind != 5 && !storyException) return;
    if (kind == 1 && EventTables.RemarkSeenFlags[index]) return;
    if (StagePools.HeroineRecord.state == HeroineDefeat && !InExtrasRoom()) return;

    // Every accepted start resets line, timer, slides and freeze, cutting off any event already
    // showing.
    StageState.Events.EventState.kind = kind;
    StageState.Events.EventState.active = 1;
    StageState.Events.EventState.lineIndex = 0;
    StageState.Events.EventLineTimer = 0;
    StageState.Events.EventSlideIn = 1;
    StageState.Events.EventSlideOut = 0;
    StageState.Events.EventState.freeze = 0;
    StageState.Events.EventState.index = index;
    switch (kind) {
        case 0:
        case 1:
            if (kind == 1) EventTables.RemarkSeenFlags[index] = 1;
            if (storyException) {
                StageState.Events.EventState.freeze = 1;
                TurnHeroineToward(StagePools.CompanionRecord);
            }
            break;
        case 4:
            // The count rises on every reading, rereads included, so 108 readings earn the
            // achievement.
            SettingsAndProgress.ProgressData.articlesRead[index] = 1;
            SettingsAndProgress.ProgressData.articlesReadCount += 1;
            if (SettingsAndProgress.ProgressData.articlesReadCount >= kReadingsForAchievement) {
                UnlockAchievement(kReaderAchievement);
            }
            break;
        case 5:
            if (index == 0 || (index == 1 && FrameLoop.StageIndex == 7)) {
                StageState.Events.EventState.freeze = 1;
                if (const ActorRecord* guardian = Guardian()) TurnHeroineToward(*guardian);
            }
            break;
        default:
            break;
    }
}

void UpdateEvent() {
    // A frozen event keeps running even with events switched off.
    if (!EventsOn() && StageState.Events.EventState.freeze == 0) return;
    const int live = CountLiveBases();

    if (!StageState.Events.EventState.active) {
        if (StageState.Events.EventState.timer == 0) return;
        // The idle timer counts only while two or more bases live; otherwise it stops at 1, so the
        // event starts on the first frame that has two bases again.
        if (live > 1) {
            StageState.Events.EventState.timer -= 1;
            if (StageState.Events.EventState.timer == 0)
                StartEvent(StageState.Events.EventState.nextKind,
                           StageState.Events.EventState.nextIndex);
        } else if (StageState.Events.EventState.timer > 1) {
            StageState.Events.EventState.timer -= 1;
        }
        return;
    }

    if (StageState.Events.EventSlideIn > 0) {
        StageState.Events.EventSlideIn += 1;
        // When the slide-in passes 30, the lines start in that same frame.
        if (StageState.Events.EventSlideIn <= kSlideSteps) return;
        StageState.Events.EventSlideIn = 0;
    }
    if (StageState.Events.EventSlideOut > 0) {
        StageState.Events.EventSlideOut += 1;
        if (StageState.Events.EventSlideOut <= kSlideSteps) return;
        EndEvent();
        return;
    }
    // Defeat or a stage clear starts the slide-out; the current line is still stepped this frame.
    if (!InExtrasRoom() && (StagePools.HeroineRecord.state == HeroineDefeat ||
                            StageState.Laps.StageClearCounter > 0)) {
        StageState.Events.EventSlideOut = 1;
    }
    // In a freeze the line timer stands still, so a line waits for decide or skip.
    if (StageState.Events.EventState.freeze == 0) StageState.Events.EventLineTimer += 1;

    const EventLine* line =
        EventLineAt(StageState.Events.EventState.kind, StageState.Events.EventState.index,
                    StageState.Events.EventState.lineIndex);
    // A missing line keeps the event open with nothing advancing.
    if (line == nullptr || LineWantsToStay(*line)) return;
    // An event without a last-line mark ends after its 24th line.
    if (line->command != 0 || StageState.Events.EventState.lineIndex + 1 >= kEventLinesPerEvent) {
        EndLines(*line);
    } else {
        NextLine();
    }
}

void DrawEventBox() {
    if (!StageState.Events.EventState.active ||
        !(EventsOn() || StageState.Events.EventState.freeze || InExtrasRoom()))
        return;
    const EventLine* line =
        EventLineAt(StageState.Events.EventState.kind, StageState.Events.EventState.index,
                    StageState.Events.EventState.lineIndex);
    if (line == nullptr) return;
    int d = 0;
    if (StageState.Events.EventSlideIn > 0) {
        const int n =
            static_cast<int>(kSlideSteps) - static_cast<int>(StageState.Events.EventSlideIn);
        // Offset n² / 16: a slide-in count of 1 sits 52 pixels down and 30 sits at 0; a slide-out
        // count of 30 sits 56 down.
        d = n * n / 16;
    } else if (StageState.Events.EventSlideOut > 0) {
        const int n = static_cast<int>(StageState.Events.EventSlideOut);
        d = n * n / 16;
    }

    ChangeBlendMode(0, 255);
    PutGraph(kBoxX, kBoxY + d, SheetFrame("win7", 0), 1);
    // Frozen events tint the box with a second pass at blend 96.
    if (StageState.Events.EventState.freeze) {
        ChangeBrightColor(255, 128, 128);
        ChangeBlendMode(1, 96);
        PutGraph(kBoxX, kBoxY + d, SheetFrame("win7", 0), 1);
        ChangeBrightColor(255, 255, 255);
    }

    // The rows are text, never a format: "%s" keeps a stray directive literal.
    ChangeBlendMode(1, 128);
    // Shadow pass one pixel right and down at half blend, then the pink text on top.
    PrintFormattedTextWithFont(kTextX + 1, kText1Y + 1 + d, TextHandles.ColorBlack,
                               TextHandles.MainFont, "%s", line->text1);
    PrintFormattedTextWithFont(kTextX + 1, kText2Y + 1 + d, TextHandles.ColorBlack,
                               TextHandles.MainFont, "%s", line->text2);
    ChangeBlendMode(0, 255);
    PrintFormattedTextWithFont(kTextX, kText1Y + d, TextHandles.ColorPink, TextHandles.MainFont,
                               "%s", line->text1);
    PrintFormattedTextWithFont(kTextX, kText2Y + d, TextHandles.ColorPink, TextHandles.MainFont,
                               "%s", line->text2);

    // The portrait slides out to the left by the same offset; portrait numbers wrap at 14.
    PutGraph(-d, kPortraitY, SheetFrame("face", line->portrait % 14), 1);
}

void FormatArticleTitle(char* out, std::size_t size, std::uint32_t index) {
    if (out == nullptr || size == 0) return;
    char headline[56] = {};
    const EventLine* line =
        index < kArticleCount ? EventLineAt(4, static_cast<int>(index), 0) : nullptr;
    if (line != nullptr) {
        // The headline is the second row of the article's first line, cut to 51 characters.
        std::snprintf(headline, sizeof headline, "%.51s", line->text2);
    }
    // Numbers count from 1 with three digits, so index 7 prints No.008; an index of 200 or more
    // gets an empty headline.
    std::snprintf(out, size, "No.%03d %s", static_cast<int>(index + 1), headline);
}

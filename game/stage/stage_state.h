// The stage's own state in named blocks: camera and feedback, the heroine's side, the actors'
// side, laps, the event engine and the stage's run. Each block lists its fields once, in its
// VisitFields: the field's name, and what a stage start sets it to (Reset) or that it carries
// over (Kept). The stage start resets through the lists and the digest reads them, so a field
// can be neither forgotten by the reset nor hidden from the digest; a test walks the lists and
// checks that they name every member of every block.
//
// The code names every field through the record and its block (StageState.Laps.LapIndex), so
// that a use says whose field it is and the block's list says whether a stage start resets it.
#pragma once

#include <cstdint>

constexpr std::int32_t kNoGuardian = 9999;
constexpr std::int32_t kStartLapTimer = 48;

struct StageCameraBlock {
    float CameraX = 0;  // world position of the screen's top-left corner
    float CameraY = 0;
    float CameraTargetX = 0;
    float CameraTargetY = 0;
    // 0 the heroine, 1 the heroine during the invocation, 2 the companion, 3 the base she fells.
    std::uint16_t CameraFocusMode = 0;
    std::int32_t ShakeAmplitude = 0;
    std::int32_t FlashTimer = 0;   // frames of flash left
    std::int32_t FlashLength = 0;  // the length of the last request
};

struct HeroineSideBlock {
    int AirStopMode = 0;  // 1 while she hangs in the air; 2 only inside the frame she leaves it
    int CarryMode = 0;    // 1 while the companion carries her
    // Frames left of the invocation (1340 at its start); -1 once it has ended, 0 before its use.
    int InvocationFrames = 0;
    int GraceFrames = 0;              // knock-back grace: actors do not hurt her
    int JumpHoldFrames = 0;           // after a jump, gravity waits while button 1 stays held
    int HeroineShotCount = 0;         // live shots of kind 1
    std::uint8_t BaseFelledFlag = 0;  // 1 once she has felled a base in this stage
};

struct ActorSideBlock {
    std::int32_t GuardianSlot = kNoGuardian;  // slot of the stage guardian, 9999 for none
    std::uint8_t FieldCreatureLive = 0;
    std::uint8_t FieldCreatureSlot = 0;
    std::uint8_t FieldCreatureBase = 0;
    std::int32_t MarkedSpawnCounter = 0;  // ordinary base spawns since the last marked actor
    std::uint8_t HurtThisStage = 0;       // 1 once an actor has hurt the heroine this stage
};

struct LapsBlock {
    int StageClearCounter = 0;  // counts up after the last base falls
    std::uint8_t LapIndex = 0;  // 0 to 7
    std::int32_t LapTimer = 0;  // frames since the lap began
    // 0 at stage start, 1 once the last-lap gate is passed, -1 when an actor ends the last lap;
    // the stage frame counts it up once above 1.
    std::int32_t LastLapState = 0;
};

struct EventStateRecord {
    std::uint8_t kind;  // 0 story, 1 remark, 2 and 3 news, 4 article, 5 conversation
    std::uint8_t active;
    std::uint8_t nextIndex;
    std::uint8_t index;
    std::uint8_t freeze;  // 1 while the running event freezes play
    std::uint32_t timer;  // frames until the next random event
    std::uint8_t lineIndex;
    std::uint8_t nextKind;
};

struct EventsBlock {
    EventStateRecord EventState{};
    std::uint32_t EventLineTimer = 0;  // frames the current line has been shown
    std::uint32_t EventSlideIn = 0;    // 0 when idle, else 1 to 30
    std::uint32_t EventSlideOut = 0;
};

struct StageRunBlock {
    // Frames of play counted by the statistics since the stage started.
    std::uint32_t StageStatisticsFrames = 0;
    // 1 once the intro music has started in this stage, so a hit-stop holding SceneFrame at 60
    // does not start it again.
    std::uint8_t IntroMusicStarted = 0;
    // Set when the stage cannot be played (no map, a stage index outside 0 to 7): the next draw
    // leaves for the title as the reset key does.
    std::uint8_t StageLeaveRequested = 0;
};

// The six blocks in one record, so that the list of blocks is checked against its members as a
// block's list is against its fields: a block left out of the list, or added without it, is
// caught where the lists are walked.
struct StageStateBlocks {
    StageCameraBlock StageCamera;
    HeroineSideBlock HeroineSide;
    ActorSideBlock ActorSide;
    LapsBlock Laps;
    EventsBlock Events;
    StageRunBlock StageRun;
};

extern StageStateBlocks StageState;

// The field lists. A visitor has Reset (name, field, start value), Kept (name, field) and
// Record (name, record), which visits a record's own list.
template <class V>
void VisitFields(V& v, StageCameraBlock& b) {
    // Where the camera and a flash stand carries over: the first frames set them anew.
    v.Kept("CameraX", b.CameraX);
    v.Kept("CameraY", b.CameraY);
    v.Kept("CameraTargetX", b.CameraTargetX);
    v.Kept("CameraTargetY", b.CameraTargetY);
    v.Reset("CameraFocusMode", b.CameraFocusMode, 0);
    v.Reset("ShakeAmplitude", b.ShakeAmplitude, 0);
    v.Kept("FlashTimer", b.FlashTimer);
    v.Kept("FlashLength", b.FlashLength);
}

template <class V>
void VisitFields(V& v, HeroineSideBlock& b) {
    v.Reset("AirStopMode", b.AirStopMode, 0);
    v.Reset("CarryMode", b.CarryMode, 0);
    v.Reset("InvocationFrames", b.InvocationFrames, 0);
    v.Reset("GraceFrames", b.GraceFrames, 0);
    v.Reset("JumpHoldFrames", b.JumpHoldFrames, 0);
    v.Reset("HeroineShotCount", b.HeroineShotCount, 0);
    v.Reset("BaseFelledFlag", b.BaseFelledFlag, 0);
}

template <class V>
void VisitFields(V& v, ActorSideBlock& b) {
    v.Reset("GuardianSlot", b.GuardianSlot, kNoGuardian);
    v.Reset("FieldCreatureLive", b.FieldCreatureLive, 0);
    // Read only while FieldCreatureLive is 1, which a spawn sets together with them.
    v.Kept("FieldCreatureSlot", b.FieldCreatureSlot);
    v.Kept("FieldCreatureBase", b.FieldCreatureBase);
    v.Reset("MarkedSpawnCounter", b.MarkedSpawnCounter, 0);
    v.Reset("HurtThisStage", b.HurtThisStage, 0);
}

template <class V>
void VisitFields(V& v, LapsBlock& b) {
    v.Reset("StageClearCounter", b.StageClearCounter, 0);
    v.Reset("LapIndex", b.LapIndex, 0);
    v.Reset("LapTimer", b.LapTimer, kStartLapTimer);
    v.Reset("LastLapState", b.LastLapState, 0);
}

template <class V>
void VisitFields(V& v, EventStateRecord& r) {
    // The stage's events (InitStageEvents) then draw the next event and its clock. The last
    // stage's event goes whole: only an active event reads its kind, line and slide, and one
    // carried over made a replay part from its recording at its first pass.
    v.Reset("kind", r.kind, 0);
    v.Reset("active", r.active, 0);
    v.Reset("nextIndex", r.nextIndex, 0);
    v.Reset("index", r.index, 0);
    v.Reset("freeze", r.freeze, 0);
    v.Reset("timer", r.timer, 0);
    v.Reset("lineIndex", r.lineIndex, 0);
    v.Reset("nextKind", r.nextKind, 0);
}

template <class V>
void VisitFields(V& v, EventsBlock& b) {
    v.Record("EventState", b.EventState);
    v.Reset("EventLineTimer", b.EventLineTimer, 0);
    v.Reset("EventSlideIn", b.EventSlideIn, 0);
    v.Reset("EventSlideOut", b.EventSlideOut, 0);
}

template <class V>
void VisitFields(V& v, StageRunBlock& b) {
    v.Reset("StageStatisticsFrames", b.StageStatisticsFrames, 0);
    v.Reset("IntroMusicStarted", b.IntroMusicStarted, 0);
    v.Reset("StageLeaveRequested", b.StageLeaveRequested, 0);
}

// Every block, with its name.
template <class V>
void VisitFields(V& v, StageStateBlocks& s) {
    v.Record("StageCamera", s.StageCamera);
    v.Record("HeroineSide", s.HeroineSide);
    v.Record("ActorSide", s.ActorSide);
    v.Record("Laps", s.Laps);
    v.Record("Events", s.Events);
    v.Record("StageRun", s.StageRun);
}

// The list of blocks that the stage start's reset and the digest walk.
template <class V>
void VisitStageBlocks(V& v) {
    VisitFields(v, StageState);
}

// Sets every field its list marks Reset to its start value (the stage start's first step after
// the pools are emptied).
void ResetStageBlocks();

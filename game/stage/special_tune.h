// The stage's single-file tunes (12 the clear, 13 the defeat, 14 the invocation; the music
// room plays 12 to 14 too) share one handle, SpecialMusicHandle, which holds one tune at a time.
#pragma once

constexpr int kClearTune = 12;
constexpr int kDefeatTune = 13;
constexpr int kInvocationTune = 14;

// The handle and the tune it holds; StopSpecialTune empties both, so the list marks them Kept.
struct SpecialTuneBlock {
    int SpecialMusicHandle = -1;  // the defeat, clear or invocation music
    int HeldTune = -1;            // the tune SpecialMusicHandle holds, -1 for none
};

extern SpecialTuneBlock SpecialTune;

template <class V>
void VisitFields(V& v, SpecialTuneBlock& b) {
    v.Kept("SpecialMusicHandle", b.SpecialMusicHandle);
    v.Kept("HeldTune", b.HeldTune);
}

// Stops and deletes the tune the handle held, loads "Resource\BGM\NN.bgm" into it with the
// music volume of the options and plays it once from the top.
void PlaySpecialTune(int tune);
// The end of the invocation: only while the handle still holds the invocation tune is it
// stopped and the stage music resumed where it stopped; a clear during the invocation keeps
// its own tune playing.
void EndInvocationTune();
// Stops and deletes whatever tune the handle holds (the music room, leaving a stage).
void StopSpecialTune();

// Flash, shake and emotes.
#include "game/stage/feedback.h"

#include <algorithm>

#include "game/library_calls.h"
#include "game/stage/camera.h"

namespace {

// Frames a balloon stays up; TickEmotes counts age down from this and frees the slot when it
// reaches zero.
constexpr int kEmoteFrames = 96;

}  // namespace

void StartScreenFlash(std::int8_t timer, std::int8_t length) {
    StageState.StageCamera.FlashTimer = timer;
    StageState.StageCamera.FlashLength = length;
}

void RequestScreenShake(std::int8_t strength) {
    StageState.StageCamera.ShakeAmplitude =
        std::max<std::int32_t>(StageState.StageCamera.ShakeAmplitude, strength);
}

void StartEmote(const ActorRecord& record, int kind, int slot, std::uint8_t force) {
    if (slot < 0 || slot >= kEmoteSlotCount) return;
    ActorRecord& emote = StagePools.EmoteSlots[slot];
    // Without force, a slot that is still showing a balloon or still cooling down keeps what it
    // has.
    if (force == 0 && (emote.cooldown > 0 || emote.state != 0)) return;
    emote.state = 1;
    emote.owner = record.owner;
    emote.kind = static_cast<std::uint8_t>(kind);
    emote.age = kEmoteFrames;
    const int wait = RandomUpTo(300);
    // Kind 0 waits 1000 plus the draw and every other kind 600 plus the draw; TickEmotes spends
    // this only after the balloon has ended.
    emote.cooldown = static_cast<std::int16_t>((kind == 0 ? 1000 : 600) + wait);
}

void TickEmotes() {
    for (ActorRecord& emote : StagePools.EmoteSlots) {
        if (emote.state == 0) {
            // The cooldown runs only while the slot is idle, so it starts counting once age has
            // reached zero.
            if (emote.cooldown > 0) emote.cooldown -= 1;
        } else if (emote.age > 0) {
            emote.age -= 1;
            if (emote.age == 0) emote.state = 0;
        }
    }
}

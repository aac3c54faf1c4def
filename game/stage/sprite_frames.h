// Sprite frames: the frame of its sheet that a record shows for its state and age.
#pragma once

#include "game/stage/actor_record.h"

// Frame 0 to 21 of the heroine's sheet, or kHeroineHidden when she is not drawn.
int HeroineFrame(const ActorRecord& heroine);
// Frame 0 to 24 of the companion's sheet; on order 5 it may darken the bright colour.
int CompanionFrame(const ActorRecord& companion);
// Frame 0 to 17 of en01.
int ActorFrameByKind(const ActorRecord& actor);
// Frame 0 to 18 of the stage's enemy sheet.
int StageActorFrame(const ActorRecord& guardian);

constexpr int kHeroineHidden = 9999;

// The game's sound effects: ids (the order of SoundEffectHandles and of the cool-downs) and the
// file names "Resource\SE\<name>.wav", written once for the game, the sample-data generator and
// the tests. Each name is the effect's file name.
#pragma once

enum SoundEffect : int {
    kSoundSelect,
    kSoundEnter,
    kSoundCancel,
    kSoundJump,
    kSoundDmg,
    kSoundDoll,
    kSoundPonyu,
    kSoundSl,
    kSoundItem,
    kSoundHit,
    kSoundDoll2,
    kSoundGod,
    kSoundBomb,
    kSoundAir,
    kSoundAir2,
    kSoundAir2b,
    kSoundMiso,
    kSoundEdead,
    kSoundBunsha,
    kSoundFue,
    kSoundOrder,
    kSoundOshot1,
    kSoundOshot2,
    kSoundOshot3,
    kSoundCaution,
    kSoundFusion,
    kSoundMiso2,
    kSoundOshot2b,
    kSoundFusionb,
    kSoundFusionc,
    kSoundBlock,
    kSoundEshot1,
    kSoundEshot2,
    kSoundEshot3,
    kSoundEffectCount
};

inline constexpr const char* kSoundEffectNames[kSoundEffectCount] = {
    "select",  "enter",   "cancel",  "jump",   "dmg",    "doll",   "ponyu",   "sl",     "item",
    "hit",     "doll2",   "god",     "bomb",   "air",    "air2",   "air2b",   "miso",   "edead",
    "bunsha",  "fue",     "order",   "oshot1", "oshot2", "oshot3", "caution", "fusion", "miso2",
    "oshot2b", "fusionb", "fusionc", "block",  "eshot1", "eshot2", "eshot3",
};

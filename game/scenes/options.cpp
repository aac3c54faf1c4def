// Options and key configuration: the four settings of ConfigData with their volumes applied at
// once, and the pad-button bindings of the first four configurable buttons.
#include "game/scenes/options.h"

#include <algorithm>
#include <cstdint>

#include "game/assets.h"
#include "game/game_state.h"
#include "game/input_word.h"
#include "game/library_calls.h"
#include "game/menu_background.h"
#include "game/save_files.h"
#include "game/scene_handlers.h"
#include "game/scenes/menu_input.h"
#include "game/scenes/options_layout.h"
#include "game/scenes/results.h"
#include "game/stage/effects.h"

// ---------------------------------------------------------------------------------------------
// Constants

using namespace options_layout;

namespace {

// Row 4 is the exit row: button 0 on it returns to options. Rows 0 to 3 take bindings, so binding
// never runs while the cursor is here.
constexpr int kExitRow = 4;
constexpr int kBoundRowCount = 4;  // the fifth binding is never changed here
constexpr int kPadButtonCount = 8;
// Pad button i has the mask 0x10 shifted left by i. For example, button 2 is 0x40 and button 7 is
// 0x800. Bits below 0x10 never become a binding.
constexpr std::uint32_t kFirstPadButtonBit = 0x10;

// Only handles 0 to 2 of SoundEffectHandles get the effect volume.
constexpr int kMenuSoundCount = 3;

// A dimmed item is drawn at alpha 96 of 255.
constexpr int kDimAlpha = 96;
constexpr int kRepeatEvery = 3;  // on every third frame: 20 steps a second

// The two volume bars: the step they show and their colour.
struct VolumeBar {
    int item;
    // A member pointer, so one drawing routine reads either volume step out of ConfigData.
    std::int32_t ConfigRecord::*step;
    // Held as a pointer, so the colour handle is read at draw time, not when the table is built.
    unsigned int* colour;
    int top;
};
const VolumeBar kVolumeBars[] = {
    {ItemMusicVolume, &ConfigRecord::bgmVolume, &TextHandles.ColorGreen, kMusicBarTop},
    {ItemEffectVolume, &ConfigRecord::seVolume, &TextHandles.ColorCyan, kEffectBarTop},
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// State

OptionsBlock Options;

// ---------------------------------------------------------------------------------------------
// Internal helpers

namespace {

using menu::Fresh;

// A step of a volume: on the press, and on every third frame once held past 32 frames.
bool Steps(const int* counter) {
    return menu::Repeats(counter, kRepeatEvery);
}

// The cursor wraps at both ends. With count 6, down from 5 gives 0 and up from 0 gives 5. If down
// and up are both fresh on one frame, the second undoes the first and two sounds play.
void MoveCursor(int count) {
    if (Fresh(Input.HoldDown)) {
        Options.OptionsCursor = Options.OptionsCursor >= count - 1 ? 0 : Options.OptionsCursor + 1;
        menu::PlaySound(kSoundSelect);
    }
    if (Fresh(Input.HoldUp)) {
        Options.OptionsCursor = Options.OptionsCursor <= 0 ? count - 1 : Options.OptionsCursor - 1;
        menu::PlaySound(kSoundSelect);
    }
}

// Any nonzero value becomes 0 and 0 becomes 1. Left and right fresh together still toggle only
// once.
void Toggle(std::int32_t& value) {
    if (Fresh(Input.HoldLeft) || Fresh(Input.HoldRight)) {
        value = value == 0 ? 1 : 0;
        menu::PlaySound(kSoundSelect);
    }
}

// The volume is applied as soon as the step changes, so the new level is heard while the bar
// moves.
void ApplyMusicVolume() {
    SetSoundHandleVolume(VolumeOfStep(SettingsAndProgress.ConfigData.bgmVolume), Assets.BgmHandle);
}

void ApplyEffectVolume() {
    for (int id = 0; id < kMenuSoundCount; ++id) {
        SetSoundHandleVolume(VolumeOfStep(SettingsAndProgress.ConfigData.seVolume),
                             Assets.SoundEffectHandles[id]);
    }
}

// Left and right on a volume item; `apply` hands the new step to the sounds.
void StepVolume(std::int32_t& step, void (*apply)()) {
    // Left is handled before right. At step 0 with both held, left stays at 0 and right then makes
    // it 1. The apply call and the sound happen even when the clamp leaves the step unchanged.
    if (Steps(Input.HoldLeft)) {
        step = std::max(step - 1, 0);
        apply();
        menu::PlaySound(kSoundSelect);
    }
    if (Steps(Input.HoldRight)) {
        step = std::min(step + 1, kVolumeStepMax);
        apply();
        menu::PlaySound(kSoundSelect);
    }
}

void ActOnOptionItem() {
    switch (Options.OptionsCursor) {
        case ItemSmoothDrawing:
            Toggle(SettingsAndProgress.ConfigData.smoothDrawing);
            break;
        case ItemMusicVolume:
            StepVolume(SettingsAndProgress.ConfigData.bgmVolume, ApplyMusicVolume);
            break;
        case ItemEffectVolume:
            StepVolume(SettingsAndProgress.ConfigData.seVolume, ApplyEffectVolume);
            break;
        // The cursor is reset to 0, so key configuration opens on its first row.
        case ItemKeyConfig:
            if (Fresh(Input.HoldButton[0])) {
                FrameLoop.SceneId = SceneKeyConfig;
                Options.OptionsCursor = 0;
                menu::PlaySound(kSoundEnter);
            }
            break;
        case ItemEvents:
            Toggle(SettingsAndProgress.ConfigData.eventsOn);
            break;
        case ItemBack:
            // config.sav is written only when leaving through Back.
            if (Fresh(Input.HoldButton[0])) {
                FrameLoop.SceneId = SceneTitle;
                Options.OptionsCursor = 0;
                menu::PlaySound(kSoundEnter);
                WriteSaveFile("Data\\config.sav", 0);
            }
            break;
        default:
            break;
    }
}

void Dim(bool dimmed) {
    ChangeBlendMode(dimmed ? 1 : 0, dimmed ? kDimAlpha : 255);
}

// Any item other than ItemSmoothDrawing reads eventsOn.
int SwitchValue(int item) {
    return item == ItemSmoothDrawing ? SettingsAndProgress.ConfigData.smoothDrawing
                                     : SettingsAndProgress.ConfigData.eventsOn;
}

void DrawVolumeBar(const VolumeBar& bar) {
    // A step of 0 gives a box of zero width.
    const int width = SettingsAndProgress.ConfigData.*bar.step * kBarStepWidth;
    const int top = bar.top;
    if (Options.OptionsCursor == bar.item) {
        Dim(false);
        // The black shadow at the offset is painted first, so the white track and the coloured
        // fill at offset 0 land on top of it.
        for (int shift : {kShadowOffset, 0}) {
            const unsigned int track = shift != 0 ? TextHandles.ColorBlack : TextHandles.ColorWhite;
            const unsigned int fill = shift != 0 ? TextHandles.ColorBlack : *bar.colour;
            const int x = kBarX + shift;
            PaintBox(x, top + kTrackTop + shift, x + kTrackWidth, top + kTrackTop + 2 + shift,
                     track, 1);
            PaintBox(x, top + shift, x + width, top + kBarHeight + shift, fill, 1);
        }
    } else {
        // An unselected bar is drawn as the dimmed fill alone, with no track.
        Dim(true);
        PaintBox(kBarX, top, kBarX + width, top + kBarHeight, *bar.colour, 1);
    }
}

void DrawOptions() {
    for (const OptionLabel& label : kOptionLabels) {
        // A label with a negative value is a plain item, lit while the cursor is on it. Any other
        // label marks one setting of a switch and is lit while the switch holds that value.
        const bool lit = label.value < 0 ? Options.OptionsCursor == label.item
                                         : SwitchValue(label.item) == label.value;
        Dim(!lit);
        PutGraph(label.x, label.y, Assets.AssetGraphs[AssetFont12][label.frame], 1);
    }
    for (const VolumeBar& bar : kVolumeBars) DrawVolumeBar(bar);
    // The blend mode is reset so that drawing after this page is not left dimmed.
    ChangeBlendMode(0, 255);
}

// The digit glyph of a bound mask: 0x10 is 1 up to 0x1000 as 9; -1 for any other mask.
int DigitOfMask(std::uint32_t mask) {
    for (int digit = 1; digit <= 9; ++digit) {
        // For example, mask 0x40 matches digit 3. A zero mask or a mask with several bits set
        // matches no digit.
        if (mask == kFirstPadButtonBit << (digit - 1)) return digit;
    }
    return -1;
}

void BindHeldButtons(std::uint32_t padBits) {
    // Buttons are handled in rising bit order. With two buttons held, the later one ends on the
    // cursor row and the earlier one moves to the row that held the later one.
    for (int button = 0; button < kPadButtonCount; ++button) {
        const std::uint32_t mask = kFirstPadButtonBit << button;
        if ((padBits & mask) == 0) continue;
        // The row that held this button takes the cursor row's, so no two rows share one.
        for (int row = 0; row < kBoundRowCount; ++row) {
            if (row != Options.OptionsCursor && SettingsAndProgress.KeyBindings[row] == mask) {
                // Example: the cursor row 0 holds 0x10 and row 2 holds 0x40. Pressing button 2
                // gives row 2 the mask 0x10 and row 0 the mask 0x40, a swap.
                SettingsAndProgress.KeyBindings[row] =
                    SettingsAndProgress.KeyBindings[Options.OptionsCursor];
            }
        }
        SettingsAndProgress.KeyBindings[Options.OptionsCursor] = mask;
    }
}

void DrawKeyRows() {
    PutGraphRotated(kKeyHeadingX, kKeyHeadingY, 1.0, 0.0, Assets.AssetGraphs[AssetFont12][3], 1, 0);
    for (int row = 0; row < kKeyRowCount; ++row) {
        const KeyRow& k = kKeyRows[row];
        Dim(Options.OptionsCursor != row);
        for (int i = 0; k.word[i] != '\0'; ++i) {
            // Each letter's glyph is kGlyphFirstLetter plus its offset from 'A', so the words need
            // uppercase A to Z.
            DrawNameGlyph(k.firstLetterX + kLetterSpacing * i, k.y,
                          kGlyphFirstLetter + (k.word[i] - 'A'));
        }
        // Rows from kBoundRowCount on show no digit.
        if (row < kBoundRowCount) {
            const int digit = DigitOfMask(SettingsAndProgress.KeyBindings[row]);
            if (digit != -1) DrawNameGlyph(kDigitX, k.y, digit);
        }
    }
    ChangeBlendMode(0, 255);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public functions

void OptionsFrame() {
    DrawMenuBackground();
    UpdateEffects();
    // The steps come unchecked from config.sav; past 20 the bar would run off the track.
    SettingsAndProgress.ConfigData.bgmVolume =
        std::clamp(SettingsAndProgress.ConfigData.bgmVolume, 0, kVolumeStepMax);
    SettingsAndProgress.ConfigData.seVolume =
        std::clamp(SettingsAndProgress.ConfigData.seVolume, 0, kVolumeStepMax);
    MoveCursor(kOptionItemCount);
    // Cancel only moves the cursor to Back. Leaving still needs a fresh button 0.
    if (Fresh(Input.HoldButton[1])) {
        Options.OptionsCursor = ItemBack;
        menu::PlaySound(kSoundCancel);
    }
    ActOnOptionItem();
    // Drawing is skipped on the frame the scene changed.
    if (FrameLoop.SceneId == SceneOptions) DrawOptions();
}

void KeyConfigFrame() {
    DrawMenuBackground();
    UpdateEffects();
    MoveCursor(kKeyRowCount);
    // The pad bits are read as held state every frame. Holding a button rebinds on each frame, but
    // that changes nothing once the cursor row already has the mask.
    const auto padBits = static_cast<std::uint32_t>(QueryPadInput(kPadOneWithKeys));
    if (Options.OptionsCursor >= 0 && Options.OptionsCursor < kBoundRowCount)
        BindHeldButtons(padBits);
    if (Options.OptionsCursor == kExitRow && Fresh(Input.HoldButton[0])) {
        FrameLoop.SceneId = SceneOptions;
        // The cursor is put back on the key configuration item, so options resume where the player
        // left.
        Options.OptionsCursor = ItemKeyConfig;
        menu::PlaySound(kSoundCancel);
        WriteSaveFile("Data\\key.inf", 1);
    }
    DrawKeyRows();
}

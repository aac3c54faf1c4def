// Graphics' part in what the system layer drives: its steps in the library's start and end,
// what the window procedure, the pump, the mouse rules and the on-screen log ask of the screen,
// and the device that movie frames go to. The system sits below graphics and includes nothing
// of it: it declares RegisterGraphicsWithSystem itself and calls it as the program loads.
#include "graphics/device/present_internal.h"
#include "graphics/draw_settings.h"
#include "graphics/fonts/font_handles.h"
#include "graphics/fonts/text_draw.h"
#include "graphics/mask_screen.h"
#include "graphics/model_system.h"
#include "graphics/screen.h"
#include "graphics/soft_image_handles.h"
#include "sound/movie/theora_movie.h"
#include "system/layer_registration.h"
#include "system/library_steps.h"
#include "system/upper_layer_calls.h"

namespace {

void FillGraphicsSteps(LibrarySteps& steps) {
    steps.countDisplayModes = CountDisplayModes;
    steps.queryDisplayMode = QueryDisplayMode;
    steps.isHardwareUseAllowed = IsHardwareUseAllowed;
    steps.queryColorDepth = QueryColorDepth;
    // The built-in restore function back in place.
    steps.resetRestoreCallback = [] { return SetRestoreCallback(nullptr); };
    steps.startGraphicsSystem = StartGraphicsSystem;
    steps.changeDrawTarget = ChangeDrawTarget;
    steps.startModelSystem = StartModelSystem;
    steps.endModelSystem = EndModelSystem;
    steps.endGraphicsSystem = EndGraphicsSystem;
    steps.resetSoftImages = ResetSoftImages;
}

void FillGraphicsCalls(UpperLayerCalls& calls) {
    calls.queryGraphModeSize = QueryGraphModeSize;
    calls.queryScreenSize = QueryScreenSize;
    calls.isDirect3DInUse = IsDirect3DInUse;
    calls.queryDirectDraw = QueryDirectDraw;
    calls.applyScreenMode = ApplyScreenMode;
    calls.showDeviceFrameAgain = ShowDeviceFrameAgain;
    calls.recreateGraphicsDeviceDefaults = RecreateGraphicsDeviceDefaults;
    calls.hasRestoreCallback = HasRestoreCallback;
    calls.queryDrawTarget = QueryDrawTarget;
    calls.queryVSyncWait = QueryVSyncWait;
    calls.changeVSyncWait = ChangeVSyncWait;
    calls.presentFrameAfterScene = PresentFrameAfterScene;
    calls.runFrontScreenTimer = RunFrontScreenTimer;
    calls.isMaskScreenOn = IsMaskScreenOn;
    calls.changeMaskScreenUse = ChangeMaskScreenUse;
    calls.queryAskedDrawRegion = QueryAskedDrawRegion;
    calls.changeDrawRegion = ChangeDrawRegion;
    calls.makeScreenColor = MakeScreenColor;
    calls.createFontToHandle = CreateFontToHandle;
    calls.releaseFontHandle = ReleaseFontHandle;
    calls.setFontLostFlagPointer = SetFontLostFlagPointer;
    calls.printTextWithFont = PrintTextWithFont;
}

}  // namespace

void RegisterGraphicsWithSystem() {
    RegisterLibrarySteps(FillGraphicsSteps);
    FillGraphicsCalls(g_upperLayerCalls);
    SetMovieDeviceQuery(QueryDirect3DDevice);
}

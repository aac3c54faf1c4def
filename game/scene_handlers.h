// The handlers the frame loop dispatches to, one per scene (the results and editor scenes run
// the stage's handler first). Each lives with its scene.
#pragma once

void TitleFrame();          // game/scenes/title.cpp
void StageFrame();          // game/stage_frame.cpp
void ResultsFrame();        // game/scenes/results.cpp
void StageFailedFrame();    // game/scenes/small_scenes.cpp
void EndingFrame();         // game/scenes/small_scenes.cpp
void OpeningLogoFrame();    // game/scenes/small_scenes.cpp
void RankingFrame();        // game/scenes/ranking.cpp
void ReplayBrowserFrame();  // game/scenes/ranking.cpp
void KeyConfigFrame();      // game/scenes/options.cpp
void OptionsFrame();        // game/scenes/options.cpp
void ExtrasRoomFrame();     // game/scenes/extras_room.cpp
void MapEditorFrame();      // game/stage/map_editor.cpp

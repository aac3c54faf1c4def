// The frame loop's scene table, shared with its tests.
#pragma once

using SceneHandler = void (*)();

// One scene: its id and the handlers run for it in order (the second may be null).
struct SceneRow {
    int id;
    SceneHandler first;
    SceneHandler second;
};

// The row of a scene id, or null for an id that runs no handler.
const SceneRow* FindSceneRow(int sceneId);

// Milliseconds from `start` to `now` on the 31-bit clock, right across its wrap.
int ElapsedMilliseconds(int start, int now);

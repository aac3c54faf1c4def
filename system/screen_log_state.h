// The on-screen log's state block. No operation writes its lines or sets its switch, so only
// the tests (and a developer tool) reach them, through this header.
#pragma once

constexpr int kScreenLogLines = 80;
constexpr int kScreenLogLineBytes = 255;

struct ScreenLogState {
    int active = 0;
    int on = 0;  // 1 draws the log over each frame
    int fontSize = 16;
    int fontHandle = -1;
    int fontDeleted = 1;  // the font code sets it again when it deletes the handle
    char lines[kScreenLogLines][kScreenLogLineBytes] = {};
};

extern ScreenLogState g_screenLog;

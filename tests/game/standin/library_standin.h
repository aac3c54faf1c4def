// A recording stand-in of every library call the game makes, linked into the game's unit
// tests in place of the library. Each call is logged as "Name(arg,arg,...)" (texts in double
// quotes, as Shift-JIS bytes) and answers from the script: held keys, pad words, the clock,
// the date, random draws, handles and pump results.
#pragma once

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "system/message_pump.h"

namespace standin {

struct Script {
    std::vector<std::string> calls;
    // Called after each call is logged, with the call's name (to move the clock, press keys
    // or act as a scene at a chosen point of the pass).
    std::function<void(const std::string& name)> onCall;

    std::set<int> keysHeld;
    std::deque<int> padWords;  // one per QueryPadInput; padWord once they run out
    int padWord = 0;
    int now = 1000;               // what QueryMilliseconds answers; WaitMilliseconds adds to it
    std::deque<int> randomDraws;  // one per RandomUpTo; 0 once they run out
    DateTimeRecord date{2026, 12, 12, 15, 4, 5};
    int startLibraryResult = 0;
    std::deque<int> pumpResults;  // one per PumpMessagesLocked; 0 once they run out
    int fontHandle = 0x20000001;
    int blankGraph = 0x08010000;
    int firstDividedHandle = 0x08000100;  // LoadDividedGraphFile hands out this and onward
    int nextGraph = 0x08100000;           // ReadGraphFile and ReadBlendGraphFile hand out these
    int nextSound = 0x10000001;           // LoadSoundHandle and LoadTwoPartSoundHandle
    int nextSoftImage = 0x30000001;       // CreateSoftImageFromFile
    std::set<std::string> failingPaths;   // loads (and soft-image saves) of these answer -1
    int graphWidth = 640;                 // what QueryGraphSize answers
    int graphHeight = 480;
    // The mouse: window-relative position (ChangeMousePosition moves it), button bits (1 left,
    // 2 right) and the wheel steps that QueryMouseWheel answers and, asked to, clears.
    int mouseX = 0;
    int mouseY = 0;
    int mouseButtons = 0;
    int mouseWheel = 0;
};

// The script of the running test; Reset() gives a fresh one.
Script& S();
void Reset();

// The logged calls whose names are in `names`, in order.
std::vector<std::string> CallsNamed(const std::vector<std::string>& names);
// The logged calls with the given name.
std::vector<std::string> CallsOf(const std::string& name);
int CountOf(const std::string& name);

}  // namespace standin

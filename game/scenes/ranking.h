// Score ranking and replay browser: the two menu pages reached from the title.
#pragma once

extern int RankingStage;
// Page-turn slide shared by both scenes: +12 after a turn forward, -12 after a turn back.
extern int MenuPageSlide;
extern int ReplayBrowserCursor;
extern int ReplayBrowserPage;
extern int ReplayBrowserStartDelay;

// The page offset in pixels: slide^2 x 16 / 144 with the slide's sign.
int MenuPageOffset(int slide);

// Score ranking and replay browser: the two menu pages reached from the title.
#pragma once

// The two pages' state; nothing of it is set anew on entry: the title and the pages' own
// moves set what they need.
struct RankingBlock {
    int RankingStage = 0;  // the stage whose table the ranking shows
    // Page-turn slide shared by both scenes: +12 after a turn forward, -12 after a turn back.
    int MenuPageSlide = 0;
    int ReplayBrowserCursor = 0;
    int ReplayBrowserPage = 0;
    int ReplayBrowserStartDelay = 0;  // frames until the chosen replay starts
};

extern RankingBlock Ranking;

template <class V>
void VisitFields(V& v, RankingBlock& b) {
    v.Kept("RankingStage", b.RankingStage);
    v.Kept("MenuPageSlide", b.MenuPageSlide);
    v.Kept("ReplayBrowserCursor", b.ReplayBrowserCursor);
    v.Kept("ReplayBrowserPage", b.ReplayBrowserPage);
    v.Kept("ReplayBrowserStartDelay", b.ReplayBrowserStartDelay);
}

// The page offset in pixels: slide^2 x 16 / 144 with the slide's sign.
int MenuPageOffset(int slide);

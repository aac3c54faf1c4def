// Extras room: the state that the rest of the game reaches.
#pragma once

// The room's state; nothing of it is set anew on entry: leaving the room puts the cursor back
// on the first item and closes what it opened.
struct ExtrasRoomBlock {
    // 0 to 7 the menu items; 10 the achievement list, 11 the wallpaper gallery, 12 the article
    // list, 13 the music room.
    int ExtrasCursor = 0;
    // The position inside a page: achievement 0 to 19, wallpaper 0 to 9, article 0 to 199,
    // tune 0 to 14.
    int ExtrasSubCursor = 0;
    // 0 none; 1 the purchase dialog on yes, 2 on no; 3 a wallpaper was just bought; 4 a
    // wallpaper is shown full screen.
    int ExtrasDialogState = 0;
    // 0, or 30 down to 1 while the wallpaper view cross-fades.
    int ExtrasViewTimer = 0;
    // The wallpaper picture shown full screen; the asset loader releases it.
    int WallpaperViewGraph = -1;
};

extern ExtrasRoomBlock ExtrasRoom;

template <class V>
void VisitFields(V& v, ExtrasRoomBlock& b) {
    v.Kept("ExtrasCursor", b.ExtrasCursor);
    v.Kept("ExtrasSubCursor", b.ExtrasSubCursor);
    v.Kept("ExtrasDialogState", b.ExtrasDialogState);
    v.Kept("ExtrasViewTimer", b.ExtrasViewTimer);
    v.Kept("WallpaperViewGraph", b.WallpaperViewGraph);
}

enum ExtrasPage : int {
    ExtrasAchievementList = 10,
    ExtrasWallpaperGallery = 11,
    ExtrasArticleList = 12,
    ExtrasMusicRoom = 13,
};

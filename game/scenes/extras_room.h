// Extras room: the state other Parts reach.
#pragma once

// 0 to 7 the menu items; 10 the achievement list, 11 the wallpaper gallery, 12 the article
// list, 13 the music room.
extern int ExtrasCursor;
// The position inside a page: achievement 0 to 19, wallpaper 0 to 9, article 0 to 199, tune
// 0 to 14.
extern int ExtrasSubCursor;
// 0 none; 1 the purchase dialog on yes, 2 on no; 3 a wallpaper was just bought; 4 a wallpaper
// is shown full screen.
extern int ExtrasDialogState;
// 0, or 30 down to 1 while the wallpaper view cross-fades.
extern int ExtrasViewTimer;
// The wallpaper picture shown full screen; the asset loader releases it.
extern int WallpaperViewGraph;

enum ExtrasPage : int {
    ExtrasAchievementList = 10,
    ExtrasWallpaperGallery = 11,
    ExtrasArticleList = 12,
    ExtrasMusicRoom = 13,
};

// The window subtitles. The first one is four times as likely as each of the others.
#include "game/window_title.h"

#include <cstdio>

namespace {

constexpr const char* kGameTitle = "ポムポムラッシュ！";
constexpr const char* kVersion = " [ver1.01]";

constexpr const char* kSubtitles[kSubtitleCount] = {
    "巫女さんと小さな相棒の大冒険",
    "捕まえて、まぜて、投げつけろ",
    "拠点をぜんぶ壊すまで",
    "ゲージが尽きる前に",
    "今日も境内は大騒ぎ",
    "八つのステージを駆け抜けろ",
    "新聞二百号、読破できるか",
    "相棒はきまぐれ",
    "お札と根性でなんとかする",
    "ちいさな生き物、おおきな騒ぎ",
    "周回ごとに敵は増える",
    "合体は計画的に",
    "跳んで、浮いて、また跳んで",
    "巫女の仕事は力仕事",
    "拠点の主を探せ",
    "記録は十枠まで",
    "壁紙はポイントで買えます",
    "倍速でも手加減なし",
    "神社の裏手はいつも危険",
    "ランキングの一位は誰の手に",
    "本日の天気、ときどき弾幕",
    "境内清掃、ただいま実施中",
    "あきらめるにはまだ早い",
    "生き物たちの大行進",
    "おさいせんは後でいいです",
    "迷子の相棒を連れ戻せ",
    "最後の門の向こう側",
    "二十のキセキを集めよう",
    "風まかせ、弾まかせ",
    "宴のあとで会いましょう",
    "号外、号外！",
    "走れ、跳べ、ぶつかれ",
    "ポムポムは止まらない",
};

// Draws 0 to 3 share the first subtitle.
constexpr int kSharedDraws = 3;

}  // namespace

// Out-of-range draws are clamped first, so -5 acts as 0 and 99 as 35. Draw 4 gives subtitle 1 and
// draw 35 gives 32, the last of the 33.
int SubtitleOfDraw(int draw) {
    if (draw < 0) draw = 0;
    if (draw > kSubtitleDrawMax) draw = kSubtitleDrawMax;
    return draw <= kSharedDraws ? 0 : draw - kSharedDraws;
}

void ComposeWindowTitle(int draw, char* out) {
    // snprintf truncates at 127 bytes and always terminates. The subtitle sits between two ～
    // marks, and the version comes last.
    std::snprintf(out, kWindowTitleSize, "%s %s%s%s%s", kGameTitle, "～",
                  kSubtitles[SubtitleOfDraw(draw)], "～", kVersion);
}

/*
 * Lists at compile time the clips of the sound build as one constant table of resource paths, each
 * with a flag that separates music loops from effects. The effect paths also appear in the recipe
 * table of Clips.cpp, in the same order, so a new effect needs an entry in both. The two music
 * entries stand last and have no recipe there.
 */
#pragma once

#include <array>
#include <string_view>

namespace soundgen {

// Every clip the build writes, by the resource path the game loads it with (add ".wav" for the
// file). Music loops are stereo; everything else is a mono effect.
struct ClipInfo {
  // A view of a string literal here, which lives as long as the program, so copies of an entry
  // stay valid.
  std::string_view path;
  bool music = false;
};

// The array's size is deduced from the entries, so adding one needs no count. Deduction needs
// elements of one type, which is why each line spells out ClipInfo.
inline constexpr std::array kCatalogue = {
    ClipInfo{"Audio/Audio_BtnClick"},
    ClipInfo{"Audio/btndown"},
    ClipInfo{"Audio/click"},
    ClipInfo{"Audio/powerup_click_1"},
    ClipInfo{"Audio/powerup_click_2"},
    ClipInfo{"Audio/powerup_fill"},
    ClipInfo{"Audio/combo_1"},
    ClipInfo{"Audio/combo_2"},
    ClipInfo{"Audio/combo_3"},
    ClipInfo{"Audio/combo_4"},
    ClipInfo{"Audio/combo_5"},
    ClipInfo{"Audio/swish_1"},
    ClipInfo{"Audio/swish_2"},
    ClipInfo{"Audio/bug"},
    ClipInfo{"Audio/bugDissapier"},
    ClipInfo{"Audio/boiling"},
    ClipInfo{"Audio/alert"},
    ClipInfo{"Audio/Boom"},
    ClipInfo{"Audio/lightning"},
    ClipInfo{"Audio/character"},
    ClipInfo{"Audio/pops"},
    ClipInfo{"Audio/hit"},
    ClipInfo{"Audio/kreakWheel"},
    ClipInfo{"Audio/spark"},
    ClipInfo{"Audio/winSound"},
    ClipInfo{"Audio/aplauds"},
    ClipInfo{"Audio/OutOfMoves"},
    ClipInfo{"Audio/gameOver"},
    ClipInfo{"Audio/scoringStar"},
    ClipInfo{"Audio/scoring"},
    ClipInfo{"Audio/black_hole"},
    ClipInfo{"Audio/coins"},
    ClipInfo{"Audio/scoreEff_1"},
    ClipInfo{"Audio/scoreEff_2"},
    ClipInfo{"Audio/scoreEff_3"},
    ClipInfo{"Audio/scoreEff_4"},
    ClipInfo{"Audio/scoreEff_5"},
    ClipInfo{"Audio/baby_1"},
    ClipInfo{"Audio/baby_2"},
    ClipInfo{"Audio/baby_3"},
    ClipInfo{"Audio/bubble_cannon"},
    ClipInfo{"Audio/leaf"},
    ClipInfo{"Audio/wave"},
    ClipInfo{"Audio/wall_tick"},
    ClipInfo{"Audio/star_1"},
    ClipInfo{"Audio/star_2"},
    ClipInfo{"Audio/star_3"},
    ClipInfo{"Audio/ad_jingle"},
    ClipInfo{"Audio/Music_Menu", true},
    ClipInfo{"Audio/Music_Game", true},
};

}  // namespace soundgen

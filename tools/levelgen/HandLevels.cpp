#include "tools/levelgen/Generator.h"

namespace levelgen {

const std::vector<HandLevel>& HandLevels() {
  // Odd rows sit half a cell to the right of even rows.
  static const std::vector<HandLevel> levels = {
      // First shots: three colours in big patches, pets on the bottom edge.
      {1,
       35,
       "wall",
       {
           "rrrrbbbgggg",
           "rrrbbbbgggg",
           "rrrbbbggggg",
           ".rrRbbBbgG.",
       }},
      // A deeper bowl: pets sit in the last two rows.
      {2,
       35,
       "funnel",
       {
           "bbbbbbbbbbb",
           "yyyrrrrryyy",
           "yyrrrrrrryy",
           "yyrrbbbrryy",
           ".yybbbbbyy.",
           "..yyRbRyy..",
           "...yY.Yy...",
       }},
      // Three pillars: bank shots off the walls reach the gaps.
      {3,
       32,
       "columns",
       {
           "ggggvvvvyyy",
           "ggg.vvv.yyy",
           "gg..vv..yy.",
           "ggg.vvv.yyy",
           "gGg.vVv.yYy",
       }},
      // The first test: pets climb into the middle of the wall.
      {10,
       32,
       "wall",
       {
           "bbbbrrrbbbb",
           "bbbrrrrrbbb",
           "ggbbrrrbbgg",
           "gggbbRbbggg",
           "ggggbbbgggg",
           "rrgggBgggrr",
           "rrrgggggrrr",
           ".rrRgGgRrr.",
       }},
      // FIRE arrives: every pet is within reach of a flame ball.
      {16,
       30,
       "wall",
       {
           "yyyyvvvvbbb",
           "yyyvvvvbbbb",
           "yyfyvvvbfbb",
           "yyYyvvVvbBb",
           ".yyyvfvvbb.",
           "..yy.vv.bb.",
       }},
      // Shells arrive: a pet behind shells of its own colour opens with one shot.
      {36,
       30,
       "wall",
       {
           "rrrrggggbbb",
           "rrrggggbbbb",
           "rr3rgg2gb1b",
           "r3R3g2G21B1",
           ".r33.g22.11",
       }},
      // Unbreakable balls arrive: a steel bar with three gaps guards the pets.
      {51,
       32,
       "wall",
       {
           "vvvvooooyyy",
           "vvVvooOoyYy",
           "vvvvooooyyy",
           "##.###.###.",
           "vvvooooyyyy",
           ".vvv.oo.yy.",
       }},
      // Light balls arrive: stripes of one colour with a light in every other stripe.
      {61,
       30,
       "stripes",
       {
           "bbbbbbbbbbb",
           "ggggg*ggggg",
           "rrrrrrrrrrr",
           "bbbb*bbbbbb",
           "gGgggggggGg",
           "rrrr*rrrrrr",
           ".bBb.b.bBb.",
       }},
      // Clouds arrive: the pets hide in a sky that turns into colours where it is hit.
      {71,
       30,
       "clouds",
       {
           "~~~~~~~~~~~",
           "~yy~~vv~~oo",
           "~yY~~vV~~oO",
           "~yy~~vv~~oo",
           ".~~~.~~.~~.",
       }},
      // Level 100 in two-hit shells, a pet in each zero.
      {100,
       40,
       "number 100",
       {
           "rrrrvvvvyyy",
           "rSrvSSSySSS",
           "rSrvSSSySSS",
           "SSrvSgSySgS",
           "SSrvSgSySgS",
           "rSrvSGSySYS",
           "rSrvSgSySyS",
           "rSrvSgSySyS",
           "rSrvSgSySyS",
           "SSSvSSSySSS",
           "SSSvSSSySSS",
           "rrgvvgyyrrg",
           ".r.g.v.y.r.",
       }},
      // A heart with a shell-wrapped pet at its centre.
      {150,
       34,
       "heart",
       {
           ".rrr...rrr.",
           "rrvrr.rryrr",
           "rvvvrrryyyr",
           "rvVvvryyYyr",
           "rvvvSSSyyyr",
           ".rvvSOSyyr.",
           "..rvSSSyr..",
           "...rvoyyr..",
           "....roor...",
           ".....rr....",
       }},
      // A boss of hanging columns, 15 rows deep: the pets hang in the middle columns, where a pet
      // that falls always lands in a pot.
      {200,
       31,
       "columns",
       {
           "SrbbbRfrS31",
           "r.~.r.r.Y.g",
           "~.y.b.S.l.?",
           "1.~.Y.R.y.g",
           "5.y.1.r.r.y",
           "5.y.b.G.r.r",
           "y.?.g.b.?.S",
           "y.g.g.?.1.r",
           "~.g.g.g.b.3",
           "g.g.B.g.b.r",
           "g.g.g.g.~.3",
           "g.g.g.r.~.g",
           "g.......g.?",
           "y..........",
           "y..........",
       }},
      // The finale: every kind of ball in one crown.
      {300,
       34,
       "crown",
       {
           "ooooooooooo",
           "o#vvv#yyy#o",
           "o#vVv#yYy#o",
           "o#vSv#ySy#o",
           "oovvvbyyyoo",
           "b~bbwbbb~bb",
           "gg*ggtgg*gg",
           "g2g2gGg2g2g",
           "rrrlrrrfrrr",
           "rrrR3r3Brrr",
           "vvssvvvssvv",
           ".v?v.v.v?v.",
       }},
  };
  return levels;
}

}  // namespace levelgen

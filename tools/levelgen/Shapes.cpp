#include "tools/levelgen/Shapes.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace levelgen {
namespace {

Mask Empty(int rows) { return Mask(static_cast<std::size_t>(rows), std::array<bool, kColumns>{}); }

void Fill(Mask& mask, int r, int from, int to) {
  if (r < 0 || r >= static_cast<int>(mask.size())) return;
  for (int c = std::max(0, from); c <= std::min(kColumns - 1, to); ++c)
    mask[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = true;
}

// A picture drawn with '#' cells; rows shorter than 11 are padded with empty cells.
Mask FromPicture(const std::vector<std::string_view>& picture) {
  Mask mask = Empty(static_cast<int>(picture.size()));
  for (std::size_t r = 0; r < picture.size(); ++r) {
    for (std::size_t c = 0; c < picture[r].size() && c < kColumns; ++c) mask[r][c] = picture[r][c] == '#';
  }
  return mask;
}

// Repeats rows of a picture so that it grows to about `rows` rows.
Mask Stretch(const Mask& picture, int rows) {
  if (rows <= static_cast<int>(picture.size())) return picture;
  Mask out;
  const int n = static_cast<int>(picture.size());
  for (int r = 0; r < rows; ++r) out.push_back(picture[static_cast<std::size_t>(r * n / rows)]);
  return out;
}

// Letters on a 5 x 7 raster. On the offset grid a raster step down and to the left stays connected,
// one down and to the right does not, so the strokes avoid the latter.
const std::map<char, std::vector<std::string_view>>& Font() {
  static const std::map<char, std::vector<std::string_view>> font = {
      {'A', {"#####", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
      {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
      {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
      {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
      {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
      {'S', {"#####", "#....", "#....", "#####", "....#", "....#", "#####"}},
      {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
      {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
  };
  return font;
}

}  // namespace

std::string_view ShapeName(Shape shape) {
  switch (shape) {
    case Shape::Wall:
      return "wall";
    case Shape::Pyramid:
      return "pyramid";
    case Shape::Funnel:
      return "funnel";
    case Shape::Columns:
      return "columns";
    case Shape::Heart:
      return "heart";
    case Shape::Diamond:
      return "diamond";
    case Shape::Arch:
      return "arch";
    case Shape::Stairs:
      return "stairs";
    case Shape::Checker:
      return "checker";
    case Shape::Hourglass:
      return "hourglass";
    case Shape::Letter:
      return "letter";
  }
  return "?";
}

Mask MakeShape(Shape shape, int rows, engine::Random& rng, char letter) {
  rows = std::clamp(rows, 4, kMaxRows);
  Mask mask = Empty(rows);
  switch (shape) {
    case Shape::Wall: {
      for (int r = 0; r < rows; ++r) Fill(mask, r, 0, kColumns - 1);
      // A ragged lower edge reads less like a brick.
      for (int c = 0; c < kColumns; ++c) {
        if (rng.Range(0, 3) == 0) mask[static_cast<std::size_t>(rows - 1)][static_cast<std::size_t>(c)] = false;
      }
      break;
    }
    case Shape::Pyramid: {
      // A beam with a pyramid standing under it: narrow at the top, full width at the bottom.
      Fill(mask, 0, 0, kColumns - 1);
      for (int r = 1; r < rows; ++r) {
        const int half = 1 + (r - 1) * 5 / std::max(1, rows - 2);
        Fill(mask, r, 5 - half, 5 + half);
      }
      break;
    }
    case Shape::Funnel: {
      for (int r = 0; r < rows; ++r) {
        const int half = 5 - r * 4 / std::max(1, rows - 1);
        Fill(mask, r, 5 - half, 5 + half);
      }
      break;
    }
    case Shape::Columns: {
      const int width = rng.Range(1, 4);
      const int gap = width == 1 ? 1 : rng.Range(1, 3);
      for (int start = rng.Range(0, 2); start < kColumns; start += width + gap) {
        const int length = rng.Range(rows * 2 / 3, rows + 1);
        for (int r = 0; r < length; ++r) Fill(mask, r, start, start + width - 1);
      }
      Fill(mask, 0, 0, kColumns - 1);
      break;
    }
    case Shape::Heart: {
      mask = Stretch(FromPicture({"..###.###..", ".#########.", "###########", "###########", ".#########.",
                                  "..#######..", "...#####...", "....###....", ".....#....."}),
                     rows);
      break;
    }
    case Shape::Diamond: {
      Fill(mask, 0, 0, kColumns - 1);
      const int body = rows - 1;
      for (int r = 1; r < rows; ++r) {
        const int t = r - 1;
        const int half =
            t < body / 2 ? 1 + t * 4 / std::max(1, body / 2) : 5 - (t - body / 2) * 4 / std::max(1, body - body / 2);
        Fill(mask, r, 5 - half, 5 + half);
      }
      break;
    }
    case Shape::Arch: {
      const int beam = std::max(2, rows / 4);
      for (int r = 0; r < beam; ++r) Fill(mask, r, 0, kColumns - 1);
      const int leg = rng.Range(2, 4);
      for (int r = beam; r < rows; ++r) {
        Fill(mask, r, 0, leg - 1);
        Fill(mask, r, kColumns - leg, kColumns - 1);
      }
      // A keystone hanging in the middle of the arch.
      for (int r = beam; r < beam + rows / 3; ++r) Fill(mask, r, 4, 6);
      break;
    }
    case Shape::Stairs: {
      Fill(mask, 0, 0, kColumns - 1);
      const bool down = rng.Range(0, 2) == 0;
      for (int r = 1; r < rows; ++r) {
        const int edge = (r * 9) / std::max(1, rows - 1);
        if (down)
          Fill(mask, r, 0, 10 - edge + 2);
        else
          Fill(mask, r, edge - 2, kColumns - 1);
      }
      break;
    }
    case Shape::Checker: {
      for (int r = 0; r < rows; ++r) Fill(mask, r, 0, kColumns - 1);
      // Holes on a lattice leave room for bank shots into the wall.
      const int period = rng.Range(3, 5);
      for (int r = 2; r < rows; r += 2) {
        for (int c = (r / 2) % period; c < kColumns; c += period)
          mask[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = false;
      }
      break;
    }
    case Shape::Hourglass: {
      for (int r = 0; r < rows; ++r) {
        const int mid = rows / 2;
        const int half = 1 + std::abs(r - mid) * 4 / std::max(1, mid);
        Fill(mask, r, 5 - half, 5 + half);
      }
      break;
    }
    case Shape::Letter: {
      const auto& font = Font();
      const auto it = font.find(letter);
      const auto& glyph = it != font.end() ? it->second : font.at('F');
      // A beam to hang from, then the letter twice as wide and twice as tall as its raster.
      mask = Empty(1 + 2 * static_cast<int>(glyph.size()));
      Fill(mask, 0, 0, kColumns - 1);
      for (std::size_t gr = 0; gr < glyph.size(); ++gr) {
        for (std::size_t gc = 0; gc < glyph[gr].size(); ++gc) {
          if (glyph[gr][gc] != '#') continue;
          for (int dr = 0; dr < 2; ++dr) {
            const int col = 1 + 2 * static_cast<int>(gc);
            Fill(mask, 1 + 2 * static_cast<int>(gr) + dr, col, col + 1);
          }
        }
      }
      break;
    }
  }
  return mask;
}

}  // namespace levelgen

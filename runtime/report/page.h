// The page model of a report: vector items (texts with their font, colour and alignment, lines,
// boxes, images) placed in thousandths of an inch from the page's top left corner, and the spool
// that keeps the finished pages in a temporary file, so that a long report holds one page in
// memory at a time. Nothing here draws: output.h paints pages on a PDF file, a printer or an image.
//
//   Page p{8268, 11693};                             // A4 portrait
//   p.items.push_back(TextItem{{500, 500, 3000, 200}, "Pag.: 1 de ?PP?", font});
//   PageSpool spool;  spool.Add(p);  spool.Get(0) == p
//
// "?PP?" in a text stands for the number of pages; it is replaced when the page is painted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "runtime/ui/control.h"

namespace merix::rt::report {

inline constexpr int kInch = 1000;                     // the model's units per inch
inline constexpr const char* kPageTotalMark = "?PP?";  // replaced by the page count at output

// A4 and US Letter in the model's units.
inline constexpr int kA4Width = 8268, kA4Height = 11693;

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

enum class Align : std::uint8_t { kLeft, kCenter, kRight };

struct TextItem {
  Rect place;
  std::string text;
  Font font;  // rt::Font: name through the substitution table, points, colour, style bits
  Align align = Align::kLeft;
  bool operator==(const TextItem&) const = default;
};

struct LineItem {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int width = 10;  // pen width in thousandths of an inch
  Color color = 0;
  bool operator==(const LineItem&) const = default;
};

struct BoxItem {
  Rect place;
  int width = 10;
  Color border = 0;       // kNoColor: no border
  Color fill = kNoColor;  // kNoColor: not filled
  bool operator==(const BoxItem&) const = default;
};

struct ImageItem {
  Rect place;
  std::string path;  // an image file of this system
  bool operator==(const ImageItem&) const = default;
};

using Item = std::variant<TextItem, LineItem, BoxItem, ImageItem>;

struct Page {
  int width = kA4Width;
  int height = kA4Height;
  std::vector<Item> items;
  bool operator==(const Page&) const = default;
};

// The finished pages of one report, in a temporary file of the per-user temp folder (removed
// when the spool ends). Only the place of each page stays in memory.
class PageSpool {
 public:
  // `folder` empty: the per-user temp folder. Throws std::runtime_error (in Spanish) when the
  // file cannot be made.
  explicit PageSpool(std::filesystem::path folder = {});
  ~PageSpool();
  PageSpool(const PageSpool&) = delete;
  PageSpool& operator=(const PageSpool&) = delete;

  void Add(const Page& page);
  int Count() const { return static_cast<int>(offsets_.size()); }
  // Page `index` (0-based) as it was added.
  Page Get(int index) const;

 private:
  struct File;
  std::unique_ptr<File> file_;
  std::vector<std::int64_t> offsets_;
};

// The text with every "?PP?" replaced by `total`.
std::string WithPageTotal(std::string text, int total);

}  // namespace merix::rt::report

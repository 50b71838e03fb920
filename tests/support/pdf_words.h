// A PDF's words with their boxes, as pdftotext -bbox-layout reads them back, and the check every
// report that prints columns passes: no two words of one line overlap or touch, and each value
// the report printed comes out as a word of its own (a value glued to its neighbour makes one
// word of two, and a value that overruns its neighbour's box overlaps it).
//
//   ExpectCleanLayout(pdf, {{"-999.999.999,99"}, {"WWWWWWWW", true}}, "Libro de IVA Ventas");
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace merix::testing {

// A word of the PDF and its box, in points; pages count from 0.
struct PdfWord {
  int page = 0;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::string text;
};

std::vector<PdfWord> PdfWords(const std::filesystem::path& pdf);

// A value the report must print as a word of its own; a text that may be cut at its box's edge
// passes as any word that begins it.
struct PrintedWord {
  std::string text;
  bool may_be_cut = false;
};

struct PrintedLayout {
  int words = 0;                         // words read back
  std::vector<std::string> overlapping;  // "página 1: «a» y «b»", each pair once
  std::vector<std::string> glued;        // the expected words not found, and words holding one
};

// Two words of one line (their middles within half the lower one's height) that overlap or
// come within `gap` points of each other.
std::vector<std::string> OverlappingWords(const std::vector<PdfWord>& words, double gap = 1.0);

// Reads `pdf` and checks it: overlapping pairs, and each of `expected` found as a whole word and
// never inside a longer one.
PrintedLayout CheckPrintedLayout(const std::filesystem::path& pdf,
                                 const std::vector<PrintedWord>& expected);

// Checks `pdf` as CheckPrintedLayout does, fails the running test when no word was read or any
// pair overlaps or any value is glued, and prints the counts under `title`.
void ExpectCleanLayout(const std::filesystem::path& pdf, const std::vector<PrintedWord>& expected,
                       std::string_view title);

}  // namespace merix::testing

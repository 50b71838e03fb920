// Reads pdftotext's word boxes with a regular expression over its XHTML (one <word> element per
// word, each page opened by a <page> element) and compares the words pairwise on each line.
#include "tests/support/pdf_words.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <regex>
#include <utility>

namespace merix::testing {
namespace {

std::string Unescape(std::string t) {
  for (auto [from, to] : {std::pair{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}})
    for (std::size_t at = 0; (at = t.find(from, at)) != std::string::npos; at += std::strlen(to))
      t.replace(at, std::strlen(from), to);
  return t;
}

std::string Run(const std::string& command) {
  std::string out;
  if (FILE* f = ::popen(command.c_str(), "r")) {
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, f)) out.append(buf, n);
    ::pclose(f);
  }
  return out;
}

}  // namespace

std::vector<PdfWord> PdfWords(const std::filesystem::path& pdf) {
  // What pdftotext writes to its error stream is dropped, so an unreadable PDF shows only as empty
  // text and thus as no words.
  const std::string xml =
      Run("/usr/bin/pdftotext -bbox-layout '" + pdf.string() + "' /dev/stdout 2>/dev/null");
  // Static, so that the pattern is compiled once. Groups 1 to 4 are the box's edges in PdfWord's
  // order, 5 the text, still escaped.
  static const std::regex word(
      R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
  std::vector<PdfWord> out;
  int page = -1;
  std::size_t at = 0;
  // Each turn scans up to the next page tag, so a word gets the page of the tag last passed; the
  // stretch before the first tag is scanned as page -1.
  while (at < xml.size()) {
    std::size_t next = xml.find("<page ", at);
    const std::size_t end = next == std::string::npos ? xml.size() : next;
    for (auto it = std::sregex_iterator(xml.begin() + static_cast<std::ptrdiff_t>(at),
                                        xml.begin() + static_cast<std::ptrdiff_t>(end), word);
         it != std::sregex_iterator(); ++it)
      out.push_back({page, std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                     std::stod((*it)[4]), Unescape((*it)[5])});
    if (next == std::string::npos) break;
    ++page;
    at = next + 6;
  }
  return out;
}

std::vector<std::string> OverlappingWords(const std::vector<PdfWord>& words, double gap) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    for (std::size_t j = i + 1; j < words.size(); ++j) {
      const PdfWord &a = words[i], &b = words[j];
      if (a.page != b.page) continue;
      const double height = std::min(a.y1 - a.y0, b.y1 - b.y0);
      // The sums are twice the middles, hence the halving: boxes 100-110 and 104-112 differ by 3,
      // under half the lower height (4), so they share a line; 100-110 and 106-114 differ by 5 and
      // do not.
      if (std::abs((a.y0 + a.y1) - (b.y0 + b.y1)) / 2 >= height / 2) continue;
      // With a gap of 1, a word ending at 50 clears one that starts at 51 but not one that starts
      // at 50.5.
      if (a.x1 + gap <= b.x0 || b.x1 + gap <= a.x0) continue;
      out.push_back("página " + std::to_string(a.page + 1) + ": «" + a.text + "» y «" + b.text +
                    "»");
    }
  }
  return out;
}

PrintedLayout CheckPrintedLayout(const std::filesystem::path& pdf,
                                 const std::vector<PrintedWord>& expected) {
  PrintedLayout r;
  std::vector<PdfWord> words = PdfWords(pdf);
  r.words = static_cast<int>(words.size());
  r.overlapping = OverlappingWords(words);
  // A word that is an expected one, or the start of one that may be cut.
  auto is_expected = [&](const std::string& text) {
    for (const PrintedWord& e : expected)
      if (e.text == text || (e.may_be_cut && e.text.starts_with(text))) return true;
    return false;
  };
  for (const PrintedWord& e : expected) {
    // The search goes on after a match, so a glued copy is reported even when a good one stands
    // elsewhere.
    bool found = false;
    for (const PdfWord& w : words) {
      if (w.text == e.text || (e.may_be_cut && !w.text.empty() && e.text.starts_with(w.text)))
        found = true;
      else if (w.text.find(e.text) != std::string::npos && !is_expected(w.text))
        r.glued.push_back("«" + w.text + "» holds «" + e.text + "»");
    }
    // A value whose only copy is glued is thus reported twice: by the word that holds it and here.
    if (!found) r.glued.push_back("«" + e.text + "» is no word of its own");
  }
  return r;
}

void ExpectCleanLayout(const std::filesystem::path& pdf, const std::vector<PrintedWord>& expected,
                       std::string_view title) {
  const PrintedLayout p = CheckPrintedLayout(pdf, expected);
  // Without words there are no pairs to overlap, so an empty reading must fail by itself.
  EXPECT_GT(p.words, 0);
  EXPECT_EQ(p.overlapping, std::vector<std::string>{});
  EXPECT_EQ(p.glued, std::vector<std::string>{});
  // A string_view need not end in a null, so its length is passed along.
  std::printf("%.*s: %d palabras, %zu pares encimados, %zu pegadas\n",
              static_cast<int>(title.size()), title.data(), p.words, p.overlapping.size(),
              p.glued.size());
}

}  // namespace merix::testing

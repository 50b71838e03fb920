// The string value's markup and URL texts against straightforward std::string versions of the
// same steps, in the same run:
//   - UrlEncode and UrlDecode of query text in Windows-1252;
//   - XmlEncode (option 8, Windows-1252 text) and JsonEncode of Spanish text with markup;
//   - JsonDecode of escaped UTF-8 text and DecEntityToChar of text with numeric references;
//   - HtmlToText of an HTML document (entities, head, style and script blocks, breaks, tags);
//   - WordWrap at 72 of paragraphs whose lines are to be re-flowed.
// Every operation works through 100 MB in all, as values of 1 MB and as one value of 100 MB, and
// both sides start each conversion from a fresh copy of the input, made outside the timed part.
// Each runs Rounds() times, the sides taking turns conversion by conversion; every ratio is the
// median of the round-by-round ratios (bench/rounds.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/conversion_runs.h"
#include "runtime/core/cp1252.h"
#include "strings/markup_detail.h"
#include "strings/string_value.h"

using merix::bench::Conversion;
using merix::strings::StringValue;

namespace {

// Words of the given list, lines of about 60 bytes ending in CR LF, a blank line now and then.
std::string Words(long size, const std::vector<std::string>& words) {
  std::string text;
  text.reserve(static_cast<std::size_t>(size) + 64);
  // The start value is fixed, so a given size and word list give the same text in every call and
  // every run.
  unsigned x = 17;
  std::size_t line = 0;
  while (static_cast<long>(text.size()) < size) {
    // One step of a linear congruential generator. Unsigned arithmetic wraps, so the overflow is
    // well defined. The word is picked from the bits above the sixteenth, because the low bits of
    // such a generator repeat after few steps.
    x = x * 1103515245u + 12345u;
    const std::string& word = words[(x >> 16) % words.size()];
    text += word;
    line += word.size() + 1;
    // The count includes the blank after each word, so a line ends with the word that takes it
    // past 60, and the line break stands in place of that word's blank.
    if (line > 60) {
      text += (x >> 8) % 9 == 0 ? "\r\n\r\n" : "\r\n";
      line = 0;
    } else {
      text += ' ';
    }
  }
  // The loop stops at or past the size asked for, and this cuts the text to exactly that many
  // bytes, possibly in the middle of a word or between CR and LF.
  text.resize(static_cast<std::size_t>(size));
  return text;
}

// Text of a query string: words, blanks, marks and accented letters in Windows-1252.
std::string QueryText(long size) {
  static const char* const kWords[] = {"factura", "a\xF1o",  "IVA 21%", "n\xBA 0001-",
                                       "caf\xE9", "x=1&y=2", "ruta/a",  "p\xE1gina?"};
  std::string text;
  text.reserve(static_cast<std::size_t>(size) + 16);
  unsigned x = 17;
  while (static_cast<long>(text.size()) < size) {
    x = x * 1103515245u + 12345u;
    text += kWords[(x >> 16) % std::size(kWords)];
    text += ' ';
  }
  text.resize(static_cast<std::size_t>(size));
  return text;
}

std::string MarkupText(long size) {
  // Some words are split into two literals because a hex escape takes every hex digit that follows
  // it: in "d\xED" the next letter, a, would be read as part of the escape. The same goes for the
  // d after "cr\xE9".
  return Words(size, {"caf\xE9", "a&b", "<x>", "\"cita\"",
                      "d\xED"
                      "a",
                      "n\xBA", "factura", "IVA", "el", "la",
                      "cr\xE9"
                      "dito",
                      "</p>", "l'\xE9t\xE9", "\x80", "total"});
}

// Escaped text whose end is cut after a whole word: an escape cut in half would make the decoder
// refuse the value untouched, and the comparison would measure a check against a conversion.
std::string JsonText(long size) {
  std::string text = Words(size, {"caf\\u00e9", "\\n", "\\\"cita\\\"", "\\uD83D\\uDE00", "factura",
                                  "IVA", "el", "la", "\\u20ac", "a\\/b", "total", "\\\\"});
  const std::size_t last_blank = text.find_last_of(" \n");
  if (last_blank != std::string::npos)
    std::fill(text.begin() + static_cast<long>(last_blank) + 1, text.end(), 'x');
  return text;
}

std::string EntityText(long size) {
  // "&#;" has no digits and must come out as it went in, while "a&b" holds an ampersand that
  // starts no numeric reference.
  return Words(size, {"caf&#233;", "&#8364;", "&#x41;", "factura", "IVA", "el", "la", "&#;",
                      "total", "a&b", "&#128512;"});
}

std::string HtmlText(long size) {
  std::string html = "<html><head><title>Libro</title><style>p{margin:0}</style></head><body>";
  const std::string body =
      Words(size, {"<p>Texto", "&amp;", "m&aacute;s", "<b>negrita</b><br>", "l&iacute;nea",
                   "&#8364;", "100</p>", "<script>x=1<2;</script>", "<td class='x'>celda</td>",
                   "&lt;b&gt;", "factura"});
  html += body;
  html += "</body></html>";
  // The body alone already has the full size, so this cut drops the closing tags and the last
  // bytes of the body. The document can therefore end inside a tag, an entity or a script block,
  // and both sides have to treat such an end alike.
  html.resize(static_cast<std::size_t>(size));
  return html;
}

std::string WrapText(long size) {
  return Words(size, {"factura", "IVA",
                      "cr\xE9"
                      "dito",
                      "d\xE9"
                      "bito",
                      "el", "la", "de", "comprobante", "responsable", "inscripto", "  ", "\t"});
}

// ---- References: the same steps, written plainly over std::string
// --------------------------------

std::string ReferenceUrlEncode(const std::string& value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // Three bytes for each input byte is the worst case, so the string never has to grow.
  out.reserve(value.size() * 3);
  for (const char c : value) {
    // Where char is signed, a byte such as 0xF1 would be negative and its shifted value would
    // index before the digit table. As unsigned it gives digits 15 and 1, hence %F1.
    const auto b = static_cast<unsigned char>(c);
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
      out += c;
    } else if (b == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kDigits[b >> 4];
      out += kDigits[b & 15];
    }
  }
  return out;
}

std::string ReferenceXmlEncode(const std::string& value) {
  std::string out;
  out.reserve(value.size() + value.size() / 4);
  for (char c : value) {
    const auto b = static_cast<unsigned char>(c);
    switch (b) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      // A zero byte is below 128 and would otherwise be copied raw by the default case.
      case 0:
        out += "&#0;";
        break;
      default:
        if (b < 128) {
          out += c;
        } else {
          // The number is what Cp1252ToChar gives for the byte, not the byte itself: in
          // Windows-1252 the two differ for characters between 0x80 and 0x9F, such as 0x80, the
          // euro sign, which is U+20AC or 8364.
          out += "&#";
          out += std::to_string(static_cast<unsigned long>(merix::core::Cp1252ToChar(b)));
          out += ';';
        }
    }
  }
  return out;
}

std::string ReferenceJsonEncode(const std::string& value) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(value.size() + value.size() / 8);
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto b = static_cast<unsigned char>(value[i]);
    if (b == '\\') {
      out += "\\\\";
    } else if (b == '"') {
      out += "\\\"";
    } else if (b == '<' && i + 1 < value.size() && value[i + 1] == '/') {
      // Only a slash right after < is escaped; it is consumed here together with the <. A slash
      // anywhere else falls through to the last branch unchanged.
      out += "<\\/";
      ++i;
    } else if (b == '\r') {
      out += "\\r";
    } else if (b == '\n') {
      out += "\\n";
    } else if (b == '\t') {
      out += "\\t";
    } else if (b < 32) {
      out += "\\u00";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

// Value of a hex digit in either case, or -1 for any other character, which the callers test to
// tell a malformed escape from a zero.
int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string ReferenceUrlDecode(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Only a plus sign in the input turns into a blank. One that comes from %2B is appended below
    // as a decoded byte and stays a plus sign.
    const char c = value[i] == '+' ? ' ' : value[i];
    if (c == '%' && i + 2 < value.size()) {
      const int high = Hex(value[i + 1]), low = Hex(value[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    // A percent sign without two hex digits after it is kept as text, and the characters that
    // follow it are then read in the ordinary way.
    out += c;
  }
  return out;
}

long Unit(const std::string& v, std::size_t i) {
  if (i + 6 > v.size() || v[i] != '\\' || v[i + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    if (Hex(v[k]) < 0) return -1;
    unit = unit * 16 + Hex(v[k]);
  }
  return unit;
}

std::string ReferenceJsonDecode(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char e = value[i + 1];
    if (e != 'u') {
      // An escaped character without a meaning of its own stands for itself, which covers the
      // quote, the backslash and the slash.
      out += e == 'n'   ? '\n'
             : e == 't' ? '\t'
             : e == 'r' ? '\r'
             : e == 'b' ? '\b'
             : e == 'f' ? '\f'
                        : e;
      ++i;
      continue;
    }
    long unit = Unit(value, i);
    // This leaves `i` on the last digit of the escape, so the next one would begin at i + 1, and
    // the loop's own increment moves past it.
    i += 5;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const long low = Unit(value, i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 6;
      } else {
        // A high surrogate without its low half becomes the replacement character. Whatever
        // follows is not consumed and is decoded on its own.
        unit = 0xFFFD;
      }
    }
    merix::core::AppendUtf8(out, static_cast<char32_t>(unit));
  }
  return out;
}

std::string ReferenceDecEntities(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  std::size_t i = 0;
  for (;;) {
    const std::size_t at = value.find("&#", i);
    if (at == std::string::npos) break;
    out.append(value, i, at - i);
    const std::size_t semicolon = value.find(';', at + 2);
    bool done = false;
    // Between "&#" and the semicolon there must be one to seven characters, so the number that
    // stoul reads below stays small. In "&#x41;" the digits start after the x and give 0x41, the
    // letter A.
    if (semicolon != std::string::npos && semicolon > at + 2 && semicolon <= at + 9) {
      const bool hex = value[at + 2] == 'x' || value[at + 2] == 'X';
      const std::string digits =
          value.substr(hex ? at + 3 : at + 2, semicolon - (hex ? at + 3 : at + 2));
      // stoul throws when it finds no digits and stops quietly at a stray character, so the digits
      // are checked beforehand.
      if (!digits.empty() && digits.find_first_not_of(hex ? "0123456789abcdefABCDEF"
                                                          : "0123456789") == std::string::npos) {
        merix::core::AppendUtf8(out,
                                static_cast<char32_t>(std::stoul(digits, nullptr, hex ? 16 : 10)));
        i = semicolon + 1;
        done = true;
      }
    }
    // Only the ampersand is copied before the search goes on, so a reference that starts inside
    // the rejected text is still found.
    if (!done) {
      out += '&';
      i = at + 1;
    }
  }
  out.append(value, i);
  return out;
}

// Replaces from left to right without looking again at what it has put in, so a caller that needs
// a fixed point must repeat it. `from` must not be empty, since the search advances by its length.
std::string ReplaceAll(const std::string& value, const std::string& from, const std::string& to) {
  std::string out;
  out.reserve(value.size());
  std::size_t i = 0;
  for (std::size_t at; (at = value.find(from, i)) != std::string::npos; i = at + from.size()) {
    out.append(value, i, at - i);
    out += to;
  }
  out.append(value, i);
  return out;
}

std::string RemoveBlocks(const std::string& value, const std::string& open,
                         const std::string& close) {
  // Lowering ASCII letters keeps the length, so positions found in this copy hold in `value`, from
  // which the text is taken. `open` and `close` must be given in lower case.
  std::string lower = value;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  std::string out;
  std::size_t i = 0;
  for (;;) {
    const std::size_t a = lower.find(open, i);
    if (a == std::string::npos) break;
    const std::size_t b = lower.find(close, a + open.size());
    // A block that is never closed is left in place with everything after it.
    if (b == std::string::npos) break;
    out.append(value, i, a - i);
    i = b + close.size();
  }
  out.append(value, i);
  return out;
}

std::string ReferenceHtmlToText(const std::string& value) {
  static const std::unordered_map<std::string, unsigned> names = [] {
    std::unordered_map<std::string, unsigned> map;
    for (const auto& e : merix::strings::detail::NamedEntities()) map[std::string(e.name)] = e.code;
    return map;
  }();
  std::string text;
  text.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '&') {
      const std::size_t semicolon = value.find(';', i + 1);
      if (semicolon != std::string::npos && semicolon - i <= 9) {
        const auto found = names.find(value.substr(i + 1, semicolon - i - 1));
        if (found != names.end()) {
          // Named entities become numeric ones here and characters only at the very end. Were
          // &lt;b&gt; decoded now, the tag removal would delete it; as &#60;b&#62; it survives and
          // ends up as the text <b>.
          text += "&#" + std::to_string(found->second) + ";";
          i = semicolon;
          continue;
        }
      }
    }
    text += value[i];
  }
  // Whole blocks go before single tags, because removing only the tags would leave the style rules
  // and script code in the text.
  text = RemoveBlocks(text, "<head", "</head>");
  text = RemoveBlocks(text, "<style", "</style>");
  text = RemoveBlocks(text, "<script", "</script>");
  for (const char* tag : {"<br>", "<br/>", "<hr>", "<hr/>", "</p>", "<p/>"})
    text = ReplaceAll(text, tag, "\r\n");
  // Every kind of line end is first reduced to CR and then widened to CR LF, so existing pairs are
  // not doubled.
  text = ReplaceAll(ReplaceAll(ReplaceAll(text, "\r\n", "\r"), "\n", "\r"), "\r", "\r\n");
  std::string untagged;
  untagged.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A < with no > after it is kept as text.
    const std::size_t close = text[i] == '<' ? text.find('>', i + 1) : std::string::npos;
    if (close == std::string::npos) {
      untagged += text[i];
    } else {
      i = close;
    }
  }
  std::string squeezed;
  squeezed.reserve(untagged.size());
  for (std::size_t i = 0; i < untagged.size(); ++i) {
    // Runs of blanks shrink to one, and those at either end vanish. Only the space character
    // counts: tabs and line breaks are copied as part of the words.
    if (untagged[i] == ' ') continue;
    std::size_t end = untagged.find(' ', i);
    if (end == std::string::npos) end = untagged.size();
    if (!squeezed.empty()) squeezed += ' ';
    squeezed.append(untagged, i, end - i);
    i = end;
  }
  return ReferenceDecEntities(squeezed);
}

std::string ReferenceWordWrap(const std::string& value, std::size_t width) {
  std::string text = value;
  // Removing one blank can expose another before the line break: a space followed by a tab needs a
  // second pass. The loop ends after a pass that changes nothing.
  for (std::string before; before != text;) {
    before = text;
    text = ReplaceAll(ReplaceAll(text, " \r\n", "\r\n"), "\t\r\n", "\r\n");
  }
  // The length is given because the mark begins with a zero byte, at which a plain C string would
  // end.
  const std::string mark("\0\x22\x01\x04", 4);
  // Blank lines are hidden behind the mark while the single breaks are turned into blanks. A third
  // break in a row gets a longer mark, which must be restored first, or its last two bytes would
  // stay in the text.
  text = ReplaceAll(text, "\r\n\r\n", mark);
  text = ReplaceAll(text, mark + "\r\n", mark + "\xFB\x03");
  text = ReplaceAll(ReplaceAll(text, "\r\n ", " "), "\r\n", " ");
  text = ReplaceAll(text, mark + "\xFB\x03", "\r\n\r\n\r\n");
  text = ReplaceAll(text, mark, "\r\n\r\n");
  std::vector<std::string> lines;
  for (std::size_t i = 0;;) {
    const std::size_t at = text.find("\r\n", i);
    lines.push_back(text.substr(i, at == std::string::npos ? std::string::npos : at - i));
    if (at == std::string::npos) break;
    i = at + 2;
  }
  std::vector<std::string> wrapped;
  for (const std::string& whole : lines) {
    // The view shrinks from the front without copying; it stays valid because `whole` outlives it
    // and `wrapped` stores copies.
    std::string_view line = whole;
    while (line.size() > width) {
      std::size_t cut = 0;
      // `p` is the position after a blank, starting at 2 so that a blank in first place never
      // makes an empty line. The last one within the width wins, but a blank exactly at the width
      // gives a full line. With width 72, blanks at 60 and 75 cut after 60 characters; blanks at
      // 60 and 72 cut after 72. A first word longer than the width runs to its own end.
      for (std::size_t p = 2; p < line.size(); ++p) {
        if (line[p - 1] != ' ' && line[p - 1] != '\t') continue;
        if (p <= width) {
          cut = p;
        } else {
          if (p == width + 1 || cut == 0) cut = p;
          break;
        }
      }
      // With no blank to break at, the rest stays whole, longer than the width.
      if (cut == 0) break;
      // The blank at the cut is dropped, as the line break takes its place.
      wrapped.emplace_back(line.substr(0, cut - 1));
      line.remove_prefix(cut);
    }
    wrapped.emplace_back(line);
  }
  std::string out;
  out.reserve(text.size() + text.size() / 30);
  for (std::size_t i = 0; i < wrapped.size(); ++i) {
    if (i > 0) out += "\r\n";
    out += wrapped[i];
  }
  return out;
}

// Both sides must give the same bytes, or the comparison means nothing: checked at each size
// measured, since an input of another size can end differently.
bool SameResult(const Conversion& op, long size) {
  const std::string text = op.input(size);
  StringValue s;
  s.SetValue(text);
  // The encoding is set before the conversion runs, which changes `s` in place.
  s.ENCODING = op.encoding;
  op.ours(s);
  return s.GetValue() == op.reference(text);
}

}  // namespace

int main(int argc, char** argv) {
  // The decoding input is made from half the size, since encoding lengthens the text; its length
  // is thus not exactly the size asked for. The rows that end in 1 are those whose references
  // write characters with AppendUtf8.
  const std::vector<Conversion> operations = {
      {"url_encode", QueryText, [](StringValue& s) { s.UrlEncode(0); }, ReferenceUrlEncode},
      {"url_decode", [](long n) { return ReferenceUrlEncode(QueryText(n / 2)); },
       [](StringValue& s) { s.UrlDecode(); }, ReferenceUrlDecode},
      {"xml_encode", MarkupText, [](StringValue& s) { s.XmlEncode(8); }, ReferenceXmlEncode},
      {"json_encode", MarkupText, [](StringValue& s) { s.JsonEncode(0); }, ReferenceJsonEncode},
      {"json_decode", JsonText, [](StringValue& s) { s.JsonDecode(); }, ReferenceJsonDecode, 1},
      {"dec_entity_to_char", EntityText, [](StringValue& s) { s.DecEntityToChar(); },
       ReferenceDecEntities, 1},
      {"html_to_text", HtmlText, [](StringValue& s) { s.HtmlToText(); }, ReferenceHtmlToText, 1},
      {"word_wrap", WrapText, [](StringValue& s) { s.WordWrap(72, false, false); },
       [](const std::string& v) { return ReferenceWordWrap(v, 72); }},
  };
  // Only the measures a --benchmark_filter selects are checked: a check of 100 MB takes as long
  // as a run of both sides.
  const std::regex selected = merix::bench::BenchmarkFilter(argc, argv);
  for (const Conversion& op : operations) {
    for (const auto& [label, size] :
         {std::pair{"_1MB", 1'000'000L}, {"_100MB", merix::bench::kConversionTotal}}) {
      // The filter is tried on our side's name only, such as xml_encode_1MB/ours.
      if (!std::regex_search(op.name + label + "/ours", selected)) continue;
      // A difference only prints a warning: the measures still run and the exit status does not
      // show it.
      if (!SameResult(op, size))
        std::printf("warning: %s%s differs from its reference\n", op.name.c_str(), label);
    }
  }
  return merix::bench::RunConversions(argc, argv, operations);
}

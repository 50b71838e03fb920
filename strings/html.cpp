// HTML for mail and web text: reducing it to plain text, laying it out one tag per line, unifying
// line breaks and placing a text just inside the first or last tag.
//
// ConvertLineBreaks reads the value once: every line break (CR LF, or a CR or LF on its own)
// becomes the target's form, measured first and then written. HtmlToText is built from the
// library's own steps: named entities to numeric ones, the head, style and script blocks
// removed, breaks unified, tags removed, blanks squeezed, numeric entities to characters.
#include <algorithm>
#include <string>

#include "runtime/core/locale.h"
#include "strings/markup_detail.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

// What each line break becomes, by target type.
std::string_view BreakFor(long target) {
  switch (target) {
    case 1:
      return "\r\n";
    case 2:
      return "\r";
    case 3:
      return "\n";
    case 4:
      return "<br/>";
    default:
      return "";
  }
}

// The HTML texts that count as line breaks with source type 4, matched case exactly.
constexpr std::string_view kHtmlBreaks[] = {"<br>", "<br/>", "<hr>", "<hr/>", "</p>", "<p/>"};

std::size_t HtmlBreakAt(std::string_view text, std::size_t at) {
  for (std::string_view tag : kHtmlBreaks)
    if (text.substr(at).starts_with(tag)) return tag.size();
  return 0;
}

// How ConvertLineBreaks rewrites: what a line break becomes (when it is rewritten at all), and
// what an HTML break becomes (when HTML breaks count).
struct BreakRule {
  bool breaks;
  std::string_view line_break;
  bool html;
  std::string_view html_break;
};

template <class Sink>
void WriteBreaks(std::string_view text, const BreakRule& rule, Sink& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t run = i;
    while (run < text.size() && !(rule.breaks && (text[run] == '\r' || text[run] == '\n')) &&
           !(rule.html && text[run] == '<'))
      ++run;
    out.Put(text.substr(i, run - i));
    if (run == text.size()) return;
    i = run;
    if (text[i] == '<') {
      const std::size_t used = HtmlBreakAt(text, i);
      if (used == 0) {
        out.Put('<');
        ++i;
      } else {
        out.Put(rule.html_break);
        i += used;
      }
      continue;
    }
    out.Put(rule.line_break);
    i += text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
  }
}

// The state of IndentHtml's copy.
class HtmlIndenter {
 public:
  explicit HtmlIndenter(std::string_view text) : text_(text) { out_.reserve(text.size() * 5 / 4); }

  std::string Run() {
    for (std::size_t i = 0; i < text_.size(); ++i) {
      const char c = text_[i];
      if (c == '<') {
        OpenTag(i);
      } else if (c == '>') {
        CloseTag(i);
      } else if (c == ' ') {
        if (in_tag_) name_ended_ = true;
        if (mark_ == Mark::kNone) out_ += ' ';
      } else {
        Other(c);
      }
    }
    return std::move(out_);
  }

 private:
  enum class Mark { kNone, kOpening, kClosing, kSelfClosing, kComment, kBlock, kBreak };

  void NewLine() {
    out_ += "\r\n";
    if (indent_ > 0) out_.append(static_cast<std::size_t>(indent_), ' ');
  }

  void OpenTag(std::size_t i) {
    in_tag_ = true;
    name_ended_ = false;
    name_.clear();
    if (mark_ != Mark::kNone) {
      if (i + 1 < text_.size() && text_[i + 1] == '/')
        indent_ -= 2;
      else if (mark_ == Mark::kOpening || mark_ == Mark::kBlock)
        indent_ += 2;
      NewLine();
      mark_ = Mark::kNone;
    }
    tag_start_ = static_cast<long>(i);
    out_ += '<';
  }

  void CloseTag(std::size_t i) {
    static constexpr std::string_view kBlocks[] = {"iframe", "body",   "script",
                                                   "style",  "header", "html"};
    const std::string_view tag = tag_start_ < 0
                                     ? std::string_view()
                                     : text_.substr(static_cast<std::size_t>(tag_start_),
                                                    i + 1 - static_cast<std::size_t>(tag_start_));
    if (name_ == "br" || name_ == "br/") {
      mark_ = Mark::kBreak;
    } else if (i > 0 && text_[i - 1] == '/') {
      mark_ = Mark::kSelfClosing;
    } else if (tag.size() > 1 && tag[1] == '/') {
      mark_ = Mark::kClosing;
    } else if (tag.starts_with("<!--") && tag.ends_with("-->")) {
      mark_ = Mark::kComment;
    } else if (std::find(std::begin(kBlocks), std::end(kBlocks), name_) != std::end(kBlocks)) {
      mark_ = Mark::kBlock;
    } else {
      mark_ = Mark::kOpening;
    }
    in_tag_ = false;
    out_ += '>';
  }

  void Other(char c) {
    if (!in_tag_) {
      if (mark_ == Mark::kBlock) indent_ += 2;
      if (mark_ == Mark::kBlock || mark_ == Mark::kBreak) NewLine();
      mark_ = Mark::kNone;
    } else if (!name_ended_) {
      name_ += static_cast<char>(core::Cp1252LowerByte(static_cast<unsigned char>(c)));
    }
    out_ += c;
  }

  std::string_view text_;
  std::string out_;
  bool in_tag_ = false;
  bool name_ended_ = false;
  std::string name_;
  long tag_start_ = -1;
  long indent_ = 0;
  Mark mark_ = Mark::kNone;
};

}  // namespace

void StringValue::ConvertLineBreaks(long target, long source) {
  if (length_ == 0) return;
  const bool known = target >= 0 && target <= 4;
  // HTML breaks become CR LF, which the target then rewrites like any other line break.
  const BreakRule rule{known, BreakFor(target), source == 4 && target != 4,
                       known ? BreakFor(target) : "\r\n"};
  if (!rule.breaks && !rule.html) return;
  const std::string_view text = GetValuePtr();
  detail::RewriteValue(
      *this, [&](auto& sink) { WriteBreaks(text, rule, sink); }, length_ + length_ / 16);
}

void StringValue::HtmlToText() {
  NamedToNumericEntities();
  Remove("<head", "</head>", true);
  Remove("<style", "</style>", true);
  Remove("<script", "</script>", true);
  ConvertLineBreaks(1, 4);
  Remove("<", ">");
  NormalizeWords(2);
  DecEntityToChar();
}

void StringValue::IndentHtml() {
  RemoveChars("\r\n");
  if (length_ == 0) return;
  HtmlIndenter indenter(GetValuePtr());
  detail::ReplaceValue(*this, indenter.Run());
}

void StringValue::InsertIntoTag(std::string_view text, long where) {
  text = detail::ClipView(text);
  if (text.empty() || (where != 1 && where != -1)) return;
  if (length_ == 0) {
    SetValue(text);
    return;
  }
  const std::string_view value = GetValuePtr();
  if (where == 1) {
    const std::size_t close = value.find('>');
    if (close == std::string_view::npos || close + 1 == value.size())
      Append(text);
    else
      Insert(static_cast<long>(close) + 2, text);
    return;
  }
  const std::size_t open = value.rfind('<');
  if (open == std::string_view::npos || open == 0)
    Append(text);
  else
    Insert(static_cast<long>(open) + 1, text);
}

}  // namespace merix::strings

// The picture engine's entry points: reading a picture text into its parts, and sending a value
// or a typed text to the formatter of its kind. The kinds themselves are in picture_number.cpp,
// picture_date.cpp and picture_pattern.cpp.
#include "runtime/core/picture.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/core/cp1252.h"
#include "runtime/core/picture_parts.h"

namespace merix::core {
namespace picture_detail {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads the picture text from the position `i` on.
class Reader {
 public:
  // The position only moves forward, so a parser must take the parts in the order a picture writes
  // them. A part out of place stays unread, and the parser's last AtEnd test then refuses the
  // picture. Parse hands each parser its own copy of the reader, but the text is only viewed and
  // must outlive them.
  explicit Reader(std::string_view text) : text_(text) {}
  bool AtEnd() const { return i_ >= text_.size(); }
  // The '\0' at the end lets callers compare without asking AtEnd first. It is no digit, so it
  // also ends a run in Number.
  char Peek() const { return AtEnd() ? '\0' : text_[i_]; }
  // Takes one character of `set`, or returns 0.
  char Take(std::string_view set) {
    if (AtEnd() || set.find(text_[i_]) == std::string_view::npos) return 0;
    return text_[i_++];
  }
  // A run of digits as a number; -1 when none.
  int Number(std::size_t max_digits = 6) {
    // Starting at -1 tells a missing number from a written 0: for "12" n goes -1, 1, 12. With at
    // most six digits the result stays within 999999 and cannot overflow; a seventh digit is left
    // for whatever part is read next.
    int n = -1;
    for (std::size_t k = 0; k < max_digits && IsDigit(Peek()); ++k)
      n = (n < 0 ? 0 : n * 10) + (text_[i_++] - '0');
    return n;
  }
  // "$" or a "~text~" group; false on a group without its closing "~".
  bool Currency(std::string& out) {
    // The currency is optional: with neither mark nothing is taken, `out` keeps its value and the
    // result is still true. A group keeps its blanks, so "~Bs ~" gives "Bs ".
    if (Peek() == '$') {
      out.assign(1, '$');
      ++i_;
    } else if (Peek() == '~') {
      const std::size_t end = text_.find('~', i_ + 1);
      if (end == std::string_view::npos) return false;
      out = std::string(text_.substr(i_ + 1, end - i_ - 1));
      i_ = end + 1;
    }
    return true;
  }
  // Skip moves the position unchecked, and substr throws on a start beyond the end, hence the
  // clamp.
  std::string_view Rest() const { return text_.substr(std::min(i_, text_.size())); }
  void Skip(std::size_t n) { i_ += n; }

 private:
  std::string_view text_;
  std::size_t i_ = 0;
};

std::optional<ParsedPicture> ParseNumber(Reader r, bool scientific) {
  ParsedPicture p;
  if (scientific) {
    p.kind = PictureKind::kScientific;
    p.size = std::max(0, r.Number());
    // The indicator has one or two characters, so they are gathered first and compared as a whole.
    // "@E12.3" keeps the point for decimals and the comma for groups, "@E12`3" swaps them, and
    // "@E12_.3" groups with blanks.
    std::string indicator;
    while (indicator.size() < 2)
      if (char c = r.Take(".`_"))
        indicator += c;
      else
        break;
    p.decimal = '.';
    p.grouping = ',';
    if (indicator == "..") p.grouping = '.';
    if (indicator == "`") p.decimal = ',', p.grouping = '.';
    if (indicator == "_.") p.grouping = ' ';
    p.places = std::max(0, r.Number());
    p.blank_zero = r.Take("Bb") != 0;
    return r.AtEnd() ? std::optional(p) : std::nullopt;
  }
  p.kind = PictureKind::kNumber;
  if (!r.Currency(p.currency_before)) return std::nullopt;
  // The fill is taken before the size, so in "@N010.2" the first 0 is the fill and the size is 10.
  // "@N-16.`2" comes apart as sign "-", size 16, grouping ".", separator "`" and 2 places.
  p.sign_before = r.Take("-(");
  p.fill = r.Take("0_*");
  p.size = std::max(0, r.Number());
  // Both marks may be a point, and the grouping is tried first. A lone point therefore lands in
  // `grouping` with `separator` at 0, the case sorted out once the rest has been read.
  const char grouping = r.Take("._");
  const char separator = r.Take(".`vV");
  const int places = r.Number();
  p.places = std::max(0, places);
  if (p.places > Decimal::kMaxPlaces) return std::nullopt;  // no Decimal holds them
  p.sign_after = r.Take("-)");
  if (!r.Currency(p.currency_after)) return std::nullopt;
  p.blank_zero = r.Take("Bb") != 0;
  if (!r.AtEnd()) return std::nullopt;
  if (grouping == '.' && separator == 0) {
    p.decimal = '.';  // "@N10.2": the point separates the decimals
    p.grouping = p.fill == '0' || p.fill == '_' ? 0 : ',';
  } else {
    // With a comma before the decimals the default grouping is the point ("@N12`2" writes
    // "1.234.567,50"), never the comma the decimals use.
    p.decimal = separator == '`' ? ',' : separator == 'v' || separator == 'V' ? 0 : '.';
    // A mark written in the picture wins, then a fill of "0" or "_" turns grouping off, and only
    // then does the default apply. So "@N012`2" has no grouping, while "@N_12.`2" still groups
    // with points.
    p.grouping = grouping == '.'                  ? '.'
                 : grouping == '_'                ? 0
                 : p.fill == '0' || p.fill == '_' ? 0
                 : p.decimal == ','               ? '.'
                                                  : ',';
  }
  // One parenthesis is enough to get the pair, and it replaces a "-" on the other side: "@N(12.2"
  // and "@N-12.2)" end up with the same signs.
  if (p.sign_before == '(' || p.sign_after == ')') p.sign_before = '(', p.sign_after = ')';
  if (p.grouping != 0 && p.grouping == p.decimal) return std::nullopt;  // "..": unreadable
  return p;
}

// The separator indicator of date and time pictures.
char Separator(char indicator, char none) {
  switch (indicator) {
    case '.':
      return '.';
    case '-':
      return '-';
    case '_':
      return ' ';
    case '`':
      return ',';
    case '!':
      // The character code 1 marks "no separator", and DateText turns it into an empty string.
      // ParseTime does not accept "!", so FormatTime, which writes the separator as it stands, is
      // never given this mark.
      return 1;
    default:
      return none;
  }
}

std::optional<ParsedPicture> ParseDate(Reader r) {
  ParsedPicture p;
  p.kind = PictureKind::kDate;
  // The zero is looked for ahead of the number: "@D06" is picture 6 with the flag set, while "@D0"
  // has no number left, gets -1 and fails the range check.
  p.leading_zero = r.Take("0") != 0;
  p.number = r.Number();
  if (p.number < 1 || p.number > 18) return std::nullopt;
  p.separator = Separator(r.Take(".`-_!"), '/');
  if (r.Take("<>"))
    r.Number(2);  // a century direction and range: two-digit years use a fixed window
  p.blank_zero = r.Take("Bb") != 0;
  // U, M, L and T are applied by the string library before the value gets here.
  r.Take("Uu");
  // These letters are accepted once each and in this order, after the B. Any other order leaves
  // something unread, and the picture is refused.
  r.Take("Mm");
  r.Take("Ll");
  r.Take("Tt");
  return r.AtEnd() ? std::optional(p) : std::nullopt;
}

std::optional<ParsedPicture> ParseTime(Reader r) {
  ParsedPicture p;
  p.kind = PictureKind::kTime;
  p.leading_zero = r.Take("0") != 0;
  p.number = r.Number();
  if (p.number < 1 || p.number > 8) return std::nullopt;
  p.separator = Separator(r.Take(".`-_"), ':');
  // Here, unlike in date pictures, the letters may come in any order and repeat; B alone has an
  // effect.
  while (char c = r.Take("BbUuMmZzLlTt"))
    if (c == 'B' || c == 'b') p.blank_zero = true;
  return r.AtEnd() ? std::optional(p) : std::nullopt;
}

std::optional<ParsedPicture> ParsePattern(Reader r, char letter) {
  ParsedPicture p;
  p.kind = letter == 'P' || letter == 'p' ? PictureKind::kPattern : PictureKind::kKeyIn;
  const std::string_view rest = r.Rest();
  // The pattern ends at the first letter equal to the opening one, case included: "@p##p" reads
  // and "@p##P" does not. A pattern therefore cannot contain its own opening letter. In
  // "####-###PB" `end` is 8, and skipping 9 characters leaves the B.
  const std::size_t end = rest.find(letter);
  if (end == std::string_view::npos || end == 0) return std::nullopt;
  p.pattern = std::string(rest.substr(0, end));
  // The pattern's own characters are written into the text and must read back from it.
  if (!IsValidUtf8(p.pattern)) return std::nullopt;
  for (char32_t c : ToU32(p.pattern))
    if (!InCp1252(c)) return std::nullopt;
  r.Skip(end + 1);
  p.blank_zero = r.Take("Bb") != 0;
  return r.AtEnd() ? std::optional(p) : std::nullopt;
}

}  // namespace

// Trailing blanks and one leading "@" go first, so a picture of blanks alone counts as empty and
// gives nullopt, as does one with anything left over.
std::optional<ParsedPicture> Parse(std::string_view picture) {
  while (!picture.empty() && picture.back() == ' ') picture.remove_suffix(1);
  if (!picture.empty() && picture.front() == '@') picture.remove_prefix(1);
  if (picture.empty()) return std::nullopt;
  const char letter = picture.front();
  Reader rest(picture.substr(1));
  // The cast is needed because toupper is undefined for negative values, which a byte from 0x80 up
  // has where char is signed.
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'N':
      return ParseNumber(rest, false);
    case 'E':
      return ParseNumber(rest, true);
    case 'D':
      return ParseDate(rest);
    case 'T':
      return ParseTime(rest);
    case 'P':
    case 'K':
      return ParsePattern(rest, letter);
    case 'S': {
      ParsedPicture p;
      p.kind = PictureKind::kString;
      // Leaving here keeps the bare "@S" apart from a malformed one: its length stays at the
      // default, whereas in "@Sx" Number gives -1 and the picture is refused.
      if (rest.AtEnd()) return p;
      p.length = rest.Number();
      if (p.length < 0 || !rest.AtEnd()) return std::nullopt;
      return p;
    }
    default:
      return std::nullopt;
  }
}

// The result is a view into the same text and must not outlive it. Only blanks are removed, not
// tabs or line ends.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string Repeat(char c, int count) {
  // A negative count gives an empty string; cast unclamped to the unsigned size, it would ask for
  // an enormous one.
  return std::string(static_cast<std::size_t>(std::max(0, count)), c);
}

// The width counts characters, not bytes, and 0 or less means no limit. In a width of 4, "12"
// becomes "  12" and "12345" becomes "####", never a cut number that could be taken for another
// value.
std::string FitRight(const std::string& text, int width) {
  if (width <= 0) return text;
  const int length = static_cast<int>(CharCount(text));
  if (length > width) return Repeat('#', width);
  return Repeat(' ', width - length) + text;
}

Deformatted Fail(std::string message) {
  return Deformatted{std::nullopt, std::move(message)};
}

}  // namespace picture_detail

using namespace picture_detail;

std::optional<Decimal> PictureValue::AsDecimal() const {
  if (const auto* i = std::get_if<std::int64_t>(&value_)) return Decimal(*i);
  if (const auto* d = std::get_if<Decimal>(&value_)) return *d;
  // FromDouble reports a REAL it cannot hold by throwing. The exception is turned into nullopt
  // here so that formatting can answer with "#" instead of failing.
  if (const auto* r = std::get_if<double>(&value_)) {
    try {
      return Decimal::FromDouble(*r);
    } catch (const DecimalError&) {
      return std::nullopt;
    }
  }
  const std::string& text = std::get<std::string>(value_);
  // Blank text is settled before Parse sees it, so an empty field counts as a default Decimal and
  // not as unreadable.
  if (text.find_first_not_of(' ') == std::string::npos) return Decimal();
  return Decimal::Parse(text);
}

std::optional<std::int64_t> PictureValue::AsInteger() const {
  // Whole numbers return directly; the other kinds go through Decimal, whose ToInt64 throws when
  // the value does not fit.
  if (const auto* i = std::get_if<std::int64_t>(&value_)) return *i;
  const std::optional<Decimal> d = AsDecimal();
  if (!d) return std::nullopt;
  try {
    return d->ToInt64();
  } catch (const DecimalError&) {
    return std::nullopt;
  }
}

void PictureValue::AssignText(std::string_view v) {
  if (auto* s = std::get_if<std::string>(&value_))
    s->assign(v);
  else
    value_ = std::string(v);
}

std::string PictureValue::AsText() const {
  if (const auto* i = std::get_if<std::int64_t>(&value_)) return std::to_string(*i);
  if (const auto* d = std::get_if<Decimal>(&value_)) return d->ToString();
  if (const auto* r = std::get_if<double>(&value_)) return PlainNumber(*r);
  return std::get<std::string>(value_);
}

std::string PlainNumber(double value) {
  // Infinities and NaN are written by hand because printf's text for them differs between
  // libraries.
  if (!std::isfinite(value)) return std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
  char buffer[40];
  // Fifteen digits drop the noise at the end of a binary fraction. From 10^15 on the format
  // switches to an exponent, so that value gives "1e+15". Sign, digits, point and exponent
  // together stay well within the buffer.
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  std::string text = buffer;
  // A negative zero would otherwise show its sign.
  return text == "-0" ? "0" : text;
}

namespace {

// The pictures a thread used last, parsed: a list formats the same few pictures cell after cell,
// and a report the same ones line after line. One per thread, so no lock; a picture not among
// them takes the place of the oldest.
class ParsedCache {
 public:
  const std::optional<ParsedPicture>& Get(std::string_view picture) {
    // The key is the exact text, so "@n6" and "@N6" take an entry each. With so few entries a
    // plain scan is enough, and comparing sizes first skips most of the byte comparisons.
    for (Entry& e : entries_)
      if (e.used && e.text.size() == picture.size() &&
          std::memcmp(e.text.data(), picture.data(), picture.size()) == 0)
        return e.parsed;
    // The entries are reused in a ring. An unreadable picture is kept too, as nullopt, so it is
    // not parsed again for every cell. Overwriting an entry changes what earlier references to it
    // see.
    Entry& e = entries_[next_];
    next_ = (next_ + 1) % kEntries;
    e.text.assign(picture);
    e.parsed = Parse(picture);
    e.used = true;
    return e.parsed;
  }

 private:
  static constexpr std::size_t kEntries = 16;
  struct Entry {
    std::string text;
    std::optional<ParsedPicture> parsed;
    bool used = false;
  };
  Entry entries_[kEntries];
  std::size_t next_ = 0;  // the entry a new picture takes
};

// The parsed picture of `picture`, valid until the thread's next look-up of another picture.
const std::optional<ParsedPicture>& Parsed(std::string_view picture) {
  thread_local ParsedCache cache;
  return cache.Get(picture);
}

std::string FormatParsed(const PictureValue& value, const std::optional<ParsedPicture>& p,
                         std::string_view picture) {
  // An unreadable picture does not stop the output: the value is shown in its plain form.
  if (!p) return value.AsText();
  switch (p->kind) {
    case PictureKind::kNumber: {
      const std::optional<Decimal> d = value.AsDecimal();
      // Text that is no number fills the width with "#", at least one when the picture has no
      // size.
      return d ? FormatNumber(*d, *p) : Repeat('#', std::max(p->size, 1));
    }
    case PictureKind::kScientific: {
      // A REAL is used as it is, since a detour through Decimal would turn one that Decimal cannot
      // hold into "#".
      double r = 0;
      if (const auto* real = std::get_if<double>(&value.Get())) {
        r = *real;
      } else if (const std::optional<Decimal> d = value.AsDecimal()) {
        r = d->ToDouble();
      } else {
        return Repeat('#', std::max(p->size, 1));
      }
      return FormatScientific(r, *p);
    }
    case PictureKind::kDate:
    case PictureKind::kTime: {
      const std::optional<std::int64_t> n = value.AsInteger();
      // PictureWidth looks up this same picture and finds it in the cache, so `p` remains valid.
      // For "@D4" and "@D18" the width is 0 and a single "#" is shown.
      if (!n) return Repeat('#', std::max(PictureWidth(picture), 1));
      return p->kind == PictureKind::kDate ? FormatDate(*n, *p) : FormatTime(*n, *p);
    }
    case PictureKind::kString: {
      std::string text = value.AsText();
      // The limit counts characters while resize counts bytes, hence CharOffset: "ñu" under "@S1"
      // keeps both bytes of the "ñ".
      if (p->length >= 0) text.resize(CharOffset(text, static_cast<std::size_t>(p->length)));
      return text;
    }
    case PictureKind::kPattern:
    case PictureKind::kKeyIn:
      return FormatPattern(value, *p);
    case PictureKind::kNone:
      break;
  }
  return value.AsText();
}

}  // namespace

std::string FormatPicture(const PictureValue& value, std::string_view picture) {
  return FormatParsed(value, Parsed(picture), picture);
}

Deformatted DeformatPicture(std::string_view text, std::string_view picture) {
  // The reference holds through the whole function because the only later look-ups are of this
  // same picture.
  const std::optional<ParsedPicture>& p = Parsed(picture);
  if (!p) return Fail("La máscara «" + std::string(picture) + "» no es válida");
  // Text fields keep Windows-1252 characters only: refuse the others rather than store "?".
  if (p->kind == PictureKind::kString || p->kind == PictureKind::kKeyIn) {
    // DecodeUtf8 moves `at` past the character it reads. That advances the loop and also marks off
    // the bytes quoted in the message.
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t start = at;
      if (!InCp1252(DecodeUtf8(text, at)))
        return Fail("El carácter «" + std::string(text.substr(start, at - start)) +
                    "» no se puede guardar");
    }
  }
  switch (p->kind) {
    case PictureKind::kNumber: {
      // A number the picture cannot show (123 in "@n2" shows "##") is refused: stored, it would
      // be listed as "##" everywhere.
      Deformatted d = ReadNumber(text, *p);
      // The value is written out and compared with a full row of "#", so the rule for what fits
      // stays in the formatter alone.
      if (d && FormatParsed(*d.value, p, picture) == Repeat('#', std::max(p->size, 1)))
        return Fail("El número es demasiado grande para el campo");
      return d;
    }
    case PictureKind::kScientific:
      return ReadScientific(text, *p);
    case PictureKind::kDate:
      return ReadDate(text, *p);
    case PictureKind::kTime:
      return ReadTime(text, *p);
    case PictureKind::kString:
      if (p->length >= 0 && CharCount(text) > static_cast<std::size_t>(p->length))
        return Fail("El texto no puede tener más de " + std::to_string(p->length) + " caracteres");
      return Deformatted{PictureValue(text), {}};
    case PictureKind::kPattern:
    case PictureKind::kKeyIn:
      return ReadPattern(text, *p);
    case PictureKind::kNone:
      break;
  }
  return Fail("La máscara «" + std::string(picture) + "» no es válida");
}

PictureKind KindOfPicture(std::string_view picture) {
  const std::optional<ParsedPicture>& p = Parsed(picture);
  return p ? p->kind : PictureKind::kNone;
}

int PictureWidth(std::string_view picture) {
  const std::optional<ParsedPicture>& p = Parsed(picture);
  if (!p) return 0;
  switch (p->kind) {
    case PictureKind::kNumber:
    case PictureKind::kScientific:
      return p->size;
    case PictureKind::kDate:
      // These two pictures write the full month name, whose length varies, so they have no fixed
      // width.
      if (p->number == 4 || p->number == 18) return 0;
      // Any valid day would do as the sample, since day, month and year are padded to fixed
      // widths.
      return static_cast<int>(CharCount(FormatDate(80358, *p)));
    case PictureKind::kTime:
      // One sample serves for the times too, because FormatTime pads the hour to two places.
      return static_cast<int>(CharCount(FormatTime(4320001, *p)));
    case PictureKind::kString:
      return std::max(p->length, 0);
    case PictureKind::kPattern:
    case PictureKind::kKeyIn:
      return static_cast<int>(CharCount(p->pattern));
    case PictureKind::kNone:
      break;
  }
  return 0;
}

std::string WidestPictureText(std::string_view picture) {
  const int width = PictureWidth(picture);
  // This also covers unreadable pictures, whose width is 0.
  if (width <= 0) return "";
  switch (KindOfPicture(picture)) {
    case PictureKind::kNumber:
    case PictureKind::kScientific:
      return std::string(static_cast<std::size_t>(width), '0');
    case PictureKind::kDate:
      return FormatPicture(std::int64_t{80358}, picture);
    case PictureKind::kTime:
      return FormatPicture(std::int64_t{4320001}, picture);
    case PictureKind::kPattern: {
      // The pattern between "@P" and its closing "P", each digit position a digit.
      std::size_t close = picture.find_last_of("Pp");
      std::string text(picture.substr(2, close > 2 ? close - 2 : 0));
      std::replace_if(
          text.begin(), text.end(), [](char c) { return c == '#' || c == '<'; }, '0');
      return text;
    }
    default:
      return "";
  }
}

}  // namespace merix::core

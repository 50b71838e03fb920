// Writing values by picture. FormatByPicture parses the picture (once per thread, see
// CachedPicture) and sends the value to the writer of its kind. Times are split into hours,
// minutes, seconds, hundredths and milliseconds and put together by the layout of their picture
// number; the hours go through the picture's hours picture, so that a value too large for it
// shows as "#".
#include "strings/pictures/picture_formatter.h"

#include <cmath>

#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "strings/pictures/picture_text.h"
#include "strings/string_value.h"

namespace merix::strings {

using namespace picture_detail;

namespace {

constexpr double kHundredthsPerHourReal = 360000;
constexpr double kMsPerDayReal = 86400000;
// Days as far as the calendar arithmetic goes without overflow (some million years).
constexpr std::int64_t kFarDays = 1'000'000'000'000;

// A part of a time (minutes, seconds, hundredths, milliseconds) in `width` digits, as the
// engine's "@n02" and "@n03" write it, added to `out`.
void AppendDigits(std::string& out, double value, int width) {
  if (value >= 0 && value < (width == 2 ? 100 : 1000)) {
    auto n = static_cast<int>(value);
    char text[3] = {'0', '0', '0'};
    for (int i = width - 1; i >= 0 && n > 0; --i, n /= 10)
      text[i] = static_cast<char>('0' + n % 10);
    out.append(text, static_cast<std::size_t>(width));
    return;
  }
  out += EngineFormatReal(value, width == 2 ? "@n02" : "@n03");
}

std::string Digits(double value, int width) {
  std::string text;
  AppendDigits(text, value, width);
  return text;
}

std::string WithoutTrailing(std::string text) {
  text.resize(RTrim(text).size());
  return text;
}

// Drops the blanks around the text.
void TrimBlanks(std::string& text) {
  text.resize(RTrim(text).size());
  std::size_t lead = 0;
  while (lead < text.size() && text[lead] == ' ') ++lead;
  if (lead > 0) text.erase(0, lead);
}

// The text without blanks around it, in its own buffer.
std::string Trimmed(std::string text) {
  TrimBlanks(text);
  return text;
}

// The engine's text of a date by a picture that it writes alone (ParsedPicture::engine_date),
// made final.
void FinishEngineDate(const ParsedPicture& parsed, std::string& text) {
  text.resize(RTrim(text).size());
  if (parsed.drops_slash) std::erase(text, '/');
}

// A date other than 0 by such a picture.
std::string EngineDate(const ParsedPicture& parsed, double day) {
  std::string text = EngineFormatRealAscii(day, parsed.date_picture);
  FinishEngineDate(parsed, text);
  return text;
}

// A day number other than 0 by such a picture that writes digits alone
// (ParsedPicture::digit_date).
std::string DigitDate(const ParsedPicture& parsed, std::int64_t day) {
  std::string text = EngineFormatAscii(day, parsed.date_picture);
  FinishEngineDate(parsed, text);
  return text;
}

}  // namespace

std::string PictureFormatter::FormatByPicture(std::string_view value, std::string_view picture,
                                              bool raw, long flags) {
  if (raw || IsBlank(picture)) return std::string(RTrim(value));
  // A standard date picture used call after call and a day number of digits alone.
  const CachedSlot* last = LastCachedSlot(picture);
  if (last != nullptr && last->parsed->digit_date) {
    if (std::int64_t day = 0; ReadDigits(value, day) && day != 0)
      return DigitDate(*last->parsed, day);
  }
  const PictureRef parsed = last != nullptr ? last->parsed : CachedPicture(picture);
  const PictureSpec& spec = parsed->spec;
  const char kind = parsed->result == 0 ? spec.PICTYPE[0] : ' ';
  switch (kind) {
    case 'D': {
      const double x = ReadReal(value);
      if (!parsed->engine_date || x == 0) return FormatDateBy(spec, parsed->date_picture, x);
      return EngineDate(*parsed, x);
    }
    case 'T': {
      double x = ReadReal(value);
      if (Filled(spec.MILLI)) {
        x = x < 0 ? 0 : RealMod(x, kMsPerDayReal);  // the milliseconds of the day, from 0
      } else if (Filled(spec.U)) {
        x = TimeFromUnix(kUnixAutomatic, x);
      }
      return FormatTimeSpec(spec, flags, x);
    }
    case 'H':
      return FormatHours(picture, flags, ReadReal(value));
    case 'N':
      return FormatNumber(picture, flags, ReadReal(value));
    case 'U':
      return FormatDateTime(spec, flags, ReadReal(value));
    case 'X':
      return FormatBytes(value, spec);
    case 'S': {
      const long length = FieldNumber(spec.LENGTH);
      if (length < 0) return std::string(value);
      if (length == 0) return {};
      if (length >= static_cast<long>(value.size()) || (flags & kKeepValue) != 0)
        return std::string(value);
      return std::string(value.substr(0, static_cast<std::size_t>(length)));
    }
    case 'P':
    case 'K':
      return FormatPattern(value, spec);
    default: {
      const std::string text = Trimmed(EngineFormatText(value, picture));
      if ((flags & kKeepValue) != 0 && !HasDigit(text)) return std::string(value);
      return text;
    }
  }
}

std::string PictureFormatter::FormatDate(std::string_view picture, double value) {
  return FormatDateSpec(CachedPicture(picture)->spec, value);
}

std::string PictureFormatter::FormatDateSpec(const PictureSpec& picture, double value) {
  return FormatDateBy(picture, DatePictureText(picture, false), value);
}

std::string PictureFormatter::FormatDateBy(const PictureSpec& picture,
                                           std::string_view runtime_picture, double value) {
  double x = value;
  bool unix_time = Filled(picture.U);
  if (x == 0) {
    unix_time = false;
    if (Filled(picture.LOCAL)) {
      x = static_cast<double>(core::Today());
    } else if (Filled(picture.UTC)) {
      x = static_cast<double>(TodayUtc());
    }
  } else if (Filled(picture.MILLI)) {
    x /= 1000;
  }
  if (unix_time) x = static_cast<double>(DateFromUnix(kUnixAutomatic, x));
  std::string text;
  const long number = FieldNumber(picture.N);
  if (number >= 91 && number <= 93) {
    const double day = std::trunc(x);
    if (day == 0) return {};  // no date has no week either
    // A day that no date can have does not fit, as in the runtime's own date pictures.
    if (!(day >= 1 && day <= core::kLastDay)) return std::string(DateLayout(number).size(), '#');
    long year = 0, week = 0, weekday = 0;
    IsoWeek(static_cast<long>(day), year, week, weekday);
    const std::string w = "W" + Digits(static_cast<double>(week), 2);
    const std::string y = std::to_string(year);
    if (number == 91) text = y + picture.SEPARATOR + w;
    if (number == 92) text = w + picture.SEPARATOR + y;
    if (number == 93)
      text = y + picture.SEPARATOR + w + picture.SEPARATOR + std::to_string(weekday);
  } else {
    if (x == 0 && (number == 3 || number == 7 || number == 8 || number == 18 || Filled(picture.B)))
      return {};
    text = EngineFormatReal(x, runtime_picture);
    if (x == 0 && Filled(picture.FILL))
      for (char& c : text)
        if (c == ' ') c = '0';
    text = WithoutTrailing(std::move(text));
  }
  if (picture.S == "!") std::erase(text, '/');
  return text;
}

void PictureFormatter::IsoWeek(long day_number, long& year, long& week, long& weekday) {
  const std::int64_t d = day_number;
  if (d < -kFarDays || d > kFarDays) {  // beyond any calendar: no week
    year = week = weekday = 0;
    return;
  }
  // Week 1 begins on the first Monday on or after 29 December of the year before.
  const auto week_one = [](std::int64_t y) {
    const std::int64_t dec29 = DayNumberOf(y - 1, 12, 29);
    return dec29 + ((1 - dec29 % 7) % 7 + 7) % 7;
  };
  std::int64_t y = YearOf(d);
  const std::int64_t start = week_one(y);
  // The year's last week ends on the first Sunday on or after 28 December.
  const std::int64_t dec28 = DayNumberOf(y, 12, 28);
  const std::int64_t end = dec28 + ((7 - dec28 % 7) % 7 + 7) % 7;
  std::int64_t w = 0;
  if (d < start) {
    --y;
    w = (d - week_one(y)) / 7 + 1;
  } else if (d > end) {
    ++y;
    w = 1;
  } else {
    w = (d - start) / 7 + 1;
  }
  year = static_cast<long>(y);
  week = static_cast<long>(w);
  const std::int64_t wd = (d % 7 + 7) % 7;
  weekday = static_cast<long>(wd == 0 ? 7 : wd);
}

std::string PictureFormatter::FormatTime(std::string_view picture, double value) {
  return FormatTimeSpec(CachedPicture(picture)->spec, 0, value);
}

std::string PictureFormatter::FormatTimeSpec(const PictureSpec& picture, long flags, double value) {
  double x = value;
  bool milli = Filled(picture.MILLI);
  if (x == 0) {
    milli = false;
    if (Filled(picture.LOCAL)) {
      x = static_cast<double>(core::Clock());
    } else if (Filled(picture.UTC)) {
      x = static_cast<double>(ClockUtc());
    }
  }
  // A value in milliseconds, or with Z, counts from 0; a time value from 1.
  const double offset = x == 0 || Filled(picture.Z) || milli ? 0 : 1;
  double ms = 0;
  if (milli) {
    ms = std::trunc(RealMod(std::fabs(x) - offset, 1000));
    x /= 10;
  }
  const double from = std::fabs(x) - offset;
  double hours = 0, minutes = 0, seconds = 0, hundredths = 0;
  if (from == std::trunc(from) && from < 1e15) {
    // Whole hundredths, the usual case: the same parts in whole-number arithmetic.
    const auto whole = static_cast<std::int64_t>(from);
    hours = static_cast<double>((x < 0 ? -whole - 2 * static_cast<std::int64_t>(offset) : whole) /
                                360000);
    minutes = static_cast<double>(whole % 360000 / 6000);
    seconds = static_cast<double>(whole % 6000 / 100);
    hundredths = static_cast<double>(whole % 100);
  } else {
    hours = std::trunc((x - offset) / kHundredthsPerHourReal);
    minutes = std::trunc(RealMod(from, kHundredthsPerHourReal) / 6000);
    seconds = std::trunc(RealMod(from, 6000) / 100);
    hundredths = std::trunc(RealMod(from, 100));
  }
  if (!milli) ms = hundredths * 10;
  if (Filled(picture.B) && hours == 0 && minutes == 0 && seconds == 0 && hundredths == 0 && ms == 0)
    return {};

  const std::string& sep = picture.SEPARATOR;
  const std::string_view hours_picture = picture.NUMBERPART;
  std::string text;
  text.reserve(24);
  const auto h24 = [&] { text += FormatNumber(hours_picture, flags, hours); };
  const auto h12 = [&] {
    text += EngineFormatReal(hours == 12 ? 12 : RealMod(hours, 12), hours_picture);
  };
  // ":mm", ":mm:ss", and so on: each part after the separator.
  const auto parts = [&](int count) {
    const double values[] = {minutes, seconds, hundredths};
    for (int i = 0; i < count; ++i) {
      text += sep;
      AppendDigits(text, values[i], 2);
    }
  };
  const auto marker = [&] { text += hours < 12 ? " am" : " pm"; };
  const auto milliseconds = [&] {
    text += '.';
    AppendDigits(text, ms, 3);
  };
  switch (FieldNumber(picture.N)) {
    case 1:
      h24();
      parts(1);
      break;
    case 2:
      h24();
      AppendDigits(text, minutes, 2);
      break;
    case 3:
      h12();
      parts(1);
      marker();
      break;
    case 4:
      h24();
      parts(2);
      break;
    case 5:
      h24();
      AppendDigits(text, minutes, 2);
      AppendDigits(text, seconds, 2);
      break;
    case 6:
      h12();
      parts(2);
      marker();
      break;
    case 7:
    case 8: {
      std::string runtime = FieldNumber(picture.N) == 7 ? "@t7" : "@t8";
      runtime += picture.S;
      if (Filled(picture.B)) runtime += "B";
      text = EngineFormatReal(offset == 0 ? x + 1 : x, runtime);
      break;
    }
    case 91:
      h24();
      parts(3);
      break;
    case 92:
      h12();
      parts(3);
      marker();
      break;
    case 93:
      h24();
      parts(2);
      milliseconds();
      break;
    case 94:
      h12();
      parts(2);
      milliseconds();
      marker();
      break;
    default:
      return {};
  }
  // Hours too large for their picture show as "#": then so does every digit.
  if (text.find('#') != std::string::npos)
    for (char& c : text)
      if (IsDigit(c)) c = '#';
  if (!text.empty() && (text.front() == ' ' || text.back() == ' ')) text = Trimmed(std::move(text));
  return text;
}

std::string PictureFormatter::FormatHours(std::string_view picture, long flags, double value) {
  std::string number(picture);
  if (number.size() >= 2 && (number[1] == 'H' || number[1] == 'h')) number[1] = 'N';
  return FormatNumber(number, flags, value / kHundredthsPerHourReal);
}

std::string PictureFormatter::FormatNumber(std::string_view picture, long flags, double value) {
  if (IsBlank(picture)) return PlainNumber(value);
  std::string text = EngineFormatReal(value, picture);
  TrimBlanks(text);
  if ((flags & kKeepValue) != 0 && !HasDigit(text)) return PlainNumber(value);
  return text;
}

std::string PictureFormatter::FormatDateTime(const PictureSpec& picture, long, double value) {
  const long style = FieldNumber(picture.N);
  const std::string joiner = style == 1   ? " " + picture.SEPARATOR + " "
                             : style == 2 ? picture.SEPARATOR
                                          : std::string();
  const std::string& date = picture.DATEPART;
  const std::string& time = picture.TIMEPART;
  if (Filled(picture.RUNTIMEDATE))
    return FormatDate(date, value) + joiner + FormatTime(time + "M", 0);
  if (Filled(picture.RUNTIMETIME)) return FormatDate(date, 0) + joiner + FormatTime(time, value);
  if (Filled(picture.MILLI)) {
    return FormatDate(date, DateFromUnix(kUnixMilliseconds, value)) + joiner +
           FormatTime(time + "M", RealMod(value, kMsPerDayReal));
  }
  return FormatDate(date, DateFromUnix(kUnixAutomatic, value)) + joiner +
         FormatTime(time, TimeFromUnix(kUnixAutomatic, value));
}

std::string PictureFormatter::FormatBytes(std::string_view value, const PictureSpec& picture) {
  const long base = picture.BASE;
  const long width = BytesDigitWidth(base);
  const bool lower = picture.UPPER == "x";
  const bool lines = Filled(picture.N);
  const long per_line = FieldNumber(picture.N);
  const std::string separator = picture.S == "_" ? " " : picture.SEPARATOR;
  StringValue out, digits;
  long counter = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    digits.SetValue(StringValue::LongToBase(static_cast<unsigned char>(value[i]), base, lower));
    out.Append(width > 0 ? digits.Right(width, StringValue::Skip::kSpace, "0") : digits.GetValue());
    ++counter;
    if (lines && counter == per_line) {
      out.Append("\r\n");
      counter = 0;
    } else if (i + 1 < value.size() && Filled(picture.S)) {
      out.Append(separator);
    }
  }
  return out.GetValue();
}

std::string PictureFormatter::FormatPattern(std::string_view value, const PictureSpec& picture) {
  const std::string_view pattern = RTrim(picture.PIC);
  if (pattern.empty()) return std::string(RTrim(value));
  std::string runtime;
  for (char c : pattern) runtime += c == '>' ? std::string_view("<<") : std::string_view(&c, 1);
  return EngineFormatText(value, runtime);
}

}  // namespace merix::strings

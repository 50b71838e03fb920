// Code pages through ICU, the charset-name table, and the conversion primitives of StringValue
// (AnsiToUtf16, Utf8ToUtf16, Utf16To8, Utf16ToAnsi and the routes through them).
//
// Converters are opened once per thread and code page. A byte a code page does not define reads
// as U+FFFD; a character it lacks is written "?" (or, for ToAnsi, first as its compatibility
// form). Each primitive returns its result as bytes and reports a failure on the object under
// its own name, leaving the value alone.
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <string>

#include "strings/code_pages.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace detail {
namespace {

// Code pages and the ICU converters that stand for them.
struct CodePageName {
  long code_page;
  const char* icu;
};
constexpr CodePageName kCodePages[] = {
    {1250, "windows-1250"},    {1251, "windows-1251"},    {1252, "windows-1252"},
    {1253, "windows-1253"},    {1254, "windows-1254"},    {1255, "windows-1255"},
    {1256, "windows-1256"},    {1257, "windows-1257"},    {1258, "windows-1258"},
    {874, "windows-874-2000"}, {950, "windows-950-2000"}, {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"},     {28593, "ISO-8859-3"},     {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"},     {28596, "ISO-8859-6"},     {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"},     {28599, "ISO-8859-9"},     {28603, "ISO-8859-13"},
    {28605, "ISO-8859-15"},    {20127, "US-ASCII"},       {65000, "UTF-7"},
    {65001, "UTF-8"},          {850, "ibm-850"},
};

// This table decides which code pages exist here: a number that is not in it gives null, which
// makes KnownCodePage false and Converter return null.
const char* IcuName(long code_page) {
  for (const CodePageName& entry : kCodePages) {
    if (entry.code_page == code_page) return entry.icu;
  }
  return nullptr;
}

// ICU's 850 follows the IBM habit of rotating three control codes (0x1A, 0x1C, 0x7F); the OEM
// code page keeps every control code as itself, and so do we.
constexpr long kOemCodePage = 850;

// Puts the rotated control characters back: after decoding (`decoded`) or before encoding.
void UnrotateControls(std::u16string& units, bool decoded) {
  for (char16_t& u : units) {
    if (decoded) {
      // The chain tests the original unit, so each one moves a single step: 0x1C to 0x1A, 0x7F to
      // 0x1C and 0x1A to 0x7F. The other branch is the exact inverse, so decoding and then
      // encoding returns the same control code.
      u = u == 0x1C ? 0x1A : u == 0x7F ? 0x1C : u == 0x1A ? 0x7F : u;
    } else {
      u = u == 0x1A ? 0x1C : u == 0x1C ? 0x7F : u == 0x7F ? 0x1A : u;
    }
  }
}

// Lets unique_ptr close the converter, so those in the per-thread map are released when the thread
// ends.
struct CloseConverter {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, CloseConverter>;

// Writes a missing character as its compatibility form, each of whose characters the code page
// must have in turn (else "?"); anything else, and a lone surrogate, as "?".
struct Fallback {
  // The state handed to WriteMissing through ICU's context pointer. `nested` is true only while a
  // compatibility form is being written.
  Missing missing = Missing::kQuestionMark;
  bool nested = false;
};

// ICU calls this for each character the converter cannot write. The error has to be cleared before
// anything is written, because it arrives set to the reason for the call and would stop the
// conversion.
void WriteMissing(const void* context, UConverterFromUnicodeArgs* args, const UChar*, int32_t,
                  UChar32 code_point, UConverterCallbackReason reason, UErrorCode* error) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone
  auto* fallback = static_cast<Fallback*>(const_cast<void*>(context));
  *error = U_ZERO_ERROR;
  // A lone surrogate comes with the reason "illegal", not "unassigned", and so goes straight to
  // "?". The `nested` test stops the recursion: a character of the compatibility form that is
  // missing too is not decomposed again.
  if (fallback->missing == Missing::kCompatible && !fallback->nested && reason == UCNV_UNASSIGNED) {
    UChar source[2];
    int32_t n = 0;
    U16_APPEND_UNSAFE(source, n, code_point);
    UChar compatible[32];
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfkc = unorm2_getNFKCInstance(&status);
    const int32_t k =
        U_SUCCESS(status) ? unorm2_normalize(nfkc, source, n, compatible, 32, &status) : 0;
    // A form equal to the source offers nothing new, and one that does not fit in 32 units fails;
    // both end in "?". For U+FB01, which windows-1252 lacks, the form is "fi" and two letters are
    // written.
    if (U_SUCCESS(status) && k > 0 &&
        std::u16string_view(compatible, static_cast<std::size_t>(k)) !=
            std::u16string_view(source, static_cast<std::size_t>(n))) {
      fallback->nested = true;
      const UChar* from = compatible;
      // This call runs the same converter on the form, and a missing character in it calls
      // WriteMissing again. That is why the flag is set before and cleared after.
      ucnv_cbFromUWriteUChars(args, &from, compatible + k, 0, error);
      fallback->nested = false;
      return;
    }
  }
  // Writes the converter's substitution string, which Converter set to "?".
  ucnv_cbFromUWriteSub(args, 0, error);
}

// The calling thread's converter for a code page, or null for an unknown one.
UConverter* Converter(long code_page) {
  // An ICU converter carries state between calls and must not be used by two threads at once, so
  // each thread has its own set. The map owns the converters; callers get a plain pointer that
  // they must not close.
  thread_local std::map<long, ConverterPtr> converters;
  if (auto found = converters.find(code_page); found != converters.end())
    return found->second.get();
  const char* name = IcuName(code_page);
  // An unknown page or a failed opening is not stored, so the next call tries again.
  if (name == nullptr) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  ConverterPtr converter(ucnv_open(name, &status));
  if (U_FAILURE(status)) return nullptr;
  // Without this, ICU would write its own default substitute, for many single-byte pages the
  // control code 0x1A.
  ucnv_setSubstChars(converter.get(), "?", 1, &status);
  status = U_ZERO_ERROR;
  UConverter* raw = converter.get();
  converters.emplace(code_page, std::move(converter));
  return raw;
}

}  // namespace

long CurrentCodePage() {
  return StringValue::CharsetToCodePage(0, true);
}

// Answers from the table alone, without opening a converter.
bool KnownCodePage(long code_page) {
  return IcuName(ResolveCodePage(code_page)) != nullptr;
}

bool DecodeCodePage(std::string_view bytes, long code_page, std::u16string& out) {
  UConverter* converter = Converter(ResolveCodePage(code_page));
  if (converter == nullptr) return false;
  // The converter is reused, so whatever an earlier call left in it, such as half a multibyte
  // character, has to be dropped first.
  ucnv_resetToUnicode(converter);
  out.resize(bytes.size() + 2);  // no code page of ours gives more than a unit per byte
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(converter, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                            static_cast<int32_t>(bytes.size()), &status);
  // On overflow ICU still returns the full length needed, so one retry with that size is enough.
  // The extra unit leaves room for a terminator, and the reset makes the second pass start afresh.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(static_cast<std::size_t>(n) + 1);
    status = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter);
    n = ucnv_toUChars(converter, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                      static_cast<int32_t>(bytes.size()), &status);
  }
  if (U_FAILURE(status)) {
    out.clear();
    return false;
  }
  out.resize(static_cast<std::size_t>(n));
  // The page is resolved again because the parameter still holds the number as the caller gave it.
  if (ResolveCodePage(code_page) == kOemCodePage) UnrotateControls(out, true);
  return true;
}

bool EncodeCodePage(std::u16string_view text, long code_page, Missing missing, std::string& out) {
  UConverter* converter = Converter(ResolveCodePage(code_page));
  if (converter == nullptr) return false;
  // Declared outside the block because `text` becomes a view of it and is read by the conversion
  // further down.
  std::u16string rotated;
  if (ResolveCodePage(code_page) == kOemCodePage) {
    rotated.assign(text);
    UnrotateControls(rotated, false);
    text = rotated;
  }
  ucnv_resetFromUnicode(converter);
  // This lives on the stack while the converter outlives the call, so the callback that points to
  // it must be taken off again before returning.
  Fallback fallback{missing, false};
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setFromUCallBack(converter, WriteMissing, &fallback, nullptr, nullptr, &status);
  // Room for a character in each unit; a long compatibility form asks for more, and gets it.
  out.resize(text.size() * static_cast<std::size_t>(ucnv_getMaxCharSize(converter)) + 8);
  int32_t n = ucnv_fromUChars(converter, out.data(), static_cast<int32_t>(out.size()), text.data(),
                              static_cast<int32_t>(text.size()), &status);
  // The first pass has only measured the rest of the text, so the whole text is encoded again into
  // a buffer of the reported size.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(static_cast<std::size_t>(n) + 1);
    status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(converter);
    n = ucnv_fromUChars(converter, out.data(), static_cast<int32_t>(out.size()), text.data(),
                        static_cast<int32_t>(text.size()), &status);
  }
  // A separate status is used because ICU functions do nothing when handed a failed one. The
  // callback is thus removed after a failed conversion too, and the result in `status` is kept for
  // the test below.
  UErrorCode reset = U_ZERO_ERROR;
  ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr,
                        &reset);
  if (U_FAILURE(status)) {
    out.clear();
    return false;
  }
  out.resize(static_cast<std::size_t>(n));
  return true;
}

std::u16string Utf8ToU16(std::string_view utf8) {
  // UTF-16 never takes more units than UTF-8 takes bytes, so this size is enough with one unit for
  // the terminator. Malformed bytes become U+FFFD rather than an error.
  std::u16string out(utf8.size() + 1, u'\0');
  int32_t n = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &n, utf8.data(),
                       static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
  out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(n) : 0);
  return out;
}

std::string U16ToUtf8(std::u16string_view text) {
  // Three bytes per unit is the most UTF-8 needs: a unit outside a surrogate pair takes up to
  // three, and a pair takes four for two units. A lone surrogate becomes U+FFFD, which also takes
  // three.
  std::string out(text.size() * 3 + 1, '\0');
  int32_t n = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &n, text.data(),
                     static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(n) : 0);
  return out;
}

std::u16string UnitsFromBytes(std::string_view bytes, bool big_endian) {
  // The division drops an odd last byte, so 5 bytes give 2 units.
  std::u16string units(bytes.size() / 2, u'\0');
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < units.size(); ++i, p += 2) {
    // The bytes are read as unsigned so that one above 0x7F does not spread its sign into the
    // upper half. The bytes 41 00 give 0x0041 in little-endian order and 0x4100 in big-endian
    // order.
    units[i] = big_endian ? static_cast<char16_t>(p[0] << 8 | p[1])
                          : static_cast<char16_t>(p[1] << 8 | p[0]);
  }
  return units;
}

// Writes the low byte first, whatever the byte order of the machine, and so matches UnitsFromBytes
// with big_endian false.
std::string BytesFromUnits(std::u16string_view units) {
  std::string bytes(units.size() * 2, '\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
  }
  return bytes;
}

// Builds the tables for a page once per thread. The thread's map owns them, so the pointer stays
// valid until the thread ends but must not be handed to a longer-lived one.
const SingleByte* SingleByteTables(long code_page) {
  code_page = ResolveCodePage(code_page);
  thread_local std::map<long, std::unique_ptr<SingleByte>> tables;
  if (auto found = tables.find(code_page); found != tables.end()) return found->second.get();
  UConverter* converter = Converter(code_page);
  std::unique_ptr<SingleByte> table;
  // Pages with multibyte characters and pages without a converter leave `table` null. The null is
  // stored as well, so later calls return it without repeating the test.
  if (converter != nullptr && ucnv_getMaxCharSize(converter) == 1) {
    table = std::make_unique<SingleByte>();
    // One entry for each UTF-16 unit, with -1 meaning that no byte of the page stands for it.
    table->byte_of.assign(65536, -1);
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      std::u16string unit;
      // Each byte is decoded alone, which works because no character of such a page is longer than
      // one byte.
      DecodeCodePage(std::string_view(&byte, 1), code_page, unit);
      const std::string utf8 = U16ToUtf8(unit);
      table->utf8_length[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(utf8.size());
      std::copy(utf8.begin(), utf8.end(), table->utf8[static_cast<std::size_t>(b)].begin());
      const UChar32 c = unit.size() == 1 ? unit[0] : 0xFFFD;
      // A character gets a reverse entry only if it is defined, is not a combining mark and is
      // certain to stay unchanged under NFC; the others keep -1. The last test lets the lowest
      // byte win when two bytes decode to the same character.
      if (c != 0xFFFD && u_getCombiningClass(c) == 0 &&
          u_getIntPropertyValue(c, UCHAR_NFC_QUICK_CHECK) == UNORM_YES &&
          table->byte_of[static_cast<std::size_t>(c)] < 0) {
        table->byte_of[static_cast<std::size_t>(c)] = static_cast<std::int16_t>(b);
      }
    }
  }
  const SingleByte* raw = table.get();
  tables.emplace(code_page, std::move(table));
  return raw;
}

// The accepted forms are 1 for NFC, 2 for NFD, 5 for NFKC and 6 for NFKD. Any other number returns
// false and leaves `out` alone.
bool NormalizeText(std::u16string_view text, long form, std::u16string& out) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* normalizer = nullptr;
  switch (form) {
    case 1:
      normalizer = unorm2_getNFCInstance(&status);
      break;
    case 2:
      normalizer = unorm2_getNFDInstance(&status);
      break;
    case 5:
      normalizer = unorm2_getNFKCInstance(&status);
      break;
    case 6:
      normalizer = unorm2_getNFKDInstance(&status);
      break;
    default:
      return false;
  }
  const auto length = static_cast<int32_t>(text.size());
  if (U_FAILURE(status)) return false;
  // If the quick check covers the whole text, it is already in the wanted form and is copied as it
  // is.
  if (unorm2_spanQuickCheckYes(normalizer, text.data(), length, &status) == length &&
      U_SUCCESS(status)) {
    out.assign(text);
    return true;
  }
  // The quick check may have left a failure here, and ICU would then skip the normalization.
  status = U_ZERO_ERROR;
  out.resize(text.size() * 4 + 16);
  int32_t n = unorm2_normalize(normalizer, text.data(), length, out.data(),
                               static_cast<int32_t>(out.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    // The exact length is enough: with no room for a terminator ICU gives only a warning, which
    // U_FAILURE does not count as a failure.
    out.resize(static_cast<std::size_t>(n));
    status = U_ZERO_ERROR;
    n = unorm2_normalize(normalizer, text.data(), length, out.data(), n, &status);
  }
  if (U_FAILURE(status)) return false;
  out.resize(static_cast<std::size_t>(n));
  return true;
}

}  // namespace detail

// ---- The charset-name table -------------------------------------------------------------------

namespace {

struct CharsetName {
  const char* name;  // upper case, letters and digits only
  long code_page;
};
constexpr CharsetName kCharsetNames[] = {
    {"USASCII", 20127},    {"ASCII", 20127},      {"WINDOWS1250", 1250}, {"1250", 1250},
    {"WIN1250", 1250},     {"WINDOWS1251", 1251}, {"1251", 1251},        {"WIN1251", 1251},
    {"WINDOWS1252", 1252}, {"1252", 1252},        {"WIN1252", 1252},     {"WINDOWS1253", 1253},
    {"1253", 1253},        {"WIN1253", 1253},     {"WINDOWS1254", 1254}, {"1254", 1254},
    {"WIN1254", 1254},     {"WINDOWS1255", 1255}, {"1255", 1255},        {"WIN1255", 1255},
    {"WINDOWS1256", 1256}, {"1256", 1256},        {"WIN1256", 1256},     {"WINDOWS1257", 1257},
    {"1257", 1257},        {"WIN1257", 1257},     {"WINDOWS1258", 1258}, {"1258", 1258},
    {"WIN1258", 1258},     {"ISO88591", 28591},   {"88591", 28591},      {"ISO88592", 28592},
    {"88592", 28592},      {"ISO88593", 28593},   {"88593", 28593},      {"ISO88594", 28594},
    {"88594", 28594},      {"ISO88595", 28595},   {"88595", 28595},      {"ISO88596", 28596},
    {"88596", 28596},      {"ISO88597", 28597},   {"88597", 28597},      {"ISO88598", 28598},
    {"88598", 28598},      {"ISO88599", 28599},   {"88599", 28599},      {"ISO885913", 28603},
    {"885913", 28603},     {"ISO885915", 28605},  {"885915", 28605},     {"UTF7", 65000},
    {"UTF8", 65001},
};

}  // namespace

// Upper-cases the ASCII letters and drops everything that is not a letter or digit, so
// "iso-8859-1" and "ISO_8859_1" both become "ISO88591" and give 28591. An empty or unlisted name
// gives 0.
long StringValue::CodePageFromName(std::string_view name) {
  std::string clean;
  for (char c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) clean += c;
  }
  if (clean.empty()) return 0;
  for (const CharsetName& entry : kCharsetNames) {
    // The whole name has to match, so "ISO88591" is not taken for the start of "ISO885915".
    if (clean == entry.name) return entry.code_page;
  }
  return 0;
}

// ---- Primitives -------------------------------------------------------------------------------

std::string StringValue::AnsiToUtf16(std::string_view bytes, long code_page, long& units) {
  // Set to 0 first, so that each failure path leaves 0 behind. AnsiToUtf8 relies on this to tell
  // failure from success.
  units = 0;
  std::u16string text;
  if (!detail::DecodeCodePage(bytes, code_page, text)) {
    SetWinErrorCode(EINVAL);
    ReportError("AnsiToUtf16", "Converting ANSI String to Unicode failed.", false);
    return {};
  }
  // Decoding empty input succeeds with no units. It is reported as well, but without setting the
  // error code.
  if (text.empty()) {
    ReportError("AnsiToUtf16", "There is no data to convert, the string length is zero", false);
    return {};
  }
  units = static_cast<long>(text.size());
  return detail::BytesFromUnits(text);
}

std::string StringValue::Utf8ToUtf16(std::string_view utf8, long& units) {
  units = 0;
  if (utf8.empty()) {
    ReportError("Utf8ToUtf16", "There is no data to convert, the string length is zero", false);
    return {};
  }
  const std::u16string text = detail::Utf8ToU16(utf8);
  // The input is known not to be empty here, so an empty result can only mean that ICU failed.
  if (text.empty()) {
    ReportError("Utf8ToUtf16", "Conversion to UTF-16 failed", false);
    return {};
  }
  units = static_cast<long>(text.size());
  return detail::BytesFromUnits(text);
}

// Every unit is converted, zero units included.
std::string StringValue::Utf16To8(std::string_view utf16, long units, long& produced) {
  produced = 0;
  const auto available = static_cast<long>(utf16.size() / 2);
  // A count of 0, a negative one or one that is too large means the whole string. For 7 bytes
  // `available` is 3, and the odd last byte is ignored.
  if (units <= 0 || units > available) units = available;
  if (units == 0) {
    ReportError("Utf16To8",
                "The passed string did not contain any text to convert, or an API error occured",
                false);
    return {};
  }
  // `units` counts UTF-16 units, hence the factor of 2 for bytes. The false asks for little-endian
  // order, the order AnsiToUtf16 and Utf8ToUtf16 produce.
  std::string out = detail::U16ToUtf8(
      detail::UnitsFromBytes(utf16.substr(0, static_cast<std::size_t>(units) * 2), false));
  if (out.empty()) {
    ReportError("Utf16To8", "Could not convert the passed string", false);
    return {};
  }
  produced = static_cast<long>(out.size());
  return out;
}

std::string StringValue::Utf16ToAnsi(std::string_view utf16, long code_page, long units,
                                     long& produced) {
  produced = 0;
  const auto available = static_cast<long>(utf16.size() / 2);
  // Unlike in Utf16To8, a count of 0 is taken literally here: nothing is converted, and the call
  // ends in the report about a zero length.
  if (units < 0 || units > available) units = available;
  const std::u16string text =
      detail::UnitsFromBytes(utf16.substr(0, static_cast<std::size_t>(units) * 2), false);
  std::string out;
  // Characters the page lacks become "?" directly, without trying a compatibility form. They do
  // not count as a failure, whereas an unknown code page does.
  if (!detail::EncodeCodePage(text, code_page, detail::Missing::kQuestionMark, out)) {
    SetWinErrorCode(EINVAL);
    ReportError("Utf16ToAnsi", "Conversion from Unicode to ANSI failed", false);
    return {};
  }
  if (out.empty()) {
    ReportError("Utf16ToAnsi",
                "Cannot convert he string to ANSI, the length is zero, or an error occured "
                "calculating the length",
                false);
    return {};
  }
  produced = static_cast<long>(out.size());
  return out;
}

// Goes through UTF-16 in two steps. A failure in the first has already been reported by
// AnsiToUtf16, so only a trace line is added here.
std::string StringValue::AnsiToUtf8(std::string_view bytes, long code_page, long& produced) {
  produced = 0;
  long units = 0;
  const std::string utf16 = AnsiToUtf16(bytes, code_page, units);
  if (units == 0) {
    Trace("AnsiToUtf8. Failed to convert to UTF-16", false);
    return {};
  }
  return Utf16To8(utf16, units, produced);
}

std::string StringValue::Utf8ToAnsi(std::string_view utf8, long code_page, long& produced) {
  produced = 0;
  long units = 0;
  const std::string utf16 = Utf8ToUtf16(utf8, units);
  // Utf8ToUtf16 has already reported the reason. Going on with 0 units would only add a second
  // report from Utf16ToAnsi.
  if (units == 0) return {};
  return Utf16ToAnsi(utf16, code_page, units, produced);
}

// Code page 20127 is US-ASCII, so a byte above 127 reads as U+FFFD and comes out as the three
// bytes EF BF BD.
std::string StringValue::AsciiToUtf8(std::string_view bytes, long& produced) {
  return AnsiToUtf8(bytes, 20127, produced);
}

// Each character outside ASCII becomes a "?", so "é", two bytes in UTF-8, shrinks to one.
std::string StringValue::Utf8ToAscii(std::string_view utf8, long& produced) {
  return Utf8ToAnsi(utf8, 20127, produced);
}

std::string StringValue::Utf16UnitToUtf8(std::string_view unit, long& length) {
  length = 0;
  if (unit.size() < 2) return {};
  // The low byte comes first, and bytes after the second are ignored. The casts keep a byte above
  // 0x7F from turning negative before the two are joined.
  const auto u = static_cast<unsigned>(static_cast<unsigned char>(unit[0]) |
                                       static_cast<unsigned char>(unit[1]) << 8);
  std::string out;
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    // Two bytes carry 5 and 6 bits: 0xE9 gives 0xC0 | 3 and 0x80 | 0x29, that is C3 A9.
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    // Three bytes carry 4, 6 and 6 bits: 0x20AC gives E2 82 AC, and `length` becomes 3.
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
  length = static_cast<long>(out.size());
  return out;
}

}  // namespace merix::strings

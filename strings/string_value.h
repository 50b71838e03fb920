// StringValue: the string library's value object, one growable byte buffer with its length, an
// optional queue of lines and an error record. Every text the networking classes build or read is
// one of these. Bytes are bytes: a value may hold Windows-1252 text, UTF-8, UTF-16 or binary data,
// NUL bytes included, and every length and position counts bytes.
//
// Conventions shared by every operation:
//   - positions are 1-based; 0 means "not found";
//   - a range (start, end) takes start below 1 as 1 and an end below 1 or past the value as the
//     length; an end before the start is an empty range;
//   - nothing throws: a failure stores its text in LASTERROR() through ReportError and shows in
//     the result.
//
//   StringValue s;
//   s.SetValue("banana");
//   s.Instring("na");          // 3
//   s.Instring("na", -1, 1, 0); // 5, searching backwards
//   s.Count("a", 1, 1, 0, false, false, false);  // 3
//
// The members are split over the source files of this folder by family (buffer, value, append,
// search, characters, instring, match, reverse, bases, lines).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/core/decimal.h"
#include "strings/record_fields.h"

namespace merix::rt {
class Blob;  // runtime/data/blob.h
}

namespace merix::strings {

namespace detail {
struct OutputBuffer;  // codec_detail.h
}

class StringValue final {
 public:
  // Option bits of Append and Prepend.
  struct AppendOption {
    static constexpr long kClip = 1;       // drop the added text's trailing blanks
    static constexpr long kSkipEmpty = 2;  // an empty text adds nothing, not even the separator
    static constexpr long kWithLines = 4;  // object forms: also add the other object's lines
  };
  // Option bits of SetValue (object form).
  struct SetValueOption {
    static constexpr long kWithLines = 4;  // also copy the other object's lines
  };
  // Modes of the match family.
  struct MatchMode {
    static constexpr long kText = 0;
    static constexpr long kRegex = 2;
  };
  // The case argument of the hexadecimal writers: 1 upper, anything else lower.
  static constexpr long kHexUpper = 1;

  // One record of the lines queue. An empty line holds a single blank with `empty` set; `quoted`
  // tells which quotes a split removed (0 none, 1 opening, 2 closing, 3 both).
  struct Line {
    std::string text;
    bool empty = false;
    std::uint8_t quoted = 0;
  };

  StringValue();
  ~StringValue();
  StringValue(const StringValue&) = delete;
  StringValue& operator=(const StringValue&) = delete;

  // ---- Fields the callers set and read ------------------------------------------------------
  std::uint8_t USEBUFFER = 1;    // the buffer may be larger than the value and outlives shrinking
  std::uint8_t CLEANBUFFER = 0;  // the part of the buffer past the value is kept blank
  std::uint8_t LOGERRORS = 0;    // every error is also traced
  std::uint8_t GZIPPED = 0;
  std::uint8_t BASE64 = 0;
  std::uint8_t BASE64NOWRAP = 0;
  std::uint8_t BASE64URLSAFE = 0;
  std::uint8_t ENCODING = 0;  // 0 single-byte code page, 1 UTF-8, 2 UTF-16 (4: 32-bit units)
  std::uint8_t ENDIAN = 0;    // UTF-16 byte order: 0 little-endian, 1 big-endian
  long CODEPAGE = 0;
  long ENDOFLASTLINE = 0;
  long BYTES = 0;

  // ---- Life cycle -----------------------------------------------------------------------------
  // Back to the state after construction; with `release` clear the buffer stays.
  void Reset(bool release);

  // ---- Memory and length ----------------------------------------------------------------------
  long Length() const { return length_; }
  long Len() const { return length_; }
  long DataLength() const { return length_; }
  long Capacity() const { return capacity_; }
  long BufferSize() const { return capacity_; }
  long Spare() const { return capacity_ - length_; }
  const char* ValueAddress() const { return buffer_; }
  char* ValueAddress() { return buffer_; }
  long CountChars(std::string_view text, long encoding, bool use_value) const;
  long ClipLength() const;
  static long ClipLength(std::string_view bytes);
  void SetLength(long n, bool exact);
  long AddLength(long n);
  void Reserve(long n);
  void Shrink();
  long NextCapacity(long n);

  // ---- Setting the value ----------------------------------------------------------------------
  void SetValue(std::string_view bytes, bool clip = false);
  void SetValue(const StringValue& other);
  void SetValue(const StringValue& other, long options);
  void SetValueFromLine(long n);
  // The text at `address` up to its terminator: a zero byte (encodings 0 and 1), a zero 16-bit
  // unit (2) or a zero 32-bit unit (4). An encoding of -1 keeps ENCODING.
  void SetValueFromCString(const void* address, long encoding);
  // Moves the other's buffer into this object without copying; the other is left empty.
  void TakeValue(StringValue& other);

  // Raw memory handed over as the buffer, without copying. The block (`address`) must come from
  // std::malloc, std::calloc or std::realloc and hold at least `size` bytes. From the call on it
  // is the object's: the object grows it with std::realloc and frees it with std::free, and the
  // caller neither frees it nor reads it again once the value changes. A null block, or a size
  // below 1 (the block is then freed at once), leaves the value empty.
  //
  //   auto* p = static_cast<char*>(std::malloc(3));
  //   std::memcpy(p, "abc", 3);
  //   s.AdoptValue(3, p, false);  // s.GetValue() == "abc"; s frees p
  //
  // AdoptValue: the whole block is the value. With `reset`, Reset(true) first; otherwise only the
  // old buffer is freed (a stream's bytes are written to its file first).
  void AdoptValue(long size, void* address, bool reset);
  // SetValuePointer_: the value is the first `length` bytes (at most `size`) of a block of `size`
  // bytes (of `length` when USEBUFFER is clear). The old buffer: with `free_first` freed, lines
  // and stream included (FreeValue(true, true)); without, let go of and NOT freed: the caller
  // must have kept its address (ValueAddress() before the call) and frees it or hands it back
  // later. Handing back the block that is the buffer keeps it and only sets the length. While
  // streaming the bytes are copied as SetValue copies them, the block is freed, and the misuse is
  // reported.
  void SetValuePointer_(void* address, long size, long length, bool free_first);
  void Crop(long start, long end);

  // ---- Reading the value ----------------------------------------------------------------------
  std::string GetValue() const;
  std::string GetValue(long n) const;
  std::string ValueString() const { return GetValue(); }
  std::string SubString(long start, long length) const;
  std::string Slice(long start, long end) const;
  std::string_view GetValuePtr() const;
  std::string_view GetValuePtr(long start) const;
  std::string_view GetValuePtr(long start, long end) const;
  // A zero-terminated copy without trailing blanks, followed by two zero bytes; null when empty.
  std::unique_ptr<char[]> ToCString() const;
  long TruncateAtSpace(long n, long back, long forward);

  // ---- Emptying -------------------------------------------------------------------------------
  void Clear();
  void ClearWithLines(bool lines);
  void FreeValue(bool lines, bool release);
  void FreeLines();

  // ---- File names and code pages --------------------------------------------------------------
  std::string ExtensionPart(std::string_view name, bool use_value) const;
  static long CharsetToCodePage(long charset, bool use_current);

  // ---- Errors and trace -----------------------------------------------------------------------
  const std::string& LASTERROR() const { return last_error_; }
  int WINERRORCODE() const { return win_error_code_; }
  // Records the system error code of a failing call; the next ReportError traces it once.
  void SetWinErrorCode(int code);
  void ReportError(std::string_view method, std::string_view message, bool force);
  static std::string WinErrorText(int code);
  void Trace(std::string_view text, bool use_value) const;
  void Noop() {}

  // ---- Lines queue ----------------------------------------------------------------------------
  long LineCount() const;
  std::string GetLine(long n) const;
  void SetLine(long n, std::string_view bytes);
  void SetLine(long n, const StringValue& other);
  void SetLine(long n);
  void AddLine(long position, std::string_view bytes);
  void AddLine(std::string_view bytes);
  // 0 when deleted, 1 when there is no line n.
  long DeleteLine(long n);
  long RemoveEmptyLines();
  long RemoveLines(std::string_view characters);
  // Lines from..to joined by the separator (to 0: the last line).
  std::string GetLines(long from, long to, std::string_view separator) const;
  // The line records, for reading (empty when there is no queue).
  const std::vector<Line>& Lines() const;

  // Cuts the value into lines at the separator. Sections between quotes do not cut; see split.cpp.
  void Split(std::string_view separator, std::string_view quote_start, std::string_view quote_end,
             std::string_view quote_list_separator, bool plain, bool same_quote, bool remove_quotes,
             bool nested, bool no_lists, bool left, bool clip);
  void SplitEvery(long n);
  void SplitBetween(std::string_view left, std::string_view right, bool no_case, bool exclusive);
  void SplitByMatch(std::string_view pattern, bool no_case);
  // Join modes: 1 quote every line, 2 quote the lines a split unquoted, others quote the lines
  // that hold the separator.
  void Join(std::string_view separator, std::string_view quote_start, std::string_view quote_end,
            bool plain, bool same_quote, long mode);
  void SortItems(std::string_view separator, std::string_view quote_start,
                 std::string_view quote_end, long sort_type, bool left, bool clip);
  // FindLine modes: 1 the line begins with the text, 2 it ends with it, others it contains it.
  long FindLine(std::string_view text, long step, long start, long end, bool clip, long mode,
                bool exact, bool no_case) const;
  void FilterLines(std::string_view include, std::string_view exclude, bool no_case, bool clip);
  // Sort types: 1 ignoring case, 2 the program's collation, 4 by length (then as 2).
  void Sort(long type);

  // Writes a record's fields as one separated line (option 1 quotes every field). The separators
  // text may hold one separator per nesting level, split at each capital I. Returns one more than
  // the number of fields written.
  long SerializeGroup(const RecordFields& record, std::string_view separators,
                      std::string_view quote_start, std::string_view quote_end, long options,
                      bool start_empty, long level, bool default_separators);
  long SerializeGroup(const RecordFields& record, const StringValue& separators,
                      std::string_view quote_start, std::string_view quote_end, long options,
                      bool start_empty, long level, bool same_quote, bool no_quotes);
  // Writes every record, one line each, joined by the line separator (CR LF by default).
  void SerializeQueue(const std::vector<RecordFields>& queue, std::string_view separators,
                      std::string_view quote_start, std::string_view quote_end,
                      std::string_view line_separator, long options, bool start_empty,
                      bool default_separators);
  void SerializeQueue(const std::vector<RecordFields>& queue, const StringValue& separators,
                      std::string_view quote_start, std::string_view quote_end,
                      std::string_view line_separator, long options, bool start_empty);
  void TraceQueue(const std::vector<RecordFields>& queue) const;

  // ---- Appending and prepending ---------------------------------------------------------------
  void Append(std::string_view bytes);
  // The first n bytes (n < 0 or past the text: all of it).
  void Append(std::string_view bytes, long n);
  // With a separator: the separator goes in front only when the value is not empty.
  void Append(std::string_view text, long options, std::string_view separator);
  void Append(std::string_view text, long options, std::string_view separator, bool plain);
  void Append(const StringValue& other);
  void Append(const StringValue& other, long n);
  void Append(const StringValue& other, long options, std::string_view separator);
  void Append(const StringValue& other, std::string_view separator);
  void AppendLong(std::int32_t value, long n);
  void AppendChar(char byte);

  void Prepend(std::string_view bytes);
  void Prepend(std::string_view text, long options);
  void Prepend(std::string_view text, long options, std::string_view separator);
  void Prepend(const StringValue& other);
  void Prepend(const StringValue& other, std::string_view separator);
  void Prepend(const StringValue& other, long options, std::string_view separator);

  // ---- Substring search -----------------------------------------------------------------------
  static long FindExact(std::string_view pattern, std::string_view block);
  static long FindExact(std::string_view pattern, std::string_view block, long start, long end);
  long FindExact(std::string_view pattern) const;
  long FindExact(std::string_view pattern, long start) const;
  long FindExact(std::string_view pattern, long start, long end) const;
  // The n-th occurrence (not overlapping) in start..end; -1 the last, below -1 from the end.
  long FindNth(std::string_view text, long n, long start, long end, bool no_case) const;
  long FindLast(std::string_view text, long start, long end, bool no_case) const;
  bool ReplaceNth(std::string_view old_text, std::string_view new_text, long n, long start,
                  long end, bool no_case);
  bool ReplaceLast(std::string_view old_text, std::string_view new_text, long start, long end,
                   bool no_case);
  // Position of the first zero byte (modes 0, 1) or CR LF (mode 2); the length when none.
  static long FindTerminator(long mode, std::string_view block);
  static const char* ScanByteNoCase(std::string_view block, char byte);
  // First occurrence whose first byte lies in first..last (it may run past last).
  static const char* ScanRange(std::string_view pattern, const char* first, const char* last);
  static const char* ScanRangeNoCase(std::string_view pattern, const char* first, const char* last);

  // ---- Single characters ----------------------------------------------------------------------
  static long CountChar(char byte, long start, long end, std::string_view block);
  long CountChar(char byte, long start, long end) const;
  long CountChar(char byte, long start) const;
  long CountChar(char byte) const;
  static long FindChar(char byte, long start, long end, std::string_view block);
  static long FindChar(std::string_view character, long start, long end, std::string_view block);
  static long FindChar(std::string_view character, std::string_view text, long start, long end);
  long FindChar(char byte, long start, long end) const;
  long FindChar(char byte, long start) const;
  long FindChar(char byte) const;
  long FindChar(std::string_view character, long start, long end) const;
  long FindChar(std::string_view character, long start) const;
  long FindChar(std::string_view character) const;
  static bool ContainsChar(char byte, std::string_view text);
  static bool ContainsChar(std::string_view character, std::string_view text);
  bool ContainsChar(char byte) const;
  bool ContainsChar(std::string_view character) const;
  bool IsAscii(long start, long end) const;
  bool IsLower(long start, long end) const;
  bool IsUpper(long start, long end) const;
  bool HasNoUpper(long start, long end) const;
  bool HasNoLower(long start, long end) const;
  bool IsDigits(long start, long end) const;
  bool IsBlank(long start, long end) const;
  bool IsDigitAt(long position) const;
  bool ContainsDigit() const;

  // ---- Instring, counting and pattern match ---------------------------------------------------
  long Instring(std::string_view text) const;
  long Instring(std::string_view text, long step) const;
  long Instring(std::string_view text, long step, long start) const;
  long Instring(std::string_view text, long step, long start, long end) const;
  long Instring(std::string_view text, long step, long start, long end, bool no_case) const;
  long Instring(std::string_view text, long step, long start, long end, bool whole_word,
                bool no_case) const;
  long Count(std::string_view text, long step, long start, long end, bool overlap,
             bool end_is_last_start, bool no_case) const;
  // Sets start and end to the first and last position of the first match in start..end, or both
  // to 0. Mode 0 looks for the text, mode 2 for a regular expression (Perl syntax).
  void FindMatch(std::string_view pattern, long& start, long& end, long mode, bool no_case) const;
  std::string FindMatchText(std::string_view pattern, long& start, long& end, long mode,
                            bool no_case) const;
  long FindMatchPosition(std::string_view pattern, long start, long end, long mode,
                         bool no_case) const;

  // ---- Reverse and byte order -----------------------------------------------------------------
  void Reverse();
  void ReverseValue() { Reverse(); }
  static std::string Reverse(std::string_view text);
  static std::int32_t SwapLong(std::int32_t n);
  static std::int32_t FromBigEndianLong(std::int32_t n) { return SwapLong(n); }
  static std::int32_t ToBigEndianLong(std::int32_t n) { return SwapLong(n); }
  void SwapBytes();
  void ToLittleEndian();
  void ToBigEndian();

  // ---- Hexadecimal text and number bases ------------------------------------------------------
  void ToHex(long letter_case, bool spaced);
  static std::string ToHex(std::string_view text, long count, long letter_case);
  static std::string BytesToHex(std::string_view bytes, long letter_case, long count);
  void FromHex();
  static std::string HexToBytes(std::string_view text);
  static std::string ByteToHex(std::uint8_t byte);
  static std::uint8_t HexToByte(std::string_view text);
  static std::string LongToHex(std::int32_t n);
  // Reads a signed number in base 2..36. A number outside the 32-bit range is refused: the
  // result is 0 and LASTERROR says why.
  std::int32_t BaseToLong(std::string_view text, long base);
  static std::string LongToBase(std::int32_t n, long base, bool lower);
  long DivideInBase(long divisor, long& remainder, long base);
  long ConvertBase(long from_base, long to_base);
  void ToHexArray();
  void FromHexArray();

  // ---- Replacing ------------------------------------------------------------------------------
  // Replaces old by new in start..end, left to right, occurrences not overlapping; count 0 = all.
  // Returns the number of replacements.
  long Replace(std::string_view old_text, std::string_view new_text, long count, long start,
               long end, bool no_case);
  // With `repeat`: passes until one replaces nothing (or the count is reached).
  long Replace(std::string_view old_text, std::string_view new_text, long count, long start,
               long end, bool repeat, bool no_case);
  long ReplaceBetween(std::string_view left, std::string_view right, std::string_view old_text,
                      std::string_view new_text, bool same_delimiter, long count, long start,
                      bool whole, bool no_case, long end);
  long ReplaceOutside(std::string_view left, std::string_view right, std::string_view old_text,
                      std::string_view new_text, bool same_delimiter, long count, long start,
                      bool no_case, long end);
  long ReplaceSingleChars(std::string_view from, std::string_view to);
  long TranslateChars(std::string_view from, std::string_view to, bool one_pass);
  // Replaces the bytes start..end by `bytes` (end 0: as many bytes as given).
  void ReplaceSlice(long start, long end, std::string_view bytes);
  void ReplaceSlice(long start, long end, const StringValue& other);

  // ---- Remove ---------------------------------------------------------------------------------
  long Remove(std::string_view text);
  long Remove(std::string_view left, std::string_view right);
  long Remove(std::string_view left, std::string_view right, bool no_case);
  long Remove(std::string_view left, std::string_view right, bool no_case, bool keep_delimiters);
  long Remove(std::string_view left, std::string_view right, bool left_only, bool no_case,
              bool keep_delimiters, long count);

  // ---- Insert and slices ----------------------------------------------------------------------
  void Insert(long position, std::string_view bytes);
  void Insert(long position, const StringValue& other);
  void SetSlice(long start, long end, std::string_view bytes);
  void SetSlice(long start, long end, const StringValue& other);
  void InsertEvery(long n, std::string_view bytes);
  std::string Str(std::string_view bytes);
  std::string Str() const { return GetValue(); }

  // ---- Trim, clip and cut ---------------------------------------------------------------------
  void Trim();
  void Trim(std::string_view characters);
  void Clip();
  void Clip(std::string_view characters);
  long RemoveFromEnd(long n);
  long RemoveFromStart(long n);
  bool RemovePrefix(std::string_view prefix, bool no_case);
  long RemoveAt(long position, long count);

  // ---- Repeat and pad -------------------------------------------------------------------------
  // Skip bits: which characters are passed over at the end concerned.
  struct Skip {
    static constexpr long kSpace = 1;
    static constexpr long kTab = 2;
    static constexpr long kCr = 4;
    static constexpr long kLf = 8;
    static constexpr long kZero = 16;
  };
  // A length that no memory can hold is reported as a failed allocation: the result is "" and
  // the Set forms leave the value as it was.
  std::string Left(long length, long skip, std::string_view pad = " ");
  std::string Right(long length, long skip, std::string_view pad = " ");
  void SetLeft(long length, long skip, std::string_view pad = " ");
  void SetRight(long length, long skip, std::string_view pad = " ");
  std::string All(long length);
  void SetAll(long length);

  // ---- Keep, remove and replace characters ----------------------------------------------------
  long _replaceMatchingChars(std::string& map, char fill);
  long _removeMatchingChars(const std::string& map);
  long ProcessCharRanges(std::string_view alphabet, std::string_view replacement, bool listed,
                         bool remove);
  long RemoveChar(char byte);
  long RemoveCharRange(std::uint8_t first, std::uint8_t last);
  long ReplaceChar(char byte, char with);
  long RemoveChars(std::string_view list);
  long ReplaceChars(std::string_view list, std::string_view replacement);
  long RemoveAlphabet(std::string_view alphabet);
  long ReplaceAlphabet(std::string_view alphabet, std::string_view replacement);
  long KeepChars(std::string_view list);
  long KeepChars(std::string_view list, std::string_view replacement);
  long KeepChars(std::string_view list, std::string_view replacement, bool alphanumerics);
  long KeepAlphabet(std::string_view alphabet);
  long KeepAlphabet(std::string_view alphabet, std::string_view replacement);
  static long KeepCharsIn(std::string& text, std::string_view list, std::string_view replacement,
                          bool alphanumerics);
  bool ContainsOnly(std::string_view alphabet, std::string_view text = {}, bool clip = false) const;
  bool ContainsAny(std::string_view alphabet, std::string_view text = {}, bool clip = false) const;

  // ---- Before, after and between --------------------------------------------------------------
  std::string Before(std::string_view delimiter, long start, long end, bool no_case) const;
  std::string BeforeLast(std::string_view delimiter, long start, long end, bool no_case) const;
  std::string BeforeNth(std::string_view delimiter, long n, long start, long end,
                        bool no_case) const;
  std::string After(std::string_view delimiter, long start, long end, bool no_case) const;
  std::string AfterLast(std::string_view delimiter, long start, long end, bool no_case) const;
  std::string AfterNth(std::string_view delimiter, long n, long start, long end,
                       bool no_case) const;
  // The in-place forms return 0 when the delimiter was found, 2 when not (then, with `clear`,
  // the value is emptied).
  long SetBefore(std::string_view delimiter, long start, long end, bool no_case, bool clear);
  long SetBeforeLast(std::string_view delimiter, long start, long end, bool no_case, bool clear);
  long SetBeforeNth(std::string_view delimiter, long n, long start, long end, bool no_case,
                    bool clear);
  long SetAfter(std::string_view delimiter, long start, long end, bool no_case, bool clear);
  long SetAfterLast(std::string_view delimiter, long start, long end, bool no_case, bool clear);
  long SetAfterNth(std::string_view delimiter, long n, long start, long end, bool no_case,
                   bool clear);
  void FindBetween(std::string_view left, std::string_view right, long& start, long& end,
                   bool no_case, bool exclusive) const;
  // The text FindBetween finds (positions start..end), "" when there is none. Given long
  // variables, start and end receive the range as FindBetween sets it; any other argument
  // (a number, a constant) binds to the second form, which leaves the caller's values alone.
  //
  //   value 'x[abc]y', start 1, end 0: Between("[", "]", start, end, false, true) == "abc",
  //   and start == 3, end == 5.
  std::string Between(std::string_view left, std::string_view right, long& start, long& end,
                      bool no_case, bool exclusive) const;
  std::string Between(std::string_view left, std::string_view right, const long& start,
                      const long& end, bool no_case, bool exclusive) const;
  long SetBetween(std::string_view left, std::string_view right, long start, long end, bool no_case,
                  bool exclusive, bool clear);

  // ---- Quote, unquote and nested delimiters ---------------------------------------------------
  void Quote(std::string_view open = {}, std::string_view close = {}, bool quote_empty = false);
  void Unquote(std::string_view open = {}, std::string_view close = {});
  long FindMatchingClose(std::string_view open, std::string_view close, long start) const;

  // ---- CSV fields -----------------------------------------------------------------------------
  std::string CsvQuote();
  static std::string CsvQuote(std::string_view text);
  std::string CsvQuoteWith(std::string_view separator, std::string_view line_end, bool always);
  static std::string CsvQuoteWith(std::string_view text, std::string_view separator,
                                  std::string_view line_end, bool always);
  std::string CsvUnquote();
  static std::string CsvUnquote(std::string_view text);

  // ---- Case -----------------------------------------------------------------------------------
  void LowerCase(bool all, bool same_quote, std::string_view quote_start,
                 std::string_view quote_end);
  void UpperCase(bool all, bool same_quote, std::string_view quote_start,
                 std::string_view quote_end);
  long CapitalizeWords(long count, long start, long end, bool default_separators,
                       std::string_view separators);

  // ---- Encodings: Base64, Base32, Ascii85 (base64.cpp, base32.cpp, ascii85.cpp) --------------
  // Base64Encode options: 1 one line, 2 no "=" padding, 4 URL-safe alphabet (also one line).
  // The buffer forms encode or decode the first `count` bytes of the value (0, negative or past
  // the length: all) into `out` and set `count` to the bytes written; 1 when `out` was too small.
  long Base64Encode(long options);
  long Base64Encode(std::span<char> out, long& count);
  long Base64Decode();
  long Base64Decode(std::span<char> out, long& count);
  // Options: encode 1 one line, 2 no padding; decode 1 detect the alphabet, 16 lenient. The
  // alphabet is 32 characters (pad "=") or 33 (the last is the pad); 0 done, 1 failed.
  long Base32Encode(long options, std::string_view alphabet, bool standard);
  long Base32Decode(long options, std::string_view alphabet, bool standard);
  // Options: 1 one line, 8 framed by "<~" and "~>". Decoding returns 0, or the position of the
  // character (or of the group) it could not read, leaving the value as it was.
  void Ascii85Encode(long options);
  long Ascii85Decode();

  // ---- Percent codec, quoted-printable, MIME words (url_codec.cpp, quoted_printable.cpp) -----
  // UrlEncode flags: 1 and 2 keep blanks, 8 keeps ":", 16 writes a blank as the delimiter and
  // "20", 32 keeps "/", "\", "$" and ".", 64 keeps "-", "_", "~" and ".", 128 keeps "&", "=" and
  // the first "?". An empty delimiter or space text means "%" or "+".
  void UrlEncode(long flags, std::string_view delimiter = "%", std::string_view space = "+",
                 std::string_view keep = {});
  static std::string UrlEncode(std::string_view text, std::string_view delimiter,
                               std::string_view space, std::string_view keep, long flags);
  // An empty space text decodes no character as a blank.
  void UrlDecode(std::string_view delimiter = "%", std::string_view space = "+");

  // ---- Colours (colours.cpp) -------------------------------------------------------------------
  // Colour numbers are 0x00BBGGRR; -1 is no colour (and what a text that names none gives), other
  // negative numbers name system colours. Colour texts are rrggbb in lower case.
  //   ColourFromText("red") == ColourFromText("#ff0000") == ColourFromText("rgb(255,0,0)") == 255
  static std::int32_t ColourFromText(std::string_view text);
  static std::int32_t ColourFromHex(std::string_view text);
  static std::int32_t ColourFromRgb(std::string_view text);
  // The value, a colour number in decimal, becomes its colour text ("" for -1).
  void ColourToHex(bool with_hash);
  static std::string ColourToHtml(std::string_view text, bool with_hash);

  // ---- Typed bytes (typed_bytes.cpp) ---------------------------------------------------------
  // Numbers are little-endian. The value forms of Read... read within the value's length; the
  // buffer forms within the buffer. Bytes missing at the end read as blanks (0x20). Offsets are
  // 1-based, below 1 meaning 1. A fixed-size text variable is a std::span<char>: a STRING is cut
  // to its size or blank-padded, a CSTRING ends at a zero byte, a PSTRING begins with its length.
  //
  // GetBytes and SetBytes take a variable of any type; the type names are "BYTE", "SHORT",
  // "USHORT", "LONG", "ULONG", "SREAL", "REAL", "DECIMAL", "CSTRING", "STRING" and "PSTRING" in
  // any case. SetBytes refuses, for a whole-number type, NaN, infinities and numbers beyond 64
  // bits (others are cut to the type's bits: 300 as a BYTE is 44).
  using AnyValue = std::variant<std::int64_t, double, core::Decimal, std::string>;
  bool GetBytes(AnyValue& variable, std::string_view type) const;
  bool SetBytes(const AnyValue& variable, std::string_view type);
  void SetFromByte(std::uint8_t v);
  void SetFromShort(std::int16_t v);
  void SetFromUShort(std::uint16_t v);
  void SetFromLong(std::int32_t v);
  void SetFromULong(std::uint32_t v);
  void SetFromSReal(float v);
  void SetFromReal(double v);
  void SetFromPString(
      std::string_view pstring);  // the bytes its length byte counts, of those given
  void SetFromCString(const char* text);
  void SetFromMemory(std::string_view bytes);
  void SetFromAddress(std::string_view bytes);  // all of the bytes
  void ReadByte(std::uint8_t& v, long offset) const;
  void ReadShort(std::int16_t& v, long offset) const;
  void ReadUShort(std::uint16_t& v, long offset) const;
  void ReadLong(std::int32_t& v, long offset) const;
  void ReadULong(std::uint32_t& v, long offset) const;
  void ReadSReal(float& v, long offset) const;
  void ReadReal(double& v, long offset) const;
  // The packed bytes of a DECIMAL of `type`; 0 when they do not all lie inside or are no number.
  void ReadDecimal(core::Decimal& v, core::DecimalType type, long offset) const;
  void ReadString(std::span<char> v, long offset) const;
  void ReadCString(std::span<char> v, long offset) const;
  void ReadPString(std::span<char> v, long offset) const;
  static void ReadByte(std::string_view buffer, std::uint8_t& v, long offset);
  static void ReadShort(std::string_view buffer, std::int16_t& v, long offset);
  static void ReadUShort(std::string_view buffer, std::uint16_t& v, long offset);
  static void ReadLong(std::string_view buffer, std::int32_t& v, long offset);
  static void ReadULong(std::string_view buffer, std::uint32_t& v, long offset);
  static void ReadSReal(std::string_view buffer, float& v, long offset);
  static void ReadReal(std::string_view buffer, double& v, long offset);
  static void ReadDecimal(std::string_view buffer, core::Decimal& v, core::DecimalType type,
                          long offset);
  static void ReadString(std::string_view buffer, std::span<char> v, long offset);
  static void ReadCString(std::string_view buffer, std::span<char> v, long offset);
  static void ReadPString(std::string_view buffer, std::span<char> v, long offset);
  // Nothing is written unless all the bytes fit inside the buffer.
  static void WriteByte(std::uint8_t v, std::span<char> buffer, long offset);
  static void WriteShort(std::int16_t v, std::span<char> buffer, long offset);
  static void WriteUShort(std::uint16_t v, std::span<char> buffer, long offset);
  static void WriteLong(std::int32_t v, std::span<char> buffer, long offset);
  static void WriteULong(std::uint32_t v, std::span<char> buffer, long offset);
  static void WriteSReal(float v, std::span<char> buffer, long offset);
  static void WriteReal(double v, std::span<char> buffer, long offset);
  static void PeekByte(char byte, std::span<char> buffer, long offset);
  // Stores the text into the fixed-size STRING: -1 when it has size 0, 0 when the text fits,
  // else the text's length (clipped with `clip`), the size it would have needed.
  static long CopyTo(std::string_view text, std::span<char> destination, bool clip);

  // ---- ASN.1 elements (asn1.cpp) --------------------------------------------------------------
  // The value becomes tag + length + content (the content being the value itself with
  // `use_value`); content of 4 GiB or more is refused, leaving the value as it was.
  void AsnEncode(std::string_view tag, std::string_view content, bool use_value);
  // One element whose content is the number: its low byte below 256, else its four bytes, least
  // significant first.
  void AsnEncodeNumber(std::string_view tag, std::int32_t number);
  // Reads the element at `position` (0 counts as 1) into `target`, and its tag byte into `tag`
  // (blank-padded) when given; 0 with `position` after the element, or 1 when it cannot be read.
  long AsnDecode(long& position, StringValue& target, std::span<char> tag = {}) const;

  // ---- Pictures (picture_bridges.cpp) ----------------------------------------------------------
  // The value (or the text) formatted or read by a picture through the picture classes; the Set
  // forms store the result as the value, the others return it.
  //   s.FormatPicture("80358", "@D6") == "01/01/2021"
  std::string FormatPicture(std::string_view text, std::string_view picture) const;
  std::string FormatPicture(std::string_view picture) const;
  void SetFormatPicture(std::string_view text, std::string_view picture);
  void SetFormatPicture(std::string_view picture);
  void FormatInPlace(std::string_view picture);  // nothing when the value is empty
  std::string DeformatPicture(std::string_view text, std::string_view picture) const;
  std::string DeformatPicture(std::string_view picture) const;
  void SetDeformatPicture(std::string_view text, std::string_view picture);
  void SetDeformatPicture(std::string_view picture);
  // A time value (a number text) by a time picture.
  std::string FormatTimeValue(std::string_view time, std::string_view picture) const;
  // The time value a text gives without a picture, as a number text.
  std::string DeformatTimeText(std::string_view text) const;
  void SetDeformatTime();  // nothing when the value is empty

  // ---- URL and file-name parts (url_parts.cpp) ------------------------------------------------
  // Each reads the given text, or the value when the text is empty; a missing part gives "".
  //   UrlHost("s://h:8080/a") == "h", UrlPort("s://h:8080/a") == 8080,
  //   UrlPath("s://h/a/b/f.htm?x") == "a/b", FileNamePart("c:\\dir\\f.tar.gz") == "f.tar".
  std::string UrlParameter(std::string_view name, std::string_view url = {}) const;
  std::string UrlParameters(std::string_view url = {}) const;
  std::string UrlProtocol(std::string_view url = {}) const;
  std::string UrlHost(std::string_view url = {}, bool keep_port = false) const;
  long UrlPort(std::string_view url = {}) const;
  std::string UrlPath(std::string_view url = {}, bool with_file_name = false) const;
  std::string UrlFileName(std::string_view url = {}) const;
  std::string PathPart(std::string_view path = {}) const;
  std::string FileNamePart(std::string_view path = {}, bool with_extension = false) const;
  void QuotedPrintableEncode();
  void QuotedPrintableDecode();
  // Form 1 is B (Base64), any other Q; the charset is "iso-8859-1" with `default_charset` set or
  // an empty one.
  void MimeWordEncode(bool default_charset, long form, std::string_view charset);
  void MimeWordDecode();

  // ---- Character sets (code_pages.cpp, unicode.cpp) -------------------------------------------
  // Code page 0 or -1 is the current one (1252). Each primitive returns the converted bytes and
  // their count (UTF-16 units for the UTF-16 results); on failure "" with LASTERROR set.
  std::string AnsiToUtf16(std::string_view bytes, long code_page, long& units);
  std::string Utf16ToAnsi(std::string_view utf16, long code_page, long units, long& produced);
  std::string Utf8ToUtf16(std::string_view utf8, long& units);
  std::string Utf16To8(std::string_view utf16, long units, long& produced);
  std::string AnsiToUtf8(std::string_view bytes, long code_page, long& produced);
  std::string Utf8ToAnsi(std::string_view utf8, long code_page, long& produced);
  std::string AsciiToUtf8(std::string_view bytes, long& produced);
  std::string Utf8ToAscii(std::string_view utf8, long& produced);
  static std::string Utf16UnitToUtf8(std::string_view unit, long& length);
  static long CodePageFromName(std::string_view name);
  long ToUnicode(long target, long code_page);
  long ToAnsi(long encoding, long code_page);
  long ToAnsi(long encoding, long code_page, long chunk_millions);
  // Forms 1 C, 2 D, 5 KC, 6 KD.
  long Normalize(long form, bool keep_ansi);
  long LoadNormalize() { return 0; }
  long IsValidUtf8() const;
  void AddBOM(long encoding);
  std::uint8_t RemoveBOM(bool remove);
  void DecodeHexEscapes(long code_page, long encoding);
  void DecodeHexEscapes(std::string_view prefix, long digits, long code_page, long encoding);
  void AnsiToOem();
  void OemToAnsi();

  // ---- XML and JSON escaping (xml_json.cpp) ---------------------------------------------------
  // XmlEncode options: 1 keep the five named entities and numeric references already present,
  // 2 keep numeric references only, 4 also escape "%", 8 also write every character beyond ASCII
  // as a numeric reference (by characters in a UTF-8 value, by the code page in a single-byte one).
  void XmlEncode(long options);
  // The five named entities back to their characters, each read once ("&amp;lt;" gives "&lt;").
  void XmlDecode();
  // Option 4 also escapes "<".
  void JsonEncode(long options);
  // 0, or the position of the backslash of the first bad escape; then the value is unchanged.
  long JsonDecode();

  // ---- Character entities and markup clean-up (entities.cpp) ----------------------------------
  void EncodeCharsAsEntities(long from, long to);
  void NamedToNumericEntities();
  // Numeric references to characters by ENCODING; returns how many were replaced.
  long DecEntityToChar();
  void RemoveXmlPrefixes();
  void RemoveAttributes(std::string_view tag, long count);

  // ---- Polyline (polyline.cpp) ----------------------------------------------------------------
  // A flexible polyline becomes its listing: '{(precision, third precision, third type);
  // [(lat,lng),
  // ...]}', each point followed by ", ".
  void DecodePolyline();

  // ---- Words (words.cpp, word_wrap.cpp) -------------------------------------------------------
  // Word types: 1 markup (entities are no words), 2 only the blank separates, 8 printable
  // delimiters and every control character, others the standard delimiters. A delimiter list,
  // when given, replaces the set (not for type 2). With `numbers`, "," "." "/" ":" between two
  // digits stay inside the word. Direction 1 (or 0) forward, -1 backward.
  long WordStart(long start, long type, long direction, std::string_view delimiters = {});
  long WordEnd(long start, long type, std::string_view delimiters = {}, bool numbers = false);
  // The n-th word from start (n below 0: counted backward); "" when there are fewer.
  std::string GetWord(long n, long start = 1, long type = 0, std::string_view delimiters = {},
                      bool numbers = false);
  // The same, with the word's first and last positions (0 and 0 when there is none).
  std::string GetWord(long n, long start, long type, std::string_view delimiters, bool numbers,
                      long& first, long& last);
  long CountWords(long start = 1, long type = 0, std::string_view delimiters = {},
                  bool numbers = false);
  // The value becomes its words separated by single blanks.
  void NormalizeWords(long type = 0, std::string_view delimiters = {}, bool numbers = false);
  // Lines of at most `width` bytes, broken at blanks and tabs, CR LF between them; see
  // word_wrap.cpp.
  void WordWrap(long width, bool keep_breaks, bool trim);

  // ---- HTML (html.cpp) ------------------------------------------------------------------------
  // Line-break types: 0 none, 1 CR LF, 2 CR, 3 LF, 4 "<br/>". With source 4, "<br>", "<br/>",
  // "<hr>", "<hr/>", "</p>" and "<p/>" count as line breaks too.
  void ConvertLineBreaks(long target, long source);
  void HtmlToText();
  void IndentHtml();
  // The text (without trailing blanks) after the first ">" (where 1) or before the last "<" (-1).
  void InsertIntoTag(std::string_view text, long where);

  // ---- Equality (equals.cpp) ------------------------------------------------------------------
  // Options: 1 the text's trailing blanks do not count, 4 across encodings, 8 ignoring case.
  bool Equals(std::string_view text, long options) const;
  bool Equals(long length, const void* address, long options) const;
  bool Equals(const StringValue& other, long options) const;
  bool EqualsConverted(const StringValue& other) const;

  // ---- Files, streaming, gzip, MD5, random texts, GUIDs, small tests (files.cpp, stream.cpp,
  // gzip.cpp, digest.cpp, random.cpp, guid.cpp, probes.cpp, file_names.cpp) -------------------
  // A file name is Windows-1252 text in the program's form (".\name" is the data folder's file);
  // it is converted and resolved at the system call. Failures leave LASTERROR and WINERRORCODE
  // (0 for a refusal, errno for a failed system call, whose text then ends the message).
  std::uint8_t EOF_ = 0;  // the range the last LoadFile read reached the end of the file
  // Offset: bytes from the start, or when negative from the end; length 0 or less: all there is.
  bool LoadFile(std::string_view name, double offset, long length, bool remove_bom);
  bool SaveFile(std::string_view name, bool append);
  bool SaveFile(std::string_view text, std::string_view name, bool append);
  // Count: 0 the length, negative nothing (the file is still created or emptied).
  bool SaveFile(std::string_view name, long length, const void* address, bool append, long count);
  // The size in bytes; a name with "*" or "?" gives the first match in name order; -1 for none.
  static double FileSize(std::string_view name);
  // A BLOB field of a record (blob.cpp). FromBlob: the value becomes the BLOB's bytes; a null or
  // empty BLOB empties the value (lines kept) and is reported. ToBlob: the BLOB's contents become
  // the value's bytes; a null BLOB is reported. 1 done, 0 failed.
  long FromBlob(const rt::Blob* blob);
  long ToBlob(rt::Blob* blob);

  // Streaming: the buffer (size MiB, 1..500, else 10) sits in front of the file's end.
  long Stream(std::string_view name, long size_mib, bool append);
  long Flush();
  long FlushAndKeep();
  void EndStream();
  long StreamWrite(std::string_view bytes);
  long StreamWrite(long length, const void* address);
  long StreamWrite(const StringValue& other);
  std::string StreamFileName() const { return stream_name_ ? *stream_name_ : std::string(); }

  // Gzip: 0 done or nothing to do, else zlib's code (-98 / -4 no memory, or output past the
  // limit). Gunzip keeps `offset` leading bytes as they are.
  long GZip(long level);
  long Gunzip(long offset);
  static long LoadLibs() { return 0; }
  // The most bytes one Gunzip may produce (1 GiB unless set); process-wide.
  static void SetGunzipLimit(std::int64_t bytes);

  // Format 1 lower-case hex, 2 Base64, other values the 16 raw bytes. The text's first `count`
  // bytes (0: the text without trailing blanks), or the value when no text is given.
  std::string MD5(long format, std::string_view text = {}, long count = 0) const;

  // Random texts (option bits: 1 upper, 2 lower, 4 digits, 8 a capital first, 16 symbols, 32 hex,
  // 64 nucleotides, 128 any byte, 256 any byte but zero, 512 a blank) from a cryptographic source.
  long Random(long length, long options, bool ignore_extra, std::string_view extra);
  std::string Random(std::string_view extra, long length, long options);
  std::string Random(long length, long options);
  static void SeedRandom();
  // A version 4 GUID: 16 bytes, or with option 1 its text by FormatGuid (flags 8, 256).
  std::string MakeGuid(long options);
  // Flags 8: no dashes; 256: in braces. Only a 16-byte value changes.
  void FormatGuid(long flags);
  void GuidFromHex();

  bool StartsWith(std::string_view text, bool case_sensitive, bool clip) const;
  bool EndsWith(std::string_view text, bool case_sensitive, bool clip) const;
  bool IsTime() const;
  static bool IsTime(std::string_view text);
  // A dump of `bytes` (empty: the value; length 0 or past them: all) in lines of 16 bytes, each
  // led by its offset. Format 32 writes hexadecimal bytes, other formats decimal.
  void PeekRam(StringValue& target, std::string_view bytes, long length, long format);
  void TracePeekRam(std::string_view bytes, long length, long format);
  void PeekValue(long format);
  // Letters, digits and ".,=+-_!@ #$%(){}[]^~;'" (and "\" with allow_path) stay; every other
  // byte becomes the replacement ("_" when empty). Without a name the value is cleaned.
  std::string CleanFileName(std::string_view name, std::string_view replacement, bool allow_path);

 private:
  // Replaces `count` bytes at 0-based `offset` by `bytes`, growing or shrinking the value.
  void Splice(long offset, long count, std::string_view bytes);
  // Sets the value to `bytes` by the buffer rules of SetValue, leaving the flags alone.
  void AssignBytes(std::string_view bytes);
  void AppendBytes(const char* source, long n);
  // The common case of appending, inline: nothing to add, or room after the value. False when
  // the buffer must grow (or go to the stream file) first; AppendBytes then does the rest.
  bool AppendInPlace(const char* source, long n);
  void AppendLinesOf(const StringValue& other);
  long ReplacePass(std::string_view old_text, std::string_view new_text, long count, long start,
                   long end, bool no_case);
  long RemoveSections(std::string_view left, std::string_view right, bool no_case,
                      bool keep_delimiters, long count);
  // Drops the value to `n` bytes by the shrink rule (only the length, blanking with CLEANBUFFER,
  // when USEBUFFER is set; SetLength otherwise).
  void ShrinkTo(long n);
  void SetValueTail(long position, std::string_view bytes);
  long FindDelimiter(std::string_view delimiter, long start, long end, bool no_case) const;
  bool Owns(const char* p) const { return p >= buffer_ && p < buffer_ + capacity_; }
  // Allocation: a new buffer of `n` bytes sized by the growth rules, whose first `n` bytes the
  // caller writes (they are not blanked first); false when out of memory.
  bool Allocate(long n, bool exact);
  bool Reallocate(long n, bool exact);
  long SizeFor(long n, bool exact);
  void ReleaseBuffer();
  void DetachBuffer();
  void Blank(long from, long to);

  char* buffer_ = nullptr;
  long capacity_ = 0;
  long length_ = 0;
  bool first_sized_ = false;
  std::string last_error_ = " ";
  int win_error_code_ = 0;
  bool win_error_pending_ = false;
  std::unique_ptr<std::vector<Line>> lines_;
  // Streaming (stream.cpp): the file's name, null when not streaming, and the buffer's size.
  std::unique_ptr<std::string> stream_name_;
  long stream_size_ = 0;
  void StreamAppend(const char* source, long n);
  void StreamAssign(std::string_view bytes);
  void StreamPrepend(std::string_view bytes);
  void KeepUnwritten(std::string_view bytes);
  bool AllocateUninitialized(long n);
  friend struct detail::OutputBuffer;
};

// ---- Details only past this point ------------------------------------------------------------

inline bool StringValue::AppendInPlace(const char* source, long n) {
  if (n <= 0 || source == nullptr) return true;
  if (n > capacity_ - length_) return false;
  // memmove: a caller may pass bytes of the spare part of this very buffer.
  std::memmove(buffer_ + length_, source, static_cast<std::size_t>(n));
  length_ += n;
  return true;
}

inline void StringValue::Append(std::string_view bytes) {
  const auto n = static_cast<long>(bytes.size());
  if (!AppendInPlace(bytes.data(), n)) AppendBytes(bytes.data(), n);
}

inline void StringValue::AppendChar(char byte) {
  if (!AppendInPlace(&byte, 1)) AppendBytes(&byte, 1);
}

}  // namespace merix::strings

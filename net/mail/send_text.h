// Small text rules of outgoing mail that the builder, the file parts and the dialogue share:
// address lists, quoted strings and encoded words, RFC 2231 parameters, line ends and the
// checks of header lines a caller supplies. Nothing here knows the mail object.
//
//   SplitAddressList("\"Pérez, Ana\" <a@x.com>; b@x.com,")  // {"\"Pérez, Ana\" <a@x.com>", "
//   b@x.com"} QuotedString("Ana \\ B")                                 // "\"Ana \\\\ B\""
//   CrLfOnly("a\nb\rc")                                       // "a\r\nb\r\nc"
//   FileParameter("name", "Informe.pdf")                     // "name=\"Informe.pdf\""
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace merix::net {

struct AddressParts {
  std::string name;
  std::string address;
};

// The elements of an address list: "," and ";" separate outside double quotes ("|" only in a
// list without either); elements that hold nothing but blanks are left out.
std::vector<std::string> SplitAddressList(std::string_view list);
// "Ana" <ana@x.com> gives name Ana and address ana@x.com; a bare element is the address.
AddressParts SplitAddress(std::string_view element);

// The elements of a comma-separated file list, double-quoted text kept whole and unquoted,
// blanks around elements dropped, empty elements left out.
std::vector<std::string> SplitFileList(std::string_view list);

std::string_view Trimmed(std::string_view text);
bool IsAsciiText(std::string_view text);
// Between double quotes, with "\" and '"' escaped.
std::string QuotedString(std::string_view text);
// UTF-8 text as RFC 2047 encoded words in Q form (each at most 75 characters, folded).
std::string EncodeWords(std::string_view utf8);
// Every line end (CR LF, a lone CR, a lone LF) as CR LF.
std::string CrLfOnly(std::string_view text);
// The longest line's length in bytes, line ends not counted.
std::size_t LongestLine(std::string_view text);
// Why header lines supplied by a caller cannot go into a header ("" when they can): each line
// ends in CR LF, none is empty, none longer than 998 bytes, the first is "Name: value".
std::string HeaderLinesProblem(std::string_view lines);
// A MIME parameter holding a file name: quoted when ASCII, in the RFC 2231 form
// (name*=utf-8''...) otherwise. `utf8_name` is UTF-8.
std::string FileParameter(std::string_view parameter, std::string_view utf8_name);
// A whole number from 1 to `top`, as text.
std::string RandomNumberText(long top);
// The local host name from the networking engine; "" when it has none.
std::string LocalHostName();

}  // namespace merix::net

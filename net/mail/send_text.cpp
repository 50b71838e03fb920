// Text rules of outgoing mail: lists, quoting, encoded words, line ends, header-line checks.
#include "net/mail/send_text.h"

#include <algorithm>
#include <array>

#include "net/net_all.h"
#include "runtime/netio/netio.h"
#include "strings/string_value.h"

namespace merix::net {

// The result is a view into the caller's text, so it must not outlive it. Only spaces and tabs go;
// a CR or LF at either end stays.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool IsAsciiText(std::string_view text) {
  // Without the cast, a signed char would hold bytes from 128 up as negative numbers and pass the
  // test. Empty text counts as ASCII.
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 128; });
}

std::vector<std::string> SplitFileList(std::string_view list) {
  std::vector<std::string> elements;
  std::string current;
  bool quoted = false;
  const auto close = [&] {
    // `kept` points into `current`, so it has to be copied into the list before the clear.
    // Trimming comes after the quotes are gone, so blanks just inside quotes are dropped too.
    const std::string_view kept = Trimmed(current);
    if (!kept.empty()) elements.emplace_back(kept);
    current.clear();
  };
  for (char c : ClipText(list)) {
    if (c == '"') {
      // The quote only switches the state and is not stored: "a, b.pdf", c.pdf gives a, b.pdf and
      // c.pdf.
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      close();
    } else {
      current += c;
    }
  }
  // The last element has no comma after it. An unclosed quote makes the rest of the list one
  // element.
  close();
  return elements;
}

std::vector<std::string> SplitAddressList(std::string_view list) {
  std::vector<std::string> elements;
  list = ClipText(list);
  // "|" separates only a list that has no "," or ";" outside quotes.
  bool quoted = false;
  // Set by ";" as well. The whole list is read first because one such separator turns "|" into
  // ordinary text: a|b gives two elements, but a|b;c gives a|b and c.
  bool has_comma = false;
  for (char c : list) {
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == ',' || c == ';')) has_comma = true;
  }
  std::string current;
  quoted = false;
  for (char c : list) {
    // Unlike in SplitFileList, the quotes stay in the element.
    if (c == '"') quoted = !quoted;
    const bool separator = !quoted && (has_comma ? (c == ',' || c == ';') : c == '|');
    if (separator) {
      elements.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  elements.push_back(current);
  std::vector<std::string> kept;
  // Trimming only decides what is kept; the element itself retains its outer blanks, which
  // SplitAddress removes.
  for (std::string& e : elements)
    if (!Trimmed(e).empty()) kept.push_back(std::move(e));
  return kept;
}

// Display name and address of one element: "Ana Pérez" <ana@x.com>, <ana@x.com>, ana@x.com.
AddressParts SplitAddress(std::string_view element) {
  AddressParts parts;
  const std::size_t open = element.find('<');
  // The search starts at "<", so a ">" earlier in the name is not taken as the end.
  const std::size_t close = open == std::string_view::npos ? open : element.find('>', open);
  std::string address;
  if (close != std::string_view::npos) {
    for (char c : element.substr(0, open))
      if (c != '"') parts.name += c;
    address = std::string(element.substr(open, close - open + 1));
  } else {
    address = std::string(element);
  }
  std::erase(address, '<');
  std::erase(address, '>');
  parts.name = std::string(Trimmed(parts.name));
  parts.address = std::string(Trimmed(address));
  return parts;
}

std::string QuotedString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // The backslash needs escaping too, or one at the end of the text would escape the closing
    // quote.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string EncodeWords(std::string_view utf8) {
  strings::StringValue word;
  word.SetValue(utf8);
  word.MimeWordEncode(false, 2, "utf-8");
  return word.GetValue();
}

std::string CrLfOnly(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      // Skipping the LF of a pair keeps it one line end, so text already in CR LF comes out
      // unchanged.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::size_t LongestLine(std::string_view text) {
  std::size_t longest = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::size_t length = end - start;
    // A CR is left out only before an LF; at the end of the text it counts.
    if (length > 0 && end < text.size() && text[end - 1] == '\r') --length;
    longest = std::max(longest, length);
    start = end + 1;
  }
  return longest;
}

std::string HeaderLinesProblem(std::string_view lines) {
  lines = ClipText(lines);
  if (lines.empty()) return {};
  std::string whole(lines);
  // With this ending in place, the search in the loop finds a CR LF for every line.
  if (!whole.ends_with("\r\n")) whole += "\r\n";
  std::size_t start = 0;
  bool first = true;
  while (start < whole.size()) {
    const std::size_t end = whole.find("\r\n", start);
    const std::string_view line = std::string_view(whole).substr(start, end - start);
    if (line.find_first_of("\r\n") != std::string_view::npos)
      return "tiene un CR o un LF suelto; sus líneas deben terminar en CR LF.";
    if (line.empty()) return "tiene una línea vacía, que cerraría el encabezado.";
    if (line.size() > 998) return "tiene una línea de más de 998 bytes.";
    // A folded line needs no colon, but the first line has nothing to continue.
    const bool continuation = line.front() == ' ' || line.front() == '\t';
    const std::size_t colon = line.find(':');
    if ((first && continuation) ||
        (!continuation && (colon == 0 || colon == std::string_view::npos)))
      return "tiene una línea que no es \"Nombre: valor\".";
    first = false;
    start = end + 2;
  }
  return {};
}

std::string FileParameter(std::string_view parameter, std::string_view utf8_name) {
  if (IsAsciiText(utf8_name)) return std::string(parameter) + "=" + QuotedString(utf8_name);
  // RFC 2231: the charset, an empty language, then the bytes outside the attribute characters
  // as "%" and two hexadecimal digits.
  return std::string(parameter) + "*=utf-8''" +
         strings::StringValue::UrlEncode(utf8_name, "%", "+", "", 16 | 64);
}

std::string RandomNumberText(long top) {
  strings::StringValue random;
  const std::string digits = random.Random(9, 4);
  long n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  // The remainder is 0 to top - 1, hence the 1 added: 250 with a top of 100 gives 51. `top` must
  // be above zero.
  return std::to_string(n % top + 1);
}

std::string LocalHostName() {
  // Zero-filled, so the bytes read below are defined even where the call writes none.
  std::array<char, 256> buffer{};
  netio::NetOptions(netio::kOptionHostName, static_cast<long>(buffer.size()), buffer.data());
  return std::string(ClipText(std::string_view(buffer.data(), buffer.size())));
}

}  // namespace merix::net

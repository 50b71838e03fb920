/*
 * Builds bindings out of a pair of functions, one that shows a value and one that takes typed
 * text, and converts that text into the types variables have. The checks and conversions share one
 * contract: a refusal gives a Spanish message for the user, and a reader or Store that returns
 * false leaves its output as it was. Text goes through TextRefusal, numbers through ReadWhole or
 * ReadDecimal, and values already read by a picture through the Store overloads.
 */
#include "runtime/ui/binding.h"

#include <charconv>
#include <cstdio>

#include "runtime/core/text.h"

namespace merix::rt {
namespace {

class FunctionBinding : public Binding {
 public:
  FunctionBinding(std::function<std::string()> display,
                  std::function<bool(std::string_view, std::string&)> take)
      : display_(std::move(display)), take_(std::move(take)) {}
  std::string Display() const override { return display_(); }
  bool Take(std::string_view text, std::string& error) override { return take_(text, error); }

 private:
  std::function<std::string()> display_;
  std::function<bool(std::string_view, std::string&)> take_;
};

}  // namespace

std::unique_ptr<Binding> BindWith(std::function<std::string()> display,
                                  std::function<bool(std::string_view, std::string&)> take) {
  return std::make_unique<FunctionBinding>(std::move(display), std::move(take));
}

// Both lambdas hold a reference, so the variable must outlive the binding. Any text is taken: no
// length or character check happens here.
std::unique_ptr<Binding> BindText(std::string& variable) {
  return BindWith([&variable] { return variable; },
                  [&variable](std::string_view text, std::string&) {
                    variable = std::string(text);
                    return true;
                  });
}

namespace binding_detail {

// An empty result means the text can be kept. Characters are checked before length, and only the
// first unsuitable one is named.
std::string TextRefusal(std::string_view text, std::size_t limit, std::string_view field) {
  const std::string where = field.empty() ? "este campo" : "el campo " + std::string(field);
  std::string_view kept = core::ClipBlanks(text);
  for (std::size_t pos = 0; pos < kept.size();) {
    const std::size_t start = pos;
    // DecodeUtf8 moves pos past the character; the loop has no other step, and start to pos is the
    // piece quoted below.
    char32_t c = core::DecodeUtf8(kept, pos);
    if (core::InCp1252(c)) continue;
    // Room enough for any value: "U+", eight hex digits and the terminator need 11.
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    // An invalid sequence is shown by its code alone: its bytes are no character to quote.
    std::string shown =
        c == 0xFFFD ? "" : "«" + std::string(kept.substr(start, pos - start)) + "» ";
    return "El carácter " + shown + "(" + code + ") no se puede guardar en " + where + ".";
  }
  if (core::CharCount(kept) > limit)
    return "El texto no cabe en " + where + ": admite " + std::to_string(limit) +
           (limit == 1 ? " carácter." : " caracteres.");
  return {};
}

// Blank input counts as 0, not as an error.
bool ReadWhole(std::string_view text, std::int64_t& out, std::string& error) {
  std::string_view t = core::TrimBlanks(text);
  if (t.empty()) {
    out = 0;
    return true;
  }
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // from_chars stops at the first character it cannot use, so "12a" converts but leaves end short
  // of the text; a number too big for 64 bits sets ec.
  if (ec != std::errc() || end != t.data() + t.size()) {
    error = "\"" + std::string(t) + "\" no es un número válido.";
    return false;
  }
  out = value;
  return true;
}

bool ReadDecimal(std::string_view text, core::Decimal& out, std::string& error) {
  std::string_view t = core::TrimBlanks(text);
  if (t.empty()) {
    out = core::Decimal();
    return true;
  }
  std::optional<core::Decimal> d = core::Decimal::Parse(t);
  if (!d) {
    error = "\"" + std::string(t) + "\" no es un número válido.";
    return false;
  }
  out = *d;
  return true;
}

bool HoldsExactly(const core::Decimal& value, core::DecimalType type, std::string& error) {
  // A value that rounding changes has too many decimals: with two places, 1.255 is refused and
  // 1.50 passes.
  if (value.Rounded(type.places) != value) {
    error = "El campo admite " + std::to_string(type.places) +
            (type.places == 1 ? " decimal." : " decimales.");
    return false;
  }
  if (!value.Fits(type)) {
    // With 7 digits and 2 places the message says 5.
    error = "El número " + value.ToString() + " no cabe en el campo: admite " +
            std::to_string(type.digits - type.places) + " dígitos enteros.";
    return false;
  }
  return true;
}

bool Store(const core::PictureValue& v, std::int64_t& out, std::string& error) {
  std::optional<std::int64_t> n = v.AsInteger();
  if (!n) {
    error = "\"" + v.AsText() + "\" no es un número entero válido.";
    return false;
  }
  out = *n;
  return true;
}

bool Store(const core::PictureValue& v, core::Decimal& out, std::string& error) {
  std::optional<core::Decimal> d = v.AsDecimal();
  if (!d) {
    error = "\"" + v.AsText() + "\" no es un número válido.";
    return false;
  }
  out = *d;
  return true;
}

bool Store(const core::PictureValue& v, double& out, std::string& error) {
  // A double is taken as it is; anything else goes through the Decimal overload, whose message
  // stands if it fails.
  if (auto* real = std::get_if<double>(&v.Get())) {
    out = *real;
    return true;
  }
  core::Decimal d;
  if (!Store(v, d, error)) return false;
  out = d.ToDouble();
  return true;
}

bool Store(const core::PictureValue& v, std::string& out, std::string&) {
  out = v.AsText();
  return true;
}

}  // namespace binding_detail

}  // namespace merix::rt

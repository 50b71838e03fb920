// What ties a control to its variable: Display gives the text the control shows, Take stores what
// the user left in the control (false, with a Spanish message, when the text does not fit the
// variable; the variable is then left as it was). Check boxes and option groups use the same seam
// with their values as texts. Record members bind as they are declared: a BYTE flag to a check
// box, a USHORT code to a number, a DECIMAL(n,p) member with its places.
//
//   w.Bind(w.Add(ControlType::Entry, "?CLI:MONTOSALDOCC"), BindDecimal(cli.MONTOSALDOCC));
//   w.Bind(w.Add(ControlType::Check, "?CLI:Inactivo"), BindCheck(cli.Inactivo));
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "runtime/core/picture.h"
#include "runtime/core/stored_decimal.h"
#include "runtime/core/text.h"

namespace merix::rt {

class Binding {
 public:
  virtual ~Binding() = default;
  virtual std::string Display() const = 0;
  virtual bool Take(std::string_view text, std::string& error) = 0;
};

// A text variable of any width: the text is kept as typed.
std::unique_ptr<Binding> BindText(std::string& variable);

// A STRING(N): refuses a text longer than N characters or outside Windows-1252.
template <std::size_t N>
std::unique_ptr<Binding> BindText(core::FixedString<N>& variable);

// A whole number of the variable's width; "" counts as 0, and a number the width cannot hold is
// refused.
template <std::integral I>
std::unique_ptr<Binding> BindNumber(I& variable);

// A check box's variable of any width: `on` while ticked, `off` otherwise.
template <std::integral I>
std::unique_ptr<Binding> BindCheck(I& variable, std::type_identity_t<I> on = 1,
                                   std::type_identity_t<I> off = 0);

// A DECIMAL(S,P) member in plain form with its P places ("-1234.50"); "" counts as 0. A text that
// is no number, has more than P places, or more digits than the field holds is refused.
template <int S, int P>
std::unique_ptr<Binding> BindDecimal(core::StoredDecimal<S, P>& variable);

// A variable shown and read back through a display picture ("@n6", "@d17", "@N-14.`2", "@s40"):
// whole numbers (also day numbers and time values), Decimal, a DECIMAL member, REAL, text and
// STRING(N). A text the picture cannot read, or that the variable cannot hold, is refused with
// the reason.
template <class T>
std::unique_ptr<Binding> BindPicture(T& variable, std::string picture);

// Any variable through two functions.
std::unique_ptr<Binding> BindWith(std::function<std::string()> display,
                                  std::function<bool(std::string_view, std::string&)> take);

// ---- details ------------------------------------------------------------------------------------

namespace binding_detail {
// A whole number in plain text ("" is 0); false with a message when it is none.
bool ReadWhole(std::string_view text, std::int64_t& out, std::string& error);
// A decimal in plain text ("" is 0); false with a message when it is none.
bool ReadDecimal(std::string_view text, core::Decimal& out, std::string& error);
// Whether a DECIMAL field of this shape holds `value` as it is, without rounding; false with a
// message when it does not.
bool HoldsExactly(const core::Decimal& value, core::DecimalType type, std::string& error);
// Whether `value` lies in the range of I; false with a message when it does not.
template <std::integral I>
bool InRange(std::int64_t value, std::string& error) {
  if (value < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
      (value > 0 && static_cast<std::uint64_t>(value) >
                        static_cast<std::uint64_t>(std::numeric_limits<I>::max()))) {
    error = "El número " + std::to_string(value) + " no cabe en el campo.";
    return false;
  }
  return true;
}

// Stores what a picture read into the variable; false with a message when it does not fit.
bool Store(const core::PictureValue& v, std::int64_t& out, std::string& error);
bool Store(const core::PictureValue& v, core::Decimal& out, std::string& error);
bool Store(const core::PictureValue& v, double& out, std::string& error);
bool Store(const core::PictureValue& v, std::string& out, std::string& error);
// Why a text field of `limit` characters cannot keep `text` as it stands, "" when it can: the
// first character outside Windows-1252, shown with its code, or the length. `field` names the
// field ("Notas"); without it the message speaks of "este campo".
//   TextRefusal("listo \u2713", 1000, "Notas") ==
//       "El carácter «\u2713» (U+2713) no se puede guardar en el campo Notas."
std::string TextRefusal(std::string_view text, std::size_t limit, std::string_view field = {});
// A STRING(N) takes the text whole or not at all.
template <std::size_t N>
bool StoreText(std::string_view text, core::FixedString<N>& out, std::string& error) {
  if (std::string why = TextRefusal(text, N); !why.empty()) {
    error = std::move(why);
    return false;
  }
  out = text;
  return true;
}
template <std::size_t N>
bool Store(const core::PictureValue& v, core::FixedString<N>& out, std::string& error) {
  return StoreText(v.AsText(), out, error);
}
template <std::integral I>
bool Store(const core::PictureValue& v, I& out, std::string& error) {
  std::int64_t wide = 0;
  if (!Store(v, wide, error) || !InRange<I>(wide, error)) return false;
  out = static_cast<I>(wide);
  return true;
}
template <int S, int P>
bool Store(const core::Decimal& d, core::StoredDecimal<S, P>& out, std::string& error) {
  if (!HoldsExactly(d, core::StoredDecimal<S, P>::kType, error)) return false;
  out = d;
  return true;
}
template <int S, int P>
bool Store(const core::PictureValue& v, core::StoredDecimal<S, P>& out, std::string& error) {
  core::Decimal d;
  return Store(v, d, error) && Store(d, out, error);
}
template <class T>
core::PictureValue ValueOf(const T& v) {
  if constexpr (core::IsStoredDecimal<T>::value)
    return core::PictureValue(v.Value());
  else if constexpr (requires { v.Text(); })
    return core::PictureValue(v.Text());
  else
    return core::PictureValue(v);
}
}  // namespace binding_detail

template <class T>
std::unique_ptr<Binding> BindPicture(T& variable, std::string picture) {
  return BindWith(
      [&variable, picture] {
        return core::FormatPicture(binding_detail::ValueOf(variable), picture);
      },
      [&variable, picture](std::string_view text, std::string& error) {
        core::Deformatted d = core::DeformatPicture(text, picture);
        if (!d) {
          error = d.error;
          return false;
        }
        return binding_detail::Store(*d.value, variable, error);
      });
}

template <std::integral I>
std::unique_ptr<Binding> BindNumber(I& variable) {
  return BindWith([&variable] { return std::to_string(variable); },
                  [&variable](std::string_view text, std::string& error) {
                    std::int64_t value = 0;
                    if (!binding_detail::ReadWhole(text, value, error) ||
                        !binding_detail::InRange<I>(value, error))
                      return false;
                    variable = static_cast<I>(value);
                    return true;
                  });
}

template <std::integral I>
std::unique_ptr<Binding> BindCheck(I& variable, std::type_identity_t<I> on,
                                   std::type_identity_t<I> off) {
  return BindWith([&variable, on] { return std::string(variable == on ? "1" : "0"); },
                  [&variable, on, off](std::string_view text, std::string&) {
                    variable = text == "1" ? on : off;
                    return true;
                  });
}

template <int S, int P>
std::unique_ptr<Binding> BindDecimal(core::StoredDecimal<S, P>& variable) {
  return BindWith([&variable] { return variable.Value().ToString(P); },
                  [&variable](std::string_view text, std::string& error) {
                    core::Decimal d;
                    return binding_detail::ReadDecimal(text, d, error) &&
                           binding_detail::Store(d, variable, error);
                  });
}

template <std::size_t N>
std::unique_ptr<Binding> BindText(core::FixedString<N>& variable) {
  return BindWith([&variable] { return variable.Text(); },
                  [&variable](std::string_view text, std::string& error) {
                    return binding_detail::StoreText(text, variable, error);
                  });
}

}  // namespace merix::rt

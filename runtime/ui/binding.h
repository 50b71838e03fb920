// What ties a control to its variable: Display gives the text the control shows, Take stores what
// the user left in the control (false, with a Spanish message, when the text does not fit the
// variable; the variable is then left as it was). Check boxes and option groups use the same seam
// with their values as texts.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/core/picture.h"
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

// A whole number; "" counts as 0.
std::unique_ptr<Binding> BindNumber(long& variable);

// A check box's variable: `on` while ticked, `off` otherwise.
std::unique_ptr<Binding> BindCheck(long& variable, long on = 1, long off = 0);

// A variable shown and read back through a display picture ("@n6", "@d17", "@N-14.`2", "@s40"):
// whole numbers (also day numbers and time values), Decimal, REAL, text and STRING(N). A text the
// picture cannot read is refused with the picture engine's message.
template <class T>
std::unique_ptr<Binding> BindPicture(T& variable, std::string picture);

// Any variable through two functions.
std::unique_ptr<Binding> BindWith(std::function<std::string()> display,
                                  std::function<bool(std::string_view, std::string&)> take);

// ---- details ------------------------------------------------------------------------------------

namespace binding_detail {
// Stores what a picture read into the variable; false with a message when it does not fit.
bool Store(const core::PictureValue& v, std::int64_t& out, std::string& error);
bool Store(const core::PictureValue& v, core::Decimal& out, std::string& error);
bool Store(const core::PictureValue& v, double& out, std::string& error);
bool Store(const core::PictureValue& v, std::string& out, std::string& error);
// A STRING(N) takes the text whole or not at all.
template <std::size_t N>
bool StoreText(std::string_view text, core::FixedString<N>& out, std::string& error) {
  if (!core::TextFits(text, N)) {
    error = "El texto no cabe en el campo: admite " + std::to_string(N) +
            " caracteres del juego de caracteres Windows-1252.";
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
  if (!Store(v, wide, error)) return false;
  if (wide < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
      static_cast<std::uint64_t>(wide) >
          static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
    error = "El número " + std::to_string(wide) + " no cabe en el campo.";
    return false;
  }
  out = static_cast<I>(wide);
  return true;
}
template <class T>
core::PictureValue ValueOf(const T& v) {
  if constexpr (requires { v.Text(); })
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

template <std::size_t N>
std::unique_ptr<Binding> BindText(core::FixedString<N>& variable) {
  return BindWith([&variable] { return variable.Text(); },
                  [&variable](std::string_view text, std::string& error) {
                    return binding_detail::StoreText(text, variable, error);
                  });
}

}  // namespace merix::rt

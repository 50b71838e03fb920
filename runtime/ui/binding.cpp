#include "runtime/ui/binding.h"

#include <charconv>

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

std::unique_ptr<Binding> BindText(std::string& variable) {
  return BindWith([&variable] { return variable; },
                  [&variable](std::string_view text, std::string&) {
                    variable = std::string(text);
                    return true;
                  });
}

std::unique_ptr<Binding> BindNumber(long& variable) {
  return BindWith([&variable] { return std::to_string(variable); },
                  [&variable](std::string_view text, std::string& error) {
                    std::string_view t = core::TrimBlanks(text);
                    if (t.empty()) {
                      variable = 0;
                      return true;
                    }
                    long value = 0;
                    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
                    if (ec != std::errc() || end != t.data() + t.size()) {
                      error = "\"" + std::string(t) + "\" no es un número válido.";
                      return false;
                    }
                    variable = value;
                    return true;
                  });
}

std::unique_ptr<Binding> BindCheck(long& variable, long on, long off) {
  return BindWith([&variable, on] { return variable == on ? "1" : "0"; },
                  [&variable, on, off](std::string_view text, std::string&) {
                    variable = (text == "1") ? on : off;
                    return true;
                  });
}

namespace binding_detail {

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

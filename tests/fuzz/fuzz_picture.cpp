// Pictures read back: any typed text either reads by any picture or is refused with a reason,
// in time linear in its length; and whatever a picture writes (a number, a day, a time, a text)
// reads back to a value that the picture writes the same way again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "runtime/core/cp1252.h"
#include "runtime/core/decimal.h"
#include "runtime/core/picture.h"
#include "tests/fuzz/fuzz_input.h"

using namespace merix::core;

namespace {

[[noreturn]] void Fault(const std::string& picture, const std::string& text,
                        const std::string& what) {
  std::fprintf(stderr, "picture «%s» text «%s»: %s\n", picture.c_str(), text.c_str(), what.c_str());
  std::abort();
}

void ReadsBack(const PictureValue& value, const std::string& picture) {
  const PictureKind kind = KindOfPicture(picture);
  if (kind == PictureKind::kNone) return;  // no picture: written as it is
  // Days and times read back within the calendar and the day; beyond them they only show.
  if (kind == PictureKind::kDate || kind == PictureKind::kTime) {
    const std::optional<std::int64_t> n = value.AsInteger();
    if (!n || *n < 0 || *n > (kind == PictureKind::kDate ? 2958465 : 8640000)) return;
  }
  const std::string text = FormatPicture(value, picture);
  if (text.find('#') != std::string::npos) return;  // does not fit: nothing to read back
  const Deformatted read = DeformatPicture(text, picture);
  if (!read) Fault(picture, text, "does not read back: " + read.error);
  const std::string again = FormatPicture(*read.value, picture);
  if (again != text) Fault(picture, text, "reads back as «" + again + "»");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  merix::fuzz::Input in(data, size);
  const std::string picture = in.Text(24);
  switch (in.Pick(0, 3)) {
    case 0: {
      const Deformatted read = DeformatPicture(in.Rest(), picture);
      if (!read && read.error.empty()) std::abort();
      if (read) (void)FormatPicture(*read.value, picture);
      break;
    }
    case 1:
      ReadsBack(Decimal::FromUnits(in.Number(), in.Pick(0, 6)), picture);
      break;
    case 2:
      ReadsBack(PictureValue(in.Pick<std::int64_t>(-1, 3000000)), picture);
      break;
    default:
      ReadsBack(PictureValue(Cp1252ToUtf8(in.Rest())), picture);
      break;
  }
  return 0;
}

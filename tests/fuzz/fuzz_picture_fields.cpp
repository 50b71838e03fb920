// Hostile picture texts given to the string library's picture classes: parsed, built back,
// described, and used to write and read a value. None of it faults or overflows, and a picture
// built from parsed fields parses again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "strings/pictures/picture_fields.h"
#include "strings/pictures/picture_formatter.h"
#include "strings/pictures/picture_parser.h"
#include "tests/fuzz/fuzz_input.h"

using namespace merix::strings;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  merix::fuzz::Input in(data, size);
  const std::string picture = in.Text(48);
  const std::string value = in.Text(48);
  const long flags = in.Pick(0, 1);

  PictureSpec spec;
  if (spec.ParsePicture(picture, false) == 0) {
    const std::string built = spec.BuildPicture("", true, in.Pick(0, 1));
    PictureSpec again;
    if (again.ParsePicture(built, false) != 0) {
      std::fprintf(stderr, "picture «%s» builds as «%s», which does not parse\n", picture.c_str(),
                   built.c_str());
      std::abort();
    }
  }
  PictureSpec described;
  (void)described.DescribePicture(picture, false);

  PictureFormatter f;
  const std::string text = f.FormatByPicture(value, picture, false, flags);
  PictureParser p;
  (void)p.DeformatByPicture(text, picture, false);
  (void)p.DeformatByPicture(value, picture, false);
  return 0;
}

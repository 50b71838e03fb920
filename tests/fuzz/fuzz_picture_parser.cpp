// Typed text read back by the string library's picture classes: free date text by the date
// pictures, times, numbers and bytes. Any text reads as something or as nothing, with no fault
// and no overflow, and the readers keep to what they promise: a number as digits, "." and "-",
// no more bytes than the text has.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "strings/pictures/picture_parser.h"
#include "tests/fuzz/fuzz_input.h"

using merix::strings::PictureParser;

namespace {

[[noreturn]] void Fault(const std::string& text, const char* what) {
  std::fprintf(stderr, "text «%s»: %s\n", text.c_str(), what);
  std::abort();
}

constexpr const char* kDatePictures[] = {"@D2",   "@D6",   "@D11",  "@D12", "@D6!",
                                         "@D10!", "@D14!", "@D93-", "@D6U", "@D2M"};
constexpr const char* kTimePictures[] = {"@T1",  "@T4",  "@T3",     "@T1B", "@T1Z",
                                         "@T1U", "@T1M", "@T01@N2", "@T91."};
constexpr const char* kBytesPictures[] = {"@X2-", "@x4_", "@X16-B2", "@X-B8", "@X", "@X1 B3"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  merix::fuzz::Input in(data, size);
  PictureParser p;
  const int choice = in.Pick(0, 4);
  switch (choice) {
    case 0: {
      const char* picture = kDatePictures[in.Pick<std::size_t>(0, std::size(kDatePictures) - 1)];
      const std::string text = in.Rest();
      (void)p.DeformatDate(text, picture);
      (void)p.DeformatByPicture(text, picture, false);
      break;
    }
    case 1: {
      const char* picture = kTimePictures[in.Pick<std::size_t>(0, std::size(kTimePictures) - 1)];
      const std::string text = in.Rest();
      (void)p.DeformatTime(text, picture, false);
      (void)p.DeformatTime(text, "", true);
      break;
    }
    case 2: {
      const std::string picture = in.Flag() ? "@N10.2" : "@N10";
      const std::string text = in.Rest();
      const std::string number = p.DeformatNumber(text, picture);
      if (number.find_first_not_of("0123456789.-") != std::string::npos)
        Fault(text, "a number with other characters");
      (void)p.DeformatHours(text, "@H5.2");
      break;
    }
    case 3: {
      const char* picture = kBytesPictures[in.Pick<std::size_t>(0, std::size(kBytesPictures) - 1)];
      const std::string text = in.Rest();
      if (p.DeformatBytes(text, picture).size() > text.size()) Fault(text, "more bytes than text");
      break;
    }
    default: {
      const std::string picture = in.Text(24);
      const std::string text = in.Rest();
      (void)p.DeformatDateTime(text, picture);
      (void)p.DeformatByPicture(text, picture, false);
      break;
    }
  }
  return 0;
}

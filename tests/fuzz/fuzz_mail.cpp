// Received mail: any message is read without leaving its buffers, without end and without
// writing a file (the do-not-save options are on), in either text encoding.
#include <cstdint>
#include <string>

#include "net/mail/net_email.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

class Lector : public merix::net::NetEmail {
 public:
  Lector() {
    SUPPRESSERRORMSG = 1;
    OPTIONSDONTSAVEATTACHMENTS = 1;
    OPTIONSDONTSAVEEMBEDS = 1;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  merix::fuzz::Input in(data, size);
  Lector mail;
  mail.ENCODING = in.Pick(0L, 1L);
  mail.OPTIONSCONVERTHTMLTOWEB = in.Flag() ? 1 : 0;
  merix::strings::StringValue message;
  message.SetValue(in.Rest());
  mail.ProcessMessageString(message);
  mail.ProcessDeliveryStatus_(1, message.Length());
  return 0;
}

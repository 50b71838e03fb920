// The random texts of the authorization headers: letters and digits from the system's entropy.
#include <random>

#include "net/http/net_http_client.h"

namespace merix::net {

std::string NetHttpClient::RandomText(long length) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device entropy;
  std::uniform_int_distribution<int> pick(0, sizeof kAlphabet - 2);
  std::string out;
  for (long i = 0; i < length; ++i) out += kAlphabet[pick(entropy)];
  return out;
}

}  // namespace merix::net

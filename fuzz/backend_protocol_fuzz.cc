// Backend HTTP bodies: the server decodes every request body, the client
// every answer body and error. The first byte picks the body type, the rest
// is the JSON text. A body that decodes must encode to one that decodes to
// the same value, so server and client cannot read one body two ways.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "services/net/backend_protocol.h"

using namespace zelmora;
using namespace zelmora::services::net;

namespace {

template <class T>
void Request(std::string_view text) {
  const Decoded<T> first = DecodeBody<T>(text);
  // A refusal becomes the 400 answer's message, so it must say something.
  FUZZ_CHECK(first.value.has_value() || !first.error.message.empty());
  if (!first.value) return;
  const std::string encoded = EncodeBody(*first.value);
  const Decoded<T> second = DecodeBody<T>(encoded);
  FUZZ_CHECK(second.value.has_value());
  FUZZ_CHECK(EncodeBody(*second.value) == encoded);
}

template <class T>
void Result(std::string_view text) {
  const Decoded<T> first = DecodeResult<T>(text);
  if (!first.value) return;
  const std::string encoded = EncodeResult(*first.value);
  const Decoded<T> second = DecodeResult<T>(encoded);
  FUZZ_CHECK(second.value.has_value());
  FUZZ_CHECK(EncodeResult(*second.value) == encoded);
}

void Error(std::string_view text) {
  const std::string encoded = EncodeError(DecodeError(text));
  FUZZ_CHECK(EncodeError(DecodeError(encoded)) == encoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 16) {
    case 0:
      return Request<platform::CustomIdLoginRequest>(text), 0;
    case 1:
      return Request<platform::SocialLoginRequest>(text), 0;
    case 2:
      return Request<platform::LinkSocialRequest>(text), 0;
    case 3:
      return Request<platform::GetUserDataRequest>(text), 0;
    case 4:
      return Request<platform::UpdateUserDataRequest>(text), 0;
    case 5:
      return Request<DisplayNameRequest>(text), 0;
    case 6:
      return Request<RoomTokenRequest>(text), 0;
    case 7:
      return Request<SocialProviderLoginRequest>(text), 0;
    case 8:
      return Request<SocialGraphRequest>(text), 0;
    case 9:
      return Result<platform::LoginResult>(text), 0;
    case 10:
      return Result<platform::UserData>(text), 0;
    case 11:
      return Result<platform::EmptyResult>(text), 0;
    case 12:
      return Result<std::string>(text), 0;
    case 13:
      return Result<platform::SocialAccessToken>(text), 0;
    case 14:
      return Result<platform::GraphResult>(text), 0;
    default:
      return Error(text), 0;
  }
}

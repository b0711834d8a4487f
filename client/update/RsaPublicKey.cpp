// The SubjectPublicKeyInfo of an RSA key: SEQUENCE { SEQUENCE { OID rsaEncryption, NULL },
// BIT STRING { SEQUENCE { INTEGER modulus, INTEGER exponent } } } in DER, base64 in PEM.
#include "client/update/RsaPublicKey.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/decoder.h>
#include <openssl/param_build.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Both markers are searched as bytes with their terminating zero left out (sizeof minus one). A
// block under another label, such as a private key, has no match here and goes on to OpenSSL's
// decoder.
constexpr char beginLine[] = "-----BEGIN PUBLIC KEY-----";
constexpr char endLine[] = "-----END PUBLIC KEY-----";
// 1.2.840.113549.1.1.1
constexpr uint8_t rsaEncryption[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};

// A window on bytes owned by someone else: take moves at forward and lowers left by the same
// amount, so the two together stay within the buffer, which must outlive the window.
struct Der {
  uint8_t const* at;
  size_t left;
};

// Takes the next element of `in` if it has the tag; its contents go to `value`.
bool take(Der& in, uint8_t tag, Der& value) {
  if (in.left < 2 || in.at[0] != tag)
    return false;
  // A length byte below 0x80 is the length itself. Otherwise its low seven bits tell how many
  // big-endian length bytes follow: 30 82 01 22 gives two bytes, the length 0x0122 = 290 and a
  // head of 4. More than three length bytes are refused, as is 0x80, the indefinite form that DER
  // does not have.
  size_t length = in.at[1], head = 2;
  if (length & 0x80) {
    size_t bytes = length & 0x7F;
    if (bytes == 0 || bytes > 3 || in.left < 2 + bytes)
      return false;
    length = 0;
    for (size_t i = 0; i < bytes; ++i)
      length = length << 8 | in.at[2 + i];
    head += bytes;
  }
  // The head is known to fit by now, so the subtraction cannot wrap. Comparing this way round also
  // avoids adding an untrusted length to a size.
  if (in.left - head < length)
    return false;
  // The input moves only after every check has passed: a refused element leaves it where it was.
  value = {in.at + head, length};
  in.at += head + length;
  in.left -= head + length;
  return true;
}

// A positive INTEGER's value (a leading zero byte is allowed).
BIGNUM* takePositive(Der& in) {
  Der value{};
  // A set top bit in the first byte would make the INTEGER negative, which is why an encoder puts
  // a zero byte in front of such a modulus.
  if (!take(in, 0x02, value) || value.left == 0 || (value.at[0] & 0x80))
    return nullptr;
  // The cast to int is lossless because take accepts lengths of at most three bytes, below 2^24.
  // The caller owns the number.
  return BN_bin2bn(value.at, int(value.left), nullptr);
}

// The DER between the PEM block's lines, or false.
bool pemBody(char const* text, size_t length, std::unique_ptr<uint8_t[]>& der, size_t& derLength) {
  char const* end = text + length;
  char const* begin = static_cast<char const*>(memmem(text, length, beginLine, sizeof beginLine - 1));
  if (!begin)
    return false;
  begin += sizeof beginLine - 1;
  char const* stop =
      static_cast<char const*>(memmem(begin, size_t(end - begin), endLine, sizeof endLine - 1));
  if (!stop)
    return false;
  std::unique_ptr<unsigned char[]> base64(new unsigned char[size_t(stop - begin) + 1]);
  size_t count = 0, padding = 0;
  for (char const* c = begin; c < stop; ++c) {
    if (*c == '\n' || *c == '\r' || *c == ' ' || *c == '\t')
      continue;
    // Headers ("Proc-Type: ...") and anything else leave the block to OpenSSL.
    if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '+' ||
          *c == '/' || *c == '='))
      return false;
    // Padding may only end the text: a data character after the first '=' refuses the block.
    if (*c == '=')
      ++padding;
    else if (padding)
      return false;
    base64[count++] = static_cast<unsigned char>(*c);
  }
  if (count == 0 || count % 4 != 0 || padding > 2)
    return false;
  // Each group of four characters becomes three bytes, the exact amount EVP_DecodeBlock writes,
  // padding included.
  der.reset(new uint8_t[count / 4 * 3]);
  int decoded = EVP_DecodeBlock(der.get(), base64.get(), int(count));
  if (decoded < 0 || size_t(decoded) < padding)
    return false;
  // EVP_DecodeBlock counts padding as decoded zero bytes. Eight characters ending in "==" give 6,
  // and less the two that makes 4 real bytes.
  derLength = size_t(decoded) - padding;
  return true;
}

// The modulus and exponent of the DER, or false for anything but an RSA SubjectPublicKeyInfo.
bool rsaNumbers(uint8_t const* der, size_t length, BIGNUM*& modulus, BIGNUM*& exponent) {
  Der in{der, length}, info{}, algorithm{}, oid{}, bits{}, key{};
  // Each take steps its container past the element, so the order of the calls is the order of the
  // fields, and a non-zero left afterwards means surplus bytes, which are refused.
  if (!take(in, 0x30, info) || in.left != 0 || !take(info, 0x30, algorithm) || !take(algorithm, 0x06, oid) ||
      oid.left != sizeof rsaEncryption || std::memcmp(oid.at, rsaEncryption, sizeof rsaEncryption) != 0)
    return false;
  Der null{};
  // The algorithm's parameters may be absent or one empty NULL. The last test sees what is left
  // after that NULL was taken.
  if (algorithm.left != 0 && (!take(algorithm, 0x05, null) || null.left != 0 || algorithm.left != 0))
    return false;
  // The first content byte of a BIT STRING counts the unused bits at its end. It must be 0 here,
  // as the string holds whole bytes of DER, and is skipped before the inner SEQUENCE is read.
  if (!take(info, 0x03, bits) || info.left != 0 || bits.left < 1 || bits.at[0] != 0)
    return false;
  bits.at += 1;
  bits.left -= 1;
  if (!take(bits, 0x30, key) || bits.left != 0)
    return false;
  modulus = takePositive(key);
  exponent = modulus ? takePositive(key) : nullptr;
  // BN_free accepts null, so this covers a missing modulus, a missing exponent and surplus bytes
  // alike. After false the caller must not use or free either pointer.
  if (!exponent || key.left != 0) {
    BN_free(modulus);
    BN_free(exponent);
    return false;
  }
  return true;
}

// Builds the key through OpenSSL's parameter interface. Each step runs only if the one before
// succeeded, and key stays null unless the last one does. The numbers remain the caller's, and the
// three helpers are freed on every path, since their free functions accept null.
EVP_PKEY* keyOf(BIGNUM const* modulus, BIGNUM const* exponent) {
  EVP_PKEY* key = nullptr;
  OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
  OSSL_PARAM* params = nullptr;
  EVP_PKEY_CTX* ctx = nullptr;
  if (build && OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, modulus) == 1 &&
      OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, exponent) == 1 &&
      (params = OSSL_PARAM_BLD_to_param(build)) != nullptr &&
      (ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr)) != nullptr &&
      EVP_PKEY_fromdata_init(ctx) == 1 && EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params) != 1)
    key = nullptr;
  EVP_PKEY_CTX_free(ctx);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(build);
  return key;
}

// Accepts only an RSA public key in PEM. OSSL_DECODER_from_data advances the pointer and the
// length it is given, which are local copies here, so the caller's text position is unaffected.
EVP_PKEY* decodeWithOpenSsl(char const* text, size_t length) {
  EVP_PKEY* key = nullptr;
  OSSL_DECODER_CTX* decoder = OSSL_DECODER_CTX_new_for_pkey(&key, "PEM", "SubjectPublicKeyInfo", "RSA",
                                                            EVP_PKEY_PUBLIC_KEY, nullptr, nullptr);
  auto const* bytes = reinterpret_cast<unsigned char const*>(text);
  if (!decoder || OSSL_DECODER_from_data(decoder, &bytes, &length) != 1) {
    EVP_PKEY_free(key);
    key = nullptr;
  }
  OSSL_DECODER_CTX_free(decoder);
  return key;
}

}  // namespace

// A failure in the direct reading is not final: whatever stops it, even keyOf failing, leads to
// the decoder, whose answer counts. The caller owns the key and frees it with EVP_PKEY_free.
EVP_PKEY* readRsaPublicKey(char const* text, size_t length) {
  std::unique_ptr<uint8_t[]> der;
  size_t derLength = 0;
  BIGNUM *modulus = nullptr, *exponent = nullptr;
  if (pemBody(text, length, der, derLength) && rsaNumbers(der.get(), derLength, modulus, exponent)) {
    EVP_PKEY* key = keyOf(modulus, exponent);
    BN_free(modulus);
    BN_free(exponent);
    if (key)
      return key;
  }
  return decodeWithOpenSsl(text, length);
}

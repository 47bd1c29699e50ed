#include "core/Digest.h"

#include "core/Error.h"
#include "core/TextUtils.h"

#include <cstring>
#include <memory>
#include <openssl/evp.h>
#include <zlib.h>

namespace orlinda {

std::string Md5Hex(const std::string& bytes)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        throw Error("MD5 digest is not available.");
    return HexBytes(std::string_view(reinterpret_cast<const char*>(digest), length));
}

int32_t Crc32(const std::string& bytes)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* p = reinterpret_cast<const Bytef*>(bytes.data());
    size_t left = bytes.size();
    while (left > 0) {
        auto chunk = static_cast<uInt>(left > 0x40000000u ? 0x40000000u : left);
        crc = crc32(crc, p, chunk);
        p += chunk;
        left -= chunk;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(crc));
}

namespace {

// 64 x 64 -> 128-bit product folded to 64 bits: the mixing step.
__extension__ using TUint128 = unsigned __int128;

uint64_t Fold(uint64_t a, uint64_t b)
{
    const TUint128 product = static_cast<TUint128>(a) * b;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

uint64_t Load64(const unsigned char* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

uint64_t Digest64(std::string_view bytes)
{
    constexpr uint64_t k0 = 0xa0761d6478bd642fULL, k1 = 0xe7037ed1a0b428dbULL, k2 = 0x8ebc6af09c88c6e3ULL;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t left = bytes.size();
    uint64_t h = Fold(bytes.size() ^ k0, k1);
    for (; left >= 16; p += 16, left -= 16)
        h = Fold(Load64(p) ^ k1, Load64(p + 8) ^ h);
    unsigned char tail[16] = {};
    if (left > 0)
        std::memcpy(tail, p, left);
    h = Fold(Load64(tail) ^ k2 ^ left, Load64(tail + 8) ^ h);
    return Fold(h ^ k0, bytes.size() ^ k2);
}

} // namespace orlinda

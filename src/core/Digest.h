#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace orlinda {

// MD5 of the bytes as 32 upper-case hexadecimal digits.
std::string Md5Hex(const std::string& bytes);
// IEEE 802.3 CRC-32 of the bytes, as a signed 32-bit integer.
int32_t Crc32(const std::string& bytes);
// A fast 64-bit digest of the bytes, to tell whether two texts are the same without
// keeping either (not a cryptographic hash: nobody chooses these bytes to collide).
uint64_t Digest64(std::string_view bytes);

} // namespace orlinda

#pragma once
// TI-TXT images: "@ADDR" starts a section, data lines hold hexadecimal bytes, "q" ends the image.
// The reader is strict: anything that is not hexadecimal, an address beyond 20 bits, data outside a
// section, overlapping sections or a missing "q" refuse the whole image with a message naming the
// line. Any case and any white space are accepted; odd addresses and lengths are kept as they are.
// The image read is plain data for the loader operations: sections in file order, adjacent ones joined.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/LoaderImage.h"

namespace dravik {

inline constexpr std::uint32_t kTiTxtAddressLimit = 0x100000;  // 20-bit device addresses
inline constexpr std::size_t kTiTxtMaxFileBytes = 8u << 20;    // far above any device's memory

// Parses text; on failure returns false and sets error to e.g. "line 7: \"4G\" is not a hexadecimal byte".
bool parseTiTxt(std::string_view text, LoaderImage& image, std::string& error);

}  // namespace dravik

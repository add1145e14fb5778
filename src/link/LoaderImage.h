#pragma once
// An image for the adapter's loader as plain data: runs of bytes, each at its device address. The
// loader operations take it as it is; whoever reads an image file (the firmware room reads TI-TXT)
// fills it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/DataBlock.h"

namespace dravik {

struct LoaderSection {
    std::uint32_t address = 0;
    std::vector<std::uint8_t> bytes;
    std::uint32_t end() const { return address + static_cast<std::uint32_t>(bytes.size()); }
    bool operator==(const LoaderSection&) const = default;
};

struct LoaderImage {
    // In the order they are sent; adjacent runs are best joined into one.
    std::vector<LoaderSection> sections;
    std::size_t totalBytes() const;
    bool operator==(const LoaderImage&) const = default;
};

// Hands an image out as blocks: one contiguous run of at most maxBlock bytes each, in order.
class LoaderBlockReader {
  public:
    void reset(LoaderImage image = {});
    bool more() const { return section_ < image_.sections.size(); }
    // The next block; an empty block (length 0) when nothing remains.
    DataBlock_ next(std::uint32_t maxBlock);

  private:
    LoaderImage image_;
    std::size_t section_ = 0;
    std::size_t offset_ = 0;
};

}  // namespace dravik

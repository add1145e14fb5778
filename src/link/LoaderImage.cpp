/*
 * Holds an image as byte runs and hands it out in blocks. LoaderBlockReader keeps its own copy
 * along with the current section index and offset. next copies up to maxBlock bytes from the
 * current run and never spans two runs.
 */
#include "link/LoaderImage.h"

#include <algorithm>

namespace dravik {

std::size_t LoaderImage::totalBytes() const {
    std::size_t n = 0;
    for (const LoaderSection& s : sections) n += s.bytes.size();
    return n;
}

void LoaderBlockReader::reset(LoaderImage image) {
    // An empty run has nothing to hand out; kept, it would read as the end of the image.
    std::erase_if(image.sections, [](const LoaderSection& s) { return s.bytes.empty(); });
    image_ = std::move(image);
    section_ = 0;
    offset_ = 0;
}

DataBlock_ LoaderBlockReader::next(std::uint32_t maxBlock) {
    DataBlock_ block;
    if (!more()) return block;
    const LoaderSection& s = image_.sections[section_];
    const std::size_t limit = std::clamp<std::uint32_t>(maxBlock, 1, DataBlock_::kCapacity);
    // maxBlock is first clamped between 1 and kCapacity. A 100-byte run with maxBlock 64 gives 64
    // bytes, then 36, then moves on to the next run.
    const std::size_t n = std::min(limit, s.bytes.size() - offset_);
    std::copy_n(s.bytes.begin() + static_cast<std::ptrdiff_t>(offset_), n, block.data.begin());
    block.length = static_cast<std::uint32_t>(n);
    block.startAddress = s.address + static_cast<std::uint32_t>(offset_);
    offset_ += n;
    if (offset_ >= s.bytes.size()) {
        ++section_;
        offset_ = 0;
    }
    return block;
}

}  // namespace dravik

/*
 * Checks a firmware file before the adapter is switched into its loader. readFirmwareImage reads
 * the file once into bytes. checkUpgradeImage or readUpgradeImage then require a RAM loader text
 * that fits its buffer, a TI-TXT parse that succeeds and holds data, and every byte landing in
 * information or main flash. Each step returns an empty string to go ahead, or the first message
 * that stops the upgrade.
 */
#include "firmware/ImageCheck.h"

#include <QDir>

#include "platform/FileAccess.h"
#include "firmware/TiTxt.h"

namespace dravik {

// Rounds the address down to its segment start inside the matching region. 0x4A10 is 0x610 past
// main start, and 0x610 / 512 = 3, so the segment is 0x4A00 with size 512. 0x1885 gives 0x1880
// with size 128.
FlashSegment flashSegmentOf(std::uint32_t address) {
    if (address >= kMainFlashStart && address < kMainFlashEnd)
        return {kMainFlashStart + (address - kMainFlashStart) / kMainSegmentSize * kMainSegmentSize,
                kMainSegmentSize};
    if (address >= kInfoFlashStart && address < kInfoFlashEnd)
        return {kInfoFlashStart + (address - kInfoFlashStart) / kInfoSegmentSize * kInfoSegmentSize,
                kInfoSegmentSize};
    return {};
}

namespace {
QString hexAddress(std::uint32_t a) {
    // Prints five upper-case digits with leading zeros, so 0x1A00 shows as 0x01A00.
    return QStringLiteral("0x") + QString::number(a, 16).toUpper().rightJustified(5, QLatin1Char('0'));
}
}  // namespace

QString readFirmwareImage(const QString& path, QByteArray& image) {
    // Cleared first so that every failure leaves image empty.
    image.clear();
    if (path.isEmpty()) return QStringLiteral("No file specified");
    const QString shown = QDir::toNativeSeparators(path);
    FileContent read = readRegularFile(path, static_cast<qint64>(kTiTxtMaxFileBytes));
    if (read.error == kNotAFileReason) return QStringLiteral("The firmware file %1 is not a file.").arg(shown);
    if (!read.ok)
        return QStringLiteral("The firmware file %1 cannot be read: %2.").arg(shown, read.error);
    image = std::move(read.bytes);
    return {};
}

QString checkUpgradeImage(const QByteArray& image, const QString& ramLoaderText) {
    LoaderImage parsed;
    return readUpgradeImage(image, ramLoaderText, parsed);
}

QString readUpgradeImage(const QByteArray& image, const QString& ramLoaderText, LoaderImage& parsed) {
    if (ramLoaderText.isEmpty())
        return QStringLiteral(
            "This program holds no RAM loader image for the adapter (resources/firmware/RAM_BSL.txt from the "
            "adapter's maker, see docs/firmware.md): the firmware cannot be upgraded.");
    // At most 19999 characters pass, leaving room for the terminating zero.
    if (ramLoaderText.size() >= kRamLoaderTextBuffer)
        return QStringLiteral("The built-in RAM loader image is larger than %1 characters.")
            .arg(kRamLoaderTextBuffer - 1);
    std::string error;
    if (!parseTiTxt(std::string_view(image.constData(), static_cast<std::size_t>(image.size())), parsed, error))
        return QStringLiteral("The firmware file is not a valid image: ") + QString::fromStdString(error) +
               '.';
    if (parsed.totalBytes() == 0) return QStringLiteral("The firmware file holds no data.");
    for (const LoaderSection& s : parsed.sections) {
        // Steps one segment at a time from the section's start, checking only each segment's first
        // address. A section at 0x4400 with 1000 bytes checks 0x4400, then 0x4600, and stops at
        // 0x4800, which is past its end 0x47E8.
        for (std::uint32_t a = s.address; a < s.end();) {
            const FlashSegment seg = flashSegmentOf(a);
            if (seg.size == 0)
                return QStringLiteral("The firmware image writes outside the adapter's flash, at ") +
                       hexAddress(a) + '.';
            a = seg.start + seg.size;
        }
    }
    return {};
}

}  // namespace dravik

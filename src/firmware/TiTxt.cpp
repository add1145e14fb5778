/*
 * Reads TI-TXT text into a LoaderImage with a single-pass Parser. run splits the text into trimmed
 * lines, sends "@" lines to address and the others to data, and data builds the current section.
 * closeSection checks that section against earlier ones and appends it, or joins it to the last
 * one, whenever a new address or "q" arrives. Every fault stops the parse at once with a message
 * naming its line.
 */
#include "firmware/TiTxt.h"

#include <utility>

namespace dravik {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Keeps at most 16 characters, turns non-printable ones into '?', and marks a cut with "...", so a
// 20-character token shows as its first 16 followed by the dots.
std::string quoted(std::string_view token) {
    constexpr std::size_t kShown = 16;
    std::string s(token.substr(0, kShown));
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    return "\"" + s + (token.size() > kShown ? "...\"" : "\"");
}

class Parser {
  public:
    Parser(LoaderImage& image, std::string& error) : image_(image), error_(error) {}

    bool run(std::string_view text) {
        // Counts every line, blank ones included, so messages match the file's own line numbers.
        std::size_t lineNo = 0;
        while (!text.empty()) {
            const std::size_t nl = text.find('\n');
            const std::string_view line = trim(text.substr(0, nl));
            text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
            ++lineNo;
            if (line.empty()) continue;
            // Text after "q" is never looked at.
            if (line == "q" || line == "Q") return closeSection(lineNo);
            const bool ok = line.front() == '@' ? address(line.substr(1), lineNo) : data(line, lineNo);
            if (!ok) return false;
        }
        // The message points one line past the last line read.
        return fail(lineNo + 1, "the image does not end with \"q\"");
    }

  private:
    bool fail(std::size_t lineNo, const std::string& what) {
        error_ = "line " + std::to_string(lineNo) + ": " + what;
        return false;
    }

    bool address(std::string_view digits, std::size_t lineNo) {
        digits = trim(digits);
        if (digits.empty()) return fail(lineNo, "\"@\" without an address");
        std::uint32_t value = 0;
        for (char c : digits) {
            const int v = hexValue(c);
            if (v < 0) return fail(lineNo, "address " + quoted(digits) + " is not hexadecimal");
            value = value * 16 + static_cast<std::uint32_t>(v);
            // Checked after each digit, so the value never gets past 20 bits and cannot overflow:
            // "100000" fails at its sixth digit, while leading zeros pass.
            if (value >= kTiTxtAddressLimit)
                return fail(lineNo, "address " + quoted(digits) + " is beyond 20 bits");
        }
        // The previous section is filed before the new one replaces current_.
        if (!closeSection(lineNo)) return false;
        current_ = LoaderSection{value, {}};
        open_ = true;
        return true;
    }

    bool data(std::string_view line, std::size_t lineNo) {
        if (!open_) return fail(lineNo, "data before the first \"@\" address");
        while (!line.empty()) {
            std::size_t n = 0;
            while (n < line.size() && !isBlank(line[n])) ++n;
            const std::string_view token = line.substr(0, n);
            line = trim(line.substr(n));
            const int hi = hexValue(token[0]);
            // A token must be exactly two hex digits; one digit or three leave lo at -1.
            const int lo = token.size() == 2 ? hexValue(token[1]) : -1;
            if (hi < 0 || lo < 0) return fail(lineNo, quoted(token) + " is not a hexadecimal byte");
            // Refuses the byte that would sit at 0x100000: after @FFFFF the first byte passes and
            // the second fails.
            if (current_.end() >= kTiTxtAddressLimit)
                return fail(lineNo, "data runs beyond 20-bit addresses");
            current_.bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        }
        return true;
    }

    bool closeSection(std::size_t lineNo) {
        // An address with no data after it, or no section opened yet, adds nothing.
        if (!open_ || current_.bytes.empty()) return true;
        for (const LoaderSection& s : image_.sections) {
            if (current_.address < s.end() && s.address < current_.end())
                return fail(lineNo, "the section before this line overlaps earlier data");
        }
        // Only a section that starts exactly where the last one ends is joined: @4400 with 16
        // bytes, then @4410, gives one run.
        if (!image_.sections.empty() && image_.sections.back().end() == current_.address) {
            auto& last = image_.sections.back().bytes;
            last.insert(last.end(), current_.bytes.begin(), current_.bytes.end());
        } else {
            image_.sections.push_back(std::move(current_));
        }
        current_ = {};
        return true;
    }

    LoaderImage& image_;
    std::string& error_;
    LoaderSection current_;
    bool open_ = false;
};

}  // namespace

bool parseTiTxt(std::string_view text, LoaderImage& image, std::string& error) {
    // Parsed into a local image so that image is left unchanged on any failure.
    LoaderImage parsed;
    error.clear();
    if (text.size() > kTiTxtMaxFileBytes) {
        error = "the image is larger than " + std::to_string(kTiTxtMaxFileBytes) + " bytes";
        return false;
    }
    Parser parser(parsed, error);
    if (!parser.run(text)) return false;
    image = std::move(parsed);
    return true;
}

}  // namespace dravik

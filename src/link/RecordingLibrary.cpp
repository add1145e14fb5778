/*
 * Wraps another interface library, forwards each call to it, and writes what passes through to a
 * RecordingWriter while a recording is open. Every write goes through record(), which holds the
 * mutex, passes the time since start() in microseconds, and calls the failure callback only after
 * the lock is released. noteCount() keeps the last adapter seen across recordings, so that
 * arrivals and removals are written only when the count changes. The loader operations run in the
 * ExchangeLibrary base and are then written as one call with their result.
 */
#include "link/RecordingLibrary.h"

namespace dravik {

RecordingLibrary::RecordingLibrary(Clock& clock, InterfaceLibrary& inner) : ExchangeLibrary(clock), inner_(inner) {}

// Closes a recording that is still open, so the file is finished even if stop() was never called.
RecordingLibrary::~RecordingLibrary() { stop(); }

bool RecordingLibrary::start(const QString& path, const RecordingHeader& header, QString* error) {
    std::lock_guard lock(mutex_);
    // The previous file is closed with its own length before startUs_ is replaced; if the order
    // were swapped, that length would come out near zero.
    if (writer_.isOpen()) writer_.close(clock_.nowUs() - startUs_);
    startUs_ = clock_.nowUs();
    // On failure path_ is left alone, so path() still names the last file that opened.
    if (!writer_.open(path, header, error)) return false;
    path_ = path;
    // A recording started part way through a session begins with the adapter already there.
    if (present_ && !writer_.arrival(vid_, pid_, devices_, 0)) {
        if (error != nullptr) *error = writer_.error();
        return false;
    }
    return true;
}

void RecordingLibrary::stop() {
    std::lock_guard lock(mutex_);
    if (writer_.isOpen()) writer_.close(clock_.nowUs() - startUs_);
}

bool RecordingLibrary::recording() const {
    std::lock_guard lock(mutex_);
    return writer_.isOpen();
}

QString RecordingLibrary::path() const {
    std::lock_guard lock(mutex_);
    return path_;
}

void RecordingLibrary::setOnFailed(std::function<void(const QString&)> onFailed) {
    std::lock_guard lock(mutex_);
    onFailed_ = std::move(onFailed);
}

// No recording means nothing is written. Otherwise write gets the time relative to the start:
// started at 1,000,000 µs and called at 1,250,000 µs gives t = 250,000. The failure callback is
// copied under the lock and called after it is released, because std::mutex is not recursive and
// the callback may call start() or stop().
void RecordingLibrary::record(const std::function<bool(RecordingWriter&, std::int64_t)>& write) {
    std::function<void(const QString&)> tell;
    QString why;
    {
        std::lock_guard lock(mutex_);
        // Writes run under the mutex, so writes from different threads never interleave in the
        // file.
        if (!writer_.isOpen() || write(writer_, clock_.nowUs() - startUs_)) return;
        tell = onFailed_;
        why = QStringLiteral("Cannot write the recording %1: %2").arg(path_, writer_.error());
    }
    if (tell) tell(why);
}

// The adapter is remembered even while nothing is recorded. An arrival is written only on a
// change: counts of 1 and then 1 write one arrival, and 1 and then 2 write a second one with 2. A
// zero or negative count removes the adapter only if vid and pid match the remembered one.
// record() runs after the lock is released because it takes the same mutex.
void RecordingLibrary::noteCount(std::uint16_t vid, std::uint16_t pid, int count) {
    if (count > 0) {
        bool changed = false;
        {
            std::lock_guard lock(mutex_);
            changed = !present_ || vid_ != vid || pid_ != pid || devices_ != count;
            present_ = true;
            vid_ = vid;
            pid_ = pid;
            devices_ = count;
        }
        if (changed) record([&](RecordingWriter& w, std::int64_t t) { return w.arrival(vid, pid, count, t); });
        return;
    }
    bool gone = false;
    {
        std::lock_guard lock(mutex_);
        gone = present_ && vid_ == vid && pid_ == pid;
        if (gone) present_ = false;
    }
    if (gone) record([&](RecordingWriter& w, std::int64_t t) { return w.removal(pid, t); });
}

int RecordingLibrary::BSL_NumOfUSBDevices(std::uint16_t vid, std::uint16_t pid) {
    const int n = inner_.BSL_NumOfUSBDevices(vid, pid);
    noteCount(vid, pid, n);
    return n;
}

int RecordingLibrary::BSL_RegisterUSBDeviceNotification(std::function<void()> onChange) {
    // The inner library keeps a lambda that captures this. Each notification is written before the
    // caller's own callback runs.
    return inner_.BSL_RegisterUSBDeviceNotification([this, onChange = std::move(onChange)] {
        record([](RecordingWriter& w, std::int64_t t) { return w.notify(t); });
        if (onChange) onChange();
    });
}

void RecordingLibrary::BSL_UnRegisterUSBDeviceNotification() { inner_.BSL_UnRegisterUSBDeviceNotification(); }

// The open is written whether it succeeded or not, with its result. bslOpened() runs only on 0,
// and a null device is written as empty text.
int RecordingLibrary::BSL_initialize_BSL(const char* device) {
    const int result = inner_.BSL_initialize_BSL(device);
    if (result == 0) bslOpened();
    const std::string text = device != nullptr ? std::string(device) : std::string();
    record([&](RecordingWriter& w, std::int64_t t) { return w.opened(text, result, t); });
    return result;
}

void RecordingLibrary::USB_TX(dataBuffer report) {
    // Written before it goes: the time is when the program sent it, before any wait of the device.
    record([&](RecordingWriter& w, std::int64_t t) { return w.report(true, report, t); });
    inner_.USB_TX(report);
}

bool RecordingLibrary::USB_RX(dataBuffer* report) {
    // A failed receive writes nothing, so only reports that actually arrived show up in the file.
    if (!inner_.USB_RX(report)) return false;
    record([&](RecordingWriter& w, std::int64_t t) { return w.report(false, *report, t); });
    return true;
}

// The operation runs first, so its entry is written only once it has finished, with the time at
// its end and its result.
int RecordingLibrary::BootMode_Request() {
    const int r = ExchangeLibrary::BootMode_Request();
    record([&](RecordingWriter& w, std::int64_t t) { return w.call("BootMode_Request", r, t); });
    return r;
}

int RecordingLibrary::BSL_RX_Password(DataBlock_ password) {
    const int r = ExchangeLibrary::BSL_RX_Password(password);
    record([&](RecordingWriter& w, std::int64_t t) { return w.call("BSL_RX_Password", r, t); });
    return r;
}

std::uint32_t RecordingLibrary::BSL_RX_TXT(const LoaderImage& image, int fast) {
    const std::uint32_t r = ExchangeLibrary::BSL_RX_TXT(image, fast);
    record([&](RecordingWriter& w, std::int64_t t) { return w.call("BSL_RX_TXT", r, t); });
    return r;
}

int RecordingLibrary::BSL_LoadPC(std::uint32_t address) {
    const int r = ExchangeLibrary::BSL_LoadPC(address);
    // The address, and for the CRC check the length as well, are written along with the result.
    record([&](RecordingWriter& w, std::int64_t t) { return w.call("BSL_LoadPC", r, t, address); });
    return r;
}

int RecordingLibrary::BSL_eraseSegment(std::uint32_t address) {
    const int r = ExchangeLibrary::BSL_eraseSegment(address);
    record([&](RecordingWriter& w, std::int64_t t) { return w.call("BSL_eraseSegment", r, t, address); });
    return r;
}

int RecordingLibrary::BSL_CRC_Check(std::uint32_t address, std::uint32_t length) {
    const int r = ExchangeLibrary::BSL_CRC_Check(address, length);
    record([&](RecordingWriter& w, std::int64_t t) { return w.call("BSL_CRC_Check", r, t, address, length); });
    return r;
}

}  // namespace dravik

#pragma once
// Keeps a second Dravik off an adapter that this one has opened. The system lets two programs open
// one adapter (hidraw, and the Windows HID driver with its shared access), and both would then send
// requests and read each other's answers. A hold is a lock file per adapter in the user's runtime
// folder; the system drops it with the program, so a crashed Dravik holds nothing.

#include <QString>
#include <memory>
#include <string>

class QLockFile;

namespace dravik {

class AdapterHold {
  public:
    // The hold on the adapter the system names devicePath, or nullptr while another program holds
    // it. folder: where the lock files are (the system's runtime folder unless a test names one).
    // Where no lock file can be made the hold is given all the same, holding nothing.
    static std::unique_ptr<AdapterHold> take(const std::string& devicePath, const QString& folder = {});
    ~AdapterHold();
    AdapterHold(const AdapterHold&) = delete;
    AdapterHold& operator=(const AdapterHold&) = delete;

  private:
    explicit AdapterHold(std::unique_ptr<QLockFile> lock);
    std::unique_ptr<QLockFile> lock_;
};

// The user's runtime folder for lock files: $XDG_RUNTIME_DIR on Linux (the temporary folder when
// unset), the user's temporary folder on Windows.
QString adapterHoldFolder();

}  // namespace dravik

#pragma once
// The upgrade as the window drives it: choosing the image, the "Upgrade firmware" button, the
// boot-mode branch of the device count (with its pause), progress and completion of the download
// worker. The interface's identity and mode fields stay where the connection keeps them; this
// class gets references to them.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "firmware/FirmwareDownload.h"
#include "firmware/FirmwareResources.h"
#include "firmware/FirmwareView.h"
#include "link/Clock.h"
#include "link/CommandHandler.h"
#include "link/FileDialogs.h"
#include "link/InterfaceLibrary.h"
#include "link/OneShotTimer.h"
#include "link/OperationJournal.h"
#include "link/Views.h"

namespace dravik {

class FirmwareUpgrade {
  public:
    static constexpr int kBootModePauseMs = 1000;
    // A restart request without an answer may still have been carried out (the answer came late,
    // or was lost as the adapter left the bus). The device count decides:
    // - an adapter that restarts leaves the bus at once: one still counted in its application this
    //   long after the request went unanswered has not restarted;
    static constexpr int kLeaveBusMs = 2000;
    // - one that left and has not come back in its loader this long has not restarted into it (a
    //   slow hub or a PC busy enumerating has been seen to take more than 10 s);
    static constexpr int kLoaderGoneMs = 20000;
    // - one counted back in its application has not restarted into its loader.
    // A loader that shows up after the refusal was told is upgraded all the same, and the log says so.
    static const QString kCaption;  // "Download Firmware" and eleven blanks
    static const QString kRefusal;  // "The interface did not accept the restart into its loader."
    static const QString kLoaderAfterAll;  // the log line for a loader that shows up after the refusal

    struct Identity {
        QString& myVID;
        QString& myPID;
        const QString& myDeviceIndex;
        std::uint8_t& WorkingMode;
        const std::uint32_t& numberOfUSBDevicesConnected;
        const bool& Interface_connected;
    };
    struct Deps {
        Identity id;
        InterfaceLibrary& lib;
        // Carries the boot-mode request, which waits for the adapter's answer, off the UI thread.
        CommandHandler& handler;
        Clock& clock;
        LogView& log;
        Dialogs& dialogs;
        FirmwareView& view;
        FileDialogs& files;
        FirmwareRunner& worker;
        OneShotTimer& bootPause;   // its expiry calls bootPauseElapsed()
        OneShotTimer& loaderWait;  // its expiry calls loaderWaitElapsed(): the limits above
        std::function<void()> StopProcess;
        std::function<void()> autoConnInit;  // AutoConnStat = AUTOCONN_INIT
        // A device change came while the download ran: count now.
        std::function<void()> countIfPending;
        std::function<QString()> firmwareFolder;
        FirmwareResources resources;
        OperationJournal& journal = noJournal();
    };

    explicit FirmwareUpgrade(Deps d);

    // At window construction: VID and PID from the resources, through the padding rule.
    void InitializeVidPidFirmware();

    void btnBrowse_MouseClick();
    void button_UpgradeFirmware_Click();
    // Device count found devices while in boot mode.
    void bootModeFound();
    void bootPauseElapsed();
    void loaderWaitElapsed();
    // Device count found devices in standard mode.
    void standardModeFound();
    // Device count found no device (in either mode).
    void nothingFound();

    // The download runs, or the boot-mode request awaits its answer: a device change then waits.
    bool busy() const { return bootRequestPending_ || d_.worker.isBusy(); }
    // The RAM loader the download will start: the backend's own, or the built-in image.
    QString ramLoaderText() const;

  private:
    // Reads and checks the image at path once; on success it is kept for the next download.
    QString loadImage(const QString& path);
    void startDownload();
    void bootModeAnswered(int result);
    void backgroundWorker1_ProgressChanged(int percent, const QString& text);
    void backgroundWorker1_RunWorkerCompleted(bool completed, bool result, bool verified);

    Deps d_;
    // A verified image restarts the adapter: its new application is connected once it is found,
    // whatever state the automatic connection reached while the adapter was off the bus.
    bool connectNewApplication_ = false;
    // The bytes checked before the adapter was switched into its loader, and the file they came
    // from: the download sends exactly these.
    QString imagePath_;
    // The image being downloaded and the last step the download reported, for the journal.
    QString downloadPath_;
    QString lastStep_;
    QByteArray image_;
    bool bootRequestPending_ = false;
    // After a restart request without an answer: what the count has shown of the adapter so far.
    enum class Restart {
        Settled,        // nothing awaited
        AwaitingLeave,  // still counted in its application
        AwaitingLoader  // counted gone, its loader not yet found
    };
    Restart restart_ = Restart::Settled;
    void refuseRestart();
    // The refusal is on screen (or was, and nothing has proved it right since): a loader that
    // shows up now is told in the log.
    bool refusalShown_ = false;
    bool loaderAfterRefusal_ = false;
};

}  // namespace dravik

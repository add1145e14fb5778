// The window's side of the firmware upgrade: its controls, the file dialog and the download worker.

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include "app/DataFolder.h"
#include "app/DownloadView.h"
#include "firmware/FirmwareResources.h"
#include "link/Deferred.h"

namespace dravik {

void DownloadView::wireFirmware() {
    Controller& c = *controller_;
    ConnectionState& cs = c.session().connection;
    // The firmware upgrade gets the connection's device fields, the library, handler and clock,
    // this window four times as its views, its worker and two one-shot timers. It also gets
    // callbacks that stop the running process, put auto-connect back to its initial state and
    // count a pending interface, plus the Firmware folder under the data folder, the loaded
    // resources and the report.
    FirmwareUpgrade::Deps deps{{cs.myVID, cs.myPID, cs.myDeviceIndex, cs.WorkingMode,
                                cs.numberOfUSBDevicesConnected, cs.Interface_connected},
                               lib_,
                               c.handler(),
                               clock_,
                               *this,
                               *this,
                               *this,
                               *this,
                               backgroundWorker1_,
                               firmwareBootPause_,
                               firmwareLoaderWait_,
                               [&c] { c.handler().StopProcess(); },
                               [&c] { c.autoConn().AutoConnStat = AUTOCONN_INIT; },
                               [&c] { c.iface().countIfPending(); },
                               [] { return QDir(mainDataFolder()).filePath(QStringLiteral("Firmware")); },
                               loadFirmwareResources(),
                               c.report()};
    firmware_ = std::make_unique<FirmwareUpgrade>(std::move(deps));
    // Called right after construction, before the interface logic can reach the hooks below.
    firmware_->InitializeVidPidFirmware();
    // The interface logic asks whether an upgrade is busy and reports which mode it found: boot,
    // standard or nothing.
    c.iface().setFirmwareHooks([this] { return firmware_->busy(); }, [this] { firmware_->bootModeFound(); },
                               [this] { firmware_->standardModeFound(); }, [this] { firmware_->nothingFound(); });
    // The two one-shot timers are handed over in the deps, and their timeouts come back here to
    // the upgrade.
    connect(&firmwareBootPause_.timer, &QTimer::timeout, this, [this] { firmware_->bootPauseElapsed(); });
    connect(&firmwareLoaderWait_.timer, &QTimer::timeout, this, [this] { firmware_->loaderWaitElapsed(); });
    // "&Browse" opens the dialog from the keyboard as well as by mouse.
    onActivated(ui_.btnBrowse, &QPushButton::clicked, this, [this] { firmware_->btnBrowse_MouseClick(); });
    onActivated(ui_.button_UpgradeFirmware, &QPushButton::clicked, this,
            [this] { firmware_->button_UpgradeFirmware_Click(); });
}

// Returns the text as shown, with the native separators that showFirmwarePath put there.
QString DownloadView::firmwarePath() const { return ui_.filenameTextBox->text(); }

void DownloadView::showFirmwarePath(const QString& path) {
    // On Windows, "C:/fw/a.bin" is shown as "C:\fw\a.bin"; the title shows the same form.
    const QString shown = QDir::toNativeSeparators(path);
    ui_.filenameTextBox->setText(shown);
    setWindowTitle(appName() + QStringLiteral("  ") + shown);
}

void DownloadView::setUpgradeEnabled(bool enabled) { ui_.button_UpgradeFirmware->setEnabled(enabled); }

void DownloadView::setFirmwareProgress(int percent) { ui_.progressBar_interface->setValue(percent); }

void DownloadView::setAutoConnChecked(bool checked) { ui_.checkBoxAutoConn->setChecked(checked); }

void DownloadView::selectTab(int index) {
    // An index outside the current tabs is ignored, for example when a page has been removed.
    if (index >= 0 && index < ui_.tabControl1->count()) ui_.tabControl1->setCurrentIndex(index);
}

void DownloadView::replaceLog(const QString& text) {
    // Clearing first also bumps the log generation, so earlier search positions no longer hold.
    clearLog();
    appendLog(text);
}

void DownloadView::clearLog() {
    logText_.clear();
    ui_.statusBox_car->clear();
    // Incremented on every clear so a search position taken before it can be recognised as stale.
    ++logGeneration_;
}

}  // namespace dravik

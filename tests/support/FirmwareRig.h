#pragma once
// The scenario rig with the firmware upgrade wired in as the window wires it: a recording firmware
// view, a download worker that runs on virtual time, the 1000 ms boot-mode pause and the limits of
// the wait for the loader as virtual timers, and the bench's bus polled for restarts.

#include <QDir>

#include "firmware/FirmwareUpgrade.h"
#include "support/ScenarioRig.h"

namespace dravik::test {

// Joins the name to the source tree's data/firmware folder without checking that the file exists.
inline QString sampleFirmware(const char* name) {
    return QDir(QStringLiteral(DRAVIK_SOURCE_DIR "/data/firmware")).filePath(QString::fromLatin1(name));
}

class RecordingFirmwareView : public FirmwareView, public FileDialogs {
  public:
    // Records the start folder and filter of the request, then answers with chosen, or with an
    // empty path while chosen is unset.
    QString chooseFile(const FileDialogRequest& request) override {
        dialogFolder = request.startFolder;
        dialogFilter = request.filter;
        return chosen.value_or(QString());
    }
    QString firmwarePath() const override { return path; }
    // Keeps the path so that firmwarePath() returns it afterwards, and builds the window title
    // from it.
    void showFirmwarePath(const QString& p) override {
        path = p;
        title = QStringLiteral("Dravik  ") + p;
    }
    void setUpgradeEnabled(bool e) override { upgradeEnabled = e; }
    void setFirmwareProgress(int p) override { progress.push_back(p); }
    void setAutoConnChecked(bool c) override { autoConn = c; }
    void selectTab(int i) override { tab = i; }
    // log must point at a log before the first call; FirmwareRig points it at its logView in its
    // constructor.
    void replaceLog(const QString& text) override {
        log->clear();
        log->appendLog(text);
    }
    // notice holds only the latest text and withdrawNotice empties it; notices keeps every caption
    // and text pair ever shown.
    void showNotice(const QString& text, const QString& caption) override {
        notice = text;
        notices.push_back({caption, text});
    }
    void withdrawNotice() override { notice.clear(); }

    RecordingLog* log = nullptr;
    std::optional<QString> chosen;
    QString dialogFolder, dialogFilter, path, title;
    bool upgradeEnabled = true;
    bool autoConn = true;
    int tab = 0;
    std::vector<int> progress;
    QString notice;  // on screen now
    std::vector<std::pair<QString, QString>> notices;  // caption, text: every one shown
};

// The worker's job runs as one virtual event; its sleeps move virtual time on and let the
// worker-time timers (the 100 ms tick, the bus poll) run meanwhile, as the window would.
class VirtualFirmwareRunner : public FirmwareRunner {
  public:
    explicit VirtualFirmwareRunner(VirtualScheduler& s) {
        // The job timer has period 0, is single-shot and is not a worker-time timer, so a sleep
        // inside a job never fires it; it fires only from the scheduler's main loop.
        timer_ = &s.addTimer(0, true, false, [this] {
            // The whole job runs inside this one event, and its progress reports go straight to
            // the stored callback.
            const bool result = work_([this](int p, const QString& t) { progress_(p, t); });
            // busy_ is cleared and runs counted before done_ is called, so done_ already sees an
            // idle runner and may start the next job.
            busy_ = false;
            ++runs;
            done_(true, result);
        });
    }
    bool isBusy() const override { return busy_; }
    void start(std::function<bool(const Report&)> work, Report progress,
               std::function<void(bool, bool)> done) override {
        // Replaces any callbacks already stored and arms the timer 1 ms ahead, so the job runs at
        // a later scheduler event and never inside start().
        busy_ = true;
        work_ = std::move(work);
        progress_ = std::move(progress);
        done_ = std::move(done);
        timer_->start(1);
    }
    int runs = 0;

  private:
    bool busy_ = false;
    std::function<bool(const Report&)> work_;
    Report progress_;
    std::function<void(bool, bool)> done_;
    VirtualTimer* timer_;
};

struct FirmwareRig : ScenarioRig {
    explicit FirmwareRig(sim::BenchConfig bench = {}, FirmwareResources res = loadFirmwareResources(),
                         const LibraryLayer& layer = {})
        : ScenarioRig(std::move(bench), true, layer) {
        fwView.log = &logView;
        // Single-shot and not worker-time: a pause started at 0 calls bootPauseElapsed once the
        // main loop reaches 1000 ms.
        bootPause = &scheduler.addTimer(1000, true, false, [this] { firmware->bootPauseElapsed(); });
        loaderWait = &scheduler.addTimer(FirmwareUpgrade::kLeaveBusMs, true, false,
                                         [this] { firmware->loaderWaitElapsed(); });
        ConnectionState& cs = s().connection;
        FirmwareUpgrade::Deps deps{{cs.myVID, cs.myPID, cs.myDeviceIndex, cs.WorkingMode,
                                    cs.numberOfUSBDevicesConnected, cs.Interface_connected},
                                   *device,
                                   controller->handler(),
                                   clock,
                                   logView,
                                   dialogs,
                                   fwView,
                                   fwView,
                                   worker,
                                   *bootPause,
                                   *loaderWait,
                                   [this] { controller->handler().StopProcess(); },
                                   [this] { controller->autoConn().AutoConnStat = AUTOCONN_INIT; },
                                   [this] { controller->iface().countIfPending(); },
                                   [this] { return dataDir.filePath(QStringLiteral("Firmware")); },
                                   std::move(res),
                                   journal};
        firmware = std::make_unique<FirmwareUpgrade>(std::move(deps));
        // Runs before the interface hooks are installed, so no mode report can reach the upgrade
        // before this initialisation.
        firmware->InitializeVidPidFirmware();
        // The interface asks through the first hook whether an upgrade is busy, and reports
        // through the other three which mode, if any, it found.
        controller->iface().setFirmwareHooks([this] { return firmware->busy(); },
                                             [this] { firmware->bootModeFound(); },
                                             [this] { firmware->standardModeFound(); },
                                             [this] { firmware->nothingFound(); });
        // Periodic, worker-time and started at once, so the bench sees restarts every 20 ms even
        // while a download job sleeps.
        scheduler.addTimer(20, false, true, [this] { lib->pollBus(); }).start();
    }

    void choose(const char* sample) { fwView.path = sampleFirmware(sample); }
    // Counts shown messages whose text matches exactly, so callers compare counts before and after
    // an action.
    int messages(const QString& text) const {
        int n = 0;
        for (const ShownMessage& m : dialogs.shown) n += m.text == text ? 1 : 0;
        return n;
    }
    // Runs f on the bench under withBench and returns its result; that type must be
    // default-constructible and assignable.
    template <typename F>
    auto bench(F f) {
        decltype(f(std::declval<sim::Bench&>())) out{};
        lib->withBench([&](sim::Bench& b) { out = f(b); });
        return out;
    }

    // These members are declared after the base, so worker can use the base's scheduler; firmware
    // is declared last and is therefore destroyed first, before the view, runner, timers and
    // journal it refers to.
    RecordingFirmwareView fwView;
    VirtualFirmwareRunner worker{scheduler};
    VirtualTimer* bootPause = nullptr;
    VirtualTimer* loaderWait = nullptr;
    RecordingJournal journal;
    std::unique_ptr<FirmwareUpgrade> firmware;
};

}  // namespace dravik::test

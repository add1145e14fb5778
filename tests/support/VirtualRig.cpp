/*
 * Implements virtual time on top of one clock. RigClock moves only when told to; a sleep first
 * fires the worker-time timers that fall due within it. VirtualScheduler repeatedly advances the
 * clock to the earliest due timer or to the pump's pending run. VirtualPump runs one cycle, then
 * fires every timer that comes due during an optional step delay. countEvent stops a run that
 * keeps firing at one instant.
 */
#include "support/VirtualRig.h"

#include <limits>
#include <string>

namespace dravik::test {

void RigClock::sleepUs(std::int64_t us) {
    // A zero or negative sleep moves nothing; for example, a 250000 us sleep with a 100 ms worker
    // tick fires the tick at 100000 and 200000 and ends at 250000.
    if (us <= 0) return;
    const std::int64_t target = now_ + us;
    if (scheduler != nullptr) scheduler->fireDue(target, true);
    // std::max keeps the clock from moving back if a fired timer has already moved it further.
    now_ = std::max(now_, target);
}

void RigClock::advanceTo(std::int64_t us) {
    // The clock never moves backwards.
    if (us > now_) now_ = us;
}

VirtualTimer::VirtualTimer(RigClock& clock, int periodMs, bool singleShot, bool ticksDuringWorker,
                           std::function<void()> onFire)
    : clock_(clock), periodMs_(periodMs), singleShot_(singleShot), duringWorker_(ticksDuringWorker),
      onFire_(std::move(onFire)) {}

void VirtualTimer::start(int ms) {
    // Also replaces the period, so a later start() reuses ms; 0 makes the timer due at once.
    periodMs_ = ms;
    active_ = true;
    nextUs_ = clock_.nowUs() + std::int64_t{ms} * 1000;
}

void VirtualPump::scheduleRun(std::int64_t atUs) {
    // Runs inline only when enabled, outside a run, and already due; otherwise it keeps just one
    // pending time, replacing any earlier one.
    if (inlineWakeups && !inRun_ && atUs <= clock_.nowUs()) {
        ++inlineRuns;
        runOnce();
        return;
    }
    pendingUs = atUs;
}

void VirtualPump::runOnce() {
    // Cleared first, so a run that the handler step schedules is kept for later.
    pendingUs.reset();
    ++runs;
    inRun_ = true;
    beginRun();
    runHandlerStep();
    // A negative step delay counts as 0.
    const std::int64_t gap = stepDelayUs ? std::max<std::int64_t>(stepDelayUs(), 0) : 0;
    const std::int64_t stepUs = clock_.nowUs() + gap;
    scheduler_.fireDue(stepUs, false);
    scheduler_.advanceTo(stepUs);
    // Cleared before afterRun, so a wake-up from afterRun may run inline.
    inRun_ = false;
    afterRun();
}

VirtualTimer& VirtualScheduler::addTimer(int periodMs, bool singleShot, bool ticksDuringWorker,
                                         std::function<void()> onFire) {
    timers_.push_back(std::make_unique<VirtualTimer>(clock_, periodMs, singleShot, ticksDuringWorker, std::move(onFire)));
    return *timers_.back();
}

void VirtualScheduler::fireDue(std::int64_t t, bool workerOnly) {
    for (;;) {
        VirtualTimer* first = nullptr;
        for (auto& tm : timers_) {
            // Scanned afresh each pass, because a callback may start or stop timers; on a tie the
            // timer added first wins.
            if (!tm->active_ || tm->nextUs_ > t || (workerOnly && !tm->duringWorker_)) continue;
            if (first == nullptr || tm->nextUs_ < first->nextUs_) first = tm.get();
        }
        if (first == nullptr) return;
        clock_.advanceTo(first->nextUs_);
        countEvent("a timer");
        // A single-shot timer is deactivated before its callback, so the callback can restart it;
        // a periodic one is rescheduled from its due time, so missed periods are caught up.
        if (first->singleShot_) {
            first->active_ = false;
        } else {
            first->nextUs_ += std::int64_t{first->periodMs_} * 1000;
        }
        first->onFire_();
    }
}

bool VirtualScheduler::runUntil(std::int64_t deadlineUs, const std::function<bool()>& pred) {
    for (;;) {
        if (pred && pred()) return true;
        std::int64_t nextTimer = std::numeric_limits<std::int64_t>::max();
        for (auto& tm : timers_)
            if (tm->active_) nextTimer = std::min(nextTimer, tm->nextUs_);
        // A pending pump run goes before a timer due at the same instant.
        if (pump_ != nullptr && pump_->pendingUs && *pump_->pendingUs <= nextTimer && *pump_->pendingUs <= deadlineUs) {
            clock_.advanceTo(*pump_->pendingUs);
            countEvent("the pump's run");
            pump_->runOnce();
            continue;
        }
        if (nextTimer > deadlineUs) {
            clock_.advanceTo(deadlineUs);
            return pred ? pred() : false;
        }
        fireDue(nextTimer, false);
    }
}

void VirtualScheduler::countEvent(const char* what) {
    // The count restarts whenever the clock has moved since the last event.
    if (clock_.nowUs() != lastEventUs_) {
        lastEventUs_ = clock_.nowUs();
        eventsAtInstant_ = 0;
    }
    if (++eventsAtInstant_ > kEventsAtOneInstant)
        throw StalledTime("virtual time stopped at " + std::to_string(lastEventUs_) + " us: " +
                          std::to_string(kEventsAtOneInstant) + " events in a row at that instant, the last " +
                          what + "; the machine is spinning instead of waiting");
}

}  // namespace dravik::test

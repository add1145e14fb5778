/*
 * Wraps the real hidapi behind the HidApi and HidDevice interfaces that makeSystemHidApi hands
 * out. SystemHidApi calls hid_init once at construction; if that fails, it counts no devices and
 * opens none. open walks a fresh enumeration to the index-th entry, takes an AdapterHold on its
 * path before opening, and records why an open failed for lastOpenError. Each opened device is
 * wrapped in a SystemHidDevice, which closes it on destruction.
 */
#include <hidapi/hidapi.h>

#include <map>

#include "platform/AdapterHold.h"
#include "platform/HidApi.h"
#include "platform/HidOpenProblem.h"

namespace dravik {

namespace {

class SystemHidDevice final : public HidDevice {
public:
    explicit SystemHidDevice(hid_device* dev) : dev_(dev) {}
    ~SystemHidDevice() override { hid_close(dev_); }
    SystemHidDevice(const SystemHidDevice&) = delete;
    SystemHidDevice& operator=(const SystemHidDevice&) = delete;

    int write(const std::uint8_t* data, std::size_t length) override { return hid_write(dev_, data, length); }
    int readTimeout(std::uint8_t* data, std::size_t length, int ms) override {
        return hid_read_timeout(dev_, data, length, ms);
    }

private:
    hid_device* dev_;
};

class SystemHidApi final : public HidApi {
public:
    SystemHidApi() { ok_ = hid_init() == 0; }
    ~SystemHidApi() override {
        if (ok_) hid_exit();
    }
    SystemHidApi(const SystemHidApi&) = delete;
    SystemHidApi& operator=(const SystemHidApi&) = delete;

    int count(std::uint16_t vid, std::uint16_t pid) override {
        if (!ok_) return 0;
        hid_device_info* list = hid_enumerate(vid, pid);
        int n = 0;
        for (hid_device_info* d = list; d != nullptr; d = d->next) ++n;
        hid_free_enumeration(list);
        return n;
    }

    std::unique_ptr<HidDevice> open(std::uint16_t vid, std::uint16_t pid, int index) override {
        if (!ok_) return nullptr;
        hid_device_info* list = hid_enumerate(vid, pid);
        hid_device* dev = nullptr;
        // Stays kOpenNoDevice when index is past the end of the list, e.g. index 2 with only two
        // adapters listed.
        lastOpenError_ = kOpenNoDevice;
        int i = 0;
        for (hid_device_info* d = list; d != nullptr; d = d->next, ++i) {
            if (i == index) {
                // The hold is taken before hid_open_path, so a second Dravik is turned away even
                // where the system would let it open the device; once taken, it stays in holds_
                // even if the open then fails.
                if (!hold(d->path)) {
                    lastOpenError_ = kOpenInUseByDravik;
                    break;
                }
                dev = hid_open_path(d->path);
                if (dev == nullptr) {
                    lastOpenError_ = hidOpenProblem(d->path);
                } else if (const int held = hidOpenedProblem(d->path); held != 0) {
                    hid_close(dev);
                    dev = nullptr;
                    lastOpenError_ = held;
                }
                break;
            }
        }
        hid_free_enumeration(list);
        if (dev == nullptr) return nullptr;
        return std::make_unique<SystemHidDevice>(dev);
    }

    int lastOpenError() const override { return lastOpenError_; }

  private:
    // Each adapter this program opens stays held until the program ends: a reopen after a passing
    // error, or after the adapter's restart, is never beaten to it by another Dravik.
    bool hold(const char* path) {
        // A null path maps to the empty key, so all such devices share one hold.
        const std::string key = path != nullptr ? path : "";
        if (holds_.count(key) != 0) return true;
        auto held = AdapterHold::take(key);
        if (!held) return false;
        holds_.emplace(key, std::move(held));
        return true;
    }

    std::map<std::string, std::unique_ptr<AdapterHold>> holds_;
    bool ok_ = false;
    int lastOpenError_ = kOpenFailed;
};

}  // namespace

std::unique_ptr<HidApi> makeSystemHidApi() { return std::make_unique<SystemHidApi>(); }

}  // namespace dravik

/*
 * Scenario tests for programming, selecting and resetting a module's protocol, its protection lock
 * and its event log, all run against a simulated module. FlashModule answers every request the rig
 * sends, chosen by command code, and keeps flash, lock, protection and log state between requests;
 * its faults are counters that each answer uses up. ProgrammingTest wires that module into a
 * ModuleRig, sets up a four-slot, 256-byte-per-slot module and writes a matching protocol file.
 * choose() then fills the slot tables so that the protocols combo selects either the module's own
 * protocol or the file. Each test starts an operation, lets the rig rest, then checks the frames
 * sent (their data from byte 9 on), the flash, the status log, the progress label and the journal
 * outcome.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <map>

#include "module/FlashCrc.h"
#include "support/ModuleRig.h"

using namespace dravik;
using namespace dravik::test;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Frames to the interface with this code are the link set-up; answer() handles them before any
// silence counting, and a rerun begins with one only after an answer was lost.
constexpr std::uint8_t kSetupCode = 0x40;
// Command codes of the module requests; the tests pick frames out of rig.lib.sent by these codes.
constexpr std::uint8_t kConfig = 0x09, kAllConfig = 0x0A, kIndexSetup = 0x08, kDecodeSetup = 0x0F,
                       kProtection = 0x0E, kLogs = 0x79, kSendLine = 0x7C, kUnlock = 0x7E, kVerify = 0x7F;
// The module unlocks only when request bytes 9 and 10 equal these two keys; SetUp gives the same
// keys to the rig's module.
constexpr std::uint8_t kKey1 = 0x5A, kKey2 = 0xC3;

// A direct slot module with a flash, a lock and a log. Faults: silent answers and altered line
// answers by count.
struct FlashModule {
    // Returned whole as the answer to kConfig.
    Bytes selection{3, 2, 0, 1, 0, 0, 3, 7};  // no working slots: the read-back ends after the selection
    // Second byte of the kAllConfig answer; the protection tests set 0, 1 and an unknown 7.
    std::uint8_t protection = 0;
    // Third byte of the kAllConfig answer; the event log tests set it to 0, 2, 3 and 255.
    std::uint8_t logCount = 0;
    std::vector<Bytes> logs;  // entry n at n - 1: time high, low, type, five data bytes
    // Answer to a log request whose byte 9 is 0xFF; ClearAndEmptyLogs sets 0 to make the clear
    // fail.
    std::uint8_t clearAnswer = 0xFF;
    // Set again by every unlock request, so a wrong key relocks even after a good one; a fresh
    // FlashModule starts locked.
    bool unlocked = false;
    // Four slots of 256 bytes, starting erased at 0xFF, so an image of 512 bytes leaves the upper
    // half at 0xFF.
    Bytes flash = Bytes(1024, 0xFF);
    // operator[] adds a zero entry for a code never set, which drops nothing.
    std::map<std::uint8_t, int> silent;  // command code -> answers to drop
    // While above zero, each line answer echoes slot + 1; the line is still written to flash.
    int wrongSlotAnswers = 0;
    // While above zero, each log entry answer echoes entry number + 1.
    int wrongLogEntries = 0;
    // Third byte of every accepted line answer; the test's 0x2A value is treated as a line not
    // taken.
    std::uint8_t lineResult = 1;
    std::uint8_t setupResult = 1;  // the answer to a selection setup: 1 taken, anything else refused
    std::vector<int> lineProgress;  // the product bar when each line was sent
    // Null until SetUp or a case sets it; while set, each line request records the progress value.
    const RecordingProgress* progress = nullptr;

    // Returns the answer's data bytes, or nullopt for no answer at all; only the interface set-up
    // is exempt from the silence counters.
    std::optional<Bytes> answer(const dataBuffer& rq) {
        if (rq[kDest] == kDestInterface && rq[kCode] == kSetupCode) return Bytes{0, 0x01};
        const std::uint8_t code = rq[kCode];
        // A positive count drops this answer and uses one up: silent[kSendLine] = 2 drops the
        // first two line answers and answers the third.
        if (int& n = silent[code]; n > 0) {
            --n;
            return std::nullopt;
        }
        switch (code) {
            case kConfig:
                return selection;
            case kAllConfig:
                return Bytes{0, protection, logCount};
            case kUnlock:
                // Both key bytes must match; the answer is 1 when unlocked, 0 otherwise.
                unlocked = rq[9] == kKey1 && rq[10] == kKey2;
                return Bytes{static_cast<std::uint8_t>(unlocked ? 1 : 0)};
            case kSendLine: {
                if (progress != nullptr) lineProgress.push_back(progress->value);
                // Locked: echoes slot and line with result 0 and writes nothing.
                if (!unlocked) return Bytes{rq[9], rq[10], 0};
                std::copy_n(rq.bytes.begin() + 11, 16, flash.begin() + rq[9] * 256 + rq[10] * 16);
                // The flash is written before this, so a wrong echo leaves the line in flash while
                // the panel sees another slot.
                const std::uint8_t echoSlot =
                    wrongSlotAnswers > 0 ? static_cast<std::uint8_t>(rq[9] + 1) : rq[9];
                if (wrongSlotAnswers > 0) --wrongSlotAnswers;
                return Bytes{echoSlot, rq[10], lineResult};
            }
            case kVerify: {
                // The checksum covers the whole 1024 bytes, erased padding included.
                const std::uint16_t crc = CalcFlashCRC(flash.data(), static_cast<int>(flash.size()));
                // Accepted only while unlocked and when bytes 9 and 10 carry the checksum low byte
                // first, then the high byte.
                return Bytes{static_cast<std::uint8_t>(
                    unlocked && rq[9] == (crc & 0xFF) && rq[10] == crc >> 8 ? 1 : 0)};
            }
            case kIndexSetup:
            case kDecodeSetup:
                // Both setup kinds answer with setupResult.
                return Bytes{setupResult};
            case kProtection:
                return Bytes{1};
            case kLogs: {
                // Byte 9 set to 0xFF asks to clear the log.
                if (rq[9] == 0xFF) return Bytes{clearAnswer};
                // Entries are numbered from 1; 0 or a number past the list gets nine zero bytes.
                if (rq[9] < 1 || rq[9] > logs.size()) return Bytes(9, 0);
                // The answer is the entry number (plus one while wrongLogEntries counts), then the
                // entry's eight bytes.
                Bytes a{static_cast<std::uint8_t>(wrongLogEntries > 0 ? rq[9] + 1 : rq[9])};
                if (wrongLogEntries > 0) --wrongLogEntries;
                const Bytes& e = logs[rq[9] - 1u];
                a.insert(a.end(), e.begin(), e.end());
                return a;
            }
            default:
                // Any other code goes unanswered, as silence.
                return std::nullopt;
        }
    }
};

// A type 0xA2 module with four slots of 256 bytes, and a protocol file of that size in the panel.
struct ProgrammingTest : ::testing::Test {
    ModuleRig rig;
    // The rig's device hook captures this and calls device.answer, so assigning a fresh
    // FlashModule keeps the hook working.
    FlashModule device;
    Bytes image;
    QString filePath;

    // progress is linked before anything runs so every line send records the bar; the module's
    // fields are set after directModule(kModuleA2).
    void SetUp() override {
        device.progress = &rig.progress;
        rig.lib.device = [this](const dataBuffer& rq) { return device.answer(rq); };
        rig.directModule(kModuleA2);
        rig.mod.Mod_SlotsPerBlock = 4;
        rig.mod.Mod_BytesPerSlot = 256;
        rig.mod.Mod_LinesPerSlot = 15;
        rig.mod.Mod_UnlockFlashKey1 = kKey1;
        rig.mod.Mod_UnlockFlashKey2 = kKey2;
        rig.st.ParB_C_toSet = 0x0102;
        // Byte i is (i * 7 + i / 256) truncated to eight bits: i = 300 gives 2100 + 1 = 2101,
        // stored as 53.
        for (int i = 0; i < 1024; ++i) image.push_back(static_cast<std::uint8_t>(i * 7 + i / 256));
        // The default file uses scramble flag 0.
        filePath = writeFile(QStringLiteral("new.txt"), image, 0);
    }

    // Four sections, one per slot; scramble is the header's flag byte.
    QString writeFile(const QString& name, const Bytes& bytes, std::uint8_t scramble) {
        // Creates the protocols folder if it is not there yet.
        QDir().mkpath(rig.protocolsFolder());
        const QString path = QDir(rig.protocolsFolder()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        for (std::size_t s = 0; s < 4; ++s) {
            // The header's flag is written as two lowercase hex digits, so 0xFF ends the line in
            // "ff".
            f.write(QStringLiteral("@SLOTA201%1\r\n").arg(scramble, 2, 16, QLatin1Char('0')).toLatin1());
            // Sixteen lines per section of sixteen upper-case hex bytes each, taken from s * 256 +
            // l * 16.
            for (std::size_t l = 0; l < 16; ++l) {
                const auto* from = reinterpret_cast<const char*>(bytes.data() + s * 256 + l * 16);
                f.write(QByteArray(from, 16).toHex().toUpper() + "\r\n");
            }
        }
        // A q line after the four sections ends the file.
        f.write("q\r\n");
        return path;
    }

    // The panel offers the module's own decoder 5 and a file protocol of decoder 9; the one chosen
    // is selected in the protocols combo.
    void choose(bool fromFile, const QString& path = {}) {
        // The module's own protocol: decoder 5 in slot 2, its name padded with spaces.
        Slot_T own{};
        own.name.fill(' ');
        std::copy_n("OWN", 3, own.name.begin());
        own.slot_number = 2;
        own.revision = 'A';
        own.version = 1;
        own.decoder_type = 5;
        own.group = 1;
        own.module_type = kModuleA2;
        own.module_version = 1;
        // The file protocol copies the own slot and then differs only in name, decoder 9, slot 7,
        // path and file marker.
        Slot_T file = own;
        std::copy_n("FILE", 4, file.name.begin());
        file.decoder_type = 9;
        file.slot_number = 7;
        const QByteArray p = (path.isEmpty() ? filePath : path).toLatin1();
        std::copy(p.begin(), p.end(), file.file_path.begin());
        file.file_marker = kFileMarker;
        rig.tables->SlotsTable[0] = own;
        rig.tables->SlotsTable[1] = file;
        rig.tables->WorkingProtocolsGroups_Table[1] = 1;
        rig.module->Fill_Working_VRAK_Protocols(2, false);
        QComboBox* combo = rig.module->panel().combo(0);
        ASSERT_NE(combo, nullptr);
        // The entry whose text contains FILE or OWN becomes current.
        combo->setCurrentIndex(
            combo->findText(fromFile ? QStringLiteral("FILE") : QStringLiteral("OWN"), Qt::MatchContains));
        rig.st.ParB_C_toSet = 0x0102;  // as the parameter combos would give
    }

    // Frames addressed past the interface with this code; the pointers refer into rig.lib.sent, so
    // callers use them before clearing it.
    std::vector<const dataBuffer*> sent(std::uint8_t code) const {
        std::vector<const dataBuffer*> out;
        for (const dataBuffer& b : rig.lib.sent)
            if (b[kDest] != kDestInterface && b[kCode] == code) out.push_back(&b);
        return out;
    }
    // The n data bytes of a request, starting at byte 9, where FlashModule also reads its
    // arguments.
    Bytes data(const dataBuffer& b, int n) const {
        return Bytes(b.bytes.begin() + 9, b.bytes.begin() + 9 + n);
    }
    // Starts a protocol set and returns whether the rig came to rest.
    bool setProtocol() {
        rig.module->SetProtocol_fnc();
        return rig.rest();
    }
};

TEST_F(ProgrammingTest, FileProtocolIsSentLineByLineVerifiedAndSelected) {
    choose(true);
    ASSERT_TRUE(setProtocol());
    ASSERT_EQ(sent(kUnlock).size(), 1u);
    EXPECT_EQ(data(*sent(kUnlock)[0], 2), (Bytes{kKey1, kKey2}));
    const auto lines = sent(kSendLine);
    ASSERT_EQ(lines.size(), 64u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Bytes d = data(*lines[i], 18);
        ASSERT_EQ(d[0], i / 16) << i;
        ASSERT_EQ(d[1], i % 16) << i;
        ASSERT_TRUE(std::equal(d.begin() + 2, d.end(), image.begin() + static_cast<std::ptrdiff_t>(i * 16)))
            << i;
    }
    // The bar reads 0 at the first line and 100 at the last.
    EXPECT_EQ(device.lineProgress.front(), 0);
    EXPECT_EQ(device.lineProgress.back(), 100);
    const std::uint16_t crc = CalcFlashCRC(image.data(), 1024);
    ASSERT_EQ(sent(kVerify).size(), 1u);
    EXPECT_EQ(data(*sent(kVerify)[0], 2),
              (Bytes{static_cast<std::uint8_t>(crc & 0xFF), static_cast<std::uint8_t>(crc >> 8)}));
    ASSERT_EQ(sent(kDecodeSetup).size(), 1u);
    EXPECT_EQ(data(*sent(kDecodeSetup)[0], 4), (Bytes{9, 1, 2, 12}));
    // After selecting, the module's configuration is read back with kAllConfig.
    EXPECT_EQ(rig.lib.sent.back()[kCode], kAllConfig);  // the selection is read back
    EXPECT_EQ(device.flash, image);
    EXPECT_EQ(rig.ms.EnterModule_state, MODULE_STOPPED);
    EXPECT_FALSE(rig.log.text().contains(QStringLiteral("error")));
}

// A protocol the module holds is only selected; a type 0xA1 module is told the slot.
TEST_F(ProgrammingTest, ModuleProtocolIsOnlySelected) {
    // directModule switches the module type between passes, and rig.lib.sent is cleared so each
    // pass is checked alone.
    for (const std::uint8_t type : {kModuleA2, kModuleA1}) {
        rig.lib.sent.clear();
        rig.directModule(type);
        choose(false);
        ASSERT_TRUE(setProtocol());
        EXPECT_TRUE(sent(kUnlock).empty());
        EXPECT_TRUE(sent(kSendLine).empty());
        // A 0xA2 module gets a decode setup, a 0xA1 module an index setup.
        const auto setups = sent(type == kModuleA2 ? kDecodeSetup : kIndexSetup);
        ASSERT_EQ(setups.size(), 1u);
        EXPECT_EQ(data(*setups[0], 4), type == kModuleA2 ? (Bytes{5, 1, 2, 8}) : (Bytes{2, 1, 2, 5}));
    }
}

// Each selection meets one outcome at its setup request. The label, the status log and the vehicle
// report tell that outcome for that selection alone: a silence never colours a later refusal, nor a
// refusal a later silence. The reason in the label is also written to the status log, since the
// next operation's progress replaces it in the label (docs/module.md).
TEST_F(ProgrammingTest, EachOutcomeIsToldForItsOwnSelectionOnly) {
    enum class Outcome { Ok, NoAnswer, Refused };
    const Outcome steps[] = {Outcome::Refused, Outcome::NoAnswer, Outcome::Refused,  Outcome::Ok,
                             Outcome::NoAnswer, Outcome::NoAnswer, Outcome::Refused, Outcome::Ok};
    const QString errorLine = QStringLiteral("### DECODE_SLOT_SETUP error! ###\r\n");
    const QString step = QStringLiteral("failed at setting the module's working protocol: ");
    choose(false);
    int n = 0;
    for (const Outcome outcome : steps) {
        SCOPED_TRACE("selection " + std::to_string(++n));
        // 0 makes the module refuse the selection; any other step gets 1.
        device.setupResult = outcome == Outcome::Refused ? 0 : 1;
        // The count is set on every step, so a drop left over from one step cannot carry into the
        // next.
        device.silent[kDecodeSetup] = outcome == Outcome::NoAnswer ? 1 : 0;
        // Cleared so the counts below only see this selection's lines.
        rig.log.clear();
        const std::size_t reportBefore = rig.journal.outcomes.size();
        rig.module->button_SetProtocol_Click();
        ASSERT_TRUE(rig.rest());
        const QString log = rig.log.text();
        ASSERT_EQ(rig.journal.outcomes.size(), reportBefore + 1);
        const OperationOutcome& told = rig.journal.outcomes.back();
        EXPECT_EQ(told.operation, QStringLiteral("Protocol selected"));
        switch (outcome) {
            case Outcome::Ok:
                EXPECT_EQ(rig.progress.text, QStringLiteral("Process terminated")) << rig.progress.text.toStdString();
                EXPECT_FALSE(log.contains(QStringLiteral("error"))) << log.toStdString();
                EXPECT_TRUE(told.ok);
                break;
            case Outcome::NoAnswer:
                EXPECT_EQ(rig.progress.text, QStringLiteral("DECODE_SLOT_SETUP failed: no answer from the module"));
                EXPECT_EQ(log.count(QStringLiteral("Rx: TIMEOUT ")), 1) << log.toStdString();
                EXPECT_EQ(log.count(errorLine), 1) << log.toStdString();
                // The failure text from the label is written to the status log exactly once.
                EXPECT_EQ(log.count(rig.progress.text + QStringLiteral("\r\n")), 1) << log.toStdString();
                EXPECT_FALSE(told.ok);
                EXPECT_TRUE(told.detail.endsWith(step + QStringLiteral("no answer from the module")))
                    << told.detail.toStdString();
                break;
            case Outcome::Refused:
                EXPECT_EQ(rig.progress.text, QStringLiteral("DECODE_SLOT_SETUP failed: the module refused"));
                EXPECT_FALSE(log.contains(QStringLiteral("TIMEOUT"))) << log.toStdString();
                EXPECT_EQ(log.count(errorLine), 1) << log.toStdString();
                EXPECT_EQ(log.count(rig.progress.text + QStringLiteral("\r\n")), 1) << log.toStdString();
                EXPECT_FALSE(told.ok);
                EXPECT_TRUE(told.detail.endsWith(step + QStringLiteral("the module refused the protocol")))
                    << told.detail.toStdString();
                break;
        }
    }
}

// The stored bytes go to the flash whatever the header's scramble flag says.
TEST_F(ProgrammingTest, ScrambledFileIsProgrammedAsStored) {
    // Flag 0xFF in every header; the flash must still equal the stored bytes.
    choose(true, writeFile(QStringLiteral("scrambled.txt"), image, 0xFF));
    ASSERT_TRUE(setProtocol());
    EXPECT_EQ(device.flash, image);
    EXPECT_EQ(sent(kVerify).size(), 1u);
}

// A shorter image fills the rest of the block erased, not with an earlier file's bytes.
TEST_F(ProgrammingTest, ShortImageIsPaddedErased) {
    // Filling the send buffer with 0x55 first means any bytes left from before would show up in
    // the flash in place of 0xFF.
    std::fill(rig.tables->dataToSend.begin(), rig.tables->dataToSend.end(), 0x55);
    Bytes half(image.begin(), image.begin() + 512);
    QFile f(QDir(rig.protocolsFolder()).filePath(QStringLiteral("half.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 32 lines of 16 bytes make 512 bytes, written as lowercase hex with no section headers.
    for (std::size_t l = 0; l < 32; ++l)
        f.write(QByteArray(reinterpret_cast<const char*>(half.data() + l * 16), 16).toHex() + "\r\n");
    f.close();
    choose(true, f.fileName());
    ASSERT_TRUE(setProtocol());
    Bytes expected = half;
    // The upper 512 bytes are expected erased at 0xFF.
    expected.resize(1024, 0xFF);
    EXPECT_EQ(device.flash, expected);
    EXPECT_EQ(sent(kVerify).size(), 1u);
}

// Every negative answer ends the run with its line and reason, never with a success; the next
// run starts again from the unlock, slot 0, line 0, and succeeds. Only a lost answer asks for a
// new link set-up: a refusal is an answer over a working link.
TEST_F(ProgrammingTest, NegativeAnswersEndTheRunAndARerunStartsOver) {
    struct Case {
        const char* name;
        std::function<void(FlashModule&)> fault;
        QString logLine;
        std::size_t lines;
        bool lost = false;
        // The step and the reason, as the vehicle report gives them.
        QString words;
    };
    const QString silent = QStringLiteral("no answer from the module");
    // lines counts the line frames before the stop: 0 when the unlock fails, 1 when the first line
    // fails, 64 when the failure comes after all lines.
    const std::vector<Case> cases = {
        {"wrong keys",
         [](FlashModule& d) {
             d.unlocked = false;
             d.silent[kUnlock] = 0;
         },
         {},
         0,
         false,
         QStringLiteral("failed at opening the module's memory for writing: the module refused")},
        {"wrong slot", [](FlashModule& d) { d.wrongSlotAnswers = 1; },
         QStringLiteral("### SEND_DATA_SLOT (slot) error! ###\r\n"), 1, false,
         QStringLiteral("failed at sending slot 0, line 0 of the file: the module did not take the line")},
        {"line refused", [](FlashModule& d) { d.lineResult = 0x2A; },
         QStringLiteral("### SEND_DATA_SLOT (result: 2a) error! ###\r\n"), 1, false,
         QStringLiteral("failed at sending slot 0, line 0 of the file: the module did not take the line")},
        {"verify lost", [](FlashModule& d) { d.silent[kVerify] = 1; },
         QStringLiteral("### VERIFY_FIRMWARE error! ###\r\n"), 64, true,
         QStringLiteral("failed at the checksum check: ") + silent},
        {"decode setup lost", [](FlashModule& d) { d.silent[kDecodeSetup] = 1; },
         QStringLiteral("### DECODE_SLOT_SETUP error! ###\r\n"), 64, true,
         QStringLiteral("failed at setting the module's working protocol: ") + silent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleRig& r = rig;
        r.lib.sent.clear();
        r.log.clear();
        // A fresh module per case, so the faults and the flash of the case before are gone.
        device = FlashModule{};
        device.progress = &r.progress;
        c.fault(device);
        choose(true);
        // A wrong first key makes the module answer the unlock with 0.
        if (std::string(c.name) == "wrong keys") r.mod.Mod_UnlockFlashKey1 = 0;
        ASSERT_TRUE(setProtocol());
        // An empty logLine stands for the unlock error line.
        const QString line =
            c.logLine.isEmpty() ? QStringLiteral("### UNLOCK_VRAK_FLASH error! ###\r\n") : c.logLine;
        EXPECT_TRUE(r.log.text().contains(line)) << r.log.text().toStdString();
        EXPECT_EQ(sent(kSendLine).size(), c.lines);
        EXPECT_NE(r.progress.text, QStringLiteral("Process terminated"));
        EXPECT_TRUE(r.progress.text.contains(QStringLiteral("failed")) ||
                    r.progress.text.contains(QStringLiteral("rx")))
            << r.progress.text.toStdString();
        EXPECT_EQ(r.ms.EnterModule_state, MODULE_STOPPED);
        // A reboot is asked for only when an answer was lost, not after a refusal.
        EXPECT_EQ(r.cs.Reboot, c.lost ? 1 : 0);
        ASSERT_FALSE(r.journal.outcomes.empty());
        EXPECT_EQ(r.journal.outcomes.back().operation, QStringLiteral("Protocol programmed"));
        EXPECT_FALSE(r.journal.outcomes.back().ok);
        EXPECT_TRUE(r.journal.outcomes.back().detail.contains(c.words))
            << r.journal.outcomes.back().detail.toStdString();
        // No frame or command name reaches the report.
        EXPECT_FALSE(r.journal.outcomes.back().detail.contains(QStringLiteral("###")));

        // Restores the key and the line faults; silence counts have already been used up by the
        // failed run.
        r.mod.Mod_UnlockFlashKey1 = kKey1;
        device.wrongSlotAnswers = 0;
        device.lineResult = 1;
        r.lib.sent.clear();
        ASSERT_TRUE(setProtocol());
        // The first frame of the rerun is a link set-up only after a lost answer.
        EXPECT_EQ(r.lib.sent[0][kCode] == kSetupCode, c.lost);  // set up again only after a loss
        ASSERT_FALSE(sent(kSendLine).empty());
        EXPECT_EQ(data(*sent(kSendLine)[0], 2), (Bytes{0, 0}));
        EXPECT_EQ(sent(kUnlock).size(), 1u);
        EXPECT_EQ(device.flash, image);
        EXPECT_EQ(sent(kDecodeSetup).size(), 1u);
        EXPECT_TRUE(r.journal.outcomes.back().ok);
        EXPECT_TRUE(r.journal.outcomes.back().detail.contains(QStringLiteral("verified by the module's checksum")))
            << r.journal.outcomes.back().detail.toStdString();
    }
}

// Two lost line answers send the same line again; a third gives up with the message box.
TEST_F(ProgrammingTest, LostLineAnswersResendTheSameLineTwice) {
    choose(true);
    device.silent[kSendLine] = 2;
    ASSERT_TRUE(setProtocol());
    EXPECT_EQ(rig.log.count(QStringLiteral("Module rx timeout error !\r\n")), 2);
    const auto lines = sent(kSendLine);
    ASSERT_EQ(lines.size(), 66u);
    EXPECT_EQ(data(*lines[0], 18), data(*lines[2], 18));
    EXPECT_EQ(device.flash, image);
    EXPECT_EQ(sent(kDecodeSetup).size(), 1u);

    rig.lib.sent.clear();
    // Three drops exhaust the resends after three line frames, with no verify, a message box and a
    // reboot.
    device.silent[kSendLine] = 3;
    choose(true);
    ASSERT_TRUE(setProtocol());
    EXPECT_EQ(sent(kSendLine).size(), 3u);
    EXPECT_TRUE(sent(kVerify).empty());
    ASSERT_FALSE(rig.dialogs.shown.empty());
    EXPECT_EQ(rig.dialogs.shown.back().text, QStringLiteral(" Rx error"));
    EXPECT_EQ(rig.dialogs.shown.back().caption, QStringLiteral("Send data slot"));
    EXPECT_EQ(rig.ms.EnterModule_state, MODULE_STOPPED);
    EXPECT_EQ(rig.cs.Reboot, 1);

    // The processes stopped while that box is open (an unplug in its event loop): the machine
    // stays at rest, and a pending read does not start after the stop.
    rig.lib.sent.clear();
    device.silent[kSendLine] = 3;
    // A read is left pending, and the box's event loop stops all processes while it is shown.
    rig.fs.loadConfiguration_SelectedProtocol_flag = CHAIN_READ;
    rig.dialogs.whileShown = [&] { rig.handler.StopProcess(); };
    choose(true);
    ASSERT_TRUE(setProtocol());
    rig.dialogs.whileShown = nullptr;
    ASSERT_FALSE(rig.lib.sent.empty());
    // Nothing follows the last line frame: the pending read never started.
    EXPECT_EQ(rig.lib.sent.back()[kCode], kSendLine);
    EXPECT_EQ(rig.ms.EnterModule_state, MODULE_STOPPED);
}

// Stopping all processes mid-image sends nothing more; the next "Set" unlocks again and starts at
// slot 0, line 0.
TEST_F(ProgrammingTest, StoppedRunStartsOverFromTheUnlock) {
    choose(true);
    rig.module->SetProtocol_fnc();
    // Runs until at least ten line frames have gone out, then stops mid-image.
    ASSERT_TRUE(rig.scheduler.runFor(60000, [&] { return sent(kSendLine).size() >= 10; }));
    rig.handler.StopProcess();
    // The module state is set to stopped before resting.
    rig.ms.EnterModule_state = MODULE_STOPPED;
    ASSERT_TRUE(rig.rest());
    const std::size_t stoppedAt = rig.lib.sent.size();
    EXPECT_LT(sent(kSendLine).size(), 12u);
    EXPECT_TRUE(sent(kVerify).empty());

    ASSERT_TRUE(setProtocol());
    std::vector<Bytes> after;
    // Keeps only unlock and line frames sent after the stop, two data bytes each, so after[0]
    // holds the keys and after[1] the first line's slot and line.
    for (std::size_t i = stoppedAt; i < rig.lib.sent.size(); ++i)
        if (rig.lib.sent[i][kCode] == kUnlock || rig.lib.sent[i][kCode] == kSendLine)
            after.push_back(data(rig.lib.sent[i], 2));
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[0], (Bytes{kKey1, kKey2}));
    EXPECT_EQ(after[1], (Bytes{0, 0}));
    EXPECT_EQ(device.flash, image);
    EXPECT_EQ(sent(kVerify).size(), 1u);
}

// OK on the newer-protocol question goes straight to the setting: nothing is programmed.
TEST_F(ProgrammingTest, NewerProtocolQuestionSetsWithoutProgramming) {
    // The module reports decoder 5, version 1; the file slot becomes decoder 5, version 2, which
    // is newer.
    rig.st.Mdl_Selected_Decode = 5;
    rig.st.Mdl_Selected_Decode_Version = 1;
    choose(false);
    Slot_T newer = rig.tables->SlotsTable[1];
    newer.decoder_type = 5;
    newer.version = 2;
    rig.tables->SlotsTable[1] = newer;
    rig.dialogs.answers = {Dialogs::Ok};
    rig.mod.Mod_connected = 1;
    rig.st.Mdl_OperationToDo = OP_SET_PROTOCOL;
    rig.module->Fill_Working_VRAK_Protocols(2, false);
    // Filling the protocols with a set operation pending and a module connected leaves the machine
    // in MODULE_SETUP; wakeup runs it.
    ASSERT_EQ(rig.ms.EnterModule_state, MODULE_SETUP);
    rig.handler.wakeup();
    ASSERT_TRUE(rig.rest());
    EXPECT_TRUE(sent(kUnlock).empty());
    EXPECT_TRUE(sent(kSendLine).empty());
    EXPECT_EQ(sent(kDecodeSetup).size(), 1u);
}

TEST_F(ProgrammingTest, ResetSelectionSendsTheFixedFrameAndReadsBack) {
    rig.module->ResetProtocol_fnc();
    ASSERT_TRUE(rig.rest());
    const auto resets = sent(kIndexSetup);
    ASSERT_EQ(resets.size(), 1u);
    // The reset sends the fixed data bytes 1, 0, 0, 1 as an index setup.
    EXPECT_EQ(data(*resets[0], 4), (Bytes{1, 0, 0, 1}));
    EXPECT_EQ(rig.lib.sent.back()[kCode], kAllConfig);
}

// Through the product: test mode, the module setting by type, the product's module configuration,
// a pause, and the module information read again.
TEST(ModuleSetupThroughProduct, SetsTheModuleAndReadsItBack) {
    ModuleRig rig;
    // Module type 31, reached through the product and not through a direct cable.
    rig.directModule(31);
    rig.hs.Cable_Module_DirectConnection = 0;
    rig.cs.Actual_communication = 2;
    rig.prd.Prd_Module_Info_Address = 0x30;
    rig.prd.Prd_Module_Info_Address_Length = 1;
    rig.st.ParA_toSet = 5;
    rig.st.ParB_C_toSet = 0x0D;
    // Every request is answered with its byte 9 echoed and a 0.
    rig.lib.device = [](const dataBuffer& rq) { return std::optional<Bytes>(Bytes{rq[9], 0}); };
    rig.module->SetProtocol_fnc();
    ASSERT_TRUE(rig.rest());
    std::vector<int> codes;
    for (const dataBuffer& b : rig.lib.sent) codes.push_back(b[kCode]);
    // Frame codes in order: test mode, module setting, module configuration, then the information
    // read.
    EXPECT_EQ(codes, (std::vector<int>{0x05, 0x0A, 0x09, 0x01}));
    EXPECT_EQ(rig.lib.sent[0][9], 1);
    EXPECT_EQ(Bytes(rig.lib.sent[1].bytes.begin() + 9, rig.lib.sent[1].bytes.begin() + 12), (Bytes{5, 1, 3}));
    // At least 200000 microseconds pass between the configuration frame and the information read.
    EXPECT_GE(rig.lib.sentAtUs[3] - rig.lib.sentAtUs[2], 200000);
}

struct ProtectionTest : ProgrammingTest {
    QLineEdit* password() { return rig.module->controls().textBox_modue_password; }
    QLabel* locked() { return rig.module->controls().pictureBox_padlock_lock; }
    QLabel* open() { return rig.module->controls().pictureBox_padlock_unlock; }
};

// Byte 9 follows the module's reported state; the digits travel packed, with their sum.
TEST_F(ProtectionTest, LockAndUnlockPackTheDigits) {
    // "190357" travels as 0x19, 0x03, 0x57 with their sum 25 + 3 + 87 = 115, that is 0x73.
    password()->setText(QStringLiteral("190357"));
    for (const std::uint8_t state : {0, 1}) {
        rig.lib.sent.clear();
        device.protection = state;
        rig.module->button_lock_unlock_protection_Click();
        ASSERT_TRUE(rig.rest());
        const auto frames = sent(kProtection);
        ASSERT_EQ(frames.size(), 1u);
        // Byte 9 is 1 when the module reports 0 and 0 when it reports 1.
        EXPECT_EQ(data(*frames[0], 5),
                  (Bytes{static_cast<std::uint8_t>(state == 0 ? 1 : 0), 0x19, 0x03, 0x57, 0x73}));
        EXPECT_EQ(rig.lib.sent.back()[kCode], kAllConfig);
        // Exactly one padlock is visible, matching the state read back.
        EXPECT_EQ(locked()->isVisibleTo(locked()->parentWidget()), state == 1);
        EXPECT_EQ(open()->isVisibleTo(open()->parentWidget()), state == 0);
        EXPECT_EQ(password()->text(), QStringLiteral("190357"));
    }
    // The password never appears in the status log.
    EXPECT_FALSE(rig.log.text().contains(QStringLiteral("190357")));
}

TEST_F(ProtectionTest, BadPasswordsAndUnknownStateSendNothing) {
    // Five digits, a letter, an empty field and seven digits are all refused before any frame goes
    // out.
    for (const char* text : {"12345", "12a456", "", "1234567"}) {
        rig.dialogs.shown.clear();
        password()->setText(QString::fromLatin1(text));
        rig.module->button_lock_unlock_protection_Click();
        ASSERT_TRUE(rig.rest());
        EXPECT_TRUE(rig.lib.sent.empty()) << text;
        ASSERT_EQ(rig.dialogs.shown.size(), 1u) << text;
        EXPECT_EQ(rig.dialogs.shown[0].text, QStringLiteral("Password error ! "));
        EXPECT_EQ(rig.dialogs.shown[0].caption, QStringLiteral("Protection password "));
    }
    password()->setText(QStringLiteral("123456"));
    // An unknown state sends no protection frame and hides both padlocks.
    device.protection = 7;
    rig.module->button_lock_unlock_protection_Click();
    ASSERT_TRUE(rig.rest());
    EXPECT_TRUE(sent(kProtection).empty());
    EXPECT_TRUE(rig.log.text().contains(QStringLiteral("unknown")));
    EXPECT_FALSE(locked()->isVisibleTo(locked()->parentWidget()));
    EXPECT_FALSE(open()->isVisibleTo(open()->parentWidget()));
    EXPECT_EQ(rig.ms.EnterModule_state, MODULE_STOPPED);
}

struct EventLogTest : ProgrammingTest {
    QString shown() { return rig.module->controls().TextBox_log->toPlainText(); }
};

TEST_F(EventLogTest, EntriesAreReadOneByOne) {
    device.logs = {
        {0, 1, 1, 1, 2, 3, 4, 5}, {0, 2, 12, 0, 0, 0, 0, 0}, {0x01, 0x02, 7, 0x00, 0x1A, 0xFF, 0x05, 0x10}};
    device.logCount = 3;
    // The first entry's answer echoes 2, so entry 1 is logged as an error and asked again, giving
    // four log requests.
    device.wrongLogEntries = 1;
    rig.module->button_read_log_Click();
    ASSERT_TRUE(rig.rest());
    EXPECT_EQ(shown(), QStringLiteral("1 - time: 1 - type: BootStatus - data: 1 - 2 - 3 - 4 - 5\n"
                                      "2 - time: 2 - type:  - data: 0 - 0 - 0 - 0 - 0\n"
                                      "3 - time: 258 - type: CarArming - data: 0 - 1a - ff - 5 - 10\n"));
    EXPECT_EQ(rig.log.count(QStringLiteral("### READ_MODULE_LOGS error! ###\r\n")), 1);
    EXPECT_EQ(sent(kLogs).size(), 4u);  // entry 1 asked again
    EXPECT_FALSE(rig.module->controls().label_progressBar_log->isVisibleTo(
        rig.module->controls().label_progressBar_log->parentWidget()));
    EXPECT_EQ(rig.module->controls().progressBar_log->value(), 0);
}

TEST_F(EventLogTest, ClearAndEmptyLogs) {
    device.logCount = 2;
    rig.module->button_reset_log_Click();
    ASSERT_TRUE(rig.rest());
    ASSERT_EQ(sent(kLogs).size(), 1u);
    // The clear is one log request with byte 9 set to 0xFF.
    EXPECT_EQ(sent(kLogs)[0]->operator[](9), 0xFF);
    EXPECT_TRUE(shown().isEmpty());

    // An answer of 0 to the clear is logged as an error and stops the module machine.
    device.clearAnswer = 0;
    rig.module->button_reset_log_Click();
    ASSERT_TRUE(rig.rest());
    EXPECT_EQ(rig.log.count(QStringLiteral("### CLEAR_MODULE_LOGS error! ###\r\n")), 1);
    EXPECT_EQ(rig.ms.EnterModule_state, MODULE_STOPPED);

    // Counts 0 and 255 both show "No logs available", and neither reading nor clearing sends a log
    // request.
    for (const std::uint8_t count : {0, 255}) {
        device.logCount = count;
        for (auto click : {&EnterModule::button_read_log_Click, &EnterModule::button_reset_log_Click}) {
            rig.lib.sent.clear();
            ((*rig.module).*click)();
            ASSERT_TRUE(rig.rest());
            EXPECT_EQ(shown(), QStringLiteral("No logs available"));
            EXPECT_TRUE(sent(kLogs).empty());
        }
    }
}

}  // namespace

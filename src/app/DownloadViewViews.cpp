// What the device logic shows, on the window's controls.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>

#include "app/DownloadView.h"
#include "app/TabPages.h"
#include "link/Deferred.h"
#include "product/PlainText.h"
#include "script/ScriptRunner.h"

namespace dravik {

namespace {
// Each Tone maps to a fixed colour; a value outside the named ones falls to black, as Default
// does.
QColor colourOf(Tone tone) {
    switch (tone) {
        case Tone::Green:
            return QColor(0x00, 0x80, 0x00);
        case Tone::Red:
            return QColor(0xFF, 0x00, 0x00);
        case Tone::Grey:
            return QColor(0x80, 0x80, 0x80);
        case Tone::Default:
        default:
            return QColor(0x00, 0x00, 0x00);
    }
}

// The text goes through showPlainText first and is then coloured, so a label's colour always
// follows the tone given with its latest text.
void showText(QLabel* label, const QString& text, Tone tone) {
    showPlainText(label, text);
    setTextColour(label, colourOf(tone));
}

// A menu may be removed while one of its actions is still being handled: it leaves the bar at
// once and is deleted later.
void dropMenu(QPointer<QMenu>& menu) {
    // A null pointer, from a menu never built or already dropped, returns at once, so dropMenu may
    // be called twice in a row.
    if (!menu) return;
    // Hiding the menu's action and taking it off the bar removes the menu from sight at once;
    // deleteLater keeps the object alive until control is back in the event loop.
    menu->menuAction()->setVisible(false);
    if (QWidget* bar = menu->parentWidget()) bar->removeAction(menu->menuAction());
    menu->deleteLater();
    // Clearing the caller's pointer makes a later dropMenu on it do nothing and leaves it ready
    // for the next addMenu.
    menu = nullptr;
}

// Only direct child widgets are taken; each is queued for deletion and then detached, which hides
// it and takes it out of the container now.
void clearChildren(QWidget* container) {
    const auto children = container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* w : children) w->deleteLater();
    for (QWidget* w : children) w->setParent(nullptr);
}
}  // namespace

// Empty text returns before anything, so neither the box nor a script sees an empty append.
void DownloadView::appendLog(const QString& text) {
    if (text.isEmpty()) return;
    // logText_ keeps the text as given, "\r\n" included; only the shown copy has line ends folded,
    // e.g. "a\r\nb" is shown as "a\nb".
    logText_ += text;
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QPlainTextEdit* box = ui_.statusBox_car;
    QScrollBar* bar = box->verticalScrollBar();
    // Sampled before inserting: a box scrolled to its bottom follows the new text, while one
    // scrolled up keeps its place.
    const bool atEnd = bar->value() == bar->maximum();
    // Inserting at the document's end through a cursor adds no paragraph break of its own, so a
    // text without a line end continues the last line.
    QTextCursor cursor(box->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(shown);
    if (atEnd) bar->setValue(bar->maximum());
    // A script gets the raw text, line ends unchanged.
    if (script_ != nullptr) script_->onLog(text);
}

Dialogs::Answer DownloadView::message(const QString& text, const QString& caption, Buttons buttons, Icon icon) {
    // With a script attached no box is shown and the script's answer is returned.
    if (script_ != nullptr) return script_->onMessage(caption, text);
    // Error maps to Critical and Information to Information; any other icon shows as Warning.
    QMessageBox box(icon == Icon::Error         ? QMessageBox::Critical
                    : icon == Icon::Information ? QMessageBox::Information
                                                : QMessageBox::Warning,
                    caption, text,
                    buttons == Buttons::OkCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, this);
    // A message names files and database texts: shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    // The constructor's text is replaced by its visibleControls form, shown as plain text.
    box.setText(visibleControls(text));
    // exec runs a nested event loop until the box is closed; only the Cancel button gives Cancel.
    return box.exec() == QMessageBox::Cancel ? Cancel : Ok;
}

void DownloadView::showNotice(const QString& text, const QString& caption) {
    // Any earlier notice is withdrawn first, even when a script takes this one, so at most one
    // notice box is up.
    withdrawNotice();
    if (script_ != nullptr) {
        // The script's answer is ignored; a notice has only Ok.
        script_->onMessage(caption, text);
        return;
    }
    // Window-modal without a nested event loop: the count and the download go on under it, and
    // withdrawNotice() can take it away.
    auto* box = new QMessageBox(QMessageBox::Warning, caption, QString(), QMessageBox::Ok, this);
    // With this attribute, closing the box also frees it, whether by Ok or by withdrawNotice.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setText(visibleControls(text));
    // Kept so that withdrawNotice can close this box later.
    firmwareNotice_ = box;
    // open() returns at once, unlike exec() in message().
    box->open();
}

void DownloadView::withdrawNotice() {
    if (firmwareNotice_ != nullptr) firmwareNotice_->close();
}

void DownloadView::setProgressText(const QString& text, bool visible) {
    showPlainText(ui_.label_progressBar_car, text);
    ui_.label_progressBar_car->setVisible(visible);
}

// The value goes to the progress bar unchanged; QProgressBar ignores a value outside its range.
void DownloadView::setProgressValue(int percent) { ui_.progressBar_car->setValue(percent); }

void DownloadView::setUsbField(const QString& text, Tone tone) { showText(ui_.StatusLabel_USB_connection, text, tone); }

void DownloadView::setInterfaceField(const QString& text, Tone tone) {
    showText(ui_.StatusLabel_interface, text, tone);
}

// Only the text changes here; the field keeps whatever colour it had.
void DownloadView::setModeField(const QString& text) { showPlainText(ui_.StatusLabel_working_mode, text); }

// The connect-interface and reboot items are always switched together.
void DownloadView::setConnectMenusEnabled(bool enabled) {
    ui_.ToolStripMenuItem_ConnectInterface->setEnabled(enabled);
    ui_.rebootToolStripMenuItem->setEnabled(enabled);
}

void DownloadView::removeProtocolAndLogPages() { dravik::removeProtocolAndLogPages(ui_); }

void DownloadView::showEventsLogPage() { dravik::showEventsLogPage(ui_, developer_); }

void DownloadView::setReadSetAllEnabled(bool enabled) {
    ui_.buttonReadAll->setEnabled(enabled);
    ui_.buttonSetAll->setEnabled(enabled);
}

// The test page is found by its caption, not its index, so the answer stays right after pages are
// removed; with no current tab the caption is empty and the answer is false.
bool DownloadView::testPageSelected() const {
    return ui_.tabControl1->tabText(ui_.tabControl1->currentIndex()) == kCaptionTest;
}

void DownloadView::setProductLabel(const QString& text, Tone tone) { showText(ui_.label_Product, text, tone); }

void DownloadView::setModuleLabel(const QString& text, Tone tone) { showText(ui_.label_Module, text, tone); }

void DownloadView::addProductMenu(const QString& productName, int identification) {
    // The current backup belongs to the product it was saved from or opened for.
    configuration_->productIdentified(static_cast<std::uint32_t>(identification));
    // Only identifications 37 and 63 get a product menu.
    if (identification != 37 && identification != 63) return;
    // The old menu goes before the new one is added, so the bar holds one product menu at most.
    dropMenu(productMenu_);
    // The bar shows the buttonCaption form, while the object name keeps productName as given.
    productMenu_ = menuBar()->addMenu(buttonCaption(productName));
    productMenu_->setObjectName(productName);
    // Identification 37 gets a single "Default settings" item, and 63 gets a "Configuration"
    // submenu with Save and Open.
    if (identification == 37) {
        QAction* defaults = productMenu_->addAction(QStringLiteral("Default settings"));
        defaults->setObjectName(QStringLiteral("defaultSettingsToolStripMenuItem"));
        onActivated(defaults, &QAction::triggered, this,
                [this] { controller_->panelOperations().defaultSettings_Click(); });
    } else {
        QMenu* configuration = productMenu_->addMenu(QStringLiteral("Configuration"));
        configuration->setObjectName(QStringLiteral("configurationToolStripMenuItem"));
        QAction* save = configuration->addAction(QStringLiteral("Save"));
        save->setObjectName(QStringLiteral("saveConfigurationToolStripMenuItem1"));
        onActivated(save, &QAction::triggered, this, [this] { configuration_->SaveParameters(); });
        QAction* open = configuration->addAction(QStringLiteral("Open"));
        open->setObjectName(QStringLiteral("loadConfigurationToolStripMenuItem1"));
        onActivated(open, &QAction::triggered, this, [this] { configuration_->button_LoadParameters_Click(); });
    }
}

void DownloadView::addModuleMenu(const QString& moduleName) {
    // The module menu is rebuilt on every call, so the bar holds one module menu at most.
    dropMenu(moduleMenu_);
    moduleMenu_ = menuBar()->addMenu(buttonCaption(moduleName));
    moduleMenu_->setObjectName(moduleName);
    QMenu* protocols = moduleMenu_->addMenu(QStringLiteral("Protocols"));
    protocols->setObjectName(QStringLiteral("protocolsToolStripMenuItem"));
    QAction* reset = protocols->addAction(QStringLiteral("Reset protocol selection"));
    reset->setObjectName(QStringLiteral("resetProtocolToolStripMenuItem"));
    onActivated(reset, &QAction::triggered, this, [this] { controller_->module().button_ResetProtocols_Click(); });
}

void DownloadView::setFileButtonsEnabled(bool enabled) {
    ui_.toolStripButtonOpenFile->setEnabled(enabled);
    ui_.toolStripButtonSaveFile->setEnabled(enabled);
}

void DownloadView::clearForm() {
    // Both content panels, both menus, the protocol list, the group list and the protocol path are
    // emptied together.
    clearChildren(ui_.panel_ProductContent);
    clearChildren(ui_.panel_ModuleContent);
    dropMenu(productMenu_);
    dropMenu(moduleMenu_);
    ui_.checkedListBox_ProtocolSelection->clear();
    ui_.listBox_selectDeselect_group->clear();
    ui_.textBox_protocolPath->clear();
}

void DownloadView::resetTools() {
    // Only disables; each button is enabled again elsewhere.
    for (QPushButton* b : {ui_.button_SetProtocol, ui_.button_ReadProtocols, ui_.button_SetParameters,
                           ui_.button_ReadParameters, ui_.button_Read_All_Protocols, ui_.button_Set_Selected_Protocols,
                           ui_.button_reset_log, ui_.button_read_log, ui_.button_lock_unlock_protection})
        b->setEnabled(false);
}

void DownloadView::resetTestPage() {
    // The test page goes back to the first baud rate, destination address "0" and system type "1",
    // with every output-line check box unticked.
    ui_.ComboBox_Baudrate->setCurrentIndex(0);
    ui_.textBox_Dest_address->setText(QStringLiteral("0"));
    ui_.textBox_Sys_type->setText(QStringLiteral("1"));
    for (QCheckBox* box : ui_.outputLineCheckBoxes()) box->setChecked(false);
}

}  // namespace dravik

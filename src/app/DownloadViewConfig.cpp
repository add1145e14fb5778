// The configuration backup file on the window: its file dialogs, the "Configuration file" group,
// the menu and tool-bar entries and the "Download" button.
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "app/DataFolder.h"
#include "app/DownloadView.h"
#include "link/Deferred.h"
#include "product/PlainText.h"
#include "script/ScriptRunner.h"

namespace dravik {

// ConfigurationFile gets the session's product and module, the function panel and panel
// operations, this window five times as its views, a getter for the data folder, a busy check and
// the report. The module side goes through ModuleConfigAdapter. The reload hook lets panel
// operations ask the file to reload the current backup without knowing about it.
void DownloadView::wireConfiguration() {
    Controller& c = *controller_;
    Session& s = c.session();
    configuration_ = std::make_unique<ConfigurationFile>(
        ConfigurationFile::Deps{s.product, s.module, c.functions().panel(), c.panelOperations(), *this, *this,
                                *this, *this, *this, [] { return mainDataFolder(); },
                                [&c] { return c.handler().panelOperationRunning(); }, c.report()});
    moduleConfig_ = std::make_unique<ModuleConfigAdapter>(c.module(), s.moduleStatus, s.machines);
    configuration_->setModulePort(moduleConfig_.get());
    c.panelOperations().reloadConfiguration = [this] { return configuration_->reloadCurrent(); };
    onActivated(ui_.toolStripButtonSaveFile, &QAction::triggered, this,
            [this] { configuration_->SaveParameters(); });
    onActivated(ui_.toolStripButtonOpenFile, &QAction::triggered, this,
            [this] { configuration_->button_LoadParameters_Click(); });
    PanelOperations& ops = c.panelOperations();
    onActivated(ui_.buttonCfgDownload, &QPushButton::clicked, this, [&ops] { ops.buttonCfgDownload_Click(); });
}

QString DownloadView::chooseFile(const FileDialogRequest& request) {
    // In a scripted run the runner supplies the path and no dialog appears.
    if (script_ != nullptr) return script_->onFileDialog(request.caption);
    // The current directory is saved and restored so a dialog that changes it cannot alter later
    // relative paths.
    const QString previous = QDir::currentPath();
    const bool save = request.mode == FileDialogRequest::Mode::Save;
    QFileDialog dialog(this, request.caption, request.startFolder, request.filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Save accepts a name that does not exist yet; Open requires an existing file.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    QString chosen;
    // Cancel or an empty selection returns an empty string, which callers treat as no choice.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        chosen = dialog.selectedFiles().first();
    QDir::setCurrent(previous);
    return chosen;
}

void DownloadView::setConfigGroupVisible(bool visible) { ui_.GroupBoxConfig->setVisible(visible); }

void DownloadView::showConfigFileName(const QString& fullPath, const QString& name) {
    // The title becomes the app name, two spaces, then the full path; forgetConfigFileName relies
    // on this exact form.
    setWindowTitle(appName() + QStringLiteral("  ") + fullPath);
    showPlainText(ui_.labelCfgFileName, name);
}

void DownloadView::forgetConfigFileName(const QString& fullPath) {
    ui_.GroupBoxConfig->setVisible(false);
    showPlainText(ui_.labelCfgFileName, kCaptionCfgFileName);
    // The title is reset only if it still shows this backup, so a title set since then, such as a
    // firmware path, stays.
    if (windowTitle() == appName() + QStringLiteral("  ") + fullPath) setWindowTitle(appName());
}

void DownloadView::clearProductPanel() { controller_->functions().panel().clear(ui_.panel_ProductContent); }

void DownloadView::clearModulePanel() { controller_->module().panel().clear(ui_.panel_ModuleContent); }

}  // namespace dravik

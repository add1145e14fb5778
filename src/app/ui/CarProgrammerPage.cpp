// Page "Car programmer": product panel, module panel, read/set-all and configuration-file groups.
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <algorithm>

#include "app/DownloadViewUi.h"
#include "app/ui/UiBuild.h"

namespace dravik::ui {

namespace {

// Rectangles are {x, y, width, height} in pixels inside the group.
void productGroup(DownloadViewUi& ui, QWidget* page) {
    ui.groupBox_Product = group(page, "groupBox_Product", QStringLiteral("Product"), {3, 3, 522, 536});
    QGroupBox* g = ui.groupBox_Product;
    // The product line written after identification is longer than the initial text: give the
    // label the width of the panel under it.
    ui.label_Product = label(g, "label_Product", QStringLiteral("No product connected."), {6, 19});
    // 511 matches the scroll panel below, which starts at the same x of 6.
    ui.label_Product->resize(511, ui.label_Product->height());
    // Red goes with the "No product connected." text.
    setTextColour(ui.label_Product, Qt::red);
    ui.panel_Product = scrollPanel(g, "panel_Product", {6, 48, 511, 446}, &ui.panel_ProductContent);
    ui.button_SetParameters =
        button(g, "button_SetParameters", QStringLiteral("Set"), {6, 507, 45, 23}, false);
    // Read is placed so its right edge, 472 + 45 = 517, lines up with the panel's right edge, 6 +
    // 511.
    ui.button_ReadParameters =
        button(g, "button_ReadParameters", QStringLiteral("Read"), {472, 507, 45, 23}, false);
}

void moduleGroup(DownloadViewUi& ui, QWidget* page) {
    ui.groupBox2 = group(page, "groupBox2", QStringLiteral("Module"), {531, 3, 343, 240});
    QGroupBox* g = ui.groupBox2;
    ui.label_Module = label(g, "label_Module", QStringLiteral("No module connected."), {12, 16});
    // 12 + 325 leaves 6 pixels before the group's right edge at 343.
    ui.label_Module->resize(325, ui.label_Module->height());
    setTextColour(ui.label_Module, Qt::red);
    ui.panel_Module = scrollPanel(g, "panel_Module", {15, 48, 265, 116}, &ui.panel_ModuleContent);
    ui.button_SetProtocol = button(g, "button_SetProtocol", QStringLiteral("Set"), {16, 176, 45, 23}, false);
    // 235 + 45 = 280 lines up with the module panel's right edge, 15 + 265.
    ui.button_ReadProtocols =
        button(g, "button_ReadProtocols", QStringLiteral("Read"), {235, 176, 45, 23}, false);
    ui.textBox_protocolPath = lineEdit(g, "textBox_protocolPath", QString(), {15, 208, 315, 20});
    // The path box is display only, and its silver background marks it as not editable.
    ui.textBox_protocolPath->setReadOnly(true);
    QPalette p = ui.textBox_protocolPath->palette();
    p.setColor(QPalette::Base, kSilver);
    ui.textBox_protocolPath->setPalette(p);
}

void configurationGroups(DownloadViewUi& ui, QWidget* page) {
    ui.groupBoxCfg = group(page, "groupBoxCfg", QStringLiteral("Product and module"), {529, 290, 345, 82});
    ui.buttonSetAll = button(ui.groupBoxCfg, "buttonSetAll", QStringLiteral("Set"), {17, 20, 79, 52}, false);
    ui.buttonReadAll =
        button(ui.groupBoxCfg, "buttonReadAll", QStringLiteral("Read"), {228, 20, 75, 52}, false);

    ui.GroupBoxConfig =
        group(page, "GroupBoxConfig", QStringLiteral("Configuration file"), {531, 419, 345, 80});
    QGroupBox* g = ui.GroupBoxConfig;
    ui.buttonCfgDownload = button(g, "buttonCfgDownload", QStringLiteral("Download"), {17, 19, 79, 52});
    ui.labelCfgFileCaption = label(g, "labelCfgFileCaption", QStringLiteral("File name:"), {113, 39});
    // The file name replaces "Name" and may run up to the group's right edge; wide fonts push it
    // right of its caption.
    const int nameX = std::max(168, ui.labelCfgFileCaption->geometry().right() + 5);
    ui.labelCfgFileName = label(g, "labelCfgFileName", kCaptionCfgFileName, {nameX, 39});
    // With the group 345 wide and nameX 168, the label gets 345 − 168 − 6 = 171 pixels.
    ui.labelCfgFileName->resize(g->width() - nameX - 6, ui.labelCfgFileName->height());
    // The group stays hidden until a save shows it.
    g->hide();
}

}  // namespace

void setupCarProgrammerPage(DownloadViewUi& ui) {
    ui.Car_programmer = tabPage(ui.tabControl1, "Car_programmer", QStringLiteral("Car programmer"), true);
    QWidget* page = ui.Car_programmer;
    productGroup(ui, page);
    moduleGroup(ui, page);
    configurationGroups(ui, page);

    // The bar and its label share one rectangle, so the text lies over the bar.
    const QRect bar{531, 518, 343, 20};
    ui.progressBar_car = progressBar(page, "progressBar_car", bar);
    ui.label_progressBar_car = progressLabel(page, "label_progressBar_car", QString(), bar);
}

}  // namespace dravik::ui

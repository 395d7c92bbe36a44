// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dialogs.h"

#include "core/settings.h"
#include "core/thumbnails.h"
#include "core/weburl.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>

namespace linkwerk::app {

namespace {

// Runs the dialog modally and returns the first chosen path. An empty string means nothing was
// chosen, so callers need just one test for a cancelled dialog.
QString run(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

// The one-button box behind information() and error(). It blocks until it is closed, and the
// result is dropped because there is nothing to choose.
void box(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox message(icon, caption, text, QMessageBox::Ok, parent);
    message.exec();
}

} // namespace

QString QtDialogs::getOpenFileName(QWidget* parent, const QString& title, const QString& folder,
                                   const QString& filter) {
    QFileDialog dialog(parent, title, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A name that does not exist is accepted; the reading that follows reports it.
    dialog.setFileMode(QFileDialog::AnyFile);
    return run(dialog);
}

// Passes an empty label on, which leaves the wording before the name field to the platform.
QString QtDialogs::getSaveFileName(QWidget* parent, const QString& title, const QString& folder,
                                   const QString& filter, const QString& defaultSuffix) {
    return getSaveFileNameFor(parent, title, folder, filter, defaultSuffix, {});
}

// Returns the chosen path, or an empty string when cancelled. The path may name an existing file,
// and nothing here has asked about replacing it.
QString QtDialogs::getSaveFileNameFor(QWidget* parent, const QString& title, const QString& folder,
                                      const QString& filter, const QString& defaultSuffix,
                                      const QString& label) {
    QFileDialog dialog(parent, title, folder, filter);
    if (!label.isEmpty())
        dialog.setLabelText(QFileDialog::FileName, label);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The suffix may come with or without its dot: ".html" and "html" both reach the dialog as
    // "html".
    dialog.setDefaultSuffix(defaultSuffix.startsWith(u'.') ? defaultSuffix.mid(1) : defaultSuffix);
    // The window asks before it replaces a file, once the default suffix is added.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    return run(dialog);
}

void QtDialogs::information(QWidget* parent, const QString& caption, const QString& text) {
    box(parent, QMessageBox::Information, caption, text);
}

void QtDialogs::error(QWidget* parent, const QString& caption, const QString& text) {
    box(parent, QMessageBox::Critical, caption, text);
}

// True only for "Ja". Escape and closing the box count as "Nein", since that is the one button
// with the No role.
bool QtDialogs::question(QWidget* parent, const QString& caption, const QString& text) {
    QMessageBox message(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                        parent);
    // The labels are German whatever translation is installed.
    message.button(QMessageBox::Yes)->setText(QStringLiteral("Ja"));
    message.button(QMessageBox::No)->setText(QStringLiteral("Nein"));
    // Enter pressed without reading declines.
    message.setDefaultButton(QMessageBox::No);
    return message.exec() == QMessageBox::Yes;
}

// Only asks and reports the answer; the saving or discarding is left to the caller.
SaveAnswer QtDialogs::askToSave(QWidget* parent, const QString& caption, const QString& text) {
    QMessageBox message(QMessageBox::Warning, caption, text,
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    message.button(QMessageBox::Save)->setText(QStringLiteral("&Speichern"));
    message.button(QMessageBox::Discard)->setText(QStringLiteral("&Verwerfen"));
    message.button(QMessageBox::Cancel)->setText(QStringLiteral("&Abbrechen"));
    // Enter pressed by habit neither writes nor drops anything.
    message.setDefaultButton(QMessageBox::Cancel);
    switch (message.exec()) {
    case QMessageBox::Save:
        return SaveAnswer::Save;
    case QMessageBox::Discard:
        return SaveAnswer::Discard;
    // Cancel lands here, and so do Escape and closing the window, so an unanswered question never
    // discards changes.
    default:
        return SaveAnswer::Cancel;
    }
}

// Failure is reported in two ways: false when the opener could not be started, and failedLater
// when it started but ended badly. The second call comes from the event loop after this function
// has returned, so whatever failedLater captures must still be alive then.
bool QtDialogs::openUrl(const QUrl& url, std::function<void()> failedLater) {
    // QDesktopServices only tells whether xdg-open could be started, not whether it found
    // a browser: run it and listen for its end. It ends once the browser has started.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // On this path the return value is the whole answer; failedLater is not called.
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    // On the heap and without a parent, because the process has to outlive this call. The finished
    // handler deletes it, or the failed start below does.
    auto* process = new QProcess;
    process->setProgram(opener);
    // The address is one argument of its own and passes through no shell, so characters such as
    // "&" need no quoting.
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    // Keeps the opener from reading the terminal the program may have been started in.
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, failedLater](int code, QProcess::ExitStatus status) {
                         // A crash counts as a failure whatever the exit code says. failedLater
                         // may be empty, and calling an empty std::function would throw.
                         if ((status != QProcess::NormalExit || code != 0) && failedLater)
                             failedLater();
                         // Not a plain delete: this runs inside a signal of the process itself.
                         process->deleteLater();
                     });
    process->start();
    // A start that fails emits no finished signal, so the handler above would not free the
    // process.
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    return true;
}

// Works on the widgets alone and writes to `settings` only after OK; when cancelled, it returns
// false and `settings` is unchanged.
bool Dialogs::editThumbnails(QWidget* parent, ThumbSettings& settings) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("Vorschaubilder"));
    dialog.setWindowTitle(QStringLiteral("Vorschaubilder"));
    auto* form = new QFormLayout(&dialog);
    auto* size = new QSpinBox(&dialog);
    size->setObjectName(QStringLiteral("VorschauGroesse"));
    // The range has to come before the value. A new spin box goes from 0 to 99, so a value of 200
    // set first would be cut to 99 and stay there. A stored size outside the range is shown, and
    // on OK saved, as the nearest limit.
    size->setRange(settings::thumbSizeMin, settings::thumbSizeMax);
    size->setSuffix(QStringLiteral(" px"));
    size->setValue(settings.size);
    form->addRow(QStringLiteral("Längste &Kante:"), size);
    auto* format = new QComboBox(&dialog);
    format->setObjectName(QStringLiteral("VorschauFormat"));
    format->addItem(QStringLiteral("JPEG (Qualität 85, Transparentes wird weiß)"));
    format->addItem(QStringLiteral("WebP (behält Transparenz)"));
    // The index follows the order of the addItem calls, 0 for JPEG and 1 for WebP. Reading it back
    // after OK relies on the same order.
    format->setCurrentIndex(settings.format == ThumbFormat::Webp ? 1 : 0);
    form->addRow(QStringLiteral("&Format:"), format);
    auto* web = new QSpinBox(&dialog);
    web->setObjectName(QStringLiteral("WebGroesse"));
    web->setRange(settings::webSizeMin, settings::webSizeMax);
    web->setSuffix(QStringLiteral(" px"));
    web->setValue(settings.webSize);
    web->setToolTip(QStringLiteral("{Webbild}: Kopien der Fotos für den Bildschirm, ohne "
                                   "Metadaten (kein GPS), im Ordner „webbild“"));
    form->addRow(QStringLiteral("Längste Kante der &Webbilder:"), web);
    auto* folder = new QLineEdit(QString::fromStdString(settings.folder), &dialog);
    folder->setObjectName(QStringLiteral("VorschauOrdner"));
    form->addRow(QStringLiteral("&Ordner neben der Seite:"), folder);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    form->addRow(buttons);
    // A name that is no plain name in the output folder cannot be confirmed.
    const auto check = [&] {
        // One text serves twice: when empty it enables OK and clears the tooltip, otherwise it
        // blocks OK and tells why in the tooltip.
        const std::string problem = thumbs::folderNameProblem(folder->text().toStdString());
        buttons->button(QDialogButtonBox::Ok)->setEnabled(problem.empty());
        folder->setToolTip(QString::fromStdString(problem));
    };
    QObject::connect(folder, &QLineEdit::textChanged, &dialog, check);
    // The field was filled before the connection was made, so its starting text is checked by
    // hand. Without this, an unusable stored name could be confirmed unchanged.
    check();
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings.size = size->value();
    settings.webSize = web->value();
    settings.format = format->currentIndex() == 1 ? ThumbFormat::Webp : ThumbFormat::Jpeg;
    settings.folder = folder->text().toStdString();
    return true;
}

// Changes `baseUrl` only when it returns true. An empty result is valid and means no base address.
bool Dialogs::editBaseUrl(QWidget* parent, std::string& baseUrl) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("Basisadresse"));
    dialog.setWindowTitle(QStringLiteral("Basisadresse"));
    auto* form = new QFormLayout(&dialog);
    form->setSizeConstraint(QLayout::SetFixedSize); // grows with the message below
    auto* explained = new QLabel(
        QStringLiteral("Die Webadresse, die der Ausgabeordner haben wird. Mit ihr geben {URL} "
                       "und {Seiten-URL} volle Adressen, wie Podcast-Feeds und Sitemaps sie "
                       "brauchen. Leer: keine."),
        &dialog);
    explained->setWordWrap(true);
    form->addRow(explained);
    auto* edit = new QLineEdit(QString::fromStdString(baseUrl), &dialog);
    edit->setObjectName(QStringLiteral("EditBasisadresse"));
    edit->setPlaceholderText(QStringLiteral("https://www.example.com/podcast/"));
    // The fixed-size layout keeps the user from widening the dialog, so the field gets room for
    // about 48 characters; at an average width of 7 pixels that is 336.
    edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 48);
    form->addRow(QStringLiteral("&Basisadresse:"), edit);
    auto* problemLabel = new QLabel(&dialog);
    problemLabel->setWordWrap(true);
    form->addRow(problemLabel);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    form->addRow(buttons);
    // An address that is no absolute web address cannot be confirmed; empty can.
    const auto check = [&] {
        // Blanks around a pasted address are ignored, and a field holding only blanks counts as
        // empty.
        const std::string text = edit->text().trimmed().toStdString();
        const std::string problem = text.empty() ? std::string() : weburl::baseProblem(text);
        buttons->button(QDialogButtonBox::Ok)->setEnabled(problem.empty());
        problemLabel->setText(QString::fromStdString(problem));
        // While hidden, the label takes no room in the layout; showing it makes the dialog grow.
        problemLabel->setVisible(!problem.empty());
    };
    QObject::connect(edit, &QLineEdit::textChanged, &dialog, check);
    // Judges the stored address before the dialog appears, and hides the message label if there is
    // nothing to report.
    check();
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Trimmed exactly as in the check, so what is stored is the text that passed it.
    baseUrl = edit->text().trimmed().toStdString();
    return true;
}

} // namespace linkwerk::app

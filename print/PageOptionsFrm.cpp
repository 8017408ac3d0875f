/*
 * Builds the modal dialog for the printed page options and hands its outcome back as a modal
 * result. ShowPageOptionsModal fills the edits and check boxes directly, runs exec() and reads
 * them back on OK or "Save as Defaults"; the form itself stores nothing. While it is open, an
 * event filter rewrites a margin in the dialog's unit when its field loses the focus, and one tag
 * menu serves the six header and footer fields. The printer settings button works on the shared
 * printer directly.
 */
#include "print/PageOptionsFrm.h"

#include "core/dialogs/DialogService.h"
#include "print/OlvarinPageOptions.h"
#include "print/PrinterInfo.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Each text is both the caption in the menu and what is inserted, so a changed entry changes the
// text put into the field.
const char *const kTags[] = {"{title}",     "{account}",      "{title} - {account}", "Page {page} of {totalpages}",
                             "{page}",      "{totalpages}",   "{datetime}",          "{date}",
                             "{time}",      "{workspace}"};

QCheckBox *checkBox(const QString &caption, const QString &name, const QString &hint = {})
{
    auto *box = new QCheckBox(caption);
    box->setObjectName(name);
    if (!hint.isEmpty())
        box->setToolTip(hint);
    return box;
}

QLineEdit *lineEdit(const QString &name)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    return edit;
}

} // namespace

// Hands out a reference to one function shared by all forms, so assigning to it replaces what the
// button opens. The default runs Qt's page setup dialog modally on the given printer.
std::function<void(QPrinter &, QWidget *)> &TPageOptionsForm::PrinterSetup()
{
    static std::function<void(QPrinter &, QWidget *)> setup = [](QPrinter &printer, QWidget *parent) {
        QPageSetupDialog dialog(&printer, parent);
        dialog.exec();
    };
    return setup;
}

// Most widgets are created without a parent and get one when their layout is set on, or they are
// added to, a parented widget. The chain ends at this form, which deletes them with itself.
TPageOptionsForm::TPageOptionsForm(bool UseInches, QWidget *parent)
    : QDialog(parent), FUseInches(UseInches)
{
    setObjectName(QStringLiteral("PageOptionsForm"));
    setWindowTitle(QStringLiteral("Printed Page Options"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    PageControl = new QTabWidget;

    // Page && Headers
    auto *pagePage = new QWidget;
    PrinterGroup = new QGroupBox(QStringLiteral("Printer Settings"));
    PrinterSetupButton = new QPushButton(QStringLiteral("Printer Settings..."));
    PrinterSetupButton->setObjectName(QStringLiteral("PrinterSetupButton"));
    {
        auto *row = new QHBoxLayout(PrinterGroup);
        row->addWidget(new QLabel(QStringLiteral("Paper size and Orientation")));
        row->addStretch();
        row->addWidget(PrinterSetupButton);
    }
    // The function is looked up at the click, not when the form is built, so a replacement set in
    // between is used.
    connect(PrinterSetupButton, &QPushButton::clicked, this, [this] {
        PrinterSetup()(GetPrinterInfo().Printer(), this);
    });

    MarginsGroup = new QGroupBox(FUseInches ? QStringLiteral("Margins (inches)") : QStringLiteral("Margins (millimeters)"));
    LeftEdit = lineEdit(QStringLiteral("LeftEdit"));
    RightEdit = lineEdit(QStringLiteral("RightEdit"));
    TopEdit = lineEdit(QStringLiteral("TopEdit"));
    BottomEdit = lineEdit(QStringLiteral("BottomEdit"));
    {
        auto *grid = new QFormLayout(MarginsGroup);
        grid->addRow(QStringLiteral("&Left:"), LeftEdit);
        grid->addRow(QStringLiteral("&Right:"), RightEdit);
        grid->addRow(QStringLiteral("&Top:"), TopEdit);
        grid->addRow(QStringLiteral("&Bottom:"), BottomEdit);
    }
    // Backspace and cursor keys are not text; every typed character must be
    // one that a margin can hold.
    const auto *marginChars = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,\"cm]*")), this);
    // One validator, owned by the form, serves all four edits. It checks characters, not the form
    // of the text: "1.2.3" can be typed, and whether a text reads as a number is decided in
    // ConvertMargin.
    for (QLineEdit *edit : {LeftEdit, RightEdit, TopEdit, BottomEdit}) {
        edit->setValidator(marginChars);
        // Lets eventFilter see the field lose the focus; without it "2cm" would stay as typed.
        edit->installEventFilter(this);
        // A starting text for millimetres, which ShowPageOptionsModal overwrites with the margins
        // in use.
        if (!FUseInches)
            edit->setText(DefaultMarginText(false));
    }

    HeadersGroup = new QGroupBox(QStringLiteral("Headers && Footers"));
    HeaderLeftEdit = lineEdit(QStringLiteral("HeaderLeftEdit"));
    HeaderCenterEdit = lineEdit(QStringLiteral("HeaderCenterEdit"));
    HeaderRightEdit = lineEdit(QStringLiteral("HeaderRightEdit"));
    FooterLeftEdit = lineEdit(QStringLiteral("FooterLeftEdit"));
    FooterCenterEdit = lineEdit(QStringLiteral("FooterCenterEdit"));
    FooterRightEdit = lineEdit(QStringLiteral("FooterRightEdit"));
    for (QLineEdit *edit : {HeaderLeftEdit, HeaderCenterEdit, HeaderRightEdit, FooterLeftEdit, FooterCenterEdit,
                            FooterRightEdit})
        edit->setMinimumWidth(240);
    {
        auto *form = new QFormLayout(HeadersGroup);
        form->addRow(QStringLiteral("Header Left:"), HeaderLeftEdit);
        form->addRow(QStringLiteral("Header Centered"), HeaderCenterEdit);
        form->addRow(QStringLiteral("Header Right:"), HeaderRightEdit);
        form->addRow(QStringLiteral("Footer Left:"), FooterLeftEdit);
        form->addRow(QStringLiteral("Footer Centered:"), FooterCenterEdit);
        form->addRow(QStringLiteral("Footer Right:"), FooterRightEdit);
        auto *note = new QLabel(QStringLiteral("Right click these fields to insert defined tags (i.e. {datetime})"));
        note->setWordWrap(true);
        form->addRow(note);
    }
    {
        auto *layout = new QGridLayout(pagePage);
        layout->addWidget(PrinterGroup, 0, 0, 1, 2);
        layout->addWidget(MarginsGroup, 1, 0);
        layout->addWidget(HeadersGroup, 1, 1);
        layout->setColumnStretch(1, 1);
    }

    // SQL && Spreadsheet Print Options
    auto *printPage = new QWidget;
    auto *codeGroup = new QGroupBox(QStringLiteral("Code Print Options"));
    PlainTextCheckBox = checkBox(QStringLiteral("Print as plain text (not syntax highlighted)"), QStringLiteral("PlainTextCheckBox"));
    LineNumbersCheckBox = checkBox(QStringLiteral("Print line numbers"), QStringLiteral("LineNumbersCheckBox"));
    {
        auto *column = new QVBoxLayout(codeGroup);
        column->addWidget(PlainTextCheckBox);
        column->addWidget(LineNumbersCheckBox);
    }
    auto *sheetGroup = new QGroupBox(QStringLiteral("Spreadsheet"));
    TitleEdit = lineEdit(QStringLiteral("TitleEdit"));
    const QString underNames = QStringLiteral("The horizontal line under the field names.");
    ShowTitleCheckBox = checkBox(QStringLiteral("Show Title"), QStringLiteral("ShowTitleCheckBox"), underNames);
    HeaderLineCheckBox = checkBox(QStringLiteral("Header Line"), QStringLiteral("HeaderLineCheckBox"), underNames);
    RecordLinesCheckBox = checkBox(QStringLiteral("Record Lines"), QStringLiteral("RecordLinesCheckBox"),
                                   QStringLiteral("The horizontal line under each record."));
    ColumnLinesCheckBox = checkBox(QStringLiteral("Column Lines"), QStringLiteral("ColumnLinesCheckBox"),
                                   QStringLiteral("The vertical lines between each column."));
    LastColumnLineCheckBox = checkBox(QStringLiteral("Last Column Line"), QStringLiteral("LastColumnLineCheckBox"),
                                      QStringLiteral("The vertical line at the right of the last column."));
    {
        auto *column = new QVBoxLayout(sheetGroup);
        auto *titleRow = new QHBoxLayout;
        titleRow->addWidget(new QLabel(QStringLiteral("Title:")));
        titleRow->addWidget(TitleEdit);
        column->addLayout(titleRow);
        for (QCheckBox *box : {ShowTitleCheckBox, HeaderLineCheckBox, RecordLinesCheckBox, ColumnLinesCheckBox,
                               LastColumnLineCheckBox})
            column->addWidget(box);
    }
    {
        auto *column = new QVBoxLayout(printPage);
        column->addWidget(codeGroup);
        column->addWidget(sheetGroup);
        column->addStretch();
    }
    // The order of the tabs matters to the options: FCurrentPageIndex 0 opens this one and 1 the
    // next, so swapping them changes which page a remembered index shows.
    PageControl->addTab(pagePage, QStringLiteral("Page && Headers"));
    PageControl->addTab(printPage, QStringLiteral("SQL && Spreadsheet Print Options"));

    TagMenu = new QMenu(this);
    for (const char *tag : kTags) {
        const QString caption = QString::fromLatin1(tag);
        // The caption is captured by copy, since the loop's variable is gone by the time the
        // action is chosen.
        TagMenu->addAction(caption, this, [this, caption] { tagChosen(caption); });
    }
    TagMenu->addSeparator();
    TagMenu->addAction(QStringLiteral("Clear field"), this, [this] {
        if (FTagMenuField)
            FTagMenuField->clear();
    });
    for (QLineEdit *edit : {HeaderLeftEdit, HeaderCenterEdit, HeaderRightEdit, FooterLeftEdit, FooterCenterEdit,
                            FooterRightEdit}) {
        // Puts the signal handled below in place of the line edit's own menu with cut, copy and
        // paste.
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(edit, &QWidget::customContextMenuRequested, this, [this, edit](const QPoint &pos) {
            // Set before the menu opens, because popup() returns at once and the chosen action
            // learns its target from this member.
            FTagMenuField = edit;
            TagMenu->popup(edit->mapToGlobal(pos));
        });
    }

    OkButton = new QPushButton(QStringLiteral("OK"));
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    SaveDefaultsButton = new QPushButton(QStringLiteral("Save as Defaults"));
    SaveDefaultsButton->setObjectName(QStringLiteral("SaveDefaultsButton"));
    // done() closes the form and makes its argument the result of exec(). ShowPageOptionsModal
    // takes the fields for mrOk and mrYes, and saves them for mrYes alone.
    connect(OkButton, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(SaveDefaultsButton, &QPushButton::clicked, this, [this] { done(mrYes); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(SaveDefaultsButton);
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);
}

// Qt calls this for Escape and for closing the window. QDialog's own version would end with
// Rejected; this one gives the same result as the Cancel button.
void TPageOptionsForm::reject()
{
    done(mrCancel);
}

bool TPageOptionsForm::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the edit handles the event. In millimetres a typed "2cm" turns into
    // "20mm" on leaving the field, and in inches a bare "1" gets its inch sign; a text whose
    // number does not read becomes the default margin.
    if (event->type() == QEvent::FocusOut) {
        auto *edit = qobject_cast<QLineEdit *>(watched);
        if (edit && (edit == LeftEdit || edit == RightEdit || edit == TopEdit || edit == BottomEdit))
            edit->setText(ConvertMargin(edit->text(), FUseInches));
    }
    // Passes the event on, so the edit still gets its own FocusOut; returning true here would
    // swallow it.
    return QDialog::eventFilter(watched, event);
}

void TPageOptionsForm::tagChosen(const QString &caption)
{
    if (!FTagMenuField)
        return;
    QString tag = caption;
    // Qt marks the shortcut letter of a menu caption with "&", which does not belong in the field.
    tag.remove(u'&');
    // Replaces the selection, or goes in at the caret.
    FTagMenuField->insert(tag);
}

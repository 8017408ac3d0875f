#include "grid/DateFormatFrm.h"

#include "core/format/DateTimeFormat.h"
#include "core/format/FormatSettings.h"
#include "core/text/TextUtils.h"
#include "grid/ComboHistory.h"
#include "grid/FormatNumberFrm.h"
#include "grid/HelpPopupFrm.h"
#include "platform/Exception.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr QChar EntrySeparator(31);
constexpr QChar PartSeparator(30);

const QString &noneText()
{
    static const QString text = QStringLiteral("None");
    return text;
}

bool isNone(const QString &text)
{
    return text.compare(noneText(), Qt::CaseInsensitive) == 0;
}

QString formatBeforeTab(const QString &entry)
{
    const qsizetype tab = entry.indexOf(u'\t');
    return tab < 0 ? entry : entry.left(tab);
}

void fillList(QTreeWidget *list, const QStringList &entries)
{
    list->clear();
    for (const QString &entry : entries) {
        const qsizetype tab = entry.indexOf(u'\t');
        auto *item = new QTreeWidgetItem(list, {entry.left(tab), entry.mid(tab + 1)});
        item->setData(0, Qt::UserRole, entry);
    }
    list->resizeColumnToContents(0);
}

QStringList listEntries(const QTreeWidget *list)
{
    QStringList entries;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        entries.append(list->topLevelItem(i)->data(0, Qt::UserRole).toString());
    return entries;
}

void setSmallerFont(QWidget *w)
{
    QFont f = w->font();
    f.setPointSizeF(f.pointSizeF() - 1);
    w->setFont(f);
}

} // namespace

TDateFormatForm::TDateFormatForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DateFormatForm"));
    setWindowTitle(QStringLiteral("DateTime Formats"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    FNow = [] { return QDateTime::currentDateTime(); };

    FDateGroup = makeGroup(QStringLiteral("Date Format"), QStringLiteral("Sample Date:"),
                           QStringLiteral("Common Date Formats: (dbl-click to copy)"), FDateFormatCB,
                           FDateHelpButton, FSampleDateLabel, FCommonDateFormats);
    FTimeGroup = makeGroup(QStringLiteral("Time Format"), QStringLiteral("Sample Time:"),
                           QStringLiteral("Common Time Formats: (dbl-click to copy)"), FTimeFormatCB,
                           FTimeHelpButton, FSampleTimeLabel, FCommonTimeFormats);
    FDateFormatCB->setObjectName(QStringLiteral("DateFormatCB"));
    FTimeFormatCB->setObjectName(QStringLiteral("TimeFormatCB"));
    FCommonDateFormats->setObjectName(QStringLiteral("CommonDateFormats"));
    FCommonTimeFormats->setObjectName(QStringLiteral("CommonTimeFormats"));

    FUseInFuturePanel = new QWidget(this);
    FPersistentCheckbox = new QCheckBox(QStringLiteral("Use for future columns with this name"), FUseInFuturePanel);
    FPersistentCheckbox->setObjectName(QStringLiteral("PersistentCheckbox"));
    FPersistentCheckbox->setToolTip(QString::fromLatin1(UseInFutureHint));
    auto *panelLayout = new QHBoxLayout(FUseInFuturePanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(FPersistentCheckbox);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    ok->setDefault(true);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *groups = new QHBoxLayout;
    groups->addWidget(FDateGroup);
    groups->addWidget(FTimeGroup);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *main = new QVBoxLayout(this);
    main->addLayout(groups);
    main->addWidget(FUseInFuturePanel);
    main->addLayout(buttons);
    // Hidden groups and panels give their room back.
    main->setSizeConstraint(QLayout::SetFixedSize);

    FHelpPopup = new THelpPopupForm(this);
    connect(FDateHelpButton, &QToolButton::clicked, this, [this] { ToggleHelp(FDateFormatCB); });
    connect(FTimeHelpButton, &QToolButton::clicked, this, [this] { ToggleHelp(FTimeFormatCB); });
    for (QComboBox *combo : {FDateFormatCB, FTimeFormatCB})
        connect(combo, &QComboBox::editTextChanged, this, &TDateFormatForm::RefreshSamples);
    for (QTreeWidget *list : {FCommonDateFormats, FCommonTimeFormats})
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this, list] { CopyCommonFormat(list); });
}

TDateFormatForm::~TDateFormatForm()
{
    saveHistory();
}

QGroupBox *TDateFormatForm::makeGroup(const QString &title, const QString &sampleCaption,
                                      const QString &listCaption, QComboBox *&combo,
                                      QToolButton *&helpButton, QLabel *&sample, QTreeWidget *&list)
{
    auto *group = new QGroupBox(title, this);
    auto *selectedLabel = new QLabel(QStringLiteral("Selected Format (with history):"), group);
    combo = new QComboBox(group);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumContentsLength(22);
    selectedLabel->setBuddy(combo);
    combo->installEventFilter(this);
    combo->lineEdit()->installEventFilter(this);
    helpButton = new QToolButton(group);
    helpButton->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    helpButton->setToolTip(QStringLiteral("Help"));
    auto *sampleLabel = new QLabel(sampleCaption, group);
    sample = new QLabel(group);
    sample->setTextFormat(Qt::PlainText);
    auto *listLabel = new QLabel(listCaption, group);
    list = new QTreeWidget(group);
    list->setColumnCount(2);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->installEventFilter(this);
    setSmallerFont(listLabel);
    setSmallerFont(list);

    auto *layout = new QGridLayout(group);
    layout->addWidget(selectedLabel, 0, 0, 1, 2);
    layout->addWidget(combo, 1, 0);
    layout->addWidget(helpButton, 1, 1);
    auto *sampleRow = new QHBoxLayout;
    sampleRow->addWidget(sampleLabel);
    sampleRow->addWidget(sample, 1);
    layout->addLayout(sampleRow, 2, 0, 1, 2);
    layout->addWidget(listLabel, 3, 0, 1, 2);
    layout->addWidget(list, 4, 0, 1, 2);
    return group;
}

void TDateFormatForm::Setup(const IOLStoragePtr &storage, TFormatEntryType mode, TFormatEntryOptions options,
                            const QString &regPath, const QString &regName)
{
    const bool otherHistory = storage != FStorage || regPath != FRegPath || regName != FRegName;
    if (otherHistory) {
        // A form used again for another history stores the one it holds.
        saveHistory();
        for (QComboBox *combo : {FDateFormatCB, FTimeFormatCB}) {
            const QString text = combo->currentText();
            combo->clear();
            combo->setEditText(text);
        }
    }
    FStorage = storage;
    FMode = mode;
    FOptions = options;
    if (mode != fetTimestamp)
        FOptions.setFlag(feoAllowNones, false);
    FRegPath = regPath;
    FRegName = regName;

    fillCommonLists();
    if (otherHistory)
        loadHistory();

    FTimeGroup->setVisible(mode != fetDate);
    FDateGroup->setVisible(mode != fetTime);
    FUseInFuturePanel->setVisible(FOptions.testFlag(feoShowUseInFuture));
    adjustSize();
    RefreshSamples();
}

void TDateFormatForm::fillCommonLists()
{
    const TFormatSettings &regional = LocaleFormatSettings();
    const bool nones = FOptions.testFlag(feoAllowNones);
    QStringList dates;
    if (nones)
        dates << QStringLiteral("None\tNo date part");
    dates << regional.ShortDateFormat + QStringLiteral("\tRegional") << QStringLiteral("YYYY-MM-DD\t2021-12-31")
          << QStringLiteral("DD/MM/YYYY\t31/12/2021") << QStringLiteral("MM/DD/YYYY\t12/31/2021")
          << QStringLiteral("DD-MMM-YYYY\t31-DEC-2021");
    QStringList times;
    if (nones)
        times << QStringLiteral("None\tNo time part");
    times << regional.LongTimeFormat + QStringLiteral("\tRegional") << QStringLiteral("HH:NN\t23:59")
          << QStringLiteral("HH:NN AMPM\t11:59 PM") << QStringLiteral("HH:NN:SS\t23:59:32")
          << QStringLiteral("HH:NN:SS AMPM\t11:59:32 PM") << QStringLiteral("HH:NN:SS.ZZZ\t23:59:32.123")
          << QStringLiteral("HH:NN:SS.ZZZ AMPM\t11:59:32.123 PM");
    fillList(FCommonDateFormats, dates);
    fillList(FCommonTimeFormats, times);
}

QString TDateFormatForm::JoinHistory(const QStringList &dates, const QStringList &times)
{
    return dates.join(EntrySeparator) + PartSeparator + times.join(EntrySeparator);
}

bool TDateFormatForm::SplitHistory(const QString &value, QStringList &dates, QStringList &times)
{
    dates.clear();
    times.clear();
    const QStringList parts = value.split(PartSeparator);
    if (parts.size() != 2)
        return false;
    dates = parts[0].split(EntrySeparator, Qt::SkipEmptyParts);
    times = parts[1].split(EntrySeparator, Qt::SkipEmptyParts);
    return true;
}

void TDateFormatForm::loadHistory()
{
    if (!FStorage || FRegPath.isEmpty() || FRegName.isEmpty())
        return;
    QString value;
    try {
        value = FStorage->ReadString(FRegPath, FRegName, QString());
    } catch (const Exception &) {
        // An unreadable history only means no formats are offered.
        return;
    }
    QStringList dates, times;
    if (!SplitHistory(value, dates, times))
        return;
    const auto append = [](QComboBox *combo, const QStringList &entries) {
        const QString text = combo->currentText();
        combo->addItems(entries);
        combo->setEditText(text);
    };
    append(FDateFormatCB, dates);
    append(FTimeFormatCB, times);
}

void TDateFormatForm::saveHistory()
{
    if (!FStorage || FRegPath.isEmpty() || FRegName.isEmpty())
        return;
    try {
        FStorage->WriteString(FRegPath, FRegName, JoinHistory(ComboItems(FDateFormatCB), ComboItems(FTimeFormatCB)));
    } catch (const std::exception &) {
        // The history is a convenience: losing it must not stop the program.
    }
}

void TDateFormatForm::done(int result)
{
    if (result == QDialog::Accepted) {
        for (QComboBox *combo : {FDateFormatCB, FTimeFormatCB})
            AddToComboHistory(combo, TrimControlChars(combo->currentText()), MaxHistory);
    }
    FHelpPopup->hide();
    QDialog::done(result);
}

QString TDateFormatForm::DateFormat() const
{
    return TrimControlChars(FDateFormatCB->currentText());
}

void TDateFormatForm::SetDateFormat(const QString &format)
{
    FDateFormatCB->setEditText(format);
}

QString TDateFormatForm::TimeFormat() const
{
    return TrimControlChars(FTimeFormatCB->currentText());
}

void TDateFormatForm::SetTimeFormat(const QString &format)
{
    FTimeFormatCB->setEditText(format);
}

bool TDateFormatForm::UseInFuture() const
{
    return FPersistentCheckbox->isChecked();
}

void TDateFormatForm::SetUseInFuture(bool value)
{
    FPersistentCheckbox->setChecked(value);
}

QString TDateFormatForm::TimestampFormatOf(const QString &date, const QString &time)
{
    const QString d = isNone(date) ? QString() : date;
    const QString t = isNone(time) ? QString() : time;
    return (d + u' ' + t).trimmed();
}

void TDateFormatForm::SetClock(std::function<QDateTime()> now)
{
    FNow = std::move(now);
    RefreshSamples();
}

void TDateFormatForm::RefreshSamples()
{
    const QDateTime now = FNow();
    const TFormatSettings &regional = LocaleFormatSettings();
    const QString date = FDateFormatCB->currentText();
    if (isNone(date))
        FSampleDateLabel->clear();
    else if (date.isEmpty())
        FSampleDateLabel->setText(FormatDateTime(regional.ShortDateFormat, now.date(), QTime(0, 0)));
    else
        FSampleDateLabel->setText(FormatDateTime(date, now));

    const QString time = FTimeFormatCB->currentText();
    if (isNone(time))
        FSampleTimeLabel->clear();
    else
        FSampleTimeLabel->setText(
            FormatDateTime(time.isEmpty() ? regional.LongTimeFormat : time, ZeroDate(), now.time()));
}

QStringList TDateFormatForm::CommonDateEntries() const
{
    return listEntries(FCommonDateFormats);
}

QStringList TDateFormatForm::CommonTimeEntries() const
{
    return listEntries(FCommonTimeFormats);
}

QComboBox *TDateFormatForm::comboOf(const QTreeWidget *list) const
{
    return list == FCommonDateFormats ? FDateFormatCB : FTimeFormatCB;
}

void TDateFormatForm::CopyCommonFormat(QTreeWidget *list)
{
    const QTreeWidgetItem *item = list->currentItem();
    if (!item)
        return;
    comboOf(list)->setEditText(formatBeforeTab(item->data(0, Qt::UserRole).toString()));
    RefreshSamples();
}

void TDateFormatForm::ToggleHelp(QComboBox *combo)
{
    combo->setFocus();
    FHelpPopup->SetText(combo == FDateFormatCB ? DateHelpText() : TimeHelpText());
    if (FHelpPopup->isVisible()) {
        FHelpPopup->hide();
    } else {
        FHelpPopup->move(combo->mapToGlobal(QPoint(0, combo->height())));
        FHelpPopup->show();
    }
    combo->setFocus();
}

bool TDateFormatForm::eventFilter(QObject *watched, QEvent *event)
{
    auto *list = qobject_cast<QTreeWidget *>(watched);
    if (list && (list == FCommonDateFormats || list == FCommonTimeFormats)) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
            CopyCommonFormat(list);
            return true;
        }
        if (event->type() == QEvent::FocusOut)
            list->clearSelection();
    } else if (event->type() == QEvent::FocusOut) {
        // Leaving a combo hides the help; the help button takes no focus,
        // so clicking it keeps the popup's combo focused.
        FHelpPopup->hide();
    }
    return QDialog::eventFilter(watched, event);
}

QString TDateFormatForm::DateHelpText()
{
    const TFormatSettings &fs = FormatSettings();
    const QDate sample(1967, 3, 15);
    const auto example = [&](const char *format) {
        return QString::fromLatin1(format) + u'\t' + FormatDateTime(QString::fromLatin1(format), sample, QTime(0, 0), fs);
    };
    return QStringLiteral("Use these format specifiers to make a complete date format string.\n"
                          "(empty)\tUses the regional short date format\n"
                          "d\tDay without a leading zero (1-31)\n"
                          "dd\tDay with a leading zero (01-31)\n"
                          "ddd\tShort day name (Sun-Sat)\n"
                          "dddd\tFull day name (Sunday-Saturday)\n"
                          "m\tMonth without a leading zero (1-12)\n"
                          "mm\tMonth with a leading zero (01-12)\n"
                          "mmm\tShort month name (Jan-Dec)\n"
                          "mmmm\tFull month name (January-December)\n"
                          "yy\tYear as two digits (00-99)\n"
                          "yyyy\tYear as four digits (0000-9999)\n"
                          "\n"
                          "Samples for 15 March 1967:\n")
           + example("mm/dd/yyyy") + u'\n' + example("dd/mm/yyyy") + u'\n' + example("dd-mmm-yyyy");
}

QString TDateFormatForm::TimeHelpText()
{
    const TFormatSettings &fs = FormatSettings();
    const QTime sample(23, 59, 32);
    const auto example = [&](const char *format) {
        return QString::fromLatin1(format) + u'\t' + FormatDateTime(QString::fromLatin1(format), ZeroDate(), sample, fs);
    };
    return QStringLiteral("Use these format specifiers to make a complete time format string. \n"
                          "(empty)\tUses the regional long time format\n"
                          "h\tHour without a leading zero (0-23)\n"
                          "hh\tHour with a leading zero (00-23)\n"
                          "n\tMinute without a leading zero (0-59)\n"
                          "nn\tMinute with a leading zero (00-59)\n"
                          "s\tSecond without a leading zero (0-59)\n"
                          "ss\tSecond with a leading zero (00-59)\n"
                          "z\tMillisecond without leading zeros (0-999)\n"
                          "zzz\tMillisecond with leading zeros (000-999)\n"
                          "am/pm\t12-hour clock, then \"am\" or \"pm\" (lower or upper case as written)\n"
                          "a/p\t12-hour clock, then \"a\" or \"p\" (lower or upper case as written)\n"
                          "ampm\t12-hour clock, then the regional AM or PM text (mixed case)\n"
                          "\n"
                          "Samples:\n")
           + example("hh:nn:ss") + u'\n' + example("hh:nn am/pm");
}

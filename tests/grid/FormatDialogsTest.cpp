#include "core/format/DateTimeFormat.h"
#include "core/format/NumberFormat.h"
#include "core/settings/RegistryStorage.h"
#include "grid/ColumnFormatNumeric.h"
#include "grid/ComboHistory.h"
#include "grid/DateFormatFrm.h"
#include "grid/FormatEntryInterface.h"
#include "grid/FormatNumberFrm.h"
#include "grid/HelpPopupFrm.h"
#include "tests/core_gui/ModalHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

const QString Key = QStringLiteral("\\Software\\Olvarin\\Skarvel2\\FormatEntry");

// A value name no other test uses, so tests share the user hive safely.
QString FreshName()
{
    return QStringLiteral("Test") + QUuid::createUuid().toString(QUuid::Id128);
}

TFormatSettings Settings(const QString &currency, int currencyFormat)
{
    TFormatSettings fs = TFormatSettings::Invariant();
    fs.CurrencyString = currency;
    fs.CurrencyFormat = currencyFormat;
    return fs;
}

} // namespace

// ---- Number format

TEST(ColumnFormatNumeric, FormatStrings)
{
    struct Row
    {
        TColumnFormatNumeric format;
        TFormatSettings settings;
        QString mask;
        double value;
        QString shown;
    } rows[] = {
        {{2, true, false}, Settings("$", 0), "#,##0.00", 1234.5, "1,234.50"},
        {{0, false, false}, Settings("$", 0), "0", 1234.5, "1235"},
        {{1, false, true}, Settings("$", 0), "\"$\"0.0", 2, "$2.0"},
        {{1, false, true}, Settings("$", 1), "0.0\"$\"", 2, "2.0$"},
        {{0, true, true}, Settings("EUR", 2), "\"EUR\" #,##0", 1234, "EUR 1,234"},
        // The currency's "." must not become the decimal point of the mask.
        {{2, true, true}, Settings("kr.", 3), "#,##0.00 \"kr.\"", 1234.5, "1,234.50 kr."},
        {{0, false, true}, Settings("Fr.", 2), "\"Fr.\" 0", 7, "Fr. 7"},
        {{0, false, true}, Settings("a\"b", 0), "'a\"b'0", 7, "a\"b7"},
        {{0, false, true}, Settings("", 0), "0", 7, "7"},
    };
    for (const Row &r : rows) {
        const QString mask = r.format.GetFormatString(r.settings);
        EXPECT_EQ(mask, r.mask);
        EXPECT_EQ(FormatFloat(mask, r.value, r.settings), r.shown) << mask.toStdString();
    }
    EXPECT_EQ(TColumnFormatNumeric({3, false, false}).GetFormatString(), "0.000");
}

TEST(FormatNumberForm, LoadsAndReadsTheFormat)
{
    TFormatNumberForm form;
    EXPECT_EQ(form.windowTitle(), "Number format");
    EXPECT_EQ(form.DecimalPlacesEdit()->minimum(), 0);
    EXPECT_EQ(form.DecimalPlacesEdit()->maximum(), 100);
    form.SetCurrentFormat({4, true, true});
    EXPECT_EQ(form.GetFormatObject(), TColumnFormatNumeric({4, true, true}));
    // Typed, not yet committed by leaving the field.
    form.DecimalPlacesEdit()->selectAll();
    QTest::keyClicks(form.DecimalPlacesEdit(), "12");
    form.CurrencySymbolCheckBox()->setChecked(false);
    TColumnFormatNumeric read;
    form.GetCurrentFormat(read);
    EXPECT_EQ(read, TColumnFormatNumeric({12, true, false}));
    EXPECT_FALSE(form.PersistentCheckbox()->toolTip().isEmpty());
}

// ---- Date and time formats

TEST(DateFormatForm, TimestampFormatJoinsTheParts)
{
    struct Row
    {
        const char *date, *time, *expected;
    } rows[] = {
        {"None", "HH:NN", "HH:NN"},
        {"yyyy-mm-dd", "none", "yyyy-mm-dd"},
        {"yyyy-mm-dd", "hh:nn", "yyyy-mm-dd hh:nn"},
        {"NONE", "None", ""},
        {"", "", ""},
    };
    for (const Row &r : rows)
        EXPECT_EQ(TDateFormatForm::TimestampFormatOf(r.date, r.time), r.expected) << r.date << " | " << r.time;

    TDateFormatForm form;
    form.SetDateFormat("  dd.mm.yyyy\t");
    form.SetTimeFormat(" None ");
    EXPECT_EQ(form.DateFormat(), "dd.mm.yyyy");
    EXPECT_EQ(form.TimestampFormat(), "dd.mm.yyyy");
}

TEST(DateFormatForm, CommonListsAndNoneEntries)
{
    const QString regionalDate = LocaleFormatSettings().ShortDateFormat + "\tRegional";
    const QString regionalTime = LocaleFormatSettings().LongTimeFormat + "\tRegional";
    {
        TDateFormatForm form;
        form.Setup(nullptr, fetTimestamp, feoAllowNones, {}, {});
        EXPECT_EQ(form.CommonDateEntries(),
                  QStringList({"None\tNo date part", regionalDate, "YYYY-MM-DD\t2021-12-31", "DD/MM/YYYY\t31/12/2021",
                               "MM/DD/YYYY\t12/31/2021", "DD-MMM-YYYY\t31-DEC-2021"}));
        EXPECT_EQ(form.CommonTimeEntries(),
                  QStringList({"None\tNo time part", regionalTime, "HH:NN\t23:59", "HH:NN AMPM\t11:59 PM",
                               "HH:NN:SS\t23:59:32", "HH:NN:SS AMPM\t11:59:32 PM", "HH:NN:SS.ZZZ\t23:59:32.123",
                               "HH:NN:SS.ZZZ AMPM\t11:59:32.123 PM"}));
        EXPECT_TRUE(form.Options().testFlag(feoAllowNones));
    }
    for (TFormatEntryType type : {fetDate, fetTime}) {
        TDateFormatForm form;
        form.Setup(nullptr, type, feoAllowNones | feoShowUseInFuture, {}, {});
        EXPECT_FALSE(form.Options().testFlag(feoAllowNones));
        EXPECT_TRUE(form.Options().testFlag(feoShowUseInFuture));
        EXPECT_EQ(form.CommonDateEntries().first(), regionalDate);
        EXPECT_EQ(form.CommonTimeEntries().first(), regionalTime);
    }
}

TEST(DateFormatForm, GroupsAndPanelFollowTheModeAndOptions)
{
    TDateFormatForm form;
    form.Setup(nullptr, fetTimestamp, feoShowUseInFuture, {}, {});
    const QSize both = form.size();
    EXPECT_TRUE(form.DateGroup()->isVisibleTo(&form));
    EXPECT_TRUE(form.TimeGroup()->isVisibleTo(&form));
    EXPECT_TRUE(form.UseInFuturePanel()->isVisibleTo(&form));

    form.Setup(nullptr, fetDate, feoShowUseInFuture, {}, {});
    EXPECT_TRUE(form.DateGroup()->isVisibleTo(&form));
    EXPECT_FALSE(form.TimeGroup()->isVisibleTo(&form));
    EXPECT_LT(form.width(), both.width());

    form.Setup(nullptr, fetTime, {}, {}, {});
    EXPECT_FALSE(form.DateGroup()->isVisibleTo(&form));
    EXPECT_TRUE(form.TimeGroup()->isVisibleTo(&form));
    EXPECT_FALSE(form.UseInFuturePanel()->isVisibleTo(&form));
    EXPECT_LT(form.width(), both.width());
    EXPECT_LT(form.height(), both.height());
}

TEST(DateFormatForm, SamplesFollowTheCombos)
{
    TDateFormatForm form;
    form.Setup(nullptr, fetTimestamp, feoAllowNones, {}, {});
    const QDateTime now(QDate(2024, 2, 29), QTime(13, 45, 7, 250));
    form.SetClock([now] { return now; });
    const TFormatSettings &regional = LocaleFormatSettings();

    EXPECT_EQ(form.SampleDateLabel()->text(), FormatDateTime(regional.ShortDateFormat, now.date(), QTime(0, 0)));
    EXPECT_EQ(form.DateFormat(), "");
    EXPECT_EQ(form.SampleTimeLabel()->text(), FormatDateTime(regional.LongTimeFormat, ZeroDate(), now.time()));

    form.DateFormatCB()->setEditText("yyyy-mm-dd hh:nn");
    EXPECT_EQ(form.SampleDateLabel()->text(), "2024-02-29 13:45");
    form.DateFormatCB()->setEditText("none");
    EXPECT_EQ(form.SampleDateLabel()->text(), "");
    form.TimeFormatCB()->setEditText("h:m:ss.zzz AMPM");
    EXPECT_EQ(form.SampleTimeLabel()->text(), "1:45:07.250 PM");
    form.TimeFormatCB()->setEditText("None");
    EXPECT_EQ(form.SampleTimeLabel()->text(), "");
}

TEST(DateFormatForm, CommonFormatsAreCopiedByDoubleClickOrSpace)
{
    TDateFormatForm form;
    form.Setup(nullptr, fetTimestamp, {}, {}, {});
    form.SetClock([] { return QDateTime(QDate(2021, 12, 31), QTime(23, 59, 32, 123)); });
    form.show();

    QTreeWidget *dates = form.CommonDateFormats();
    dates->setCurrentItem(dates->topLevelItem(1));
    QTest::keyClick(dates, Qt::Key_Space);
    EXPECT_EQ(form.DateFormatCB()->currentText(), "YYYY-MM-DD");
    EXPECT_EQ(form.SampleDateLabel()->text(), "2021-12-31");

    QTreeWidget *times = form.CommonTimeFormats();
    QTreeWidgetItem *item = times->topLevelItem(6);
    emit times->itemDoubleClicked(item, 0);   // no current item yet: nothing
    EXPECT_EQ(form.TimeFormatCB()->currentText(), "");
    times->setCurrentItem(item);
    emit times->itemDoubleClicked(item, 0);
    EXPECT_EQ(form.TimeFormatCB()->currentText(), "HH:NN:SS.ZZZ AMPM");
    EXPECT_EQ(form.SampleTimeLabel()->text(), "11:59:32.123 PM");

    // Leaving a list clears its selection.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    times->setFocus();
    ASSERT_TRUE(times->hasFocus());
    ASSERT_FALSE(times->selectedItems().isEmpty());
    form.TimeFormatCB()->setFocus();
    EXPECT_TRUE(times->selectedItems().isEmpty());
}

TEST(DateFormatForm, HelpButtonsToggleThePopupUnderTheirCombo)
{
    TDateFormatForm form;
    form.Setup(nullptr, fetTimestamp, {}, {}, {});
    form.show();
    THelpPopupForm *popup = form.HelpPopup();
    form.DateHelpButton()->click();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_TRUE(popup->Text().startsWith("Use these format specifiers to make a complete date format string.\n"));
    EXPECT_TRUE(popup->Text().contains("dd-mmm-yyyy\t15-Mar-1967"));
    EXPECT_EQ(popup->pos(), form.DateFormatCB()->mapToGlobal(QPoint(0, form.DateFormatCB()->height())));
    EXPECT_EQ(popup->parentWidget(), &form);
    form.DateHelpButton()->click();
    EXPECT_FALSE(popup->isVisible());

    form.TimeHelpButton()->click();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_TRUE(popup->Text().startsWith("Use these format specifiers to make a complete time format string. \n"));
    EXPECT_TRUE(popup->Text().contains("hh:nn am/pm\t11:59 pm"));
    // Leaving the combo hides the help.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.TimeFormatCB()->setFocus();
    form.CommonTimeFormats()->setFocus();
    EXPECT_FALSE(popup->isVisible());
    form.TimeHelpButton()->click();
    ASSERT_TRUE(popup->isVisible());
    form.reject();
    EXPECT_FALSE(popup->isVisible());
}

TEST(DateFormatForm, HistoryKeepsTheEightNewestAndSurvivesTheStore)
{
    auto storage = std::make_shared<TRegStorage>();
    const QString name = FreshName();
    {
        TDateFormatForm form;
        form.Setup(storage, fetTimestamp, {}, Key, name);
        for (int i = 1; i <= 9; ++i) {
            form.SetDateFormat(QStringLiteral("dd.mm.yy '%1'").arg(i));
            form.SetTimeFormat(i == 9 ? QStringLiteral("  ") : QStringLiteral("hh:nn"));
            form.done(QDialog::Accepted);
        }
        form.SetDateFormat("never accepted");
        form.done(QDialog::Rejected);
        const QStringList dates = ComboItems(form.DateFormatCB());
        ASSERT_EQ(dates.size(), 8);
        EXPECT_EQ(dates.first(), "dd.mm.yy '9'");
        EXPECT_EQ(dates.last(), "dd.mm.yy '2'");
        EXPECT_EQ(ComboItems(form.TimeFormatCB()), QStringList({"hh:nn"}));
        EXPECT_FALSE(storage->ValueExists(Key, name)) << "written only when the form goes";
    }
    const QString stored = storage->ReadString(Key, name, {});
    EXPECT_EQ(stored.count(QChar(30)), 1);
    EXPECT_EQ(stored.count(QChar(31)), 7);

    TDateFormatForm again;
    again.SetDateFormat("kept");
    again.Setup(storage, fetTimestamp, {}, Key, name);
    EXPECT_EQ(ComboItems(again.DateFormatCB()).size(), 8);
    EXPECT_EQ(ComboItems(again.DateFormatCB()).first(), "dd.mm.yy '9'");
    EXPECT_EQ(ComboItems(again.TimeFormatCB()), QStringList({"hh:nn"}));
    EXPECT_EQ(again.DateFormatCB()->currentText(), "kept");
    // A second use for the same history keeps what is in the form.
    again.Setup(storage, fetDate, {}, Key, name);
    EXPECT_EQ(ComboItems(again.DateFormatCB()).size(), 8);
}

TEST(DateFormatForm, ABrokenHistoryIsIgnored)
{
    QStringList dates, times;
    EXPECT_TRUE(TDateFormatForm::SplitHistory(TDateFormatForm::JoinHistory({"a", "b"}, {}), dates, times));
    EXPECT_EQ(dates, QStringList({"a", "b"}));
    EXPECT_TRUE(times.isEmpty());

    auto storage = std::make_shared<TRegStorage>();
    for (const QString &value : {QStringLiteral("yyyy\x1Fmm"), QStringLiteral("a\x1E" "b\x1E" "c")}) {
        const QString name = FreshName();
        storage->WriteString(Key, name, value);
        TDateFormatForm form;
        form.Setup(storage, fetTimestamp, {}, Key, name);
        EXPECT_EQ(form.DateFormatCB()->count(), 0);
        EXPECT_EQ(form.TimeFormatCB()->count(), 0);
    }
    // A key path the store refuses: nothing offered, nothing raised on write.
    {
        TDateFormatForm form;
        form.Setup(storage, fetTimestamp, {}, "no\\leading\\backslash", "x");
        form.SetDateFormat("yyyy");
        form.done(QDialog::Accepted);
    }
}

TEST(DateFormatForm, FormatEntryRunsTheDialog)
{
    auto storage = std::make_shared<TRegStorage>();
    const QString name = FreshName();
    {
        std::unique_ptr<IFormatEntry> entry = CreateFormatEntry();
        entry->SetDateFormat("None");
        entry->SetTimeFormat("HH:NN");
        entry->SetUseInFuture(true);
        bool panelShown = false;
        OLTest::WhenModal([&](QWidget *w) {
            auto *form = qobject_cast<TDateFormatForm *>(w);
            ASSERT_NE(form, nullptr);
            panelShown = form->UseInFuturePanel()->isVisible();
            form->accept();
        });
        EXPECT_TRUE(entry->Execute(storage, fetTimestamp, feoAllowNones | feoShowUseInFuture, Key, name));
        EXPECT_TRUE(panelShown);
        EXPECT_EQ(entry->GetTimestampFormat(), "HH:NN");
        EXPECT_EQ(entry->GetDateFormat(), "None");
        EXPECT_TRUE(entry->GetUseInFuture());

        OLTest::WhenModal([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
        EXPECT_FALSE(entry->Execute(storage, fetTime, {}, Key, name));
    }
    QStringList dates, times;
    ASSERT_TRUE(TDateFormatForm::SplitHistory(storage->ReadString(Key, name, {}), dates, times));
    EXPECT_EQ(dates, QStringList({"None"}));
    EXPECT_EQ(times, QStringList({"HH:NN"}));
}

#include "grid/FormatEntryInterface.h"

#include "grid/DateFormatFrm.h"

namespace {

class TFormatEntry : public IFormatEntry
{
public:
    bool GetUseInFuture() const override { return FDlg.UseInFuture(); }
    void SetUseInFuture(bool value) override { FDlg.SetUseInFuture(value); }
    QString GetDateFormat() const override { return FDlg.DateFormat(); }
    void SetDateFormat(const QString &value) override { FDlg.SetDateFormat(value); }
    QString GetTimeFormat() const override { return FDlg.TimeFormat(); }
    void SetTimeFormat(const QString &value) override { FDlg.SetTimeFormat(value); }
    QString GetTimestampFormat() const override { return FDlg.TimestampFormat(); }

    bool Execute(const IOLStoragePtr &storage, TFormatEntryType formatType, TFormatEntryOptions options,
                 const QString &regPath, const QString &regName) override
    {
        FDlg.Setup(storage, formatType, options, regPath, regName);
        return FDlg.exec() == QDialog::Accepted;
    }

private:
    TDateFormatForm FDlg;
};

} // namespace

std::unique_ptr<IFormatEntry> CreateFormatEntry()
{
    return std::make_unique<TFormatEntry>();
}

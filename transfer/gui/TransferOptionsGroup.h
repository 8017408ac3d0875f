#pragma once

#include <QGroupBox>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace Tranvex {
class TTranvexOptions;
}

// The "Options" group of the options page: the settings every transfer
// shares (delimiters, qualifier, default date and time formats, array and
// commit sizes, the default file encoding, the delete-data permission) and
// the "Save Defaults" button. Every control is tagged -1 (stored, never
// disabled); the object names are the stored value names. UI thread only.
class TTransferOptionsGroup : public QGroupBox
{
    Q_OBJECT

public:
    explicit TTransferOptionsGroup(QWidget *parent = nullptr);

    // A new specification with the defaults of TTranvexOptions and the
    // shared settings of this group: no log file, the formats, the
    // delimiters (the brace names of the lists as characters, other texts
    // as typed, for the engine's decoder), the qualifier (an empty one shows
    // "Field qualifier is unspecified in Options" and the double quote is
    // used), always-qualify, the sizes, errors not allowed, no record limit.
    // Raises "Field delimiter is not allowed to be {none} on import." for an
    // import without a field delimiter, and the conversion error of a size
    // that is not a number.
    std::unique_ptr<Tranvex::TTranvexOptions> BuildCommonOptions(bool forImport) const;

    QComboBox *FieldDelimiterCBox;
    QComboBox *RecordDelimiterCBox;
    QComboBox *FieldQualifierCBox;
    QCheckBox *AlwaysQualifyCheckbox;
    QLineEdit *DefaultDateFormat;
    QAction *DefaultDateFormatButton;
    QLineEdit *DefaultTimeFormat;
    QAction *DefaultTimeFormatButton;
    QLineEdit *ArraySizeSpinEdit;
    QLineEdit *CommitSizeSpinEdit;
    QComboBox *DefaultExportFileEncodingComboBox;
    QCheckBox *EnableTruncateTable;
    QPushButton *SaveDefaultsButton;
};

// The delimiter a list text stands for: "{tab}", "{comma}", "{semicolon}",
// "{space}", "{crlf}", "{lfcr}", "{cr}" and "{lf}" (any case) give their
// characters; any other text is returned unchanged.
QString DelimiterFromListText(const QString &text);

// The encoding names of the window's encoding lists, in list order.
QStringList TransferEncodingNames();

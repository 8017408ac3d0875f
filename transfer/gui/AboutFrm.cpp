#include "transfer/gui/AboutFrm.h"

#include "core/app/InfVer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QVBoxLayout>

TAboutBox::TAboutBox(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    auto *layout = new QVBoxLayout(this);
    auto *product = new QLabel(QStringLiteral("TranvexVuntal"), this);
    QFont font = product->font();
    font.setPointSize(font.pointSize() + 6);
    font.setBold(true);
    product->setFont(font);
    layout->addWidget(product);

    auto *pages = new QTabWidget(this);
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    FVersion = new QLineEdit(page);
    FVersion->setObjectName(QStringLiteral("edtVersion"));
    FVersion->setReadOnly(true);
    FVersion->setAlignment(Qt::AlignCenter);
    FReleaseDate = new QLabel(page);
    FWebLink = new QLabel(page);
    FWebLink->setOpenExternalLinks(true);
    FLegal = new QLabel(page);
    FLegal->setWordWrap(true);
    // No support address: the program has none to give, so it invents none.
    for (QWidget *w : {static_cast<QWidget *>(FVersion), static_cast<QWidget *>(FReleaseDate),
                       static_cast<QWidget *>(FWebLink), static_cast<QWidget *>(FLegal)})
        pageLayout->addWidget(w);
    pages->addTab(page, QStringLiteral("About"));
    layout->addWidget(pages);

    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
}

void TAboutBox::showEvent(QShowEvent *event)
{
    TInfoVersion info;
    info.Execute();
    FVersion->setText(QStringLiteral("Version: ") + info.MajorMinor() + QStringLiteral("  Build: ") + info.Build()
                      + QStringLiteral(" 64bit"));
    FReleaseDate->setText(info.ReleaseDate());
    FLegal->setText(info.LegalCopyright());
    fitToTexts();
    // Placed (centred on the owner) with the size the texts need.
    QDialog::showEvent(event);
}

void TAboutBox::fitToTexts()
{
    // The version field is as wide as its line; a line edit's own size hint
    // does not look at its text.
    const QFontMetrics metrics = FVersion->fontMetrics();
    const QMargins margins = FVersion->textMargins();
    const int textWidth = metrics.horizontalAdvance(FVersion->text()) + metrics.averageCharWidth() + margins.left()
        + margins.right();
    QStyleOptionFrame option;
    option.initFrom(FVersion);
    option.lineWidth = FVersion->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, FVersion);
    FVersion->setMinimumWidth(
        FVersion->style()
            ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(textWidth, metrics.height()), FVersion)
            .width());
    // A line with nothing to say (no release date named) leaves no gap.
    for (QLabel *label : {FReleaseDate, FWebLink, FLegal})
        label->setVisible(!label->text().isEmpty());
    layout()->activate();
    adjustSize();
}

void ShowAboutBox(QWidget *owner)
{
    TAboutBox box(owner);
    box.exec();
}

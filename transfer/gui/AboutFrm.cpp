#include "transfer/gui/AboutFrm.h"

#include "core/app/InfVer.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The maker's support address; the subject names this program.
const QString kSupportAddress = QStringLiteral("support@olvarin.com");
const QString kSupportSubject = QStringLiteral("TranvexVuntal Support Question");

} // namespace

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
    FSupport = new QLabel(page);
    FSupport->setObjectName(QStringLiteral("lblSupport"));
    FLegal = new QLabel(page);
    FLegal->setWordWrap(true);
    for (QWidget *w : {static_cast<QWidget *>(FVersion), static_cast<QWidget *>(FReleaseDate),
                       static_cast<QWidget *>(FWebLink), static_cast<QWidget *>(FSupport),
                       static_cast<QWidget *>(FLegal)})
        pageLayout->addWidget(w);
    pages->addTab(page, QStringLiteral("About"));
    layout->addWidget(pages);
    connect(FSupport, &QLabel::linkActivated, this, [](const QString &link) { QDesktopServices::openUrl(QUrl(link)); });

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
    QUrl mail(QStringLiteral("mailto:") + kSupportAddress);
    mail.setQuery(QStringLiteral("subject=") + kSupportSubject);
    FSupport->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(mail.toString().toHtmlEscaped(), kSupportAddress));
    QDialog::showEvent(event);
}

void ShowAboutBox(QWidget *owner)
{
    TAboutBox box(owner);
    box.exec();
}
